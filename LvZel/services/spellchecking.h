#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

class QLineEdit;
class QObject;
class QTextEdit;
class SpellChecker;

// Live spell checking of a form: every change of the text of a line edit or
// text edit under root checks the whole field again and underlines the
// misspelled words in red. Line edits inside editable combo, spin and date
// boxes count. A root that is itself a line edit (a table-cell editor) is
// checked on its own. Widgets created under root later are not checked.
// Does nothing when the user switched spell checking off
// ("SpellChecker/enabled"); that setting is read only here, so switching it
// affects forms built afterwards. Without a dictionary the checks do nothing.
void installSpellChecking(QObject *root, const QList<QObject *> &exclude = QList<QObject *>());

// Checks one field and replaces its underlines.
void spellCheckLineEdit(QLineEdit *lineEdit);
void spellCheckTextEdit(QTextEdit *textEdit);

// Shows the given formats (start and length in characters of the text) on a
// line edit without changing its text; an empty list removes them all.
void setLineEditFormats(QLineEdit *lineEdit, const QList<QTextLayout::FormatRange> &formats);

// The underline of a misspelled word: the spell-check wave in red.
QTextCharFormat spellCheckFormat();

// The words of a line-edit text (maximal runs of letters and digits) that
// the checker rejects, in text order, each with spellCheckFormat().
QList<QTextLayout::FormatRange> misspelledRanges(SpellChecker &checker, const QString &text);
