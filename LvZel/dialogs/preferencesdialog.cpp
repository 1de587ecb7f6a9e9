#include "preferencesdialog.h"
#include "ui_preferencesdialog.h"

#include "database.h"
#include "datadirectory.h"
#include "datapaths.h"
#include "installsettings.h"
#include "lvlog.h"
#include "messagebox.h"
#include "producttypeinfo.h"
#include "proxysettings.h"
#include "reportlist.h"
#include "settingsfile.h"
#include "spellchecker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>

namespace {

QString attention()
{
    return QStringLiteral("Внимание!");
}

// The data directory's boxes: no icon, no parent window.
QMessageBox::StandardButton tell(const QString &text)
{
    return MessageBox::show(nullptr, QMessageBox::NoIcon, attention(), text, QMessageBox::Ok);
}

// Every answer Yes here replaces files or ends the program, so Enter alone
// answers No; only the offer to create a missing folder has no default.
bool ask(const QString &text, QMessageBox::StandardButton defaultButton = QMessageBox::No)
{
    return MessageBox::show(nullptr, QMessageBox::NoIcon, attention(), text,
               QMessageBox::Yes | QMessageBox::No, defaultButton)
        == QMessageBox::Yes;
}

QString dataPathKey()
{
    return ProductTypeInfo::productName() + QStringLiteral("/dataPath");
}

} // namespace

PreferencesDialog::PreferencesDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::PreferencesDialog)
    , m_passwordKey(InstallSettings::proxyPasswordKey())
{
    ui->setupUi(this);

    setWindowTitle(QStringLiteral("Настройки программы"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);

    connect(ui->checkBoxUseProxy, &QCheckBox::toggled, ui->groupBoxProxy, &QWidget::setEnabled);
    connect(
        ui->checkBoxSpellChecking, &QCheckBox::toggled, ui->groupBoxAddWord, &QWidget::setEnabled);

    loadOptions();

    const QString stored = Database::settings()->value(dataPathKey()).toString();
    ui->lineEditDataPath->setText(stored);
    m_currentDataDirectory = stored.isEmpty() ? defaultDataDirectory() : stored;

    ui->tabWidget->setCurrentIndex(0);
}

PreferencesDialog::~PreferencesDialog()
{
    delete ui;
}

QString PreferencesDialog::chosenDataDirectory() const
{
    const QString typed = ui->lineEditDataPath->text().trimmed();
    return typed.isEmpty() ? defaultDataDirectory() : typed;
}

void PreferencesDialog::loadOptions()
{
    QSettings *data = Database::dataSettings();
    ui->checkBoxUseProxy->setChecked(data->value(QStringLiteral("Proxy/enabled"), false).toBool());
    ui->lineEditHost->setText(data->value(QStringLiteral("Proxy/hostName")).toString());
    ui->spinBoxPort->setValue(data->value(QStringLiteral("Proxy/port"), 0).toInt());
    ui->lineEditUser->setText(data->value(QStringLiteral("Proxy/user")).toString());
    // Without the installation's key the stored password cannot be read; the
    // field stays empty and Save leaves the stored one alone. So too when it
    // was scrambled under another key (the administrator replaced it): it
    // unscrambles to text no one could have stored.
    const QString storedPassword = data->value(QStringLiteral("Proxy/password")).toString();
    QString password;
    if (!m_passwordKey.isEmpty()) {
        password = decodeProxyPassword(storedPassword, m_passwordKey);
        if (!isStorableProxyPassword(password)) {
            LV_LOG << "the stored proxy password does not match the installation key; "
                      "it is kept but not shown";
            password.clear();
        }
    }
    m_storedPasswordUnread = !storedPassword.isEmpty() && password.isEmpty();
    ui->lineEditPass->setText(password);
    ui->groupBoxProxy->setEnabled(ui->checkBoxUseProxy->isChecked());

    ui->checkBoxHideZeroInDate->setChecked(
        data->value(QStringLiteral("HideZeroInDate"), false).toBool());
    const bool alphabetically
        = data->value(QStringLiteral("orderComboAlphabetically"), false).toBool();
    ui->radioButtonSortAlphabetically->setChecked(alphabetically);
    ui->radioButtonSortByCount->setChecked(!alphabetically);

    ui->checkBoxSpellChecking->setChecked(
        Database::settings()->value(QStringLiteral("SpellChecker/enabled"), true).toBool());
    ui->groupBoxAddWord->setEnabled(ui->checkBoxSpellChecking->isChecked());
    if (!spellChecker()) {
        ui->groupBoxAddWord->setEnabled(false);
        ui->checkBoxSpellChecking->setEnabled(false);
        ui->labelSpellCheckerState->setText(
            QStringLiteral("Не удалось найти словари для проверки орфографии, обновите или "
                           "переустановите программу."));
        ui->labelSpellCheckerState->setStyleSheet(QStringLiteral("color: red;"));
    }
}

void PreferencesDialog::saveOptions()
{
    QSettings *data = Database::dataSettings();
    data->setValue(QStringLiteral("Proxy/enabled"), ui->checkBoxUseProxy->isChecked());
    data->setValue(QStringLiteral("Proxy/hostName"), ui->lineEditHost->text());
    data->setValue(QStringLiteral("Proxy/port"), ui->spinBoxPort->value());
    data->setValue(QStringLiteral("Proxy/user"), ui->lineEditUser->text());
    // Never stored in the clear: without the key the scramble would be plain
    // hexadecimal. A stored password that could not be read stays as it is
    // unless the clerk typed another.
    if (!m_passwordKey.isEmpty() && (!m_storedPasswordUnread || ui->lineEditPass->isModified()))
        data->setValue(QStringLiteral("Proxy/password"),
            encodeProxyPassword(ui->lineEditPass->text(), m_passwordKey));
    data->setValue(QStringLiteral("HideZeroInDate"), ui->checkBoxHideZeroInDate->isChecked());
    data->setValue(
        QStringLiteral("orderComboAlphabetically"), ui->radioButtonSortAlphabetically->isChecked());

    QSettings *user = Database::settings();
    user->setValue(QStringLiteral("SpellChecker/enabled"), ui->checkBoxSpellChecking->isChecked());

    for (QSettings *store : { data, user }) {
        store->sync();
        if (store->status() != QSettings::NoError)
            LV_LOG << "cannot write" << store->fileName();
    }
}

void PreferencesDialog::on_pushButtonSave_clicked()
{
    const QString password = ui->lineEditPass->text();
    if (!isStorableProxyPassword(password)) {
        MessageBox::show(this, QMessageBox::NoIcon, attention(),
            QStringLiteral("Пароль прокси-сервера может содержать только латинские "
                           "буквы, цифры и знаки."),
            QMessageBox::Ok);
        return;
    }
    saveOptions();
    if (m_passwordKey.isEmpty() && !password.isEmpty())
        MessageBox::show(this, QMessageBox::NoIcon, attention(),
            QStringLiteral("Пароль прокси-сервера не сохранён: не задан ключ "
                           "установки программы."),
            QMessageBox::Ok);
    applyProxySettings();
    emit updateOptions();
    hide();
    deleteLater();
}

void PreferencesDialog::keyPressEvent(QKeyEvent *event)
{
    // As QDialog tells Enter: plain Return, or Enter of the key pad.
    const bool enter = (event->key() == Qt::Key_Return && !event->modifiers())
        || (event->key() == Qt::Key_Enter
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    if (enter && focusWidget() == ui->lineEditUserWord) {
        ui->pushButtonAddWord->click();
        return;
    }
    // A folder typed there is applied only by one of the three buttons.
    if (enter && focusWidget() == ui->lineEditDataPath)
        return;
    QDialog::keyPressEvent(event);
}

void PreferencesDialog::on_pushButtonCancel_clicked()
{
    deleteLater();
    hide();
}

void PreferencesDialog::on_pushButtonAddWord_clicked()
{
    const QString word = ui->lineEditUserWord->text();
    ui->lineEditUserWord->clear();
    // The button is reachable only with a checker; a refused word (blank,
    // or not writable to the list) is logged by the checker.
    if (SpellChecker *checker = spellChecker())
        checker->addToUserWordlist(word);
}

void PreferencesDialog::on_pushButtonBrowse_clicked()
{
    QFileDialog chooser(nullptr);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    chooser.setDirectory(chosenDataDirectory());
    chooser.setWindowModality(Qt::ApplicationModal);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        ui->lineEditDataPath->setText(chooser.selectedFiles().constFirst());
}

bool PreferencesDialog::checkDataDirectory(const QString &path)
{
    const bool relative = QDir::isRelativePath(path);
    if (!relative && isSameDirectory(path, m_currentDataDirectory)) {
        tell(QStringLiteral("Настройки уже хранятся в указанном каталоге"));
        return false;
    }
    if (relative) {
        tell(QStringLiteral("Каталог введён некорректно."));
        return false;
    }
    if (!QFileInfo(path).isDir()) {
        if (!ask(QStringLiteral("Указаный каталог не существует!\nСоздать указанный каталог?"),
                QMessageBox::NoButton))
            return false;
        if (!DataPaths::makePrivateDirectory(path)) {
            tell(QStringLiteral("Не удалось создать указанный каталог"));
            return false;
        }
    }
    if (!canWriteInDirectory(path)) {
        tell(QStringLiteral("У вас недостаточно прав для записы в выбранный каталог"));
        return false;
    }
    return true;
}

bool PreferencesDialog::writeDataPath(const QString &path)
{
    // Written around the program's store, never through it: QSettings says
    // NoError when its last write to a full disk failed and left the shared
    // file empty or cut, and a failed write would stay pending in it for
    // the next sync of any setting. The file is known to hold the folder
    // (read back) before anything else happens.
    const QString file = Database::settings()->fileName();
    QString error;
    if (!SettingsFile::writeValue(file, dataPathKey(), path, &error)) {
        LV_LOG << "cannot write" << file << error;
        tell(QStringLiteral("Не удалось записать настройки в файл %1.").arg(file));
        return false;
    }
    // Should the settings file lose the folder later (emptied on a full
    // disk), the next start learns from the default folder where the data
    // went instead of starting an empty register.
    if (!DataPaths::writeRelocationNote(defaultDataDirectory(), path, &error)) {
        LV_LOG << "cannot note the data folder in" << defaultDataDirectory() << error;
        m_relocationNoted = false;
    } else {
        m_relocationNoted = true;
    }
    return true;
}

void PreferencesDialog::endProgram(const QString &text)
{
    QCoreApplication::processEvents();
    tell(text);
    QCoreApplication::exit(0);
}

bool PreferencesDialog::setDataPath(const QString &path, bool askFirst)
{
    if (askFirst) {
        if (!ask(QStringLiteral("Вы уверены, что хотите место расположения данных, настроек и "
                                "шаблонов бланков на каталог '%1?'")
                     .arg(path)))
            return false;
        if (!checkDataDirectory(path))
            return false;
    }
    if (!writeDataPath(path))
        return false;
    endProgram(QStringLiteral(
        "Каталог настроек успешно изменён!\nДля применения изменений программа будет закрыта."));
    return true;
}

void PreferencesDialog::copyOrMoveData(bool move)
{
    const QString target = chosenDataDirectory();
    if (!checkDataDirectory(target))
        return;
    if (!ask(QStringLiteral("Вы уверены, что хотите %1 файлы базы данных, настроек и шаблонов "
                            "бланков в каталог '%2?'")
                 .arg(move ? QStringLiteral("перенести") : QStringLiteral("скопировать"), target)))
        return;
    if (!QDir(target)
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
             .isEmpty()
        && !ask(QStringLiteral("Указаный каталог уже содержит файлы!\nНастоятельно рекомендуем "
                               "%1 настройки в пустой каталог\nПродолжить всё равно?")
                    .arg(move ? QStringLiteral("переносить") : QStringLiteral("копировать"))))
        return;

    QDir().mkpath(QDir(target).filePath(QStringLiteral("reports")));
    QDir().mkpath(QDir(target).filePath(QStringLiteral("dict")));
    const QStringList files = dataDirectoryFiles(ReportList::templateFileNames());

    Database::close();

    // Everything is copied before anything is removed or stored: a failed
    // copy leaves the program on the old directory with all its files.
    QStringList copiedSources;
    QStringList failed;
    const QDir from(m_currentDataDirectory);
    const QDir to(target);
    const QString registerFile = QFileInfo(Database::databaseFilePath()).fileName();
    for (const QString &file : files) {
        const QString source = from.filePath(file);
        const QString destination = to.filePath(file);
        if (!QFileInfo::exists(source)) {
            // Templates and the dictionary may be missing; without the
            // register the new directory would start empty.
            if (file == registerFile) {
                LV_LOG << "no register to copy:" << source;
                failed << source;
            } else {
                LV_LOG << "nothing to copy:" << source;
            }
            continue;
        }
        if (DataPaths::isSameFile(source, destination))
            continue; // never copied over itself, and never removed below
        if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
            if (!ask(QStringLiteral("Файл %1 уже существует.\nПерезаписать?").arg(destination)))
                continue;
        }
        QString error;
        if (copyDataFile(source, destination, &error)
            && QFileInfo(destination).size() == QFileInfo(source).size()) {
            copiedSources << source;
        } else {
            LV_LOG << "cannot copy" << source << "to" << destination << error;
            failed << destination;
        }
    }

    if (!failed.isEmpty()) {
        endProgram(QStringLiteral("Не удалось скопировать файлы:\n%1\nКаталог данных не изменён.")
                       .arg(failed.join(QLatin1Char('\n'))));
        return;
    }
    if (!writeDataPath(target)) {
        // The database is closed: the program cannot go on either way, and
        // the next start keeps the old directory with every file in it.
        QCoreApplication::exit(0);
        return;
    }
    // The old files go only once the note that names the new folder is on
    // the disk too: without it a settings file emptied later would leave
    // the records in a folder nothing names.
    if (move && !m_relocationNoted)
        LV_LOG << "the old files are kept:" << copiedSources;
    if (move && m_relocationNoted) {
        for (const QString &source : qAsConst(copiedSources)) {
            if (!QFile::remove(source))
                LV_LOG << "cannot remove" << source;
        }
    }
    endProgram(QStringLiteral(
        "Каталог настроек успешно изменён!\nДля применения изменений программа будет закрыта."));
}

void PreferencesDialog::on_pushButtonSetDataPath_clicked()
{
    setDataPath(chosenDataDirectory(), true);
}

void PreferencesDialog::on_pushButtonCopyData_clicked()
{
    copyOrMoveData(false);
}

void PreferencesDialog::on_pushButtonMoveData_clicked()
{
    copyOrMoveData(true);
}

void PreferencesDialog::on_pushButtonRestoreReports_clicked()
{
    if (!ask(QStringLiteral("Вы уверены, что хотите безвозвратно заменить ваши текущие шаблоны на "
                            "шаблоны по умолчанию?")))
        return;
    const QStringList notRestored = restoreFactoryTemplates(
        defaultDataDirectory(), m_currentDataDirectory, ReportList::templateFileNames());
    if (notRestored.isEmpty())
        tell(QStringLiteral("Шаблоны восстановлены."));
    else
        tell(QStringLiteral("Не удалось восстановить шаблоны:\n%1")
                 .arg(notRestored.join(QLatin1Char('\n'))));
}
