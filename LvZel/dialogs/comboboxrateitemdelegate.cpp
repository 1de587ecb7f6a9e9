#include "comboboxrateitemdelegate.h"

#include "widgethelpers.h"

#include <QComboBox>

namespace {

// Set on an editor between the user's choice and the next time it shows the
// cell's value.
const char userChoiceProperty[] = "lvUserChoice";

} // namespace

ComboBoxRateItemDelegate::ComboBoxRateItemDelegate(
    bool showUnsatisfactory, bool showDigits, bool showPassed, QObject *parent)
    : QStyledItemDelegate(parent)
    , showUnsatisfactory(showUnsatisfactory)
    , showDigits(showDigits)
    , showPassed(showPassed)
{
}

ComboBoxRateItemDelegate::~ComboBoxRateItemDelegate() = default;

QStringList ComboBoxRateItemDelegate::items() const
{
    // The empty item holds an empty, not a null, text: it is stored as ''.
    QStringList list { QString(QLatin1String("")), QStringLiteral("5"), QStringLiteral("4"),
        QStringLiteral("3") };
    if (showUnsatisfactory)
        list << QStringLiteral("2");
    if (showPassed)
        list << QStringLiteral("зачтено");
    return list;
}

bool ComboBoxRateItemDelegate::hasUserChoice(const QWidget *editor)
{
    return editor && editor->property(userChoiceProperty).toBool();
}

QWidget *ComboBoxRateItemDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto *combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(items());
    // The editors stay open over the whole table: a wheel turned over one
    // scrolls the table (the editor's parent is its viewport) and never
    // changes the mark, nor focuses the editor.
    passWheelOn(combo, false);
    // activated comes from the user only (mouse, keys), never from
    // setEditorData; it is the one moment the cell is written.
    auto *self = const_cast<ComboBoxRateItemDelegate *>(this);
    connect(combo, QOverload<int>::of(&QComboBox::activated), self, [self, combo](int) {
        combo->setProperty(userChoiceProperty, true);
        emit self->commitData(combo);
    });
    return combo;
}

void ComboBoxRateItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = index.model() ? index.data(Qt::EditRole).toString() : QString();
    // The editor now shows the cell again: an earlier choice is spent or
    // overtaken by the new value. An unknown mark shows as the empty item.
    combo->setProperty(userChoiceProperty, false);
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(found >= 0 ? found : 0);
}

void ComboBoxRateItemDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (!hasUserChoice(combo))
        return;
    model->setData(index, combo->currentText(), Qt::EditRole);
}

void ComboBoxRateItemDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect);
}
