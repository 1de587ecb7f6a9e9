#include "lvreport_global.h"
