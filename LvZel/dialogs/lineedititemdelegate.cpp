/*
 * Gives the cells of an item view a spell-checked line edit that fills the whole cell, and passes
 * the typed text through wellFormedText() on its way into the model.
 */
#include "lineedititemdelegate.h"

#include "spellchecking.h"
#include "wellformedtext.h"

#include <QLineEdit>

LineEditItemDelegate::LineEditItemDelegate(bool digitsOnly, QObject *parent)
    : QStyledItemDelegate(parent)
    , digitsOnly(digitsOnly)
{
}

LineEditItemDelegate::~LineEditItemDelegate() = default;

QWidget *LineEditItemDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto *edit = new QLineEdit(parent);
    installSpellChecking(edit);
    return edit;
}

void LineEditItemDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // An editor of any other kind falls back to the base class, which stores the editor's user
    // property unchanged.
    if (!edit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, wellFormedText(edit->text()), Qt::EditRole);
}

void LineEditItemDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect);
}
