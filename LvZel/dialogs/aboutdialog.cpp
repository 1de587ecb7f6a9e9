/*
 * Fills a fixed-size, application-modal window from the product's type information, the report
 * library's version and the embedded change history. The work is done in the constructor, and
 * closing the window destroys it.
 */
#include "aboutdialog.h"
#include "ui_aboutdialog.h"

#include "lvreportversion.h"
#include "producttypeinfo.h"
#include "widgethelpers.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTextStream>

QString aboutHeading()
{
    // Gives "<title> build 1271", an empty line, then "LvReportLib v" and the library's version.
    return ProductTypeInfo::titleVersion() + QStringLiteral(" build ")
        + QString::number(AboutDialog::buildNumber) + QStringLiteral("\n\nLvReportLib v")
        + lvReportLibVersion();
}

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , form(new Ui::AboutDialog)
{
    form->setupUi(this);

    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    // Closing deletes the dialog, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("О программе"));

    QFile history(QStringLiteral(":/whatsnew.txt"));
    // If the resource cannot be opened, the history stays empty and the box still appears.
    if (history.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The stream drops the byte-order mark the file starts with.
        QTextStream stream(&history);
        // Must precede readAll(): the text is decoded as it is read.
        stream.setCodec("UTF-8");
        form->plainTextEdit->insertPlainText(stream.readAll());
    }
    form->plainTextEdit->setReadOnly(true);

    form->imgLabel->setPixmap(QPixmap(QStringLiteral(":/icons/banner3.png")));

    setWrappedText(aboutHeading(), form->progNameLabel);
    setWrappedText(ProductTypeInfo::description(), form->progNameLabel_4);

    connect(form->pushButtonAboutQt, &QPushButton::clicked, qApp, &QApplication::aboutQt);

    // Inserting left the cursor after the last line; the history should open at its top.
    form->plainTextEdit->moveCursor(QTextCursor::Start);
}

AboutDialog::~AboutDialog()
{
    delete form;
}
