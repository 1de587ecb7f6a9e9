#pragma once

#include "reportlist.h"

#include <QDateTime>
#include <QDialog>
#include <QGraphicsScene>
#include <QHash>
#include <QPixmap>

#include <memory>

class QGraphicsPixmapItem;
class QGraphicsView;
class QListWidgetItem;

namespace Ui {
class PrintDialog;
}

// Lets the user pick the blank-form kind to print on, with its description
// and picture, and the background and preview options; emits the choice in
// reportTypeSelected. Application-modal, deletes itself when closed. In
// editor mode the same choice picks the template to edit, and the dialog
// stays open.
class PrintDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrintDialog(QWidget *parent = nullptr);
    ~PrintDialog() override;

    void setEditMode();

signals:
    void reportTypeSelected(ReportList::ReportType type, bool printBackground, bool showPreview);

private slots:
    void on_pushButtonCancel_clicked();
    void on_pushButtonPrint_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem *item);
    void on_listWidget_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void on_pushButtonScalePlus_clicked();
    void on_pushButtonScaleMinus_clicked();
    void on_checkBoxPreview_toggled(bool checked);

private:
    void loadSettings();
    void saveSettings();
    void fillList();

    std::unique_ptr<Ui::PrintDialog> ui;
    int lastPrintedRow = 0;
    bool editMode = false;
    QGraphicsScene scene;
    QGraphicsPixmapItem *pixmapItem = nullptr;
    // Preview pictures of the kinds shown so far, with their template file's
    // stamp: going back to a kind does not read and decode its template again.
    struct Preview
    {
        QDateTime modified;
        qint64 size = -1;
        QPixmap pixmap;
    };
    QHash<int, Preview> previews;
    QPixmap previewPixmap(ReportList::ReportType type);
    QGraphicsView *view = nullptr;
    double scaleFactor = 1.2;
    double currentScale = 1.0;
};
