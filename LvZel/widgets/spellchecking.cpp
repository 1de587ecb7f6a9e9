#include "spellchecking.h"

#include "database.h"
#include "spellchecker.h"
#include "spellcheckerready.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>

namespace {

// Each text-edit check stamps its widget with a fresh number; a check that
// finds another number after letting events run has been overtaken by a
// check of newer text and stops without touching the widget.
const char kCheckGenerationProperty[] = "lvSpellCheckGeneration";
quint64 g_lastGeneration = 0;
// Set while a text edit's check is asked for and has not started yet.
const char kCheckPendingProperty[] = "lvSpellCheckPending";

struct TextSpan
{
    int start;
    int length;
};

// The words of a text-edit text: runs of letters and digits, each taken
// from its first letter, so that a run of digits alone is no word and a
// bracket or quotation mark before a word is never part of it.
QList<TextSpan> textEditWords(const QString &text)
{
    QList<TextSpan> words;
    const int size = text.size();
    int i = 0;
    while (i < size) {
        if (!text.at(i).isLetterOrNumber()) {
            ++i;
            continue;
        }
        int start = -1;
        for (; i < size && text.at(i).isLetterOrNumber(); ++i) {
            if (start < 0 && text.at(i).isLetter())
                start = i;
        }
        if (start >= 0)
            words.append({ start, i - start });
    }
    return words;
}

void connectLineEdit(QLineEdit *lineEdit)
{
    QObject::connect(
        lineEdit, &QLineEdit::textChanged, lineEdit, [lineEdit] { spellCheckLineEdit(lineEdit); },
        Qt::DirectConnection);
    // A form opened while the checker was loading shows its text unchecked
    // until the checker arrives.
    if (spellCheckerLoading()) {
        QObject::connect(SpellCheckerReady::instance(), &SpellCheckerReady::ready, lineEdit,
            [lineEdit] { spellCheckLineEdit(lineEdit); });
    }
}

// The check lets events run. Run inside the text edit's own change
// notification, an event that deletes the widget would pull it from under
// the text edit's code still on the stack; so the check runs from the
// event loop, once for any number of changes made before it starts.
void requestTextEditCheck(QTextEdit *textEdit)
{
    if (textEdit->property(kCheckPendingProperty).toBool())
        return;
    textEdit->setProperty(kCheckPendingProperty, true);
    QMetaObject::invokeMethod(
        textEdit,
        [textEdit] {
            textEdit->setProperty(kCheckPendingProperty, false);
            spellCheckTextEdit(textEdit);
        },
        Qt::QueuedConnection);
}

void connectTextEdit(QTextEdit *textEdit)
{
    QObject::connect(
        textEdit, &QTextEdit::textChanged, textEdit, [textEdit] { requestTextEditCheck(textEdit); },
        Qt::DirectConnection);
    if (spellCheckerLoading()) {
        QObject::connect(SpellCheckerReady::instance(), &SpellCheckerReady::ready, textEdit,
            [textEdit] { requestTextEditCheck(textEdit); });
    }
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
    SpellChecker *checker = loadedSpellChecker();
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
    if (!textEdit || !loadedSpellChecker())
        return;
    QPointer<QTextEdit> edit(textEdit);
    const quint64 generation = ++g_lastGeneration;
    textEdit->setProperty(kCheckGenerationProperty, generation);
    const auto overtaken = [&edit, generation] {
        return !edit || edit->property(kCheckGenerationProperty).toULongLong() != generation;
    };

    // Plain-text positions are document positions (a block separator is one
    // character in both).
    QTextDocument *document = edit->document();
    const QString text = document->toPlainText();
    const QList<TextSpan> words = textEditWords(text);

    // The check never moves the user's cursor: the events it lets run may be
    // keystrokes, and they must land where the user put it.
    const QTextCharFormat format = spellCheckFormat();
    QList<QTextEdit::ExtraSelection> selections;
    for (const TextSpan &word : words) {
        // A long text keeps the window responsive.
        QCoreApplication::processEvents();
        if (overtaken())
            return;
        // The events may have ended the run and its checker.
        SpellChecker *checker = loadedSpellChecker();
        if (!checker)
            return;
        if (checker->spell(text.mid(word.start, word.length)))
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document);
        selection.cursor.setPosition(word.start);
        selection.cursor.setPosition(word.start + word.length, QTextCursor::KeepAnchor);
        selection.format = format;
        selections.append(selection);
    }
    // A check called directly, not from the change signal, learns of a
    // change only here; its spans would be stale.
    if (edit->document() != document || document->toPlainText() != text)
        return;
    edit->setExtraSelections(selections);
}
