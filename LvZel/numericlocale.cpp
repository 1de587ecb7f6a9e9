/*
 * Restores dot decimals for C number formatting and parsing, process-wide.
 */
#include "numericlocale.h"

#include <clocale>

void resetNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}
