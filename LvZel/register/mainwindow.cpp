#include "mainwindow.h"

#include "producttypeinfo.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    setMinimumSize(800, 600);
    setWindowTitle(ProductTypeInfo::titleVersion());
    show();
}

MainWindow::~MainWindow() = default;
