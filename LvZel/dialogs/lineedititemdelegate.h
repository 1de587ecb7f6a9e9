#pragma once

#include <QStyledItemDelegate>

// Edits a text cell of a subject table (a subject name, a state-exam result)
// in a line edit that is spell-checked while the user types.
class LineEditItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // digitsOnly: kept for the callers' signature; every caller gives false.
    explicit LineEditItemDelegate(bool digitsOnly, QObject *parent = nullptr);
    ~LineEditItemDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    // The text without unpaired surrogates (wellFormedText()).
    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

private:
    bool digitsOnly;
};
