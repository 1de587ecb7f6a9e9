#pragma once

#include <QDialog>
#include <QStringList>

namespace Ui {
class TipsDialog;
}

// The tips of the hint resource: the pieces between "**" separators, in
// file order, each without the one line feed that follows its separator
// line. Nothing else is trimmed, so empty pieces stay.
QStringList splitTips(const QString &text);

// The position of the tip after index in a list of count tips, cyclically;
// -1 for an empty list.
int nextTipIndex(int index, int count);

// The tips of the day: one short hint at a time, starting at a random one,
// paged with "Следующий совет". Its check box is the per-user setting
// "showTipsOnStartup", written when the dialog is destroyed.
class TipsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TipsDialog(QWidget *parent = nullptr);
    ~TipsDialog() override;

    // The hint on show.
    int currentIndex() const { return index; }
    int tipCount() const { return tips.size(); }

private slots:
    void on_pushButtonNext_clicked();
    void on_pushButtonClose_clicked();

private:
    void loadSettings();
    void saveSettings();
    void loadTips();

    Ui::TipsDialog *form;
    QStringList tips;
    int index = 0;
};
