#include "datefieldvalidator.h"

#include "datefield.h"
#include "datetext.h"

DateFieldValidator::DateFieldValidator(DateField *field)
    : QValidator(field)
    , m_field(field)
{
}

QValidator::State DateFieldValidator::validate(QString &input, int &pos) const
{
    // The line edit hands over the text with the edit already in place; the
    // field keeps the text as it stood before.
    const DateEdit edit = editDateText(m_field->textBeforeEdit(), input, pos);
    if (!edit.accepted)
        return Invalid;
    input = edit.text;
    pos = edit.cursor;
    return m_field->isAcceptable(edit.text) ? Acceptable : Intermediate;
}
