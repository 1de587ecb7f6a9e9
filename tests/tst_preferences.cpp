/*
 * Drives the preferences dialog with simulated clicks and keys and checks three outcomes: the two
 * settings stores on disk, the proxy of the running application, and the spell checker's word
 * list. A test first puts values into the stores or the installation key file, then opens the
 * dialog with openShown(), edits through typeInto(), press() and clickOn(), and reads the INI
 * files back with iniOnDisk(). Modal windows are answered by a ModalAnswerer, which has to be told
 * of a message box or chooser before the click that opens it. init() resets the stores, the key
 * and the application proxy, because all of them outlive a single test.
 */
#include "database.h"
#include "databasefixture.h"
#include "dialogsupport.h"
#include "logcollector.h"
#include "modalanswerer.h"
#include "preferencesdialog.h"
#include "producttypeinfo.h"
#include "proxysettings.h"
#include "spellchecker.h"
#include "testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCodec>
#include <QtTest>

using dialogtest::child;

namespace {

// The installation key that init() writes. Tests also pass it to encodeProxyPassword() directly,
// to prepare or check a stored password without going through the dialog.
const QString kKey = QStringLiteral("abcdefghijk");

// The environment variable is used as one directory, so it must not hold a colon-separated list.
QString installFile()
{
    return qEnvironmentVariable("XDG_CONFIG_DIRS")
        + QStringLiteral("/LvSoftware/LvZel-install.ini");
}

// Puts the key into the installation file as plain text. A null key removes the file, which stands
// for an installation without a key; an empty but non-null one would still write the file with an
// empty value.
void setInstallKey(const QString &key)
{
    QFile::remove(installFile());
    if (key.isNull())
        return;
    QDir().mkpath(QFileInfo(installFile()).absolutePath());
    QFile file(installFile());
    // A failed QVERIFY in a helper leaves only the helper: the test is marked failed, but its
    // caller runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Proxy]\npasswordKey=" + key.toLatin1() + "\n");
}

// The keys of an INI file as they stand on disk: "Group/key" -> raw text.
// Read without QSettings, which shares what it holds of a file between
// objects of one process.
QMap<QString, QString> iniOnDisk(const QString &path)
{
    // For example, "[Proxy]" followed by "port=1080" gives the entry "Proxy/port" with the value
    // "1080". Keys set without a group are found under "General/", the section QSettings writes
    // them to. A file that cannot be opened gives an empty map, which looks the same as one
    // without keys.
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    QString group;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // The length less 2 drops both brackets: "[Proxy]" has 7 characters, of which 5 are
            // kept.
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without a "=" (index -1) and lines with no name before it (index 0). Only
        // the first "=" splits the line, so a value may contain more of them.
        if (eq > 0)
            keys.insert(group + QLatin1Char('/') + line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

using dialogtest::typeText;

// Brings the tab that holds w to the front by clicking the tab's title.
void showTabOf(QWidget *w)
{
    // Null in a window without tabs, such as the file chooser that typeInto() also serves; the
    // loop is then skipped.
    auto *tabs = w->window()->findChild<QTabWidget *>();
    // Climbs from the widget through its parents until one of them is a tab page. A widget outside
    // the pages reaches the top without a match, and the current tab stays.
    for (QWidget *p = w; tabs && p; p = p->parentWidget()) {
        const int tab = tabs->indexOf(p);
        if (tab >= 0) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                tabs->tabBar()->tabRect(tab).center());
            return;
        }
    }
}

// Replaces what a field holds as a user does: clicks it, selects all and
// types (an empty text deletes).
void typeInto(QWidget *field, const QString &text)
{
    showTabOf(field);
    QTest::mouseClick(field, Qt::LeftButton);
    // Selecting and deleting come before typing, so the old content goes even when the new text is
    // empty. Typing alone would insert into what the field already holds.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}

// Presses the space bar on a check box or radio button.
void press(QAbstractButton *button)
{
    // The space bar toggles a check box, so pressing twice restores it, which several tests use.
    // On a radio button it selects, and a second press changes nothing.
    showTabOf(button);
    QTest::keyClick(button, Qt::Key_Space);
}

void clickOn(QAbstractButton *button)
{
    showTabOf(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The support's checker of two words, with an empty user word list (a word
// an earlier test added would otherwise be known).
bool makeSpellChecker()
{
    // The word list lives in a file, so it outlasts the checker that cleanup() deletes; it is
    // removed before the new checker is made.
    QFile::remove(Database::settingsPath() + QStringLiteral("/dict/user.dic"));
    return dialogtest::makeSpellChecker();
}

// The path is asked of the settings object, so it follows wherever the database fixture has put
// this store. It holds the proxy, date and sorting options.
QString dataSettingsFile()
{
    return Database::dataSettings()->fileName();
}

// The other store, with the spell checking switch and the data directory.
QString userSettingsFile()
{
    return Database::settings()->fileName();
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formTexts_data();
    void formTexts();
    void formStructure();
    void defaultsOnEmptyStores();
    void storedValuesAreShown();
    void cancelKeepsStoredValues();
    void saveWritesBothStoresAndAppliesProxy();
    void proxyUncheckedKeepsFields();
    void refusedPasswords_data();
    void refusedPasswords();
    void missingKeySavesEverythingButPassword();
    void passwordUnderAnotherKeyIsLeftAlone();
    void enterKey_data();
    void enterKey();
    void browseFillsTheField();
    void spellTabWithoutChecker();
    void spellTabAddsWordToChecker();

private:
    PreferencesDialog *openDialog();
    // Opens the dialog shown and active, taken by answerer as expected.
    PreferencesDialog *openShown(ModalAnswerer &answerer);
    // Turns null when the dialog deletes itself after closing, which the tests use to tell whether
    // it is really gone.
    QPointer<PreferencesDialog> m_dialog;
};

// The key is written for each test because some remove or replace it. The application proxy
// belongs to the whole process, so a proxy applied by one test would otherwise still be there in
// the next.
void TestPreferences::init()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    setInstallKey(kKey);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestPreferences::cleanup()
{
    deleteSpellChecker();
    // Deleting null is harmless, so this also fits a test whose dialog has already gone. It
    // catches dialogs left open by a failed check or merely hidden and waiting for deletion.
    delete m_dialog.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

PreferencesDialog *TestPreferences::openDialog()
{
    // At most one dialog exists at a time. Pointers to the previous dialog or its children are
    // invalid after this call.
    delete m_dialog.data();
    m_dialog = new PreferencesDialog(nullptr);
    return m_dialog;
}

PreferencesDialog *TestPreferences::openShown(ModalAnswerer &answerer)
{
    PreferencesDialog *d = openDialog();
    // A dialog that does not show is only logged here, together with the answerer's report; the
    // pointer is returned all the same.
    if (!dialogtest::showDialog(d, answerer))
        qWarning() << "the preferences did not show" << answerer.report();
    return d;
}

// One row for a widget's object name and the text it must show. The data path row expects an empty
// text because that field shows a stored value, and the stores are empty.
void TestPreferences::formTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("save") << "pushButtonSave"
                          << "Сохранить";
    QTest::newRow("cancel") << "pushButtonCancel"
                            << "Отмена";
    QTest::newRow("zero in date") << "checkBoxHideZeroInDate"
                                  << "Отображение даты при печати по ГОСТу \n(Например: 1 января "
                                     "1991 вместо 01 января 1991)";
    QTest::newRow("by count") << "radioButtonSortByCount"
                              << "по популярности";
    QTest::newRow("alphabetically") << "radioButtonSortAlphabetically"
                                    << "по алфавиту";
    QTest::newRow("use proxy") << "checkBoxUseProxy"
                               << "Использовать прокси-сервер";
    QTest::newRow("proxy group") << "groupBoxProxy"
                                 << "Настройки прокси-сервера";
    QTest::newRow("spelling") << "checkBoxSpellChecking"
                              << "Проверять орфографию";
    QTest::newRow("add word group") << "groupBoxAddWord"
                                    << "Добавить слово в пользовательский словарь";
    QTest::newRow("add word") << "pushButtonAddWord"
                              << "Добавить";
    QTest::newRow("data path") << "lineEditDataPath"
                               << "";
    QTest::newRow("browse") << "pushButtonBrowse"
                            << "Обзор";
    QTest::newRow("move") << "pushButtonMoveData"
                          << "Переместить файлы";
    QTest::newRow("copy") << "pushButtonCopyData"
                          << "Скопировать файлы";
    QTest::newRow("set") << "pushButtonSetDataPath"
                         << "Только изменить каталог";
    QTest::newRow("restore") << "pushButtonRestoreReports"
                             << "Восстановить шаблоны по умолчанию";
}

void TestPreferences::formTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget *w = openDialog()->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    // What counts as the text depends on the widget: check boxes, radio buttons and push buttons
    // share QAbstractButton::text(), while a group box has a title. A type without a branch fails
    // instead of passing unchecked.
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(button->text(), text);
    else if (auto *box = qobject_cast<QGroupBox *>(w))
        QCOMPARE(box->title(), text);
    else if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        QCOMPARE(edit->text(), text);
    else
        QFAIL("unexpected widget type");
}

void TestPreferences::formStructure()
{
    PreferencesDialog *d = openDialog();
    QCOMPARE(d->objectName(), QStringLiteral("PreferencesDialog"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Настройки программы"));
    QVERIFY(
        d->whatsThis().contains(QStringLiteral("Диалог настроек основныхреквизиторв организации")));
    QVERIFY(d->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    QVERIFY(d->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);

    auto *tabs = child<QTabWidget>(d, "tabWidget");
    QVERIFY(tabs);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    QCOMPARE(titles, QStringList({ "Основные", "Прокси", "Орфография", "Расположение файлов" }));
    QCOMPARE(tabs->currentIndex(), 0);

    // Labels that belong to no named widget, found by their text.
    QStringList labels;
    for (QLabel *l : d->findChildren<QLabel *>())
        labels << l->text();
    QVERIFY(labels.contains(QStringLiteral("Сортировать выпадающие списки   ")));
    QVERIFY(labels.contains(QStringLiteral("Хост")));
    QVERIFY(labels.contains(QStringLiteral("Порт")));
    QVERIFY(labels.contains(QStringLiteral("Логин(оставить путым, \nесли не требуется)")));
    QVERIFY(labels.contains(QStringLiteral("Пароль")));
    // The warning is found by the red colour in its rich text. The check against cend() has to
    // come before the iterator is used, as QVERIFY leaves the function when no label matches.
    const auto red = std::find_if(labels.cbegin(), labels.cend(),
        [](const QString &t) { return t.contains(QStringLiteral("#ff0000")); });
    QVERIFY(red != labels.cend());
    QVERIFY(red->contains(
        QStringLiteral("Внимание! Изменение данных настроек может повлиять на работоспособность "
                       "программы.")));
    QVERIFY(red->contains(
        QStringLiteral("Не меняйте ничего, если вы не уверены в правильности своих действий!")));
    QStringList groups;
    for (QGroupBox *g : d->findChildren<QGroupBox *>())
        groups << g->title();
    QVERIFY(groups.contains(QStringLiteral("Расположение файлов настроек и шаблонов")));
    QVERIFY(groups.contains(QStringLiteral("Шаблоны")));
    QCOMPARE(child<QLineEdit>(d, "lineEditDataPath")->placeholderText(),
        QStringLiteral("(по умолчанию)"));

    // The port is a 16-bit number.
    auto *port = child<QSpinBox>(d, "spinBoxPort");
    QCOMPARE(port->minimum(), 0);
    QCOMPARE(port->maximum(), 65535);
    QCOMPARE(port->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QVERIFY(port->hasFrame());
    // This mode shows the characters while they are typed and masks them afterwards.
    QCOMPARE(child<QLineEdit>(d, "lineEditPass")->echoMode(), QLineEdit::PasswordEchoOnEdit);

    // Tab order of the named stops, in the focus chain.
    const QStringList stops = { "tabWidget", "checkBoxUseProxy", "lineEditHost", "spinBoxPort",
        "lineEditUser", "lineEditPass", "checkBoxSpellChecking", "lineEditUserWord",
        "pushButtonAddWord", "pushButtonSave", "pushButtonCancel" };
    QStringList chain;
    QWidget *w = child<QWidget>(d, "tabWidget");
    // The focus chain is a ring that also passes through unnamed and inner widgets, so only the
    // listed stops are noted, at their first visit. The limit of 200 steps ends the walk if a stop
    // is missing; the chain is then too short and the comparison fails.
    for (int guard = 0; guard < 200 && chain.size() < stops.size(); ++guard) {
        if (stops.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    }
    QCOMPARE(chain, stops);
}

void TestPreferences::defaultsOnEmptyStores()
{
    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    QVERIFY(!child<QCheckBox>(d, "checkBoxUseProxy")->isChecked());
    QVERIFY(!child<QGroupBox>(d, "groupBoxProxy")->isEnabled());
    QCOMPARE(child<QLineEdit>(d, "lineEditHost")->text(), QString());
    QCOMPARE(child<QSpinBox>(d, "spinBoxPort")->value(), 0);
    QCOMPARE(child<QLineEdit>(d, "lineEditUser")->text(), QString());
    QCOMPARE(child<QLineEdit>(d, "lineEditPass")->text(), QString());
    QVERIFY(!child<QCheckBox>(d, "checkBoxHideZeroInDate")->isChecked());
    QVERIFY(child<QRadioButton>(d, "radioButtonSortByCount")->isChecked());
    QVERIFY(!child<QRadioButton>(d, "radioButtonSortAlphabetically")->isChecked());
    // On by default, although no checker is made here: the box shows the setting, not whether a
    // checker is at hand.
    QVERIFY(child<QCheckBox>(d, "checkBoxSpellChecking")->isChecked());
    QCOMPARE(child<QLineEdit>(d, "lineEditDataPath")->text(), QString());
    // With no directory stored, the current one is the default that Database::dataPath() gives.
    QCOMPARE(d->currentDataDirectory(), Database::dataPath());

    // The check boxes switch their group boxes at once.
    press(child<QCheckBox>(d, "checkBoxUseProxy"));
    QVERIFY(child<QGroupBox>(d, "groupBoxProxy")->isEnabled());
    press(child<QCheckBox>(d, "checkBoxUseProxy"));
    QVERIFY(!child<QGroupBox>(d, "groupBoxProxy")->isEnabled());
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestPreferences::storedValuesAreShown()
{
    // No sync() is needed before the dialog opens, since QSettings objects of one process share
    // the values set for a file. The values differ from the defaults checked in
    // defaultsOnEmptyStores(), so a field that ignores its store is noticed.
    QSettings *data = Database::dataSettings();
    data->setValue("Proxy/enabled", true);
    data->setValue("Proxy/hostName", "proxy.lan");
    data->setValue("Proxy/port", 1080);
    data->setValue("Proxy/user", "clerk");
    // Scrambled with the key that init() installed, so the plain text appears in the field only if
    // the dialog unscrambles it with that same key.
    data->setValue("Proxy/password", encodeProxyPassword("P@ss w0rd", kKey));
    data->setValue("HideZeroInDate", true);
    data->setValue("orderComboAlphabetically", true);
    Database::settings()->setValue("SpellChecker/enabled", false);
    Database::settings()->setValue(ProductTypeInfo::productName() + "/dataPath", "/srv/lvzel");

    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    QVERIFY(child<QCheckBox>(d, "checkBoxUseProxy")->isChecked());
    QVERIFY(child<QGroupBox>(d, "groupBoxProxy")->isEnabled());
    QCOMPARE(child<QLineEdit>(d, "lineEditHost")->text(), QStringLiteral("proxy.lan"));
    QCOMPARE(child<QSpinBox>(d, "spinBoxPort")->value(), 1080);
    QCOMPARE(child<QLineEdit>(d, "lineEditUser")->text(), QStringLiteral("clerk"));
    QCOMPARE(child<QLineEdit>(d, "lineEditPass")->text(), QStringLiteral("P@ss w0rd"));
    QVERIFY(child<QCheckBox>(d, "checkBoxHideZeroInDate")->isChecked());
    QVERIFY(child<QRadioButton>(d, "radioButtonSortAlphabetically")->isChecked());
    QVERIFY(!child<QRadioButton>(d, "radioButtonSortByCount")->isChecked());
    QVERIFY(!child<QCheckBox>(d, "checkBoxSpellChecking")->isChecked());
    QVERIFY(!child<QGroupBox>(d, "groupBoxAddWord")->isEnabled());
    QCOMPARE(child<QLineEdit>(d, "lineEditDataPath")->text(), QStringLiteral("/srv/lvzel"));
    QCOMPARE(d->currentDataDirectory(), QStringLiteral("/srv/lvzel"));
    QCOMPARE(d->chosenDataDirectory(), QStringLiteral("/srv/lvzel"));
    // The chosen directory follows the field before anything is saved, with the blanks around it
    // removed: "  /srv/other  " becomes "/srv/other". An emptied field means the default
    // directory.
    typeInto(child<QLineEdit>(d, "lineEditDataPath"), "  /srv/other  ");
    QCOMPARE(d->chosenDataDirectory(), QStringLiteral("/srv/other"));
    typeInto(child<QLineEdit>(d, "lineEditDataPath"), QString());
    QCOMPARE(d->chosenDataDirectory(), Database::dataPath());

    // A port stored beyond 16 bits is shown at the highest port.
    data->setValue("Proxy/port", 999999);
    // openDialog() deletes the dialog shown so far, so d must not be used from here on.
    QCOMPARE(child<QSpinBox>(openDialog(), "spinBoxPort")->value(), 65535);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestPreferences::cancelKeepsStoredValues()
{
    QSettings *data = Database::dataSettings();
    data->setValue("Proxy/hostName", "proxy.lan");
    // Brings the file to disk first, so that the bytes read next are a true starting point for the
    // comparison at the end.
    data->sync();
    const QByteArray before = [] {
        QFile f(dataSettingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    press(child<QCheckBox>(d, "checkBoxUseProxy"));
    typeInto(child<QLineEdit>(d, "lineEditHost"), "edited.lan");
    press(child<QCheckBox>(d, "checkBoxHideZeroInDate"));
    press(child<QCheckBox>(d, "checkBoxSpellChecking"));
    clickOn(child<QPushButton>(d, "pushButtonCancel"));
    QVERIFY(!d->isVisible());
    // Cancel hides the dialog at once, but the deletion is only queued. The test does not return
    // to an event loop here, so it delivers the queued deletion itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_dialog);

    // Closing by the title bar discards too.
    d = openShown(answerer);
    press(child<QCheckBox>(d, "checkBoxUseProxy"));
    typeInto(child<QLineEdit>(d, "lineEditHost"), "closed.lan");
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_dialog);

    // Forces out anything still held in memory; a value set by mistake but not yet written would
    // otherwise escape the comparison. The bytes of the whole file are compared, so an added key
    // shows as well.
    Database::dataSettings()->sync();
    QFile f(dataSettingsFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    d = openDialog();
    QCOMPARE(child<QLineEdit>(d, "lineEditHost")->text(), QStringLiteral("proxy.lan"));
    QVERIFY(!child<QCheckBox>(d, "checkBoxHideZeroInDate")->isChecked());
    QVERIFY(child<QCheckBox>(d, "checkBoxSpellChecking")->isChecked());
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestPreferences::saveWritesBothStoresAndAppliesProxy()
{
    // Spell checking can be switched off only while a checker exists.
    QVERIFY(makeSpellChecker());
    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    // Made before the edits, so the count of 1 further down covers them too: typing and toggling
    // must not announce changed options, only Save may.
    QSignalSpy updated(d, &PreferencesDialog::updateOptions);
    press(child<QCheckBox>(d, "checkBoxUseProxy"));
    typeInto(child<QLineEdit>(d, "lineEditHost"), "proxy.lan");
    typeInto(child<QSpinBox>(d, "spinBoxPort"), "1080");
    typeInto(child<QLineEdit>(d, "lineEditUser"), "clerk");
    typeInto(child<QLineEdit>(d, "lineEditPass"), "secret");
    press(child<QCheckBox>(d, "checkBoxHideZeroInDate"));
    press(child<QRadioButton>(d, "radioButtonSortAlphabetically"));
    press(child<QCheckBox>(d, "checkBoxSpellChecking"));
    clickOn(child<QPushButton>(d, "pushButtonSave"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(updated.count(), 1);
    QVERIFY(!d->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_dialog);

    // Read from the file and not through QSettings, and without a sync() by the test, so values
    // that exist only in memory do not pass.
    const auto data = iniOnDisk(dataSettingsFile());
    QCOMPARE(data.value("Proxy/enabled"), QStringLiteral("true"));
    QCOMPARE(data.value("Proxy/hostName"), QStringLiteral("proxy.lan"));
    QCOMPARE(data.value("Proxy/port"), QStringLiteral("1080"));
    QCOMPARE(data.value("Proxy/user"), QStringLiteral("clerk"));
    // Written out instead of computed with encodeProxyPassword(): a change to the scrambling would
    // make passwords already stored unreadable, and this line would show it. The 12 hex digits are
    // 6 bytes, one for each letter of "secret".
    QCOMPARE(data.value("Proxy/password"), QStringLiteral("131209ff19ff"));
    // These options are stored without a group, which QSettings puts into the [General] section.
    QCOMPARE(data.value("General/HideZeroInDate"), QStringLiteral("true"));
    QCOMPARE(data.value("General/orderComboAlphabetically"), QStringLiteral("true"));
    QCOMPARE(iniOnDisk(userSettingsFile()).value("SpellChecker/enabled"), QStringLiteral("false"));

    // Applied at once.
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    // Save has to set the proxy of the running program as well, so the new settings work without a
    // restart.
    QCOMPARE(proxy.type(), QNetworkProxy::Socks5Proxy);
    QCOMPARE(proxy.hostName(), QStringLiteral("proxy.lan"));
    QCOMPARE(proxy.port(), quint16(1080));
    QCOMPARE(proxy.user(), QStringLiteral("clerk"));
    QCOMPARE(proxy.password(), QStringLiteral("secret"));
}

void TestPreferences::proxyUncheckedKeepsFields()
{
    QSettings *data = Database::dataSettings();
    data->setValue("Proxy/enabled", true);
    data->setValue("Proxy/hostName", "proxy.lan");
    data->setValue("Proxy/port", 1080);
    data->setValue("Proxy/password", encodeProxyPassword("secret", kKey));
    // init() leaves no proxy set, so one is applied here first; otherwise the NoProxy check at the
    // end would hold even if Save did nothing.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("proxy.lan"), 1080));

    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    press(child<QCheckBox>(d, "checkBoxUseProxy"));
    QVERIFY(!child<QGroupBox>(d, "groupBoxProxy")->isEnabled());
    clickOn(child<QPushButton>(d, "pushButtonSave"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    const auto disk = iniOnDisk(dataSettingsFile());
    QCOMPARE(disk.value("Proxy/enabled"), QStringLiteral("false"));
    QCOMPARE(disk.value("Proxy/hostName"), QStringLiteral("proxy.lan"));
    QCOMPARE(disk.value("Proxy/port"), QStringLiteral("1080"));
    // Switching the proxy off keeps its details, so it can be switched on again without retyping
    // them. The password is the same scrambled text as before.
    QCOMPARE(disk.value("Proxy/password"), QStringLiteral("131209ff19ff"));
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

// A password has to survive both encodings named in the rows. The Cyrillic word fits CP1251 but
// not Latin-1, "café" fits Latin-1 but not CP1251, and U+4E2D fits neither. What both share is
// what the message in refusedPasswords() allows.
void TestPreferences::refusedPasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("cyrillic: Qt sends Latin-1") << QStringLiteral("пароль");
    QTest::newRow("accent: not in CP1251") << QStringLiteral("café");
    QTest::newRow("beyond 8 bits") << QStringLiteral("pass\u4e2d");
}

void TestPreferences::refusedPasswords()
{
    QFETCH(QString, password);
    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // Announced before the click on Save, because the message box blocks that click until it is
    // answered.
    answerer.expectMessageBox(QMessageBox::Ok);
    press(child<QCheckBox>(d, "checkBoxUseProxy"));
    typeInto(child<QLineEdit>(d, "lineEditHost"), "proxy.lan");
    typeInto(child<QLineEdit>(d, "lineEditPass"), password);
    // A valid change on another tab: it must not be saved either, which shows that the password is
    // checked before anything is written.
    press(child<QCheckBox>(d, "checkBoxHideZeroInDate"));
    clickOn(child<QPushButton>(d, "pushButtonSave"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    const auto box = answerer.seen().last();
    QCOMPARE(box.title, QStringLiteral("Внимание!"));
    QCOMPARE(box.text,
        QStringLiteral("Пароль прокси-сервера может содержать только латинские "
                       "буквы, цифры и знаки."));

    // The dialog stays open with the user's entries; nothing was saved.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_dialog);
    QVERIFY(d->isVisible());
    QCOMPARE(child<QLineEdit>(d, "lineEditPass")->text(), password);
    Database::dataSettings()->sync();
    const auto disk = iniOnDisk(dataSettingsFile());
    // The stores were empty at the start, so a missing key means that nothing was written, not
    // that an old value was kept.
    QVERIFY(!disk.contains("Proxy/enabled"));
    QVERIFY(!disk.contains("Proxy/password"));
    QVERIFY(!disk.contains("General/HideZeroInDate"));
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

void TestPreferences::missingKeySavesEverythingButPassword()
{
    QSettings *data = Database::dataSettings();
    // Written under a key that the installation has lost since.
    data->setValue("Proxy/password", encodeProxyPassword("older", kKey));
    // A null key removes the installation file, so the stored password can no longer be
    // unscrambled when the dialog opens.
    setInstallKey(QString());

    // Made before the dialog, so that what is logged while the stored password is being read is
    // collected too.
    LogCollector log;
    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    // It cannot be shown without the key.
    QCOMPARE(child<QLineEdit>(d, "lineEditPass")->text(), QString());
    press(child<QCheckBox>(d, "checkBoxUseProxy"));
    typeInto(child<QLineEdit>(d, "lineEditHost"), "proxy.lan");
    typeInto(child<QLineEdit>(d, "lineEditUser"), "clerk");
    typeInto(child<QLineEdit>(d, "lineEditPass"), "typed-secret");
    press(child<QCheckBox>(d, "checkBoxHideZeroInDate"));
    answerer.expectMessageBox(QMessageBox::Ok);
    clickOn(child<QPushButton>(d, "pushButtonSave"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Внимание!"));
    QCOMPARE(answerer.seen().last().text,
        QStringLiteral("Пароль прокси-сервера не сохранён: не задан ключ установки "
                       "программы."));

    // The rest is saved and applied; the old scrambled password is left as
    // it was, and the typed one is nowhere.
    const auto disk = iniOnDisk(dataSettingsFile());
    QCOMPARE(disk.value("Proxy/enabled"), QStringLiteral("true"));
    QCOMPARE(disk.value("Proxy/hostName"), QStringLiteral("proxy.lan"));
    QCOMPARE(disk.value("Proxy/user"), QStringLiteral("clerk"));
    QCOMPARE(disk.value("General/HideZeroInDate"), QStringLiteral("true"));
    QCOMPARE(disk.value("Proxy/password"), encodeProxyPassword("older", kKey));
    QFile file(dataSettingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains("typed-secret"));
    // Stored passwords are hex digits, so a search for the plain text alone would miss one written
    // as hex without being scrambled.
    QVERIFY(!bytes.contains(QByteArray("typed-secret").toHex()));
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::Socks5Proxy);
    // The proxy is applied without a password: the typed one was refused and the stored one cannot
    // be read.
    QCOMPARE(QNetworkProxy::applicationProxy().password(), QString());
    QVERIFY(log.text().contains(QStringLiteral("installation error")));
    QVERIFY(!log.text().contains(QStringLiteral("typed-secret")));
    QVERIFY(!log.text().contains(QStringLiteral("older")));

    // With no password typed, Save says nothing about it.
    answerer.clear();
    d = openShown(answerer);
    // Cleared again after the dialog has shown, so that the empty list expected below speaks only
    // of the click on Save.
    answerer.clear();
    clickOn(child<QPushButton>(d, "pushButtonSave"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(answerer.seen().isEmpty());
}

void TestPreferences::passwordUnderAnotherKeyIsLeftAlone()
{
    // Scrambled under the key the administrator has replaced since.
    const QString otherKey = QStringLiteral("q1w2e3r4t5y");
    const QString stored = encodeProxyPassword("secret", kKey);
    // The test rests on this: under the other key the stored text must unscramble to something
    // that could not be a password. If it gave plain Latin characters, the dialog could not tell
    // that the key is wrong.
    QVERIFY(!isStorableProxyPassword(decodeProxyPassword(stored, otherKey)));
    QSettings *data = Database::dataSettings();
    data->setValue("Proxy/enabled", true);
    data->setValue("Proxy/hostName", "proxy.lan");
    data->setValue("Proxy/password", stored);
    data->sync();
    setInstallKey(otherKey);

    // Not shown, and Save is not locked by a password nobody typed.
    LogCollector log;
    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    auto *pass = child<QLineEdit>(d, "lineEditPass");
    QCOMPARE(pass->text(), QString());
    // Logged once per opening, and without a password: the checks below exclude both the real one
    // and the garbled text that the wrong key yields.
    QCOMPARE(log.text().count(QStringLiteral("does not match the installation key")), 1);
    QVERIFY(!log.text().contains(QStringLiteral("secret")));
    QVERIFY(!log.text().contains(decodeProxyPassword(stored, otherKey)));
    press(child<QCheckBox>(d, "checkBoxHideZeroInDate"));
    clickOn(child<QPushButton>(d, "pushButtonSave"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report())); // no message box
    QVERIFY(!d->isVisible());
    auto disk = iniOnDisk(dataSettingsFile());
    QCOMPARE(disk.value("General/HideZeroInDate"), QStringLiteral("true"));
    // An unreadable password keeps its stored form to the last digit while the field is left
    // empty, so putting the old key back would make it usable again.
    QCOMPARE(disk.value("Proxy/password"), stored);

    // A password the clerk types is checked as ever...
    answerer.clear();
    d = openShown(answerer);
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    pass = child<QLineEdit>(d, "lineEditPass");
    typeInto(pass, QStringLiteral("пароль"));
    // The expected text singles out the message about forbidden characters, so another warning
    // would not pass for it.
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("может содержать только"));
    clickOn(child<QPushButton>(d, "pushButtonSave"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(d->isVisible());
    QCOMPARE(iniOnDisk(dataSettingsFile()).value("Proxy/password"), stored);

    // ...and replaces the unreadable one once it may be stored.
    typeInto(pass, QStringLiteral("new-secret"));
    clickOn(child<QPushButton>(d, "pushButtonSave"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(!d->isVisible());
    // Scrambled with the key installed now, not the one the old password was stored under.
    QCOMPARE(iniOnDisk(dataSettingsFile()).value("Proxy/password"),
        encodeProxyPassword("new-secret", otherKey));
    QCOMPARE(QNetworkProxy::applicationProxy().password(), QStringLiteral("new-secret"));
}

// Enter does one of three things depending on the focus: in the word field it presses the add
// button, in the data directory field it does nothing, and elsewhere it presses Save, which closes
// the dialog. The main key and the one on the key pad send different codes, Key_Return and
// Key_Enter, so both are tried in the two special fields.
void TestPreferences::enterKey_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed"); // "save", "add" or ""
    QTest::addColumn<bool>("staysOpen");

    QTest::newRow("word field") << "lineEditUserWord" << int(Qt::Key_Return) << "add" << true;
    QTest::newRow("word field, key pad")
        << "lineEditUserWord" << int(Qt::Key_Enter) << "add" << true;
    QTest::newRow("data directory field")
        << "lineEditDataPath" << int(Qt::Key_Return) << "" << true;
    QTest::newRow("data directory field, key pad")
        << "lineEditDataPath" << int(Qt::Key_Enter) << "" << true;
    QTest::newRow("host field") << "lineEditHost" << int(Qt::Key_Return) << "save" << false;
    QTest::newRow("port") << "spinBoxPort" << int(Qt::Key_Enter) << "save" << false;
    QTest::newRow("check box") << "checkBoxHideZeroInDate" << int(Qt::Key_Return) << "save"
                               << false;
}

void TestPreferences::enterKey()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    QFETCH(bool, staysOpen);
    // Without a checker the group with the word field would be disabled and could not take the
    // focus. The proxy is enabled below for the same reason: the host and port fields need their
    // group.
    QVERIFY(makeSpellChecker());
    Database::dataSettings()->setValue("Proxy/enabled", true);
    Database::dataSettings()->setValue("Proxy/hostName", "proxy.lan");

    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    QVERIFY(QTest::qWaitForWindowActive(d));
    auto *save = child<QPushButton>(d, "pushButtonSave");
    auto *add = child<QPushButton>(d, "pushButtonAddWord");
    // Watches the buttons themselves, so a press counts even if it has no other effect.
    QSignalSpy saved(save, &QPushButton::clicked);
    QSignalSpy added(add, &QPushButton::clicked);

    // Half-made changes on several tabs: a word, a folder, the host.
    const QString word = QStringLiteral("Зелёновка");
    // Each field is left with an unsaved edit, so an unwanted button press or save shows up in the
    // checks below. In the host row, for example, the host becomes edited.lan while the word stays
    // in its field and out of the dictionary.
    typeInto(child<QLineEdit>(d, "lineEditUserWord"), word);
    typeInto(child<QLineEdit>(d, "lineEditDataPath"), QDir::temp().filePath("elsewhere"));
    typeInto(child<QLineEdit>(d, "lineEditHost"), QStringLiteral("edited.lan"));

    // To the field by its tab and the Tab key.
    auto *target = child<QWidget>(d, qPrintable(focus));
    showTabOf(target);
    // Goes on from wherever clicking the tab left the focus. The limit of 30 keeps an unreachable
    // field from looping for ever; the comparison after the loop then fails.
    for (int guard = 0; guard < 30 && QApplication::focusWidget() != target; ++guard)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(saved.count(), pressed == QLatin1String("save") ? 1 : 0);
    QCOMPARE(added.count(), pressed == QLatin1String("add") ? 1 : 0);
    // After Save the dialog is hidden but not yet deleted, so it and its fields can still be read.
    // These checks must stay ahead of anything that runs deferred deletions.
    QCOMPARE(d->isVisible(), staysOpen);
    // The word list takes the word only from "Добавить".
    QCOMPARE(spellChecker()->spell(word), pressed == QLatin1String("add"));
    QCOMPARE(child<QLineEdit>(d, "lineEditUserWord")->text(),
        pressed == QLatin1String("add") ? QString() : word);
    // Saved only by "Сохранить"; the folder never.
    Database::dataSettings()->sync();
    QCOMPARE(iniOnDisk(dataSettingsFile()).value("Proxy/hostName"),
        pressed == QLatin1String("save") ? QStringLiteral("edited.lan")
                                         : QStringLiteral("proxy.lan"));
    QVERIFY(!iniOnDisk(userSettingsFile()).contains(ProductTypeInfo::productName() + "/dataPath"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestPreferences::browseFillsTheField()
{
    const QString start = QDir::temp().filePath(QStringLiteral("start"));
    const QString chosen = QDir::temp().filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(start));
    // Both directories have to exist: the chooser opens in one, and QFileDialog does not accept a
    // missing directory in Directory mode.
    QVERIFY(QDir().mkpath(chosen));
    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    auto *field = child<QLineEdit>(d, "lineEditDataPath");
    typeInto(field, start);

    QString startedIn;
    bool directoriesOnly = false;
    // The function runs while the chooser is open, inside the click on the browse button below. It
    // can capture by reference because the variables live until the end of the test, and it notes
    // the chooser's state before changing anything.
    answerer.expectDialog(
        [&](QWidget *w) {
            auto *chooser = qobject_cast<QFileDialog *>(w);
            startedIn = chooser->directory().absolutePath();
            directoriesOnly = chooser->fileMode() == QFileDialog::Directory
                && chooser->testOption(QFileDialog::ShowDirsOnly);
            // "fileNameEdit" is the name of the input in Qt's own file dialog, so this needs that
            // dialog and not one drawn by the platform.
            typeInto(chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), chosen);
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // call through the base class still runs the file dialog's version, which checks the
            // typed path.
            static_cast<QDialog *>(chooser)->accept();
        },
        "QFileDialog");
    clickOn(child<QPushButton>(d, "pushButtonBrowse"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(startedIn, start);
    QVERIFY(directoriesOnly);
    QCOMPARE(field->text(), chosen);
    // Choosing changes nothing else yet.
    QVERIFY(!iniOnDisk(userSettingsFile()).contains(ProductTypeInfo::productName() + "/dataPath"));

    // Cancelled: the field keeps its text.
    answerer.clear();
    // The second round starts from the directory chosen in the first, so the comparison below
    // shows that cancelling neither empties the field nor puts the earlier text back.
    answerer.expectDialog([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); }, "QFileDialog");
    clickOn(child<QPushButton>(d, "pushButtonBrowse"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(field->text(), chosen);
}

void TestPreferences::spellTabWithoutChecker()
{
    deleteSpellChecker();
    QVERIFY(!spellChecker());
    // Stored as false because the default is true: an unchecked box then proves that the setting
    // was read, not that a missing checker clears it.
    Database::settings()->setValue("SpellChecker/enabled", false);
    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    auto *state = child<QLabel>(d, "labelSpellCheckerState");
    QCOMPARE(state->text(),
        QStringLiteral("Не удалось найти словари для проверки орфографии, обновите или "
                       "переустановите программу."));
    QCOMPARE(state->styleSheet(), QStringLiteral("color: red;"));
    auto *check = child<QCheckBox>(d, "checkBoxSpellChecking");
    QVERIFY(!check->isEnabled());
    QVERIFY(!check->isChecked()); // the stored state, shown disabled
    QVERIFY(!child<QGroupBox>(d, "groupBoxAddWord")->isEnabled());

    // Save keeps the stored value.
    clickOn(child<QPushButton>(d, "pushButtonSave"));
    // The disabled box must not cost the user the setting: it is still in the file after Save and
    // applies again once dictionaries are found.
    QCOMPARE(iniOnDisk(userSettingsFile()).value("SpellChecker/enabled"), QStringLiteral("false"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestPreferences::spellTabAddsWordToChecker()
{
    QVERIFY(makeSpellChecker());

    ModalAnswerer answerer;
    PreferencesDialog *d = openShown(answerer);
    QCOMPARE(child<QLabel>(d, "labelSpellCheckerState")->text(), QString());
    auto *check = child<QCheckBox>(d, "checkBoxSpellChecking");
    auto *group = child<QGroupBox>(d, "groupBoxAddWord");
    QVERIFY(check->isEnabled());
    QVERIFY(check->isChecked());
    QVERIFY(group->isEnabled());
    // The group for adding words follows the check box at once, before anything is saved. The
    // second press switches it on again, which the rest of the test needs.
    press(check);
    QVERIFY(!group->isEnabled());
    press(check);
    QVERIFY(group->isEnabled());

    const QString word = QStringLiteral("Зелёновка");
    // Checked beforehand, so that the later success can only come from the add button.
    QVERIFY(!spellChecker()->spell(word));
    auto *field = child<QLineEdit>(d, "lineEditUserWord");
    typeInto(field, word);
    clickOn(child<QPushButton>(d, "pushButtonAddWord"));
    QCOMPARE(field->text(), QString());
    QVERIFY(spellChecker()->spell(word));
    QFile list(Database::settingsPath() + QStringLiteral("/dict/user.dic"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The list is stored in CP1251, one byte a letter, with a line break after the word: the 9
    // letters make 10 bytes at the end of the file. A list written in UTF-8 would fail here.
    QVERIFY(list.readAll().endsWith(QTextCodec::codecForName("CP1251")->fromUnicode(word + '\n')));
    // Adding a word writes no preference and keeps the dialog open.
    QVERIFY(m_dialog);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

// Each QtTest program needs a main function of its own, which this macro supplies for the class;
// the moc output follows because the class is defined in this source file.
LV_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
