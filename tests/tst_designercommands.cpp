// The designer window's form and editing commands: adding, deleting and
// nudging fields, background pictures, zoom, the docks in the window, and
// one template edited from the program's "Редактор форм" to the printed
// page.
#include "database.h"
#include "databasefixture.h"
#include "datamanagerdockwidget.h"
#include "designerlayout.h"
#include "dragsupport.h"
#include "edittablefielddialog.h"
#include "engine.h"
#include "factorytemplates.h"
#include "fieldgraphicsitem.h"
#include "filechooser.h"
#include "modalanswerer.h"
#include "mygraphicsscene.h"
#include "mygraphicsview.h"
#include "printqueue.h"
#include "producttypeinfo.h"
#include "projectviewwidget.h"
#include "qrfield.h"
#include "recordloader.h"
#include "reportlist.h"
#include "reportpage.h"
#include "reportwindow.h"
#include "structuredockwidget.h"
#include "tablefield.h"
#include "templatefile.h"
#include "testenvironment.h"
#include "textfield.h"
#include "timerwait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// Largest distance in millimetres between where a printed word should start and where it is found
// in the PDF. Only the printing part of editedFromTheProgramAndPrinted() uses it.
constexpr double kTolMm = 0.5;

// Turns a field into the JSON object its own writeJson() fills, so that two fields can be compared
// in one QCOMPARE over everything that is written, without naming each property. The tests take
// such an object before a change and compare it with the field read back from the file.
QJsonObject json(const AbstractField &field)
{
    QJsonObject o;
    field.writeJson(o);
    return o;
}

// Presses the table editor's Ok ("Создать") or Cancel.
std::function<void(QWidget *)> answerTableDialog(bool ok)
{
    // The flag is captured by value because the returned function runs later, when the dialog
    // appears, long after this call has ended.
    return [ok](QWidget *w) {
        auto *button = w->findChild<QPushButton *>(
            ok ? QStringLiteral("pushButtonOk") : QStringLiteral("pushButtonCancel"));
        // findChild() gives null when the dialog has no button of that name. Nothing is clicked
        // then, and the dialog stays as it was.
        if (button)
            button->click();
    };
}

// The answer for a window that is expected but must not be closed: the ModalAnswerer counts it as
// met, and the test goes on working with the open window.
void leaveOpen(QWidget *) { }

// A picture of A4 landscape size at 96 dpi.
QString writePicture(const QString &path, const QColor &color)
{
    // 3780 dots per metre is 96 dpi, so 1123 x 793 pixels come to 1123 / 3780 = 0.297 m by 793 /
    // 3780 = 0.210 m. The picture has a single colour, which lets backgroundPictures() tell by one
    // pixel which of two pictures is shown.
    QImage image(1123, 793, QImage::Format_RGB32);
    image.fill(color);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    // An empty string means the picture could not be written; the caller checks for it before
    // using the path.
    return image.save(path) ? path : QString();
}

} // namespace

// Drives a real designer window through its actions, keys, mouse and drops, then checks the result
// in several places at once: the ReportPage, the graphics scene, the properties dock, the edited
// mark and often the template read back from disk. A test usually writes a small template, opens
// it with openDesigner() and reaches the window's parts through the short accessors below. Any
// modal dialog has to be announced to m_answerer before the command that opens it. cleanup()
// destroys the window and fails the test if an announced dialog never came.
class TestDesignerCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void docksInTheWindow();
    void placement_data();
    void placement();
    void insertKeys();
    void cancelledTableMarksEdited();
    void deleteFreesFieldAndItem();
    void deleteWithoutSelection();
    void keys_data();
    void keys();
    void zoomKeys();
    void backgroundPictures();
    void pageCountShowsSecondBackgroundAction();
    void tableContentButton();
    void editedFromTheProgramAndPrinted();

    void typedValueReachesTheFile_data();
    void typedValueReachesTheFile();
    void dropSelectsTheField();
    void dropOnTheFieldBeingTypedWins();
    void tableEditorEnterConfirms_data();
    void tableEditorEnterConfirms();
    void firstLayoutIsReadable();
    void firstWindowFitsTheScreen_data();
    void firstWindowFitsTheScreen();

private:
    // A designer on file (a fresh template when empty), shown and active.
    ReportWindow *openDesigner(const QString &file = QString());
    // One text field at (30, 20), 50 x 10 mm, bound to $V{last_name}. Returns the file's path, or
    // an empty string when saving failed.
    QString writeTemplate();
    // Two text fields: A at (30, 20) and B at (30, 60), both 50 x 10 mm.
    QString writeTwoFieldTemplate();
    // The table of "Свойства" that shows the selected field. Column 1 holds the values; of its
    // rows the tests use 1 for the field's text, 2 for x, 3 for y and 4 for the width.
    QTableWidget *fieldTable() const
    {
        return m_window->structureDockWidget()->findChild<QTableWidget *>(
            QStringLiteral("tblField"));
    }
    // The middle of a field in viewport coordinates, the ones mouse events and drops take. The
    // result holds only for the current scroll position, zoom and field position, so it is asked
    // for again after a field has moved.
    QPoint onItem(int index) const
    {
        return view()->mapFromScene(scene()->fieldItems().at(index)->rect().center());
    }
    // Opens the cell editor of a row of "Свойства" with F2 and types text
    // over the value; the editor stays open. Returns the editor.
    QLineEdit *typeIntoCell(int row, const QString &text);
    // Finds an action by its object name, at any depth below the window; null when there is none.
    QAction *action(const char *name) const
    {
        return m_window->findChild<QAction *>(QLatin1String(name));
    }
    // This accessor and the ones around it go through m_window, so they may be used only while the
    // window exists, not after a test has closed it.
    MyGraphicsScene *scene() const { return m_window->projectViewWidget()->scene; }
    MyGraphicsView *view() const { return m_window->projectViewWidget()->view; }
    // The field behind the scene's selected item, or null when nothing is selected.
    AbstractField *selectedField() const
    {
        return scene()->selectedItem ? scene()->selectedItem->field() : nullptr;
    }

    // One directory for the whole run. The template names in it are fixed, so a test finds the
    // file of an earlier one unless it writes its own.
    QTemporaryDir m_dir;
    // Made anew by init() for each test, so expectations left over from one test cannot answer the
    // dialogs of the next.
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Becomes null by itself when the window is destroyed. The tests that close the window rely on
    // this to see that it is really gone, and cleanup() to avoid deleting it twice.
    QPointer<ReportWindow> m_window;
};

void TestDesignerCommands::initTestCase()
{
    // The selection signal carries an AbstractField pointer. QSignalSpy can record that argument,
    // and value<AbstractField *>() can read it back, only for a type known to the meta-type
    // system.
    qRegisterMetaType<AbstractField *>();
    QVERIFY(m_dir.isValid());
}

void TestDesignerCommands::init()
{
    m_answerer = std::make_unique<ModalAnswerer>();
}

void TestDesignerCommands::cleanup()
{
    // A table editor a failed test left open would answer the next test.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<EditTableFieldDialog *>(w))
            delete w;
    // Deletes the window directly instead of closing it, so a changed template brings up no save
    // question here. When the test has already closed the window the pointer is null and this does
    // nothing.
    delete m_window.data();
    // Objects handed to deleteLater() normally wait for the event loop. Destroying them now keeps
    // them out of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Checked after the window is gone, so it also covers tests that return early. If this fails
    // the reset below is skipped, and init() replaces the answerer anyway.
    QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
    m_answerer.reset();
}

QString TestDesignerCommands::writeTemplate()
{
    ReportPage page;
    auto *field = new TextField;
    field->x = 30;
    field->y = 20;
    field->width = 50;
    field->height = 10;
    field->id = QStringLiteral("$V{last_name}");
    field->page = &page;
    page.fields << field;
    const QString path = m_dir.filePath(QStringLiteral("template.lvrpt"));
    // The name is shared by the tests, so the file an earlier one edited is removed before the new
    // template is saved.
    QFile::remove(path);
    return page.saveToFile(path) ? path : QString();
}

QString TestDesignerCommands::writeTwoFieldTemplate()
{
    ReportPage page;
    // The order matters: y = 20 makes field A at index 0 and y = 60 makes field B at index 1, and
    // the tests address the two by these indexes both in the page and in the scene.
    for (double y : { 20.0, 60.0 }) {
        auto *field = new TextField;
        field->x = 30;
        field->y = y;
        field->width = 50;
        field->height = 10;
        field->id = y < 50 ? QStringLiteral("A") : QStringLiteral("B");
        field->page = &page;
        page.fields << field;
    }
    const QString path = m_dir.filePath(QStringLiteral("two.lvrpt"));
    QFile::remove(path);
    return page.saveToFile(path) ? path : QString();
}

QLineEdit *TestDesignerCommands::typeIntoCell(int row, const QString &text)
{
    QTableWidget *tbl = fieldTable();
    // F2 opens an editor on the current cell of the table that has the focus, so focus and current
    // cell are set first. Column 1 is the one with the values.
    tbl->setFocus();
    tbl->setCurrentCell(row, 1);
    QTest::keyClick(tbl, Qt::Key_F2);
    // The open editor is recognised as the widget that now has the focus. It must also lie inside
    // the table: a line edit elsewhere, or no editor at all because the cell is not editable,
    // gives null, which the callers check.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!editor || !tbl->isAncestorOf(editor))
        return nullptr;
    // Ctrl+A selects the old value, so the typed text replaces it instead of being added to it. No
    // Enter follows: whether and when the value is taken over is what the callers examine.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    return editor;
}

ReportWindow *TestDesignerCommands::openDesigner(const QString &file)
{
    // The window is application-modal: the answerer must leave it open.
    m_answerer->expectDialog(leaveOpen, "ReportWindow");
    // A raw new kept in a QPointer: the window may delete itself on closing, and otherwise
    // cleanup() deletes it.
    m_window = new ReportWindow(nullptr);
    // An empty name skips the loading and leaves the fresh template. A file that cannot be opened
    // gives null, and the QVERIFY around the call then stops the test.
    if (!file.isEmpty() && !m_window->openFile(file))
        return nullptr;
    // A fixed size, so that what is visible on the canvas does not depend on the layout a window
    // starts with.
    m_window->resize(1000, 700);
    m_window->show();
    m_window->activateWindow();
    // Key presses reach shortcuts only in an active window, so the tests must not start before
    // that. The answerer's expectation for the window itself has to be used up too, or it would
    // still be pending when a test announces its next dialog.
    if (!QTest::qWaitForWindowActive(m_window) || !m_answerer->waitUntilAnswered())
        return nullptr;
    // The timer that clears the edited flag after opening has run.
    if (!lvtest::waitForEarlierTimers())
        return nullptr;
    return m_window;
}

void TestDesignerCommands::form()
{
    QVERIFY(openDesigner());
    struct Expected
    {
        const char *name;
        QString text;
        QString shortcut;
        bool icon;
    };
    // Text, shortcut and presence of an icon for the actions. An empty shortcut or a false icon is
    // checked as well, so giving an action one of these later means changing this table.
    const Expected actions[] = {
        { "actionZoomIn", QStringLiteral("Масштаб +"), QString(), true },
        { "actionZoomOut", QStringLiteral("Масштаб -"), QString(), true },
        { "actionAddTextField", QStringLiteral("Добавить текстовое поле"), QStringLiteral("Ins"),
            true },
        { "actionAddTableField", QStringLiteral("Добавить таблицу"), QStringLiteral("Shift+Ins"),
            true },
        { "action_QR", QStringLiteral("Добавить QR-код"), QString(), true },
        { "actionDeleteField", QStringLiteral("Удалить поле"), QStringLiteral("Del"), true },
        { "actionLoadBackgroundImage", QStringLiteral("Загрузить фон"), QString(), false },
        { "actionLoadBackgroundImage2", QStringLiteral("Загрузить фон 2й страницы"), QString(),
            false },
        { "actionStructure", QStringLiteral("Свойства"), QString(), false },
        { "actionDataManager", QStringLiteral("Менеджер переменных"), QString(), false },
    };
    for (const Expected &e : actions) {
        QAction *a = action(e.name);
        QVERIFY2(a, e.name);
        QCOMPARE(a->text(), e.text);
        // toString() uses the portable form by default, so "Ins" and "Shift+Ins" compare equal
        // whatever language the system has.
        QCOMPARE(a->shortcut().toString(), e.shortcut);
        QCOMPARE(!a->icon().isNull(), e.icon);
        // A QIcon can be non-null although its picture was not found. Asking it for a pixmap at
        // the tool bar's size shows that the picture is really there.
        if (e.icon) // the project's own pictures, from the library's resources
            QVERIFY(!a->icon().pixmap(QSize(56, 48)).isNull());
    }
    QVERIFY(!action("actionOptions")->isVisible());
    QVERIFY(!action("actionOptions")->isEnabled());
    QCOMPARE(action("action_QR")->toolTip(), QStringLiteral("Добавить QR-код"));

    // Reduces a menu or tool bar to a list of names, so one comparison covers both the entries and
    // their order. A separator becomes "|", a submenu gives the name of its QMenu, and anything
    // else gives the name of the action.
    auto names = [](const QList<QAction *> &list) {
        QStringList out;
        for (QAction *a : list)
            out << (a->isSeparator() ? QStringLiteral("|")
                    : a->menu()      ? a->menu()->objectName()
                                     : a->objectName());
        return out;
    };
    auto *menuBar = m_window->findChild<QMenuBar *>(QStringLiteral("menuBar"));
    QCOMPARE(
        names(menuBar->actions()), (QStringList { "menuFile", "menuPreferences", "menuWindows" }));
    QCOMPARE(names(m_window->findChild<QMenu *>(QStringLiteral("menuFile"))->actions()),
        (QStringList { "actionNew", "actionOpen", "actionSave", "actionSaveAs",
            "actionLoadBackgroundImage", "actionLoadBackgroundImage2", "actionPrint", "|",
            "actionExit" }));
    QCOMPARE(m_window->findChild<QMenu *>(QStringLiteral("menuPreferences"))->title(),
        QStringLiteral("Опции"));
    auto *menuWindows = m_window->findChild<QMenu *>(QStringLiteral("menuWindows"));
    QCOMPARE(menuWindows->title(), QStringLiteral("Вид"));
    QCOMPARE(names(menuWindows->actions()),
        (QStringList {
            "actionStructure", "actionDataManager", "|", "actionZoomIn", "actionZoomOut" }));
    auto *toolBar = m_window->findChild<QToolBar *>(QStringLiteral("toolBar"));
    QCOMPARE(m_window->toolBarArea(toolBar), Qt::TopToolBarArea);
    QCOMPARE(toolBar->iconSize(), QSize(56, 48));
    QCOMPARE(names(toolBar->actions()),
        (QStringList { "actionAddTextField", "actionAddTableField", "action_QR",
            "actionDeleteField", "|", "actionZoomIn", "actionZoomOut" }));
}

void TestDesignerCommands::docksInTheWindow()
{
    QVERIFY(openDesigner());
    StructureDockWidget *properties = m_window->structureDockWidget();
    DataManagerDockWidget *data = m_window->dataManagerDockWidget();
    QCOMPARE(m_window->dockWidgetArea(properties), Qt::RightDockWidgetArea);
    // The data dock's form floats it; in the window it is docked.
    QCOMPARE(m_window->dockWidgetArea(data), Qt::LeftDockWidgetArea);
    QVERIFY(!data->isFloating());
    QCOMPARE(properties->maximumWidth(), 400);
    QCOMPARE(data->maximumWidth(), 400);
    QVERIFY(properties->isVisible() && data->isVisible());
    QVERIFY(action("actionStructure")->isChecked());
    QVERIFY(action("actionDataManager")->isChecked());

    // The menu entry works as a switch: the first trigger hides the dock and the second brings it
    // back.
    action("actionDataManager")->trigger();
    QVERIFY(!data->isVisible());
    action("actionDataManager")->trigger();
    QVERIFY(data->isVisible());
    // The dock is closed here from its own side, not through the menu. The check mark must follow,
    // since otherwise the next trigger would hide a dock that is already hidden.
    properties->close();
    QVERIFY(!action("actionStructure")->isChecked());
    action("actionStructure")->trigger();
    QVERIFY(properties->isVisible());
    // Nothing is selected in a fresh template, so the dock comes back showing the page's
    // properties and not a field's.
    QCOMPARE(properties->currentType(), StructureDockWidget::StructurePage);
}

// The kind column holds what type() returns: 1 for a text field, 2 for a table, 3 for a QR code.
// The rows with fields already on the page check the shift that keeps new fields from covering
// each other.
void TestDesignerCommands::placement_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("before"); // fields already on the page
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("alignFlags");

    QTest::newRow("first text field") << "actionAddTextField" << 0 << 1 << 60.0 << 10.0 << 33;
    QTest::newRow("second text field") << "actionAddTextField" << 1 << 1 << 60.0 << 10.0 << 33;
    QTest::newRow("third text field") << "actionAddTextField" << 2 << 1 << 60.0 << 10.0 << 33;
    QTest::newRow("qr") << "action_QR" << 0 << 3 << 20.0 << 20.0 << 0;
    QTest::newRow("qr after two") << "action_QR" << 2 << 3 << 20.0 << 20.0 << 0;
    // The default table's own layout: three 40 mm columns, a 10 mm header
    // and one 10 mm preview row.
    QTest::newRow("table") << "actionAddTableField" << 0 << 2 << 120.0 << 20.0 << 33;
    QTest::newRow("table after one") << "actionAddTableField" << 1 << 2 << 120.0 << 20.0 << 33;
}

void TestDesignerCommands::placement()
{
    QFETCH(QString, command);
    QFETCH(int, before);
    QFETCH(int, kind);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, alignFlags);

    QVERIFY(openDesigner());
    ReportPage *page = m_window->reportPage();
    // The fields already on the page are added by the same command as in real use, so they are
    // selected one after another and the last one is still selected when the tested command runs.
    for (int i = 0; i < before; ++i)
        action("actionAddTextField")->trigger();
    QCOMPARE(page->fields.size(), before);
    // The view is moved to a different place for each count of fields, so a position that ignored
    // the visible part of the page would be found out. The centre is then read back, because the
    // scroll range may keep the view from reaching the requested point exactly.
    view()->centerOn(300, 200 + 50 * before);
    const QPointF c = view()->getVisibleCenter();
    // Scene units per millimetre: dividing a scene coordinate by it gives the millimetres in which
    // fields store their position.
    const double s = page->scaleFromMM();

    // Only the table command opens an editor, and the table stays on the page only if that is
    // confirmed. The answer is registered before the trigger, since the dialog may come up at
    // once.
    if (kind == 2)
        m_answerer->expectDialog(answerTableDialog(true), "EditTableFieldDialog");
    action(qPrintable(command))->trigger();
    if (kind == 2)
        QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));

    QCOMPARE(page->fields.size(), before + 1);
    AbstractField *f = page->fields.last();
    QCOMPARE(f->type(), kind);
    QCOMPARE(f->page, page);
    QCOMPARE(f->width, width);
    QCOMPARE(f->height, height);
    QCOMPARE(int(f->alignFlags), alignFlags);
    // The default of -1 tells a missing key from a stored 0, which is the value expected for a QR
    // code.
    QCOMPARE(json(*f).value(QStringLiteral("alignFlags")).toInt(-1), alignFlags);
    // A new field is centred on the visible part and shifted by 2 mm right and down for each field
    // already there. For the third text field, before is 2 and the width 60: its left edge lies 4
    // - 30 = -26 mm from the visible centre, that is, 26 mm to the left of it.
    QVERIFY(qAbs(f->x - (2.0 * before + c.x() / s - width / 2)) < 1e-9);
    QVERIFY(qAbs(f->y - (2.0 * before + c.y() / s - height / 2)) < 1e-9);
    // Selected alone, and shown in the properties dock.
    QCOMPARE(selectedField(), f);
    QCOMPARE(scene()->selectedItems().size(), 1);
    QCOMPARE(m_window->structureDockWidget()->currentType(), StructureDockWidget::StructureField);
    auto *tbl
        = m_window->structureDockWidget()->findChild<QTableWidget *>(QStringLiteral("tblField"));
    // Row 2 shows x with one decimal, so the text is compared with the value formatted the same
    // way, not with the exact number.
    QCOMPARE(tbl->item(2, 1)->text(), QString::number(f->x, 'f', 1));
    QVERIFY(m_window->isEdited());
}

void TestDesignerCommands::insertKeys()
{
    QVERIFY(openDesigner());
    ReportPage *page = m_window->reportPage();
    // The key goes to the window, not to the action, so this also checks that the shortcut is
    // active and that no other shortcut makes it ambiguous.
    QTest::keyClick(m_window, Qt::Key_Insert);
    QCOMPARE(page->fields.size(), 1);
    QCOMPARE(page->fields.at(0)->type(), 1);

    m_answerer->expectDialog(answerTableDialog(true), "EditTableFieldDialog");
    QTest::keyClick(m_window, Qt::Key_Insert, Qt::ShiftModifier);
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    QCOMPARE(page->fields.size(), 2);
    // The cast gives null for any other kind of field, so the check below also proves that
    // Shift+Ins was not taken for plain Ins.
    auto *table = qobject_cast<TableField *>(page->fields.at(1));
    QVERIFY(table);
    QCOMPARE(table->width, 120.0);
    QCOMPARE(table->height, 20.0);
    QCOMPARE(table->columnCount, quint8(3));
    QCOMPARE(selectedField(), table);
}

void TestDesignerCommands::cancelledTableMarksEdited()
{
    const QString file = writeTemplate();
    QVERIFY(openDesigner(file));
    // The star at the end of the title is the visible edited mark. It must be absent first, or
    // finding it at the end would prove nothing.
    QVERIFY(!m_window->windowTitle().endsWith(QLatin1Char('*')));
    m_answerer->expectDialog(answerTableDialog(false), "EditTableFieldDialog");
    action("actionAddTableField")->trigger();
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    // Lets anything the cancelled command handed to deleteLater() be destroyed before the page is
    // examined.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_window->reportPage()->fields.size(), 1);
    // Cancelling leaves the page with its one field, and still the template counts as edited. The
    // whole title is compared: file name first, star last.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Редактор отчёта - %1*").arg(file));
}

void TestDesignerCommands::deleteFreesFieldAndItem()
{
    const QString file = writeTemplate();
    QVERIFY(openDesigner(file));
    ReportPage *page = m_window->reportPage();
    action("actionAddTextField")->trigger();
    action("action_QR")->trigger();
    QCOMPARE(page->fields.size(), 3);
    // Snapshots of the two fields that stay. They are taken before the deletion and compared at
    // the end with what the file holds.
    const QJsonObject kept = json(*page->fields.at(0));
    const QJsonObject keptQr = json(*page->fields.at(2));

    // Select the added text field and press Del.
    QPointer<AbstractField> field = page->fields.at(1);
    // Field and item are held by QPointer, which turns null when its object is destroyed. This is
    // how the test sees that both were freed and not merely taken out of their lists.
    QPointer<FieldGraphicsItem> item = scene()->fieldItems().at(1);
    QCOMPARE(item->field(), field.data());
    // The QR code added last is still selected. Clearing the selection first leaves the text field
    // as the only one Del can apply to.
    scene()->clearSelection();
    item->setSelected(true);
    QCOMPARE(m_window->structureDockWidget()->currentType(), StructureDockWidget::StructureField);
    // Set up after the selection was made, so it records only the signals caused by the deletion.
    QSignalSpy selection(scene(), &MyGraphicsScene::selectedFieldChanged);
    QTest::keyClick(m_window, Qt::Key_Delete);

    QVERIFY(field.isNull());
    QVERIFY(item.isNull());
    QCOMPARE(page->fields.size(), 2);
    QCOMPARE(scene()->fieldItems().size(), 2);
    QVERIFY(!scene()->selectedItem);
    QVERIFY(!selection.isEmpty());
    // The last signal must carry null. A listener such as the properties dock would otherwise go
    // on holding the field that has just been freed.
    QCOMPARE(selection.last().at(0).value<AbstractField *>(), nullptr);
    QCOMPARE(m_window->structureDockWidget()->currentType(), StructureDockWidget::StructurePage);
    QVERIFY(m_window->windowTitle().endsWith(QLatin1Char('*')));

    // Every later refresh walks the scene's items: none of them is freed.
    m_window->updateScene();
    auto *pages = m_window->structureDockWidget()->findChild<QComboBox *>(
        QStringLiteral("pagesCountCombo"));
    // The entry is looked up by its text, so the test does not depend on the position of "2" in
    // the list. Changing the page count rebuilds the page rectangles while the scene holds only
    // the two remaining items.
    pages->setCurrentIndex(pages->findText(QStringLiteral("2")));
    QCOMPARE(scene()->pageRects().size(), 2);

    action("actionSave")->trigger();
    QVERIFY(!m_window->isEdited());
    // The template is read into a second ReportPage, so the comparison shows what was written and
    // not what the window still has in memory.
    ReportPage reloaded;
    QVERIFY(reloaded.loadFromFile(file));
    QCOMPARE(reloaded.fields.size(), 2);
    QCOMPARE(json(*reloaded.fields.at(0)), kept);
    // The QR code was at index 2 before the deletion and has moved up to 1.
    QCOMPARE(json(*reloaded.fields.at(1)), keptQr);
}

// Del with nothing selected leaves both the page and the edited mark alone. The move keys differ:
// keys() expects them to mark the template as edited even without a selection.
void TestDesignerCommands::deleteWithoutSelection()
{
    const QString file = writeTemplate();
    QVERIFY(openDesigner(file));
    const QString title = m_window->windowTitle();
    action("actionDeleteField")->trigger();
    QCOMPARE(m_window->reportPage()->fields.size(), 1);
    QCOMPARE(m_window->windowTitle(), title);
    QVERIFY(!m_window->isEdited());
}

// Each row gives one key press as the window receives it and the movement in millimetres it must
// cause: dx to the right, dy downwards. Both are 0 where the key must do nothing.
void TestDesignerCommands::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scanCode"); // the X keycode of the key's place; 0: none given
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::newRow("W") << int(Qt::Key_W) << "w" << 0 << 0.0 << -1.0;
    QTest::newRow("S") << int(Qt::Key_S) << "s" << 0 << 0.0 << 1.0;
    QTest::newRow("A") << int(Qt::Key_A) << "a" << 0 << -1.0 << 0.0;
    QTest::newRow("D") << int(Qt::Key_D) << "d" << 0 << 1.0 << 0.0;
    // The same keys under the Russian layout, as X sends them: the Cyrillic
    // letter's code and text, the key's own place.
    QTest::newRow("Ц, Russian layout") << 0x0426 << "ц" << 25 << 0.0 << -1.0;
    QTest::newRow("Ы, Russian layout") << 0x042b << "ы" << 39 << 0.0 << 1.0;
    QTest::newRow("Ф, Russian layout") << 0x0424 << "ф" << 38 << -1.0 << 0.0;
    QTest::newRow("В, Russian layout") << 0x0412 << "в" << 40 << 1.0 << 0.0;
    // A platform that gives no scan code: the letter on the key decides.
    QTest::newRow("Ц, no scan code") << 0x0426 << "ц" << 0 << 0.0 << -1.0;
    QTest::newRow("В, no scan code") << 0x0412 << "в" << 0 << 1.0 << 0.0;
    // Where the place is known it decides: another layout's W elsewhere
    // moves nothing, its letter on W's place moves up.
    QTest::newRow("Z on W's place") << int(Qt::Key_Z) << "z" << 25 << 0.0 << -1.0;
    QTest::newRow("W on Z's place") << int(Qt::Key_W) << "w" << 52 << 0.0 << 0.0;
    QTest::newRow("Й, no move key") << 0x0419 << "й" << 24 << 0.0 << 0.0;
}

void TestDesignerCommands::keys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, scanCode);
    QFETCH(double, dx);
    QFETCH(double, dy);
    const QString file = writeTemplate();
    QVERIFY(openDesigner(file));
    AbstractField *field = m_window->reportPage()->fields.at(0);
    // A press and release as the keyboard sends them to the canvas, which
    // leaves letters to the window.
    auto press = [&] {
        // The events are built by hand because the scan code has to be given along with the key
        // and its text. They are sent to the view; a key the view does not accept is passed on to
        // its parents and so reaches the window.
        for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
            QKeyEvent event(type, key, Qt::NoModifier, quint32(scanCode), 0, 0, text);
            QApplication::sendEvent(view(), &event);
        }
    };
    // Derived from the row's numbers: a row without movement also expects no edited mark after the
    // first press.
    const bool moves = dx != 0 || dy != 0;

    // Nothing selected: nothing moves, but the template counts as edited.
    press();
    QCOMPARE(field->x, 30.0);
    QCOMPARE(field->y, 20.0);
    QCOMPARE(m_window->windowTitle().endsWith(QLatin1Char('*')), moves);

    // Selecting the item is enough to make its field the target of the next presses; no mouse is
    // needed.
    scene()->fieldItems().at(0)->setSelected(true);
    press();
    press();
    // Two presses, so the steps must add up. For "W" dy is -1, which takes y from 20 to 18 and
    // leaves x at 30.
    QCOMPARE(field->x, 30.0 + 2 * dx);
    QCOMPARE(field->y, 20.0 + 2 * dy);
    if (!moves)
        return;
    // The properties dock follows, and so does the item.
    auto *tbl
        = m_window->structureDockWidget()->findChild<QTableWidget *>(QStringLiteral("tblField"));
    QCOMPARE(tbl->item(2, 1)->text(), QString::number(field->x, 'f', 1));
    QCOMPARE(tbl->item(3, 1)->text(), QString::number(field->y, 'f', 1));
    // The item lives in scene units and the field in millimetres, so the position is multiplied by
    // the scale before the two are compared, with less than one scene unit of difference allowed.
    const double s = m_window->reportPage()->scaleFromMM();
    const QRectF r = scene()->fieldItems().at(0)->rect();
    QVERIFY(qAbs(r.left() - field->x * s) < 1.0);
    QVERIFY(qAbs(r.top() - field->y * s) < 1.0);

    // And the saved template.
    action("actionSave")->trigger();
    QVERIFY(!m_window->isEdited());
    ReportPage saved;
    QVERIFY(saved.loadFromFile(file));
    QCOMPARE(saved.fields.at(0)->x, 30.0 + 2 * dx);
    QCOMPARE(saved.fields.at(0)->y, 20.0 + 2 * dy);
}

void TestDesignerCommands::zoomKeys()
{
    QVERIFY(openDesigner());
    // m11 is the horizontal scale of the view. The test works with ratios to the starting value,
    // so it does not matter at what zoom the window opens.
    const double m = view()->transform().m11();
    QTest::keyClick(m_window, Qt::Key_Plus);
    QVERIFY(qAbs(view()->transform().m11() - m * 1.125) < 1e-9);
    QTest::keyClick(m_window, Qt::Key_Minus);
    QVERIFY(qAbs(view()->transform().m11() - m) < 1e-9);
    action("actionZoomOut")->trigger();
    // Zooming out divides by the same 1.125 that zooming in multiplies by, so one step each way
    // returns to the start in either order: 1 / 1.125 = 0.889, and 0.889 x 1.125 = 1.
    QVERIFY(qAbs(view()->transform().m11() - m / 1.125) < 1e-9);
    action("actionZoomIn")->trigger();
    QVERIFY(qAbs(view()->transform().m11() - m) < 1e-9);
    // Zoom belongs to the view and not to the template, so it must not lead to a save question.
    QVERIFY(!m_window->isEdited());
}

void TestDesignerCommands::backgroundPictures()
{
    const QString file = writeTemplate();
    QVERIFY(openDesigner(file));
    ReportPage *page = m_window->reportPage();
    const QString picture = writePicture(m_dir.filePath(QStringLiteral("first.png")), Qt::red);
    const QString picture2 = writePicture(m_dir.filePath(QStringLiteral("second.png")), Qt::blue);
    QVERIFY(!picture.isEmpty() && !picture2.isEmpty());
    const QString broken = m_dir.filePath(QStringLiteral("broken.png"));
    {
        // The name ends in .png but the content is plain text, so the file can be chosen in the
        // dialog and fails only when it is read. The inner block closes it before the designer
        // opens it.
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }

    // Cancelled, and a file that is no picture: nothing changes, no message.
    m_answerer->expectDialog(lvtest::chooseFile(QString()), "QFileDialog");
    action("actionLoadBackgroundImage")->trigger();
    // The second expectation is added before the first is waited for. Each stands ready before the
    // trigger it belongs to, and a single wait afterwards covers both.
    m_answerer->expectDialog(lvtest::chooseFile(broken), "QFileDialog");
    action("actionLoadBackgroundImage")->trigger();
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    QVERIFY(page->backgroundImage.isNull());
    QVERIFY(scene()->backgroundItem()->pixmap().isNull());
    // Neither attempt may mark the template as edited. This also makes sure that the edited mark
    // checked further down comes from the successful load.
    QVERIFY(!m_window->isEdited());

    m_answerer->expectDialog(lvtest::chooseFile(picture), "QFileDialog");
    action("actionLoadBackgroundImage")->trigger();
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    QVERIFY(!page->backgroundImage.isNull());
    // One pixel is enough to identify the picture, since the whole of it is red. The item is drawn
    // at half opacity, but its pixmap keeps the full colour.
    QCOMPARE(scene()->backgroundItem()->pixmap().toImage().pixelColor(100, 100), QColor(Qt::red));
    QCOMPARE(scene()->backgroundItem()->opacity(), 0.5);
    QVERIFY(m_window->isEdited());

    // Page 2 needs a second page.
    page->setPagesCount(2);
    // The page count was set directly on the page, past the combo box, so the scene has to be told
    // before it can have a place for the second background.
    scene()->onPageUpdated();
    m_answerer->expectDialog(lvtest::chooseFile(picture2), "QFileDialog");
    action("actionLoadBackgroundImage2")->trigger();
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    QVERIFY(!page->backgroundImage2.isNull());
    // The item of the second background is checked for null before its pixmap is used on the next
    // line.
    QVERIFY(scene()->backgroundItem2());
    QCOMPARE(scene()->backgroundItem2()->pixmap().toImage().pixelColor(100, 100), QColor(Qt::blue));

    action("actionSave")->trigger();
    // Both pictures must come back from the template file, so they are part of what is saved.
    ReportPage reloaded;
    QVERIFY(reloaded.loadFromFile(file));
    QVERIFY(!reloaded.backgroundImage.isNull());
    QVERIFY(!reloaded.backgroundImage2.isNull());
}

// The action for the second page's background is visible only while the page count is 2. The test
// goes there and back, because hiding it again is a separate step from showing it.
void TestDesignerCommands::pageCountShowsSecondBackgroundAction()
{
    QVERIFY(openDesigner());
    QAction *second = action("actionLoadBackgroundImage2");
    QVERIFY(!second->isVisible());
    auto *pages = m_window->structureDockWidget()->findChild<QComboBox *>(
        QStringLiteral("pagesCountCombo"));
    pages->setCurrentIndex(pages->findText(QStringLiteral("2")));
    QVERIFY(second->isVisible());
    QCOMPARE(scene()->pageRects().size(), 2);
    QVERIFY(m_window->isEdited());
    pages->setCurrentIndex(pages->findText(QStringLiteral("1")));
    QVERIFY(!second->isVisible());
    QCOMPARE(scene()->pageRects().size(), 1);
}

void TestDesignerCommands::tableContentButton()
{
    QVERIFY(openDesigner());
    m_answerer->expectDialog(answerTableDialog(true), "EditTableFieldDialog");
    action("actionAddTableField")->trigger();
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    auto *table = qobject_cast<TableField *>(selectedField());
    QVERIFY(table);
    StructureDockWidget *dock = m_window->structureDockWidget();
    // Created after the table was added, so only signals caused by the button count.
    QSignalSpy fieldSpy(dock, &StructureDockWidget::fieldUpdated);

    // The button edits the selected table; Ok changes its model name.
    m_answerer->expectDialog(
        [table](QWidget *w) {
            // The QVERIFY and QCOMPARE in here return from this function only, not from the test.
            // A failure is still recorded, but the dialog is then left without its Ok.
            auto *dialog = qobject_cast<EditTableFieldDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->tableField(), table);
            w->findChild<QLineEdit *>(QStringLiteral("modelNameLineEdit"))
                ->setText(QStringLiteral(" Marks "));
            answerTableDialog(true)(w);
        },
        "EditTableFieldDialog");
    auto *button = dock->findChild<QPushButton *>(QStringLiteral("editTableButton"));
    button->click();
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    // The name typed as " Marks " is stored as "marks": the spaces around it are dropped and the
    // letters made small.
    QCOMPARE(table->modelName(), QStringLiteral("marks"));
    QVERIFY(fieldSpy.count() >= 1);
    QVERIFY(m_window->isEdited());
}

void TestDesignerCommands::editedFromTheProgramAndPrinted()
{
    // The database, the list of reports and the factory templates are all set up here, so the test
    // starts from a known state and does not depend on what ran before it.
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    // This test saves over a template in the data directory. The reports are removed and installed
    // again, so an edited template from an earlier run cannot be taken for the factory one.
    QDir(Database::dataPath() + QStringLiteral("/reports")).removeRecursively();
    QVERIFY(installFactoryTemplates(Database::dataPath()));
    QSqlQuery insert(QSqlDatabase::database());
    QVERIFY(insert.exec(QStringLiteral(
        "INSERT INTO ZelDocuments (fio1, fio2, fio3, zelNumber, issueDate, finishYear) "
        "VALUES ('Ковалевская', 'Софья', 'Васильевна', '10000000000042', '2021-06-25', '2021')")));
    // Kept for the print command at the end, which has to print exactly this record.
    const int recordId = insert.lastInsertId().toInt();

    const ReportList::ReportType kind = ReportList::BasicCertificate;
    const QString path = templateFilePath(kind);
    // The template as it was before editing. It later gives the number of fields, their contents
    // and the place where the surname was printed already.
    ReportPage original;
    QVERIFY(original.loadFromFile(path));

    Engine engine;
    m_answerer->expectDialog(leaveOpen, "ReportWindow");
    engine.onGuiEdit(kind);
    // The engine makes the window itself here, so openDesigner() cannot be used. Its waiting steps
    // are repeated below for the window the engine has made.
    m_window = ReportWindow::instance();
    QVERIFY(m_window);
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY(lvtest::waitForEarlierTimers()); // the opened template counts as unchanged
    QVERIFY(!m_window->isEdited());

    // The data dock: the loader's 42 variables (two of them differ only in
    // case and share one row), then both models' columns, whose samples are
    // empty (the sample record has no rows of them).
    auto *data = m_window->dataManagerDockWidget()->findChild<QTableWidget *>(
        QStringLiteral("tableWidget"));
    ReportPage *page = m_window->reportPage();
    // Names are normalised before they are counted, as the page does it. Two names that differ
    // only in case fall together, so the set is one smaller than the loader's list: 41 instead of
    // 42.
    QSet<QString> names;
    for (const QString &name : recordLoaderVariableNames())
        names << ReportPage::normalizedName(name);
    QCOMPARE(recordLoaderVariableNames().size(), 42);
    QCOMPARE(page->variables.size(), names.size());
    QCOMPARE(page->models.size(), recordLoaderModelNames().size());
    int modelColumns = 0;
    for (const auto &m : qAsConst(page->models))
        modelColumns += m->columnCount();
    QVERIFY(modelColumns > 0);
    QCOMPARE(data->rowCount(), names.size() + modelColumns);
    int lastNameRow = -1;
    for (int r = 0; r < data->rowCount(); ++r) {
        const QString expression = data->item(r, 0)->text();
        // The rows come in a fixed order, first the variables and then the model columns, so the
        // row number alone tells which form the expression must have.
        if (r < names.size()) {
            // Takes the name out of the expression: "$V{last_name}" has 13 characters, and mid(3,
            // 9) skips "$V{" and leaves off the closing brace, giving "last_name".
            QVERIFY(names.contains(expression.mid(3, expression.size() - 4)));
            QVERIFY2(expression.startsWith(QLatin1String("$V{")), qPrintable(expression));
        } else {
            QVERIFY2(expression.startsWith(QLatin1String("$D{")), qPrintable(expression));
            QCOMPARE(data->item(r, 1)->text(), QString());
        }
        if (expression == QLatin1String("$V{last_name}"))
            lastNameRow = r;
    }
    // The row is used below as the source of the drag, so it has to be found first.
    QVERIFY(lastNameRow >= 0);
    QCOMPARE(data->item(lastNameRow, 1)->text(), QStringLiteral("Ковалевская"));

    // A new text field, the surname dragged onto it.
    action("actionAddTextField")->trigger();
    QCOMPARE(page->fields.size(), original.fields.size() + 1);
    auto *added = qobject_cast<TextField *>(page->fields.last());
    QVERIFY(added);
    FieldGraphicsItem *item = scene()->fieldItems().last();
    QCOMPARE(item->field(), added);
    const QPoint at = view()->mapFromScene(item->rect().center());
    QAbstractItemModel *rows = data->model();
    // A drag from the table carries the whole row, so both cells are put in: the expression and
    // its sample value. The field must take the expression and not the sample.
    std::unique_ptr<QMimeData> mime(
        rows->mimeData({ rows->index(lastNameRow, 0), rows->index(lastNameRow, 1) }));
    QVERIFY(lvtest::sendDrag(view(), mime.get(), at, true));
    QCOMPARE(added->id, QStringLiteral("$V{last_name}"));

    // Position and line wrap typed into "Свойства".
    StructureDockWidget *dock = m_window->structureDockWidget();
    QCOMPARE(dock->currentType(), StructureDockWidget::StructureField);
    auto *tbl = dock->findChild<QTableWidget *>(QStringLiteral("tblField"));
    QCOMPARE(tbl->item(1, 1)->text(), QStringLiteral("$V{last_name}"));
    // The values go in through the cell editor and are confirmed with Enter, x in row 2 and then y
    // in row 3. The editor is looked up anew each time because each cell gets its own.
    for (const auto &typed :
        { qMakePair(2, QStringLiteral("25.5")), qMakePair(3, QStringLiteral("40")) }) {
        QLineEdit *editor = typeIntoCell(typed.first, typed.second);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // The check box has no text to click: Space, as from the keyboard.
    auto *wrap = dock->findChild<QCheckBox *>(QStringLiteral("wordWrapCheck"));
    wrap->setFocus();
    QTest::keyClick(wrap, Qt::Key_Space);
    const double s = page->scaleFromMM();
    QVERIFY(qAbs(item->rect().left() - 25.5 * s) < 1.0);
    QVERIFY(qAbs(item->rect().top() - 40 * s) < 1.0);
    QVERIFY(m_window->isEdited());
    action("actionSave")->trigger();
    QVERIFY(!m_window->isEdited());

    ReportPage saved;
    QVERIFY(saved.loadFromFile(path));
    QCOMPARE(saved.fields.size(), original.fields.size() + 1);
    // The fields that were there before must be written back with the same contents and in the
    // same order; only the added one may differ from the original file.
    for (int i = 0; i < original.fields.size(); ++i)
        QCOMPARE(json(*saved.fields.at(i)), json(*original.fields.at(i)));
    auto *stored = qobject_cast<TextField *>(saved.fields.last());
    QVERIFY(stored);
    QCOMPARE(stored->id, QStringLiteral("$V{last_name}"));
    QCOMPARE(stored->x, 25.5);
    QCOMPARE(stored->y, 40.0);
    // Size and alignment were never touched, so they must be the defaults a new text field gets,
    // as in placement_data().
    QCOMPARE(stored->width, 60.0);
    QCOMPARE(stored->height, 10.0);
    QCOMPARE(int(stored->alignFlags), 33);
    QVERIFY(stored->wordWrap);

    // Closing asks nothing: the template is saved.
    m_window->close();
    // The window is destroyed through a deferred deletion, so the pointer turns null only after
    // this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window.isNull());

    QString noQueue;
    // Without a print queue only the printed result is left out; everything about editing and
    // saving has been checked by now.
    if (!PrintQueue::available(&noQueue))
        QSKIP(qPrintable(noQueue));
    // Read before printing, so that the jobs waited for are the new ones and not older ones in the
    // queue.
    const int lastJob = PrintQueue::lastJobId();
    m_answerer->expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));
    // The two pages are printed as two jobs, with a message between them asking to turn the sheet.
    // Its answer has to be ready before printing starts.
    engine.onDocumentPrint(kind, recordId, false, false);
    const QList<int> jobs = PrintQueue::waitForJobs(lastJob, 2);
    QCOMPARE(jobs.size(), 2);

    // Page 1 now carries the surname at the new field; page 2 still has it
    // at the template's own place.
    const QList<PdfWord> words = PdfTools::words(PrintQueue::jobFile(jobs.at(0)));
    const PdfWord *w = PdfTools::find(words, QStringLiteral("Ковалевская"));
    QVERIFY(w);
    QVERIFY2(qAbs(w->xMinMm() - 25.5) < kTolMm, qPrintable(QString::number(w->xMinMm())));
    QVERIFY2(qAbs(w->yMinMm() - 40) < kTolMm, qPrintable(QString::number(w->yMinMm())));
    TextField *old = nullptr;
    // Looks up the surname field in the original template, ignoring case in the expression. If
    // several fields matched, the last one would be used.
    for (AbstractField *f : qAsConst(original.fields))
        if (auto *t = qobject_cast<TextField *>(f))
            if (t->id.compare(QLatin1String("$V{last_name}"), Qt::CaseInsensitive) == 0)
                old = t;
    QVERIFY(old);
    const QList<PdfWord> words2 = PdfTools::words(PrintQueue::jobFile(jobs.at(1)));
    const PdfWord *w2 = PdfTools::find(words2, QStringLiteral("Ковалевская"));
    QVERIFY(w2);
    // The word may start further right within the field, so x has only a lower limit.
    QVERIFY(w2->xMinMm() >= old->x - kTolMm);
    // Positions on the second page count on from the first, which is 210 mm high, so a field at y
    // = 230 belongs 20 mm below the top of the second sheet. The word must start inside the
    // field's height, with 1.5 mm allowed above it.
    QVERIFY(w2->yMinMm() >= old->y - 210.0 - 1.5);
    QVERIFY(w2->yMinMm() <= old->y - 210.0 + old->height);
}

// A value typed into "Свойства" and not confirmed with Enter, then whatever
// the user does next: the file ends up holding it, or the save question is
// asked and its answer honoured.
void TestDesignerCommands::typedValueReachesTheFile_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("then");
    // Three cells combined with five ways to go on give 15 rows. The numbers are rows of the
    // properties table, and each typed value differs from what writeTwoFieldTemplate() stores.
    const struct
    {
        const char *name;
        int row;
        const char *typed;
    } cells[] = { { "x", 2, "100" }, { "text", 1, "$V{city}" }, { "width", 4, "77.5" } };
    for (const auto &cell : cells)
        for (const char *then :
            { "ctrl+s", "toolbar", "other field", "close, save", "close, discard" })
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(cell.name, then)))
                << cell.row << QString::fromLatin1(cell.typed) << QString::fromLatin1(then);
}

// Types a value without confirming it, carries on in the way the row names, and compares the file
// with the value that should have survived. Only "close, discard" expects the old one.
void TestDesignerCommands::typedValueReachesTheFile()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, then);
    const QString file = writeTwoFieldTemplate();
    QVERIFY(openDesigner(file));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, onItem(0));
    QCOMPARE(selectedField(), m_window->reportPage()->fields.at(0));
    QLineEdit *editor = typeIntoCell(row, typed);
    QVERIFY(editor);
    // Typing alone does not mark the template as edited. The value is still held by the open
    // editor, so each of the next actions has to fetch it from there first.
    QVERIFY(!m_window->isEdited());

    bool kept = true;
    if (then == QLatin1String("ctrl+s")) {
        // Sent to the editor itself, where the focus is, so the shortcut has to work while a cell
        // is being edited.
        QTest::keySequence(editor, QKeySequence::Save);
    } else if (then == QLatin1String("toolbar")) {
        auto *toolBar = m_window->findChild<QToolBar *>(QStringLiteral("toolBar"));
        // The button is clicked with the mouse instead of triggering the action, which gives the
        // events the editor would see in real use.
        QWidget *button = toolBar->widgetForAction(action("actionAddTextField"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_window->reportPage()->fields.size(), 3);
        QTest::keySequence(m_window, QKeySequence::Save);
    } else if (then == QLatin1String("other field")) {
        // Selecting B fills the table with its values. The typed text has to go to A before that
        // happens, and the checks at the end make sure that B did not receive it.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, onItem(1));
        QCOMPARE(selectedField(), m_window->reportPage()->fields.at(1));
        QTest::keySequence(m_window, QKeySequence::Save);
    } else {
        // Both closing rows expect the save question, although nothing counted as edited a moment
        // ago: closing must take the typed value into account. Save keeps it and Discard leaves
        // the file as it was.
        kept = then == QLatin1String("close, save");
        m_answerer->expectMessageBox(
            kept ? QMessageBox::Save : QMessageBox::Discard, QStringLiteral("Шаблон был изменен."));
        QVERIFY(m_window->close());
        QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_window.isNull());
    }
    // Holds only for the ways that leave the window open; after closing the pointer is null.
    if (m_window) {
        QVERIFY(!m_window->isEdited());
        QVERIFY(!m_window->windowTitle().endsWith(QLatin1Char('*')));
    }

    ReportPage saved;
    QVERIFY(saved.loadFromFile(file));
    QVERIFY(saved.fields.size() >= 2);
    const QJsonObject stored = json(*saved.fields.at(0));
    const char *key = row == 2 ? "x" : row == 4 ? "width" : "id";
    // The expected value depends on the row and on whether the value was kept. For the width this
    // is 77.5 if kept and 50 after Discard; for x it is 100 or 30; for the text it is "$V{city}"
    // or "A".
    const QJsonValue expected = row == 1 ? QJsonValue(kept ? typed : QStringLiteral("A"))
                                         : QJsonValue(kept  ? typed.toDouble()
                                                 : row == 2 ? 30
                                                            : 50);
    // A missing key is reported under its own name here, instead of showing up as an undefined
    // value in the comparison below.
    QVERIFY2(stored.contains(QLatin1String(key)), key);
    QCOMPARE(stored.value(QLatin1String(key)), expected);
    // The other field keeps what it had.
    QCOMPARE(saved.fields.at(1)->x, 30.0);
    QCOMPARE(saved.fields.at(1)->width, 50.0);
    QCOMPARE(qobject_cast<TextField *>(saved.fields.at(1))->id, QStringLiteral("B"));
}

// An expression dropped on a field the user had not selected: that field is
// selected from then on, so a value typed in "Свойства", a drag and the move
// keys all reach it, and a drag does not write its old rectangle back.
void TestDesignerCommands::dropSelectsTheField()
{
    const QString file = writeTwoFieldTemplate();
    QVERIFY(openDesigner(file));
    ReportPage *page = m_window->reportPage();
    AbstractField *a = page->fields.at(0);
    auto *b = qobject_cast<TextField *>(page->fields.at(1));
    // Index 1 is B both in the page and in the scene, as the two lists are in the same order.
    FieldGraphicsItem *itemB = scene()->fieldItems().at(1);
    // A is selected by a click first, so the drop on B has a selection to change.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, onItem(0));
    QCOMPARE(selectedField(), a);

    // A model with one cell is enough to make the same kind of MIME data an item view makes when a
    // cell is dragged.
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("$V{city}")));
    std::unique_ptr<QMimeData> mime(model.mimeData({ model.index(0, 0) }));
    const QPoint at = onItem(1);
    QVERIFY(lvtest::sendDrag(view(), mime.get(), at, true));

    QCOMPARE(b->id, QStringLiteral("$V{city}"));
    // The selection must be B alone. If A stayed selected as well, the move keys or a drag could
    // still reach it.
    QCOMPARE(scene()->selectedItems(), QList<QGraphicsItem *> { itemB });
    QCOMPARE(scene()->selectedItem, itemB);
    QCOMPARE(fieldTable()->item(1, 1)->text(), QStringLiteral("$V{city}"));

    // X typed and confirmed: the canvas shows B there at once.
    QLineEdit *editor = typeIntoCell(2, QStringLiteral("100"));
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // Retried for a while, because the value may reach the field only after the editor's closing
    // has been processed.
    QTRY_COMPARE(b->x, 100.0);
    const double s = page->scaleFromMM();
    QVERIFY(qAbs(itemB->rect().left() - 100 * s) < 1e-6);

    // Dragged 20 px to the right (at scale 1 a view pixel is a scene unit).
    QCOMPARE(view()->transform().m11(), 1.0);
    // Asked for anew, because B has just moved to x = 100 and the point used for the drop is no
    // longer on it.
    const QPoint from = onItem(1);
    QWidget *viewport = view()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // Two moves, of 10 and 20 pixels from the starting point and not from each other. The events
    // are built by hand so that they report the left button as held, which is what makes them a
    // drag.
    for (int dx : { 10, 20 }) {
        QMouseEvent held(QEvent::MouseMove, from + QPoint(dx, 0),
            viewport->mapToGlobal(from + QPoint(dx, 0)), Qt::NoButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(viewport, &held);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(20, 0));
    QTest::keySequence(m_window, QKeySequence::Save);

    ReportPage saved;
    QVERIFY(saved.loadFromFile(file));
    // The 20 pixels count from the typed x: 100 mm plus 20 / s. A drag that began from the
    // rectangle B had before the typing would end near 30 mm instead.
    QVERIFY2(qAbs(saved.fields.at(1)->x - (100 + 20 / s)) < 1e-6,
        qPrintable(QString::number(saved.fields.at(1)->x)));
    QCOMPARE(saved.fields.at(1)->y, 60.0);
    QCOMPARE(saved.fields.at(0)->x, 30.0);

    // W moves the field the user dropped on, not the one selected before.
    QTest::keyClick(m_window, Qt::Key_W);
    QCOMPARE(b->y, 59.0);
    // A has kept its place all along, so neither the typing, the drag nor the key went to the
    // field that was selected first.
    QCOMPARE(a->y, 20.0);
    QCOMPARE(fieldTable()->item(3, 1)->text(), QStringLiteral("59.0"));
}

// A text typed for a field and not confirmed, then an expression dropped on
// the same field: the drop came last, so the field and the file hold it, and
// the editor closing later does not bring the typed text back.
void TestDesignerCommands::dropOnTheFieldBeingTypedWins()
{
    const QString file = writeTwoFieldTemplate();
    QVERIFY(openDesigner(file));
    auto *a = qobject_cast<TextField *>(m_window->reportPage()->fields.at(0));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, onItem(0));
    QCOMPARE(selectedField(), a);
    // The editor is left open on purpose: its text is still waiting when the drop arrives.
    QVERIFY(typeIntoCell(1, QStringLiteral("typed")));

    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("$V{city}")));
    std::unique_ptr<QMimeData> mime(model.mimeData({ model.index(0, 0) }));
    const QPoint at = onItem(0);
    QVERIFY(lvtest::sendDrag(view(), mime.get(), at, true));
    // Focus leaving the dock afterwards must not bring the typed text back.
    view()->setFocus();
    // Checked after the focus has moved, since closing the editor is the moment when the typed
    // text could overwrite the dropped expression.
    QCOMPARE(a->id, QStringLiteral("$V{city}"));
    QCOMPARE(fieldTable()->item(1, 1)->text(), QStringLiteral("$V{city}"));
    QVERIFY(m_window->isEdited());
    QTest::keySequence(m_window, QKeySequence::Save);

    ReportPage saved;
    QVERIFY(saved.loadFromFile(file));
    QCOMPARE(qobject_cast<TextField *>(saved.fields.at(0))->id, QStringLiteral("$V{city}"));
}

// Each row names the widget that has the focus when Enter is pressed. The break button is among
// them because a focused button could take Enter for itself.
void TestDesignerCommands::tableEditorEnterConfirms_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("model name") << "modelNameLineEdit";
    QTest::newRow("row height") << "rowHeightSpin";
    QTest::newRow("column table") << "table";
    QTest::newRow("break button") << "pushButtonAddSplit";
}

// Enter confirms the new-table editor from any of its fields; the break
// button adds a break only when pressed on purpose (here with Space).
void TestDesignerCommands::tableEditorEnterConfirms()
{
    QFETCH(QString, where);
    QVERIFY(openDesigner(writeTemplate()));
    ReportPage *page = m_window->reportPage();
    // Only in this row is the button pressed on purpose, so only there may the table end up with a
    // break.
    const bool withBreak = where == QLatin1String("pushButtonAddSplit");
    m_answerer->expectDialog(
        [&](QWidget *w) {
            auto *name = w->findChild<QLineEdit *>(QStringLiteral("modelNameLineEdit"));
            // The model name is typed first in each row, so the checks at the end can tell that
            // the values in the editor were really taken over.
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("marks"));
            QWidget *target = w->findChild<QWidget *>(where);
            target->setFocus();
            auto *breaks = w->findChild<QTableWidget *>(QStringLiteral("tableSplit"));
            if (where == QLatin1String("table"))
                w->findChild<QTableWidget *>(QStringLiteral("table"))->setCurrentCell(0, 0);
            if (withBreak) {
                // Space presses the focused button and adds a row to the table of breaks. The row
                // must be there before its cell can be filled with 120 on the next line.
                QTest::keyClick(target, Qt::Key_Space);
                breaks->item(0, 0)->setText(QStringLiteral("120"));
            }
            // Enter goes to whatever has the focus at this moment, as from the keyboard. This need
            // not be the target itself, since a widget may hand the focus to another one.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
        "EditTableFieldDialog");
    action("actionAddTableField")->trigger();
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One field from the template and the new table; a second confirmation by the same Enter would
    // show up as a third.
    QCOMPARE(page->fields.size(), 2);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<EditTableFieldDialog *>(w) || !w->isVisible());

    auto *table = qobject_cast<TableField *>(page->fields.last());
    QVERIFY(table);
    QCOMPARE(table->modelName(), QStringLiteral("marks"));
    // In the row with the break button this would be 2 if Enter had pressed the button again, and
    // in the others 1 if Enter had pressed it at all.
    QCOMPARE(table->splitsCount, withBreak ? 1 : 0);
    QVERIFY(table->height > 1.0);
}

// Without a stored layout the window fits the screen (maximised on this
// 800 x 600 test screen) and, at 1366 px wide, the docks show their values
// whole while the canvas keeps half the width. A stored layout still wins.
void TestDesignerCommands::firstLayoutIsReadable()
{
    // Only without a settings file does the window choose its own first layout. One left by an
    // earlier window would decide the size instead.
    QFile::remove(ReportWindow::settingsFilePath());
    const QString file = writeTemplate();
    // openDesigner() is not used because it sets a size of its own, and the state the window
    // chooses has to be seen before that.
    m_window = new ReportWindow(nullptr);
    QVERIFY(m_window->openFile(file));
    const QSize screen = m_window->screen()->availableGeometry().size();
    // The window counts as fitting from 1200 x 800 on, as firstWindowFitsTheScreen_data() shows.
    // On a larger screen it would not be maximised, and the next check would fail for the wrong
    // reason.
    QVERIFY2(screen.width() < 1200 || screen.height() < 800, "the test expects a small screen");
    QVERIFY(m_window->windowState() & Qt::WindowMaximized);

    // The same window on a 1366 x 768 screen.
    m_window->setWindowState(Qt::WindowNoState);
    m_window->resize(1366, 768);
    m_answerer->expectDialog(leaveOpen, "ReportWindow");
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    QTRY_COMPARE(m_window->width(), 1366);

    // Whether text in font fits the visible part of a table's value column.
    auto fits = [](QTableWidget *table, const QString &text, const QFont &font) {
        // The room is the smaller of the column's width and what the viewport leaves for it. A
        // column 120 wide that starts at 100 in a viewport of 180 has 80 pixels; a text of 75
        // needs 75 + 6 = 81 and does not fit. The 6 pixels are a margin around the text.
        const int needed = QFontMetrics(font).horizontalAdvance(text);
        const int room = std::min(
            table->columnWidth(1), table->viewport()->width() - table->columnViewportPosition(1));
        return needed + 6 <= room;
    };
    QFont fontCell(QStringLiteral("Times New Roman"));
    fontCell.setPointSize(8);
    StructureDockWidget *dock = m_window->structureDockWidget();
    auto *tblDoc = dock->findChild<QTableWidget *>(QStringLiteral("tblDoc"));
    QVERIFY(tblDoc->isVisible());
    // The item has a font of its own, so its text is measured with that one and not with the
    // table's.
    QTableWidgetItem *defaultFont = tblDoc->item(0, 1);
    QVERIFY2(fits(tblDoc, defaultFont->text(), defaultFont->data(Qt::FontRole).value<QFont>()),
        qPrintable(defaultFont->text()));
    QVERIFY(fits(tblDoc, QStringLiteral("Times New Roman, 12пт"), fontCell));

    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
        view()->mapFromScene(scene()->fieldItems().at(0)->rect().center()));
    QTableWidget *tbl = fieldTable();
    QVERIFY(tbl->isVisible());
    QVERIFY2(fits(tbl, QStringLiteral("105,25"), tbl->font()),
        qPrintable(QString::number(tbl->columnWidth(1))));
    QVERIFY(fits(tbl, QStringLiteral("Times New Roman, 12пт"), fontCell));

    QWidget *canvas = m_window->centralWidget();
    // Half of 1366 is 683 pixels, which the canvas must keep after both docks have taken their
    // widths.
    QVERIFY2(canvas->width() >= 1366 / 2, qPrintable(QString::number(canvas->width())));
    QVERIFY(m_window->dataManagerDockWidget()->width() >= 200);

    // The user narrows the properties dock, dragging the separator on its
    // left towards 250 px; the next window keeps that.
    const int separator
        = m_window->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, m_window);
    // The separator lies directly to the left of the dock, so half its width away from the dock's
    // edge is its middle: with 6 pixels, (6 + 1) / 2 = 3 to the left.
    const QPoint grip(dock->geometry().left() - (separator + 1) / 2, dock->geometry().center().y());
    // The dock is on the right, so moving its left edge to the right makes it narrower. From a
    // width of 380 to 250 this is 130 pixels.
    const QPoint released = grip + QPoint(dock->width() - 250, 0);
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, grip);
    QMouseEvent held(QEvent::MouseMove, released, m_window->mapToGlobal(released), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    // Taken before the move is sent, since the comparison below needs the width from before the
    // drag.
    const int wide = dock->width();
    QApplication::sendEvent(m_window, &held);
    QTRY_VERIFY(dock->width() < wide); // the window follows the separator a moment later
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, released);
    QVERIFY(lvtest::waitForEarlierTimers(0));
    // The layout decides the final width, so what was reached is remembered instead of 250, and
    // the next window is compared with that.
    const int narrowed = dock->width();
    QVERIFY(narrowed < 300);
    // Closing is what ends this window's use of the layout; the template is unchanged, so no
    // question is expected. The window must be gone before the next one reads the stored layout.
    m_window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window.isNull());

    m_window = new ReportWindow(nullptr);
    QVERIFY(m_window->openFile(file));
    m_answerer->expectDialog(leaveOpen, "ReportWindow");
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY2(m_answerer->waitUntilAnswered(), qPrintable(m_answerer->report()));
    // The width comes back from the stored layout, not from any resize here, and the window is not
    // maximised as the first one was. Both sizes are retried because the layout may settle only
    // after the window is shown.
    QTRY_COMPARE(m_window->width(), 1366);
    QTRY_COMPARE(m_window->structureDockWidget()->width(), narrowed);
}

// The window gets 1200 x 800 if the available area holds it in both directions; otherwise it takes
// the whole area and is maximised. One direction is enough for that: 1366 x 728 is too low and
// 1024 x 900 too narrow.
void TestDesignerCommands::firstWindowFitsTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("full HD") << QSize(1920, 1040) << QSize(1200, 800) << false;
    QTest::newRow("just fits") << QSize(1200, 800) << QSize(1200, 800) << false;
    QTest::newRow("1366 x 768") << QSize(1366, 728) << QSize(1366, 728) << true;
    QTest::newRow("narrow") << QSize(1024, 900) << QSize(1024, 900) << true;
}

// The first window's size, and the dock widths at that size: the canvas
// keeps half the width, each dock stays within its bounds, and the
// properties dock gets what it asks for wherever there is room.
void TestDesignerCommands::firstWindowFitsTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, size);
    QFETCH(bool, maximised);
    const designerlayout::FirstWindow first = designerlayout::firstWindow(screen);
    QCOMPARE(first.size, size);
    QCOMPARE(first.maximised, maximised);

    // The pixels taken by the separators between docks and canvas together; they belong neither to
    // the docks nor to the canvas.
    const int separators = 12;
    for (int wanted : { 330, 380, 600 }) {
        const designerlayout::DockWidths w
            = designerlayout::dockWidths(size.width(), wanted, 200, 400, separators);
        // The half is rounded up, so an odd width does not let the canvas lose a pixel. At 1366
        // the canvas needs 683, which leaves 1366 - 683 - 12 = 671 for both docks.
        QVERIFY(size.width() - w.properties - w.data - separators >= (size.width() + 1) / 2);
        for (int dock : { w.properties, w.data })
            QVERIFY(dock >= 200 && dock <= 400);
        // There is room when half the width, less the separators and the 200 the data dock needs
        // at least, still holds the wanted width. At 1366 this is 683 - 12 - 200 = 471, so 330 and
        // 380 must be met exactly. At 1024 it is 300, and only the bounds are checked. 600 is
        // above the upper bound of 400 and is never required.
        if (wanted <= 400 && size.width() / 2 - separators - 200 >= wanted)
            QCOMPARE(w.properties, wanted);
    }
}

LV_TEST_MAIN(TestDesignerCommands)
#include "tst_designercommands.moc"
