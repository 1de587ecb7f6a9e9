/*
 * Shows tips from a text resource one at a time, starting at a random place and going round in a
 * circle. The constructor loads the tips and then calls the Next handler, which puts the first one
 * on screen. The checkbox for showing tips at startup is read from the settings on construction
 * and written back on destruction.
 */
#include "tipsdialog.h"
#include "ui_tipsdialog.h"

#include "database.h"
#include "producttypeinfo.h"

#include <QFile>
#include <QPixmap>
#include <QSettings>
#include <QTextStream>

#include <cstdlib>

QStringList splitTips(const QString &text)
{
    // "A**\nB" becomes "A" and "B": the line break after a separator is dropped. Empty text still
    // yields one empty piece.
    QStringList pieces = text.split(QStringLiteral("**"), Qt::KeepEmptyParts);
    for (QString &piece : pieces)
        if (piece.startsWith(QLatin1Char('\n')))
            piece.remove(0, 1);
    return pieces;
}

int nextTipIndex(int index, int count)
{
    // Guards the modulo below against a zero count. With 5 tips, index 4 leads back to 0.
    if (count <= 0)
        return -1;
    return (index + 1) % count;
}

TipsDialog::TipsDialog(QWidget *parent)
    : QDialog(parent)
    , form(new Ui::TipsDialog)
{
    form->setupUi(this);
    // Needs the checkbox that setupUi() creates.
    loadSettings();

    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);

    setWindowTitle(QStringLiteral("Совет дня"));
    form->textEdit->setReadOnly(true);
    form->imgLabel->setPixmap(QPixmap(QStringLiteral(":/icons/tips_logo.png")));
    form->textEdit->moveCursor(QTextCursor::Start);

    loadTips();
    on_pushButtonNext_clicked();
}

TipsDialog::~TipsDialog()
{
    // Reads the checkbox, so it must run before the form is deleted.
    saveSettings();
    delete form;
}

void TipsDialog::loadSettings()
{
    QSettings *settings = Database::settings();
    if (!settings)
        return;
    // The group must be closed again, or later keys on the same settings object would land inside
    // it.
    settings->beginGroup(ProductTypeInfo::productName());
    form->checkBox->setChecked(settings->value(QStringLiteral("showTipsOnStartup"), true).toBool());
    settings->endGroup();
}

void TipsDialog::saveSettings()
{
    QSettings *settings = Database::settings();
    if (!settings)
        return;
    settings->beginGroup(ProductTypeInfo::productName());
    settings->setValue(QStringLiteral("showTipsOnStartup"), form->checkBox->isChecked());
    settings->endGroup();
}

void TipsDialog::loadTips()
{
    QFile file(QStringLiteral(":/common_tips.txt"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        tips = splitTips(stream.readAll());
    }
    if (tips.isEmpty())
        tips << QStringLiteral("Ни одного совета не найдено =(");

    // The random start is taken modulo the count here: adding one to
    // RAND_MAX later would overflow.
    index = std::rand() % tips.size();
}

void TipsDialog::on_pushButtonNext_clicked()
{
    if (tips.isEmpty())
        return;
    // Advances before showing: a random start of 2 among 5 tips displays tip 3 first.
    index = nextTipIndex(index, tips.size());
    form->textEdit->setText(tips.at(index));
}

void TipsDialog::on_pushButtonClose_clicked()
{
    deleteLater();
}
