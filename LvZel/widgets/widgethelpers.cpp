/*
 * Sorts table rows, steers keys and the wheel, stores window geometry, fills combo boxes and wraps
 * label text for the windows that call in. The parts are independent of each other: each takes the
 * widget or model it works on and leaves its result there. What they share sits in small local
 * helpers, one for the settings key that saving and restoring must agree on, one for filling a
 * combo box from whichever source the caller names. Sorting goes through swapModelRows(), so it
 * works on any model that accepts edits.
 */
#include "widgethelpers.h"

#include "database.h"
#include "modelrowswap.h"
#include "producttypeinfo.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTableView>

namespace {

// All digits of the text are joined into one number, wherever they stand: "12/3" gives 123 and
// "1.5" gives 15.
int digitsValue(const QString &text)
{
    static const QRegularExpression nonDigit(QStringLiteral("\\D"));
    QString digits = text;
    digits.remove(nonDigit);
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void sortModelRows(QAbstractItemModel *model, int keyColumn, int order, int firstColumn,
                   bool numeric)
{
    if (!model || (order != 0 && order != 1))
        return;
    // After pass i, row i holds its final key. Keys 3, 1, 2 ascending: i = 0 swaps to 1, 3, 2,
    // then i = 1 swaps to 1, 2, 3. The key of row i is read again for each j because a swap may
    // just have changed it. keyColumn must not lie left of firstColumn, or the swaps leave the
    // keys behind.
    for (int i = 0; i < model->rowCount(); ++i) {
        for (int j = i + 1; j < model->rowCount(); ++j) {
            const QString ti = model->data(model->index(i, keyColumn), Qt::DisplayRole).toString();
            const QString tj = model->data(model->index(j, keyColumn), Qt::DisplayRole).toString();
            bool exchange;
            if (numeric) {
                const int vi = digitsValue(ti);
                const int vj = digitsValue(tj);
                exchange = order == 0 ? vi > vj : vi < vj;
            } else {
                // QString's operator compares character codes, not the language's collation, so as
                // text "10" comes before "9".
                exchange = order == 0 ? tj < ti : ti < tj;
            }
            if (exchange)
                swapModelRows(model, i, j, firstColumn);
        }
    }
}

bool tableEditKeyFilter(QObject *watched, QEvent *event)
{
    if (!watched || !event || event->type() != QEvent::KeyPress)
        return false;
    // The exact class name is compared, so a subclass with its own Q_OBJECT keeps its own key
    // handling.
    if (qstrcmp(watched->metaObject()->className(), "QTableView") != 0)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *view = static_cast<QTableView *>(watched);
    QAbstractItemModel *model = view->model();
    // Without a model there is no cell to go to, but the key still counts as consumed.
    if (!model)
        return true;
    const QModelIndex current = view->currentIndex();
    const int r = current.row();
    const int c = current.column();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    QModelIndex target;
    // With 3 rows and 5 columns, (0, 3) leads to (0, 4), (0, 4) to (1, 2) and the last cell (2, 4)
    // to (0, 2).
    if (c < columns - 1)
        target = model->index(r, c + 1);
    else if (r < rows - 1)
        target = model->index(r + 1, 2);
    else
        target = model->index(0, 2);
    view->setCurrentIndex(target);
    view->edit(view->currentIndex());
    // indexWidget() also gives the delegate's open editor.
    QWidget *editor = view->indexWidget(view->currentIndex());
    // The list of a combo box editor drops down at once, without a further key or click. This
    // needs the editor that edit() has just opened.
    if (editor && qstrcmp(editor->metaObject()->className(), "QComboBox") == 0)
        static_cast<QComboBox *>(editor)->showPopup();
    return true;
}

namespace {

// Hands the wheel over its widget (its parent) on; see passWheelOn().
class WheelPassing : public QObject
{
public:
    // The filter is a child of the widget it watches, so it is deleted along with it and needs no
    // other owner.
    WheelPassing(bool unlessFocused, QWidget *widget)
        : QObject(widget)
        , m_unlessFocused(unlessFocused)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || watched != parent())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (m_unlessFocused && widget->hasFocus())
            return false;
        // A wheel from the mouse goes on to the holders by itself once
        // ignored; one sent to the widget alone is handed on here.
        event->ignore();
        QWidget *holder = widget->parentWidget();
        if (!event->spontaneous() && holder)
            QCoreApplication::sendEvent(holder, event);
        // True keeps the event from the widget itself, while its accepted flag is left as ignore()
        // or the holder set it.
        return true;
    }

private:
    bool m_unlessFocused;
};

} // namespace

void passWheelOn(QWidget *widget, bool unlessFocused)
{
    if (!widget)
        return;
    // A widget with wheel focus would take the focus first and then the
    // wheel as a focused widget.
    if (widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    // A second call adds another filter instead of replacing the first, so a wheel that one lets
    // through can still be stopped by the other.
    widget->installEventFilter(new WheelPassing(unlessFocused, widget));
}

QString effectiveWhatsThis(const QWidget *widget)
{
    for (const QWidget *w = widget; w; ) {
        const QString text = w->whatsThis();
        if (!text.isEmpty())
            return text;
        // parent() does not stop at a window's edge: a dialog without a text of its own falls back
        // on the window it belongs to.
        w = qobject_cast<const QWidget *>(w->parent());
    }
    return QString();
}

namespace {

QString geometryKey(const QWidget *widget)
{
    // Windows with the same object name share one entry, and renaming a window loses its stored
    // geometry.
    return QStringLiteral("%1Geometry").arg(widget->objectName());
}

} // namespace

void saveWindowGeometry(const QWidget *widget)
{
    if (!widget)
        return;
    QSettings *settings = Database::settings();
    if (!settings)
        return;
    settings->beginGroup(ProductTypeInfo::productName());
    settings->setValue(geometryKey(widget), widget->saveGeometry());
    // Groups nest, so one left open would prefix the keys of whoever uses this settings object
    // next.
    settings->endGroup();
}

void restoreWindowGeometry(QWidget *widget)
{
    if (!widget)
        return;
    QSettings *settings = Database::settings();
    if (!settings)
        return;
    settings->beginGroup(ProductTypeInfo::productName());
    const QByteArray geometry = settings->value(geometryKey(widget)).toByteArray();
    settings->endGroup();
    // Nothing has been stored before the first save; the window then keeps the size and place it
    // already has.
    if (!geometry.isEmpty())
        widget->restoreGeometry(geometry);
}

namespace {

// values(alphabetical) gives the list's values in the order the data
// settings ask for.
template <class Values> void fillCombo(QComboBox *combo, const Values &values)
{
    bool alphabetical = false;
    if (QSettings *data = Database::dataSettings())
        alphabetical = data->value(QStringLiteral("orderComboAlphabetically"), false).toBool();
    if (!combo)
        return;
    for (const QString &value : values(alphabetical))
        combo->addItem(value);
    // The first item added to an empty combo box becomes current and puts its text into the edit,
    // so the clearing has to follow the loop.
    if (QLineEdit *edit = combo->lineEdit())
        edit->clear();
    if (QCompleter *completer = combo->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
}

} // namespace

void fillComboFromColumn(const QString &table, const QString &column, QComboBox *combo, int limit)
{
    fillCombo(combo, [&](bool alphabetical) {
        return Database::columnValues(table, column, limit, alphabetical);
    });
}

void fillComboWithKnownValues(KnownValues::List list, QComboBox *combo, int limit)
{
    fillCombo(
        combo, [&](bool alphabetical) { return KnownValues::values(list, limit, alphabetical); });
}

void setWrappedText(const QString &text, QLabel *label)
{
    if (!label)
        return;
    if (text.trimmed().isEmpty()) {
        label->resize(label->width(), 5);
        label->setText(QString());
        return;
    }
    // Polishing again applies the current style to the label, font included, before the font is
    // measured below.
    label->style()->unpolish(label);
    label->style()->polish(label);
    label->update();
    const QFontMetrics metrics(label->font());

    QString prepared = text;
    // Each line break becomes a word of its own: "a\nb" turns into "a", "\n", "b". The two passes
    // after it shrink runs of up to four spaces to one, including those this step adds around a
    // break.
    prepared.replace(QLatin1Char('\n'), QStringLiteral(" \n "));
    prepared.replace(QStringLiteral("  "), QStringLiteral(" "));
    prepared.replace(QStringLiteral("  "), QStringLiteral(" "));

    const QStringList words = prepared.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    QStringList lines;
    lines << words.first();
    for (int i = 1; i < words.size(); ++i) {
        const QString &word = words.at(i);
        const QString w = word.trimmed();
        // A break starts an empty line, which the next word then fills without a leading space:
        // "a\nb" gives the lines "a" and "b".
        if (word.contains(QLatin1Char('\n'))) {
            QString line = w;
            line.remove(QLatin1Char('\n'));
            lines << line;
        } else if (metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + w) > label->width()) {
            // A word too wide for the label also lands here and stays in one piece.
            lines << w;
        } else {
            if (!lines.last().isEmpty())
                lines.last() += QLatin1Char(' ');
            lines.last() += w;
        }
    }
    const QString joined = lines.join(QLatin1Char('\n'));
    const QRect bounds = metrics.boundingRect(QRect(0, 0, label->width(), 800),
                                              Qt::AlignLeft | Qt::TextWordWrap, joined);
    // Text 40 px high makes the label 45 px high; the same 5 px are all that a blank text leaves.
    label->resize(label->width(), bounds.height() + 5);
    label->setText(joined);
}
