#pragma once

#include <QStyledItemDelegate>

class QComboBox;

// Edits a mark cell in a drop-down list of the allowed marks: an empty item,
// "5", "4", "3", then "2" and "зачтено" when asked for. Marks are stored as
// the item texts themselves.
//
// The editor writes the cell only after the user chose an item: the views
// keep these editors open for good and commit them on every focus change, so
// a stored mark that is no item (shown as the empty item) would otherwise be
// overwritten by "" the moment the user clicked past it.
class ComboBoxRateItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // showDigits: kept for the callers' signature; every caller gives true.
    ComboBoxRateItemDelegate(
        bool showUnsatisfactory, bool showDigits, bool showPassed, QObject *parent = nullptr);
    ~ComboBoxRateItemDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

    // The items of an editor of this configuration, in order.
    QStringList items() const;
    // Whether the user chose an item in this editor since it last showed the
    // cell's value (what setModelData would write).
    static bool hasUserChoice(const QWidget *editor);

private:
    bool showUnsatisfactory;
    bool showDigits;
    bool showPassed;
};
