#include "database.h"
#include "datapaths.h"
#include "factorytemplates.h"
#include "lvlog.h"
// mainwindow.h holds QPointer members of these two classes in inline
// accessors, so their definitions must be known where it is included.
#include "documentstable.h"
#include "filterdockwidget.h"
#include "mainwindow.h"
#include "messagehandler.h"
#include "numericlocale.h"
#include "producttypeinfo.h"
#include "reportlist.h"
#include "singleinstance.h"
#include "spellchecker.h"
#include "spelldictionary.h"
#include "startupquestions.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QPrinterInfo>
#include <QSplashScreen>
#include <QTextCodec>
#include <QTimer>
#include <QTranslator>

namespace {

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    MessageHandler::handle(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // Until debug.txt is known, diagnostics reach only the terminal, and
    // there only warnings and errors.
    qInstallMessageHandler(messageHandler);

    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    if (ProductTypeInfo::productType() == ProductTypeInfo::UndefinedProductType) {
        LV_LOG << "UndefinedProductType! Program aborted.";
        return -1;
    }

    ReportList::init();

#ifdef Q_OS_WIN
    // Elsewhere the locale codec also turns file names into bytes, so it stays
    // as it is; the debug log gets its CP1251 bytes from its own codec.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("CP1251"));
#endif

    QCoreApplication::setOrganizationName(DataPaths::organizationName());
    QCoreApplication::setOrganizationDomain(QStringLiteral("lvsoftware.example"));
    QCoreApplication::setApplicationName(ProductTypeInfo::productName());

    QApplication app(argc, argv);
    // The constructor took the desktop's locale for the C library too:
    // numbers written into workbooks must keep their dot.
    resetNumericLocale();
    // The program speaks Russian only: calendars, month names and Qt's own
    // dialogs follow it whatever the system's locale is.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/default.png")));

    // Qt's own dialogs in Russian; "qt_ru" is only a meta catalogue that
    // names this one, so load the base catalogue directly.
    QTranslator translator;
    translator.load(
        QStringLiteral("qtbase_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QApplication::installTranslator(&translator);

    QFont font;
    font.fromString(QStringLiteral("MS Shell Dlg 2,8.25,-1,5,50,0,0,0,0,0"));
    QApplication::setFont(font);

    SingleInstance singleInstance(SingleInstance::keyFor(ProductTypeInfo::productName()));
    const bool acquired = singleInstance.tryAcquire();
    // The data folder is settled before its lock file is made there: a
    // folder on a share that is not mounted is asked about, never created.
    if (acquired && !StartupQuestions::settleDataFolder())
        return 0;
    if (!acquired
        || !singleInstance.tryLockFile(
            QDir(Database::dataPath())
                .filePath(ProductTypeInfo::productName() + QStringLiteral(".lock")))) {
        LV_LOG << "another instance holds" << singleInstance.errorString();
        StartupQuestions::tellAlreadyRunning(singleInstance.refusalText(Database::dataPath()));
        return 1;
    }

    const QPixmap splashPicture(QStringLiteral(":/icons/banner2.png"));
    // On top: the main window shows itself while it is being built, and
    // the splash stays visible over it until the window is shown again.
    auto *splash = new QSplashScreen(splashPicture, Qt::WindowStaysOnTopHint);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QApplication::processEvents();
    splash->showMessage(
        QStringLiteral("Загрузка..."), Qt::AlignHCenter | Qt::AlignBottom, Qt::black);

    // A register another program holds ends the program with 2 when the
    // user chooses to exit; a refused replacement of a broken one with 0.
    if (!StartupQuestions::openRegister(true))
        return StartupQuestions::leftBusy() ? 2 : 0;

    // Nothing else puts the shipped templates in place: the default data
    // directory keeps the factory copies, and the data directory in use gets
    // every template it lacks (a template the user changed is kept).
    const QString defaultDataDir = DataPaths::defaultDataDirectory(
        DataPaths::organizationName(), ProductTypeInfo::productName());
    installFactoryTemplates(defaultDataDir);
    if (QDir(Database::dataPath()) != QDir(defaultDataDir))
        installFactoryTemplates(Database::dataPath());

    MessageHandler::setLogFilePath(
        QDir(Database::settingsPath()).filePath(QStringLiteral("debug.txt")));
    MessageHandler::resetLogFile();
    qInstallMessageHandler(messageHandler);

    // The names alone: a QPrinterInfo asks the print server about its printer.
    LV_LOG << "availablePrinters:" << QPrinterInfo::availablePrinterNames();
    for (const QString &note : Database::takeOpeningNotes())
        LV_LOG << note;

    migrateIniVariables(QDir(Database::dataPath())
                            .filePath(ProductTypeInfo::productName() + QStringLiteral(".ini")));

    // The dictionary comes from the system, put into place like the
    // templates (a copy already there is kept); without one the program runs
    // without spell checking. The first screen needs no checker: it loads on
    // a worker thread while the window is built, and forms opened before it
    // is there are checked once it is.
    installSpellDictionary(defaultDataDir);
    if (QDir(Database::dataPath()) != QDir(defaultDataDir))
        installSpellDictionary(Database::dataPath());
    startSpellCheckerLoad();

    // A register that cannot be written still opens, but the user learns it
    // before any change is lost (the box comes once the window is shown).
    const bool registerReadOnly = StartupQuestions::registerReadOnly();

    int result = 0;
    {
        MainWindow window;
        QTimer::singleShot(4000, &window, [&window, splash] {
            splash->finish(&window);
            window.show();
        });
        // After the splash has gone (timers of one interval fire in order).
        if (registerReadOnly)
            QTimer::singleShot(
                4000, &window, [&window] { StartupQuestions::tellReadOnly(&window); });
        result = QApplication::exec();
    }
    // The main window's base has destroyed the database object. A window or
    // dialog that wrote settings while it was torn down reopened a store;
    // write that out too.
    Database::destroyInstance();
    return result;
}
