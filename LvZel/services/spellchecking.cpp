#include "spellchecking.h"

#include "database.h"
#include "spellchecker.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTextCursor>
#include <QTextEdit>
#include <QVariant>

namespace {

// Each text-edit check stamps its widget with a fresh number; a check that
// finds another number after letting events run has been overtaken by a
// check of newer text and stops without touching the widget.
const char kCheckGenerationProperty[] = "lvSpellCheckGeneration";
quint64 g_lastGeneration = 0;

void connectLineEdit(QLineEdit *lineEdit)
{
    QObject::connect(
        lineEdit, &QLineEdit::textChanged, lineEdit, [lineEdit] { spellCheckLineEdit(lineEdit); },
        Qt::DirectConnection);
}

void connectTextEdit(QTextEdit *textEdit)
{
    QObject::connect(
        textEdit, &QTextEdit::textChanged, textEdit, [textEdit] { spellCheckTextEdit(textEdit); },
        Qt::DirectConnection);
}

} // namespace

QTextCharFormat spellCheckFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(QColor(QStringLiteral("red")));
    return format;
}

QList<QTextLayout::FormatRange> misspelledRanges(SpellChecker &checker, const QString &text)
{
    QList<QTextLayout::FormatRange> ranges;
    const QTextCharFormat format = spellCheckFormat();
    const int size = text.size();
    int i = 0;
    while (i < size) {
        if (!text.at(i).isLetterOrNumber()) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < size && text.at(i).isLetterOrNumber())
            ++i;
        if (!checker.spell(text.mid(start, i - start))) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = i - start;
            range.format = format;
            ranges.append(range);
        }
    }
    return ranges;
}

void installSpellChecking(QObject *root, const QList<QObject *> &exclude)
{
    if (!root)
        return;
    if (!Database::settings()->value(QStringLiteral("SpellChecker/enabled"), true).toBool())
        return;

    if (auto *lineEdit = qobject_cast<QLineEdit *>(root)) {
        connectLineEdit(lineEdit);
        return;
    }
    const QList<QLineEdit *> lineEdits = root->findChildren<QLineEdit *>();
    for (QLineEdit *lineEdit : lineEdits) {
        if (!exclude.contains(lineEdit))
            connectLineEdit(lineEdit);
    }
    const QList<QTextEdit *> textEdits = root->findChildren<QTextEdit *>();
    for (QTextEdit *textEdit : textEdits) {
        if (!exclude.contains(textEdit))
            connectTextEdit(textEdit);
    }
}

void spellCheckLineEdit(QLineEdit *lineEdit)
{
    SpellChecker *checker = spellChecker();
    if (!lineEdit || !checker)
        return;
    // Also with no misspelled word left: that removes the old underlines.
    setLineEditFormats(lineEdit, misspelledRanges(*checker, lineEdit->text()));
}

void setLineEditFormats(QLineEdit *lineEdit, const QList<QTextLayout::FormatRange> &formats)
{
    if (!lineEdit)
        return;
    // Input-method attributes count from the cursor; an empty commit text
    // leaves the text alone and emits no change.
    QList<QInputMethodEvent::Attribute> attributes;
    const int cursor = lineEdit->cursorPosition();
    for (const QTextLayout::FormatRange &range : formats) {
        attributes.append(QInputMethodEvent::Attribute(
            QInputMethodEvent::TextFormat, range.start - cursor, range.length, range.format));
    }
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(lineEdit, &event);
}

void spellCheckTextEdit(QTextEdit *textEdit)
{
    if (!textEdit || !spellChecker())
        return;
    QPointer<QTextEdit> edit(textEdit);
    const quint64 generation = ++g_lastGeneration;
    textEdit->setProperty(kCheckGenerationProperty, generation);
    const auto overtaken = [&edit, generation] {
        return !edit || edit->property(kCheckGenerationProperty).toULongLong() != generation;
    };

    // The check walks a cursor of its own and never moves the user's: the
    // events it lets run may be keystrokes, and they must land where the
    // user put the cursor.
    const QTextCharFormat format = spellCheckFormat();
    QList<QTextEdit::ExtraSelection> selections;
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::Start);
    while (!cursor.atEnd()) {
        // A long text keeps the window responsive.
        QCoreApplication::processEvents();
        if (overtaken())
            return;
        // The checker may be gone too, when the events ended the run.
        SpellChecker *checker = spellChecker();
        if (!checker)
            return;

        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        QString word = cursor.selectedText();
        // Leading digits, punctuation and blanks are dropped; a selection of
        // no letters ends empty.
        while (!word.isEmpty() && !word.at(0).isLetter() && cursor.anchor() < cursor.position()) {
            const int position = cursor.position();
            cursor.setPosition(cursor.anchor() + 1);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
            word = cursor.selectedText();
        }
        if (!word.isEmpty() && !checker->spell(word)) {
            QTextEdit::ExtraSelection selection;
            selection.cursor = cursor;
            selection.format = format;
            selections.append(selection);
        }

        const int before = cursor.position();
        cursor.clearSelection();
        cursor.movePosition(QTextCursor::NextWord);
        // Never stand still: a boundary the word search cannot pass is
        // stepped over one character at a time.
        if (cursor.position() <= before && !cursor.movePosition(QTextCursor::NextCharacter))
            break;
    }
    edit->setExtraSelections(selections);
}
