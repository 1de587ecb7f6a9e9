/*
 * Settles with the user, at start-up, what stands in the way of opening the register, and carries
 * out the answers through Database. openRegister() first has settleDataFolder() agree on a folder,
 * then opens the register and works through the resulting states until one lets the program go on
 * or the user gives up. The remaining functions show notices or report a state. The only state
 * kept here is s_leftBusy, which openRegister() sets and leftBusy() reads.
 */
#include "startupquestions.h"

#include "database.h"
#include "messagebox.h"
#include "producttypeinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// Describes the latest openRegister() call only: true when that call ended because the user did
// not want to wait for a busy register.
bool s_leftBusy = false;

// For texts shown to the user only; the paths handed to Database keep their own form.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool askRetryBusy(const OpenResult &result)
{
    return MessageBox::askRetry(nullptr, QStringLiteral("Ошибка"),
        QStringLiteral("Реестр %1 открыт другой копией программы или другой программой.\n"
                       "Закройте её и нажмите «Повторить».")
            .arg(native(result.path)));
}

// Both values go into one arg() call, which fills the places in a single pass. With two chained
// calls, a path that contains "%2" would itself be filled with the error text.
bool askRetryCannotOpen(const OpenResult &result)
{
    return MessageBox::askRetry(nullptr, QStringLiteral("Ошибка"),
        QStringLiteral("Не удалось открыть реестр %1: %2").arg(native(result.path), result.error));
}

// Open: take the file as the register; No: start with an empty one;
// Cancel: exit.
QMessageBox::StandardButton askAboutLeftover(const OpenResult &result)
{
    return MessageBox::choose(nullptr, QMessageBox::Warning, QStringLiteral("Внимание!"),
        QStringLiteral("Реестр %1 не найден.\nРядом с ним лежит файл %2, оставшийся от прерванного "
                       "восстановления или замены реестра.\nОткрыть этот файл как реестр?")
            .arg(native(result.path), native(result.other)),
        { { QMessageBox::Open, QStringLiteral("Открыть этот файл") },
            { QMessageBox::No, QStringLiteral("Создать пустой реестр") },
            { QMessageBox::Cancel, QStringLiteral("Выход") } },
        QMessageBox::Open, QMessageBox::Cancel);
}

// A file of no bytes is replaced without asking: there is nothing in it to lose.
bool allowReplacement(const OpenResult &result)
{
    if (result.empty)
        return true;
    return MessageBox::show(nullptr, QMessageBox::NoIcon, QStringLiteral("Внимание!"),
               QStringLiteral("Неверный формат базы данных. \nБудет создана пустая база "
                              "данных верного формата взамен текущей"),
               QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

// Retry: read the settings and look again; No: the default folder for this
// run; Cancel: exit.
QMessageBox::StandardButton askAboutMissingFolder(const QString &folder)
{
    return MessageBox::choose(nullptr, QMessageBox::Warning, QStringLiteral("Ошибка"),
        QStringLiteral("Папка данных %1 не найдена.\nПодключите её (сетевой диск, флешку) и "
                       "нажмите «Повторить» или откройте папку данных по умолчанию %2.")
            .arg(native(folder), native(Database::defaultDataFolder())),
        { { QMessageBox::Retry, QStringLiteral("Повторить") },
            { QMessageBox::No, QStringLiteral("Папка по умолчанию") },
            { QMessageBox::Cancel, QStringLiteral("Выход") } },
        QMessageBox::Retry, QMessageBox::Cancel);
}

// Open: the folder the data went to; No: the default folder for this run;
// Cancel: exit.
QMessageBox::StandardButton askAboutUnnamedFolder(const QString &folder)
{
    return MessageBox::choose(nullptr, QMessageBox::Warning, QStringLiteral("Внимание!"),
        QStringLiteral("В настройках программы не указана папка данных, но данные были "
                       "перенесены в папку %1.\nОткрыть данные из этой папки?")
            .arg(native(folder)),
        { { QMessageBox::Open, QStringLiteral("Открыть эту папку") },
            { QMessageBox::No, QStringLiteral("Папка по умолчанию") },
            { QMessageBox::Cancel, QStringLiteral("Выход") } },
        QMessageBox::Open, QMessageBox::Cancel);
}

} // namespace

// Returns true only when Database reports no issue with the folder, never on the strength of an
// answer alone. After every answer but exit the loop looks again, so one question can follow
// another: a folder accepted as the unnamed one may have gone and is then asked about as missing.
bool StartupQuestions::settleDataFolder()
{
    for (;;) {
        const Database::DataFolderIssue issue = Database::dataFolderIssue();
        if (issue == Database::DataFolderIssue::None)
            return true;
        const QString folder = Database::dataFolderInQuestion();
        // Only Unnamed has a question of its own; any other issue is put to the user as a missing
        // folder.
        const QMessageBox::StandardButton answer = issue == Database::DataFolderIssue::Unnamed
            ? askAboutUnnamedFolder(folder)
            : askAboutMissingFolder(folder);
        switch (answer) {
        case QMessageBox::Retry:
            Database::forgetPaths();
            break;
        case QMessageBox::Open:
            // Stored again, so the question does not come back; a folder
            // that has gone meanwhile is asked about as a missing one.
            Database::adoptDataFolder(folder);
            if (!QFileInfo(folder).isDir())
                Database::forgetPaths();
            break;
        case QMessageBox::No:
            Database::useDataFolder(QString());
            break;
        // Cancel and any button not handled above count as exit.
        default:
            return false;
        }
    }
}

// Each repair or retry yields a new OpenResult, which goes through the same switch again. For
// example, Busy, then Damaged after a retry, then Opened after the replacement takes three rounds.
// False means that start-up must end.
bool StartupQuestions::openRegister(bool checkStructure)
{
    // Cleared before the folder question, so that leaving there is not taken for a busy register
    // left over from an earlier call.
    s_leftBusy = false;
    // The folder comes first, because it decides where the register is looked for.
    if (!settleDataFolder())
        return false;
    OpenResult result = Database::open(checkStructure);
    for (;;) {
        switch (result.state) {
        case OpenResult::Opened:
        // A read-only register is enough to start with. Nothing is said here; tellReadOnly() has
        // the text for it.
        case OpenResult::ReadOnly:
            return true;
        // Unlike the other failures, this one is reported and start-up goes on, so a true result
        // does not promise a connected database.
        case OpenResult::NotConnected:
            MessageBox::critical(nullptr, QStringLiteral("Ошибка"),
                QStringLiteral("Не удалось открыть базу данных\n%1\n%2")
                    .arg(native(result.path), result.error));
            return true;
        // Start-up waits for the user to free the file or ends.
        case OpenResult::Busy:
            if (!askRetryBusy(result)) {
                // Set for this refusal alone: giving up on CannotOpen also returns false but
                // leaves the flag clear, which lets the caller tell the two apart.
                s_leftBusy = true;
                return false;
            }
            result = Database::open(checkStructure);
            break;
        case OpenResult::CannotOpen:
            if (!askRetryCannotOpen(result))
                return false;
            result = Database::open(checkStructure);
            break;
        case OpenResult::Leftover:
            // A break in this inner switch leaves only the inner one; the break after it ends the
            // outer case and starts the next round with the new result.
            switch (askAboutLeftover(result)) {
            case QMessageBox::Open:
                result = Database::takeLeftover(result.other, checkStructure);
                break;
            case QMessageBox::No:
                // The outcome of starting empty is not taken for granted either: it goes back
                // through the outer switch like that of an ordinary opening.
                result = Database::startEmpty();
                break;
            default:
                return false;
            }
            break;
        // No retry is offered here: the message names the leftover file first and the register's
        // path second, as the move would have gone, and start-up ends.
        case OpenResult::LeftoverNotTaken:
            MessageBox::critical(nullptr, QStringLiteral("Ошибка"),
                QStringLiteral("Не удалось перенести файл\n%1\nв\n%2\nФайл оставлен "
                               "без изменений, программа будет закрыта.")
                    .arg(native(result.other), native(result.path)));
            return false;
        case OpenResult::Damaged:
            // Refusing the replacement ends start-up before replaceDamaged() is called.
            if (!allowReplacement(result))
                return false;
            result = Database::replaceDamaged(checkStructure);
            break;
        // The move here goes the other way than for LeftoverNotTaken: the register itself was to
        // be renamed from path to other, so the two names swap places in the text.
        case OpenResult::NotSetAside:
            MessageBox::critical(nullptr, QStringLiteral("Ошибка"),
                QStringLiteral("Не удалось переименовать файл базы данных\n%1\n"
                               "в\n%2\nФайл оставлен без изменений, "
                               "программа будет закрыта.")
                    .arg(native(result.path), native(result.other)));
            return false;
        }
    }
}

// Meaningful after openRegister() has returned false; before the first call it is false.
bool StartupQuestions::leftBusy()
{
    return s_leftBusy;
}

bool StartupQuestions::registerReadOnly()
{
    // Asked again rather than taken from the opening: by now the debug log
    // is in place, and the reason goes there.
    return !Database::isWritable();
}

void StartupQuestions::tellReadOnly(QWidget *parent)
{
    MessageBox::critical(parent, QStringLiteral("Ошибка"),
        QStringLiteral("Реестр %1 доступен только для чтения.\n"
                       "Изменения не будут сохранены.")
            .arg(native(Database::databaseFilePath())));
}

void StartupQuestions::tellAlreadyRunning(const QString &refusalText)
{
    MessageBox::show(nullptr, QMessageBox::NoIcon, QString(), refusalText, QMessageBox::Ok);
}

// Compares the version stored by the previous start with the running one and stores the running
// one. Any difference counts, including a step back to an older version or no stored value at all,
// but the notice also needs a data path in the settings.
void StartupQuestions::checkLastStartedVersion()
{
    QSettings *store = Database::settings();
    // The group stays open on the settings object that Database hands out, so every path must
    // reach endGroup(); otherwise later keys read through that object would land inside the
    // product's group.
    store->beginGroup(ProductTypeInfo::productName());
    const QString last = store->value(QStringLiteral("last_started_version"), QString()).toString();
    bool noticeDue = false;
    if (last != ProductTypeInfo::version())
        noticeDue = !store->value(QStringLiteral("dataPath"), QString()).toString().isEmpty();
    // Stored whether or not a notice is due, and before it is shown, so the same version does not
    // bring it up again at the next start.
    store->setValue(QStringLiteral("last_started_version"), ProductTypeInfo::version());
    store->endGroup();

    // Shown only after the group is closed, because other code can run while a message box is open
    // and may use the same settings.
    if (noticeDue)
        MessageBox::information(nullptr, QStringLiteral("Внимание!"),
            QStringLiteral("Похоже, что вы установили новую версию программы и у вас прописан "
                           "нестандартный путь к файлам настроек и шаблонов.\nДля того, чтобы "
                           "программа использовала актуальные шаблоны, необходимо зайти в "
                           "Инструменты - Настройки программы -  Расположение файлов и нажать на "
                           "кнопку 'Восстановит шаблоны по умолчанию'"));
}
