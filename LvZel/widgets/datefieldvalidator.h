#pragma once

#include <QValidator>

class DateField;

// Lets into a date field only what editDateText() takes, in the form it
// gives; every typed key, paste and removal passes through it.
class DateFieldValidator : public QValidator
{
    Q_OBJECT
public:
    explicit DateFieldValidator(DateField *field);

    State validate(QString &input, int &pos) const override;

private:
    DateField *m_field;
};
