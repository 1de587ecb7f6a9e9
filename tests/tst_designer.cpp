/*
 * Drives the report designer with mouse, key, drag and dialog input, then checks what reaches the
 * page, the window title, the saved template and the printed output. initTestCase builds a fresh
 * database, a record to print and a canvas template file; window tests open that file, a copy of
 * it or a factory template in a ReportWindow kept in m_window. They act through view() and item()
 * and read the result back from reportPage() or from the file. Modal dialogs block their caller,
 * so the answers are queued on a ModalAnswerer before the action that opens them. init() and
 * cleanup() check that no designer outlives its test, because ReportWindow::instance() is shared
 * state.
 */
#include "canvasgeometry.h"
#include "database.h"
#include "databasefixture.h"
#include "dialogsupport.h"
#include "diskfile.h"
#include "dragsupport.h"
#include "edittablefielddialog.h"
#include "engine.h"
#include "factorytemplates.h"
#include "fieldgraphicsitem.h"
#include "filechooser.h"
#include "filesizelimit.h"
#include "modalanswerer.h"
#include "mygraphicsscene.h"
#include "mygraphicsview.h"
#include "printqueue.h"
#include "producttypeinfo.h"
#include "projectviewwidget.h"
#include "qrfield.h"
#include "reportlist.h"
#include "reportpage.h"
#include "reportwindow.h"
#include "samplerecords.h"
#include "tablefield.h"
#include "templatefile.h"
#include "testenvironment.h"
#include "textfield.h"
#include "timerwait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Marks a number in the data rows that is not checked or must stay as it was. NaN compares unequal
// even to itself, so the tests look for it with std::isnan and not with ==.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Scene units for one millimetre. Field values are in millimetres and mouse positions in pixels,
// which equal scene units while the view is at scale 1, so expected results of gestures are worked
// out with this factor.
double unitsPerMm()
{
    // The scale is read from a temporary page at the first call and kept. A constant at namespace
    // level would build that page before main() runs.
    static const double s = ReportPage().scaleFromMM();
    return s;
}

// Gives an empty array both for an empty file and for one that cannot be opened, so two missing
// files compare equal. Callers check first that the file was written or copied.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Appends a text field to page; position and size are in millimetres. The order of the calls is
// the order in page.fields, and the back pointer to the page is set before the field joins the
// list.
TextField *addText(ReportPage &page, double x, double y, double w, double h, const QString &id)
{
    auto *f = new TextField;
    f->x = x;
    f->y = y;
    f->width = w;
    f->height = h;
    f->id = id;
    f->alignFlags = Qt::AlignLeft | Qt::AlignTop;
    f->page = &page;
    page.fields << f;
    return f;
}

// Appends a table of two columns. Each list that describes columns gets two entries to match
// columnCount; a test that changes the count replaces the lists as well.
TableField *addTable(ReportPage &page, double x, double y, bool autoWidth)
{
    auto *t = new TableField;
    t->x = x;
    t->y = y;
    t->columnCount = 2;
    // The inner border therefore lies 30 mm right of the table's left edge. The gesture, hover and
    // drop tests aim by this number, and the typing test expects to see it in the editor.
    t->columnsWidth = { 30.0, 40.0 };
    t->headerNames = { QStringLiteral("A"), QStringLiteral("B") };
    t->columnIds = { QStringLiteral("$D{m.a}"), QStringLiteral("$D{m.b}") };
    t->columnsAlign = { 0, 0 };
    t->headerHeight = 8.0;
    t->rowHeight = 7.0;
    t->autoWidth = autoWidth;
    t->alignFlags = Qt::AlignLeft | Qt::AlignTop;
    t->page = &page;
    page.fields << t;
    return t;
}

// A two-page template: a text field, a QR field, a table with fixed column
// widths, a second text field and a table with automatic widths.
void fillCanvasTemplate(ReportPage &page)
{
    // In memory the fields stand in the order of the calls below: text, QR, table, text, table.
    // The CanvasField indexes hold after a save and a load, so they must not be used on a page
    // that was just filled here.
    page.setPagesCount(2);
    addText(page, 20, 30, 60, 10, QStringLiteral("$V{city}"));
    auto *qr = new QrField;
    qr->x = 120;
    qr->y = 30;
    qr->width = 20;
    qr->height = 20;
    qr->id = QStringLiteral("qr");
    qr->page = &page;
    page.fields << qr;
    addTable(page, 20, 100, false);
    addText(page, 120, 100, 40, 10, QStringLiteral("other"));
    addTable(page, 170, 100, true);
}

// The file keeps text, table and QR fields apart, in that order.
enum CanvasField { TextIdx = 0, OtherIdx = 1, TableIdx = 2, AutoTableIdx = 3, QrIdx = 4 };

// Takes the field out of one recorded selectedFieldChanged signal. The list must not be empty, and
// the pointer type must be registered as a metatype, which initTestCase does.
AbstractField *announcedField(const QList<QVariant> &arguments)
{
    return arguments.at(0).value<AbstractField *>();
}

// Sends a mouse move with the given buttons held. The changed button is Qt::NoButton, since a move
// presses nothing; the held ones go into the separate buttons argument. sendEvent delivers at
// once, so the effect can be checked on the next line.
void sendMove(QWidget *viewport, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent move(
        QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// Press, two held moves and release on the view, as a hand drags.
void drag(MyGraphicsView *view, const QPoint &from, const QPoint &to)
{
    QWidget *vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    // With from equal to to no move is sent at all, which makes the gesture a plain click.
    // Otherwise the first move stops halfway: a drag by (30, 20) goes through (15, 10).
    if (from != to) {
        sendMove(vp, from + (to - from) / 2, Qt::LeftButton);
        sendMove(vp, to, Qt::LeftButton);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
}

// A double click as a hand makes it, with the release that ends it.
void doubleClick(QWidget *viewport, const QPoint &pos)
{
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

// Builds the data of a drag that starts in an item view, with text as the dragged item. The caller
// owns the result.
QMimeData *modelDrag(const QString &text)
{
    // The model is reused by later calls. mimeData() writes the item into the returned object, so
    // clearing the model afterwards leaves earlier drags as they are.
    static QStandardItemModel model;
    model.clear();
    model.appendRow(new QStandardItem(text));
    return model.mimeData({ model.index(0, 0) });
}

using lvtest::sendDrag;

// Queues an answer that does nothing to the designer window. The designer is application modal, so
// an answerer meets it like a dialog; this entry lets it pass and leaves it open for the test.
void leaveDesignerOpen(ModalAnswerer &answerer)
{
    answerer.expectDialog([](QWidget *) {}, "ReportWindow");
}

// The expected window title. A changed document has an asterisk right after the file name, which
// callers add to name themselves.
QString designerTitle(const QString &name)
{
    return QStringLiteral("Редактор отчёта - %1").arg(name);
}

// A snapshot of what the field would save. Comparing two of them covers the saved values together,
// so a test can show that a gesture changed nothing without naming the members.
QJsonObject fieldJson(AbstractField *f)
{
    QJsonObject o;
    f->writeJson(o);
    return o;
}

QByteArray pageJson(ReportPage &page)
{
    QJsonObject o;
    page.writeJson(o);
    return QJsonDocument(o).toJson();
}

} // namespace

// The folder, the canvas file and the record id are made once and shared, while m_window belongs
// to a single test or data row. Tests that save changed values work on a copy of the canvas file,
// because later tests open it and expect the original numbers.
class TestDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gestures_data();
    void gestures();
    void edgeClickSelectsTheFieldAlone();
    void dragOverAnotherFieldKeepsTheGrabbedOne();
    void hoverOnlySetsTheCursor();
    void tableDoubleClickOpensTheEditor();
    void pressEndingWhereItBeganEditsNothing_data();
    void pressEndingWhereItBeganEditsNothing();

    void pagesFollowTheCount();
    void moveByStep();
    void projectViewLifecycle();
    void zoomLimits();
    void rightButtonPans();
    void dropRules_data();
    void dropRules();

    void tableDialogCancelAndFrameChangeNothing();
    void tableDialogInputs_data();
    void tableDialogInputs();
    void tableDialogKeepsShortListsAndManyColumns();
    void tableDialogFactoryTableStillPrintsRows();

    void windowTitles();
    void typedNumbersReachTheFile_data();
    void typedNumbersReachTheFile();
    void tabGoesFromValueToValue();
    void closeAsks_data();
    void closeAsks();
    void failedSaveKeepsTheChanges();
    void saveAsNamesTheTemplateFile();
    void saveOntoAFullDiskKeepsTheOldFile_data();
    void saveOntoAFullDiskKeepsTheOldFile();
    void missingAndBrokenFiles();
    void failedOpenKeepsTheFileSavesGoTo();
    void exitAsksAndEndsTheLoop_data();
    void exitAsksAndEndsTheLoop();
    void pageGoesWithTheWindow();

    void editSaveAndPrintEndToEnd();

private:
    // Opens the canvas template in a shown designer window.
    ReportWindow *openCanvas();
    // Opens a copy of the canvas template named name in a shown, active
    // designer window, the tips' question answered by answerer.
    void openCanvasCopy(const QString &name, ModalAnswerer &answerer);
    // Asks the window again on each call, because opening a file replaces the view and the scene.
    // A pointer kept from before openFile() would dangle.
    MyGraphicsView *view() const { return m_window->projectViewWidget()->view; }
    MyGraphicsScene *scene() const { return m_window->projectViewWidget()->scene; }
    // index counts in fieldItems(), which the tests take to run parallel to page.fields, so one
    // CanvasField value finds both the item and its field.
    FieldGraphicsItem *item(int index) const { return scene()->fieldItems().at(index); }
    // Turns a scene point into viewport pixels for mouse events. The result holds until the view
    // scrolls or zooms, so it is taken after centerOn() and not before.
    QPoint at(const QPointF &scenePoint) const { return view()->mapFromScene(scenePoint); }
    void click(int index);
    // True while the title shows unsaved changes. A document without a file name gets no asterisk
    // even when edited, so this tells something only after a file was opened.
    bool titleMarked() const { return m_window->windowTitle().endsWith(QLatin1Char('*')); }

    QTemporaryDir m_dir;
    // The window deletes itself when closed (WA_DeleteOnClose). QPointer then turns null, which
    // lets tests check that it went and lets cleanup() delete it without a second deletion.
    QPointer<ReportWindow> m_window;
    QString m_canvasFile;
    int m_recordId = 0;
};

void TestDesigner::initTestCase()
{
    // Without the registration QSignalSpy cannot store the field pointer that selectedFieldChanged
    // carries, and announcedField() would have nothing to read.
    qRegisterMetaType<AbstractField *>("AbstractField*");
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    QVERIFY(installFactoryTemplates(Database::dataPath()));
    // The record that editSaveAndPrintEndToEnd prints before and after its edit. The surname in
    // fio1 is the word it looks for in the printed pages.
    m_recordId = lvtest::insertRow(QStringLiteral("ZelDocuments"),
        { { QStringLiteral("fio1"), QStringLiteral("Алексеев") },
            { QStringLiteral("fio2"), QStringLiteral("Иван") },
            { QStringLiteral("fio3"), QStringLiteral("Иванович") },
            { QStringLiteral("zelNumber"), QStringLiteral("10000000000001") },
            { QStringLiteral("issueDate"), QStringLiteral("2021-06-25") },
            { QStringLiteral("finishYear"), QStringLiteral("2021") },
            { QStringLiteral("classNumber"), QStringLiteral("9") },
            { QStringLiteral("isTemplate"), 0 }, { QStringLiteral("isExcellent"), 0 } });
    QVERIFY(m_recordId > 0);

    m_canvasFile = m_dir.filePath(QStringLiteral("canvas.lvrpt"));
    // Saved once from a page without a window. Reading this file back is what gives the field
    // order of CanvasField.
    ReportPage page;
    fillCanvasTemplate(page);
    QVERIFY(page.saveToFile(m_canvasFile));
}

void TestDesigner::init()
{
    // Runs before each test and data row. A window left over from an earlier one would be found
    // through instance() and mix its state into this test, so the test stops here.
    QVERIFY(!ReportWindow::instance());
}

void TestDesigner::cleanup()
{
    // Deleting is harmless when the window has already gone, since the pointer is null then. After
    // a failed check this is what removes the window.
    delete m_window.data();
    // close() on a WA_DeleteOnClose window only queues the deletion, and the queue is not worked
    // off between tests. Without this line instance() could still return the closed window below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!ReportWindow::instance());
}

// Returns null when the file does not open or the window does not appear, so callers wrap the call
// in QVERIFY. m_window is set even then, and cleanup() removes it.
ReportWindow *TestDesigner::openCanvas()
{
    m_window = new ReportWindow(nullptr);
    if (!m_window->openFile(m_canvasFile))
        return nullptr;
    // Large enough for the tests to reach the canvas fields by viewport position without scrolling
    // first.
    m_window->resize(1600, 1200);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window))
        return nullptr;
    // Mouse events use viewport pixels, so the view must start from a known place: the left upper
    // corner of the first page.
    view()->horizontalScrollBar()->setValue(0);
    view()->verticalScrollBar()->setValue(0);
    // The opened template counts as unchanged from now on.
    if (!lvtest::waitForEarlierTimers())
        return nullptr;
    return m_window;
}

// Being void, this helper can use QVERIFY, but a failure returns only from here. Callers must look
// at QTest::currentTestFailed() and return themselves.
void TestDesigner::openCanvasCopy(const QString &name, ModalAnswerer &answerer)
{
    const QString path = m_dir.filePath(name);
    // QFile::copy does not overwrite. A copy left by an earlier data row would make it fail.
    QFile::remove(path);
    QVERIFY(QFile::copy(m_canvasFile, path));
    m_window = new ReportWindow(nullptr);
    QVERIFY(m_window->openFile(path));
    m_window->resize(1600, 1200);
    // Queued before show(), so that the answerer already has the entry when the modal window comes
    // up.
    leaveDesignerOpen(answerer);
    m_window->show();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    // Keyboard tests send keys to the focus widget, and QApplication has one only while a window
    // of the program is active.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestDesigner::click(int index)
{
    // Clicks the middle of the field, away from the edges, where a press on a selected field could
    // start a resize. The middle has to be in view.
    const QPoint p = at(item(index)->rect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, p);
}

void TestDesigner::gestures_data()
{
    // Each row names the field, the place where it is grabbed and the pixels it is dragged, then
    // the expected position and size in millimetres.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("grab"); // "right", "left", "bottom", "middle", "column"
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("x"); // mm; NaN: not checked
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("firstColumn");
    QTest::addColumn<bool>("edited");

    const double s = unitsPerMm();
    // A dragged left edge lands on a whole scene unit. With 3.78 units per mm, for example, the
    // edge goes from 75.6 to 95.6 and is cut to 95.
    const double left = std::trunc(20 * s + 20);
    // The new width is cut to whole units and then turned back into millimetres. With 3.78 units
    // per mm: 226.8 + 40 = 266.8, cut to 266, which is about 70.37 mm. Without the same cut here
    // the comparison to 1e-9 would fail.
    QTest::newRow("text right edge +40") << int(TextIdx) << "right" << 40 << 0 << 20.0 << 30.0
                                         << std::trunc(60 * s + 40) / s << 10.0 << kNaN << true;
    // Moving the left edge must leave the right edge where it was. With 3.78 units per mm, x
    // becomes 95 / 3.78 = 25.13 mm and the width 207.4 / 3.78 = 54.87 mm, which add up to the old
    // right edge at 80 mm.
    QTest::newRow("text left edge +20") << int(TextIdx) << "left" << 20 << 0 << left / s << 30.0
                                        << (60 * s - (left - 20 * s)) / s << 10.0 << kNaN << true;
    // A move is not cut to whole units: x is 20 mm plus exactly 30 pixels' worth, about 27.94 mm
    // at 3.78 units per mm.
    QTest::newRow("text moved") << int(TextIdx) << "middle" << 30 << 20 << 20 + 30 / s
                                << 30 + 20 / s << 60.0 << 10.0 << kNaN << true;
    // The drag goes far beyond the left edge. The width must stop at 5 scene units and not become
    // zero or negative.
    QTest::newRow("right edge far left stops at 5 units")
        << int(TextIdx) << "right" << -1000 << 0 << 20.0 << 30.0 << 5 / s << 10.0 << kNaN << true;
    // Only the height is dragged, yet the width must follow. With 3.78 units per mm both become 85
    // units, cut from 85.6, or about 22.49 mm.
    QTest::newRow("QR bottom edge stays square")
        << int(QrIdx) << "bottom" << 0 << 10 << 120.0 << 30.0 << std::trunc(20 * s + 10) / s
        << std::trunc(20 * s + 10) / s << kNaN << true;
    // Dragging is held at the paper's corner. Steps by key and typed numbers are not: moveByStep
    // and the typing test expect negative positions.
    QTest::newRow("top-left stops at 0, 0")
        << int(TextIdx) << "middle" << -5000 << -5000 << 0.0 << 0.0 << 60.0 << 10.0 << kNaN << true;
    // A dragged border leaves the first column at least 1 mm wide. The table's own width and
    // height are not checked in this row.
    QTest::newRow("column border -1000 px")
        << int(TableIdx) << "column" << -1000 << 0 << 20.0 << 100.0 << kNaN << kNaN << 1.0 << true;
    QTest::newRow("a click") << int(TextIdx) << "middle" << 0 << 0 << 20.0 << 30.0 << 60.0 << 10.0
                             << kNaN << false;
}

void TestDesigner::gestures()
{
    QFETCH(int, field);
    QFETCH(QString, grab);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(double, firstColumn);
    QFETCH(bool, edited);

    // A newly opened window for each row, so that every drag starts from the file's values.
    QVERIFY(openCanvas());
    QVERIFY(!titleMarked());
    // Selecting comes first because a press in the edge zone of an unselected field only selects
    // it. The title is checked on both sides of the click to show that selecting is no edit.
    click(field);
    QVERIFY(item(field)->isSelected());
    QVERIFY(!titleMarked());

    const QRectF r = item(field)->rect();
    QPointF from = r.center();
    // Two units inside the edge: still on the item, and near enough to grab the edge and not the
    // field. The column case aims at the border, 30 mm from the left.
    if (grab == QLatin1String("right"))
        from.setX(r.right() - 2);
    else if (grab == QLatin1String("left"))
        from.setX(r.left() + 2);
    else if (grab == QLatin1String("bottom"))
        from.setY(r.bottom() - 2);
    else if (grab == QLatin1String("column"))
        from.setX(r.left() + 30 * unitsPerMm());
    // Mapping to the viewport rounds to a whole pixel. The end point is given relative to p, so
    // the distance dragged stays exact whatever the rounding did.
    const QPoint p = at(from);
    drag(view(), p, p + QPoint(dx, dy));

    AbstractField *f = m_window->reportPage()->fields.at(field);
    // An expected NaN accepts whatever value came out. The small tolerance covers the rounding of
    // converting between units and millimetres.
    auto same = [](double actual, double expected) {
        return std::isnan(expected) || std::abs(actual - expected) < 1e-9;
    };
    QVERIFY2(same(f->x, x), qPrintable(QString::number(f->x, 'g', 12)));
    QVERIFY2(same(f->y, y), qPrintable(QString::number(f->y, 'g', 12)));
    QVERIFY2(same(f->width, w), qPrintable(QString::number(f->width, 'g', 12)));
    QVERIFY2(same(f->height, h), qPrintable(QString::number(f->height, 'g', 12)));
    // Only the column border row sets this number, and its field is a table, so the cast fits.
    if (!std::isnan(firstColumn))
        QCOMPARE(static_cast<TableField *>(f)->columnsWidth.at(0), firstColumn);
    // The asterisk and the window's own flag must agree; a click leaves both unset.
    QCOMPARE(titleMarked(), edited);
    QCOMPARE(m_window->isEdited(), edited);
}

void TestDesigner::pressEndingWhereItBeganEditsNothing_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("text") << int(TextIdx);
    QTest::newRow("table") << int(TableIdx);
    QTest::newRow("table, automatic widths") << int(AutoTableIdx);
    QTest::newRow("qr") << int(QrIdx);
}

// A hand that shakes while clicking: press, a few moves and the release
// where the press was. The field stays as it is and nothing asks to be saved.
void TestDesigner::pressEndingWhereItBeganEditsNothing()
{
    QFETCH(int, field);
    QVERIFY(openCanvas());
    click(field);
    QVERIFY(item(field)->isSelected());
    AbstractField *f = m_window->reportPage()->fields.at(field);
    const QJsonObject before = fieldJson(f);

    // Taken after the click, so the press below falls on a field that is already selected and
    // could start a move.
    const QPoint p = at(item(field)->rect().center());
    QWidget *vp = view()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, p);
    // The moves are sent by hand because drag() would send none for equal end points. The last
    // offset is (0, 0), which brings the field back by exactly what the first two moved it.
    for (const QPoint &jitter : { QPoint(3, 2), QPoint(-2, 1), QPoint(0, 0) })
        sendMove(vp, p + jitter, Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, p);

    // Comparing the whole saved form catches a size or a column width that was rounded on the way
    // and not restored.
    QCOMPARE(fieldJson(f), before);
    QVERIFY(item(field)->isSelected());
    QVERIFY(!titleMarked());
    QVERIFY(!m_window->isEdited());
}

void TestDesigner::edgeClickSelectsTheFieldAlone()
{
    QVERIFY(openCanvas());
    click(QrIdx);
    QVERIFY(item(QrIdx)->isSelected());
    // Created after the QR field was selected, so it records only what the second click announces.
    QSignalSpy announced(scene(), &MyGraphicsScene::selectedFieldChanged);
    AbstractField *text = m_window->reportPage()->fields.at(TextIdx);
    const QJsonObject before = fieldJson(text);

    // A press and release in the left edge zone of the unselected field.
    const QRectF r = item(TextIdx)->rect();
    // Two units inside the left edge. On a selected field this spot starts a resize; here the
    // press may only move the selection, as the unchanged snapshot below shows.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
        at(QPointF(r.left() + 2, r.center().y())));

    QVERIFY(item(TextIdx)->isSelected());
    QVERIFY(!item(QrIdx)->isSelected());
    // The scene keeps its own pointer to the selected item beside Qt's selection, and the two must
    // name the same field.
    QCOMPARE(scene()->selectedItem, item(TextIdx));
    QVERIFY(!announced.isEmpty());
    // The last announcement decides, since it is the one that listeners end up showing. Earlier
    // ones for the same click are allowed.
    QCOMPARE(announcedField(announced.last()), text);
    QCOMPARE(fieldJson(text), before);
    QVERIFY(!titleMarked());
}

void TestDesigner::dragOverAnotherFieldKeepsTheGrabbedOne()
{
    QVERIFY(openCanvas());
    click(TextIdx);
    AbstractField *text = m_window->reportPage()->fields.at(TextIdx);
    AbstractField *other = m_window->reportPage()->fields.at(OtherIdx);
    const QJsonObject otherBefore = fieldJson(other);

    // The way ends over the other field: the last move must still reach
    // the grabbed one.
    const QPoint from = at(item(TextIdx)->rect().center());
    const QPoint to = at(item(OtherIdx)->rect().center());
    QWidget *vp = view()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    // A short move first, so that the drag is under way before the pointer jumps onto the other
    // field.
    sendMove(vp, from + QPoint(5, 5), Qt::LeftButton);
    sendMove(vp, to, Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);

    const double s = unitsPerMm();
    // Computed from the pixels actually travelled, not from the millimetres between the centres,
    // because at() has rounded both ends. Roughly, the centres lie 90 mm and 70 mm apart, so the
    // field lands near (110, 100).
    QVERIFY(std::abs(text->x - (20 + (to.x() - from.x()) / s)) < 1e-9);
    QVERIFY(std::abs(text->y - (30 + (to.y() - from.y()) / s)) < 1e-9);
    QCOMPARE(fieldJson(other), otherBefore);
    QVERIFY(item(TextIdx)->isSelected());
    QVERIFY(!item(OtherIdx)->isSelected());
    QVERIFY(titleMarked());
}

void TestDesigner::hoverOnlySetsTheCursor()
{
    QVERIFY(openCanvas());
    QWidget *vp = view()->viewport();
    // Nothing moves in this test, so the rectangle stays valid for all the hover points taken from
    // it.
    const QRectF text = item(TextIdx)->rect();

    // Unselected: the arrow.
    sendMove(vp, at(QPointF(text.left() + 1, text.center().y())), Qt::NoButton);
    QCOMPARE(item(TextIdx)->cursor().shape(), Qt::ArrowCursor);

    click(TextIdx);
    // The same point as before the click: now that the field is selected, the left edge offers a
    // horizontal resize.
    sendMove(vp, at(QPointF(text.left() + 1, text.center().y())), Qt::NoButton);
    QCOMPARE(item(TextIdx)->cursor().shape(), Qt::SizeHorCursor);
    sendMove(vp, at(QPointF(text.center().x(), text.top() + 1)), Qt::NoButton);
    QCOMPARE(item(TextIdx)->cursor().shape(), Qt::SizeVerCursor);
    sendMove(vp, at(text.center()), Qt::NoButton);
    QCOMPARE(item(TextIdx)->cursor().shape(), Qt::OpenHandCursor);

    // A selected table: the border shows the resize cursor, and nothing is
    // laid out anew or marked edited.
    click(TableIdx);
    auto *table = static_cast<TableField *>(m_window->reportPage()->fields.at(TableIdx));
    // Lets pending work from the selection finish, and then brings the table's layout up to date.
    // From here a cleared layout flag or a fieldChanged signal can only come from the hovering.
    QCoreApplication::processEvents();
    table->calculateGeometry();
    QSignalSpy changed(table, &AbstractField::fieldChanged);
    const QRectF t = item(TableIdx)->rect();
    // Hovers on the border between the columns and one and two units right of it.
    for (int i = 0; i < 3; ++i)
        sendMove(vp, at(QPointF(t.left() + 30 * unitsPerMm() + i, t.center().y())), Qt::NoButton);
    QCOMPARE(item(TableIdx)->cursor().shape(), Qt::SizeHorCursor);
    // Ten units from the left edge lies inside the first column, away from the border, so the hand
    // comes back.
    sendMove(vp, at(QPointF(t.left() + 10, t.center().y())), Qt::NoButton);
    QCOMPARE(item(TableIdx)->cursor().shape(), Qt::OpenHandCursor);
    // Still set means that no hover move threw the layout away, which would force a new
    // calculation on the next paint.
    QVERIFY(table->geometryIsCalculated());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!titleMarked());
}

void TestDesigner::tableDoubleClickOpensTheEditor()
{
    QVERIFY(openCanvas());
    ModalAnswerer answerer;
    // The designer is on screen already and modal itself, so it has to be answered before the
    // answerer can wait for the editor.
    leaveDesignerOpen(answerer);
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    // Filled in by the handler, and used later to see that the closed dialog was really deleted.
    QPointer<EditTableFieldDialog> dialog;
    answerer.expectDialog(
        [&](QWidget *w) {
            dialog = qobject_cast<EditTableFieldDialog *>(w);
            // Blanks and a capital are typed on purpose: the table must end up with "grades",
            // trimmed and in lower case.
            dialog->findChild<QLineEdit *>(QStringLiteral("modelNameLineEdit"))
                ->setText(QStringLiteral("  Grades "));
            dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
        },
        "EditTableFieldDialog");
    doubleClick(view()->viewport(), at(item(TableIdx)->rect().center()));
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    auto *table = static_cast<TableField *>(m_window->reportPage()->fields.at(TableIdx));
    QCOMPARE(table->modelName(), QStringLiteral("grades"));
    QVERIFY(titleMarked());
    // Runs the deletion that closing the dialog queued, before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);

    // Text and QR fields open nothing.
    answerer.clear();
    doubleClick(view()->viewport(), at(item(TextIdx)->rect().center()));
    doubleClick(view()->viewport(), at(item(QrIdx)->rect().center()));
    QVERIFY(lvtest::waitForEarlierTimers(0)); // anything they queued has run
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestDesigner::pagesFollowTheCount()
{
    ReportPage page;
    fillCanvasTemplate(page);
    // Plain green for page 1 and blue for page 2, so one pixel later tells which picture an item
    // shows.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::green);
    page.backgroundImage = QPixmap::fromImage(picture);
    picture.fill(Qt::blue);
    page.backgroundImage2 = QPixmap::fromImage(picture);
    // A field on page 2.
    TextField *second = addText(page, 40, 250, 50, 10, QStringLiteral("page 2"));

    MyGraphicsScene scene(&page);
    // The sheet in device pixels is the size of each page in the scene. Page 2 starts exactly one
    // height below page 1, without a gap.
    const QRectF pageRect = page.printer()->pageRect(QPrinter::DevicePixel);
    const double h = pageRect.height();
    QCOMPARE(scene.pageRects().size(), 2);
    QCOMPARE(scene.pageRects().at(1)->pos(), QPointF(0, h));
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, pageRect.width(), 2 * h));
    QVERIFY(scene.backgroundItem2());
    // The picture of 400 by 300 must have been scaled to the sheet.
    QCOMPARE(scene.backgroundItem2()->pixmap().size(), pageRect.size().toSize());
    QCOMPARE(scene.backgroundItem2()->opacity(), 0.5);

    // The page changes first, then the scene is told, and it has to drop the second sheet and its
    // background together.
    page.setPagesCount(1);
    scene.onPageUpdated();
    QCOMPARE(scene.pageRects().size(), 1);
    QVERIFY(!scene.backgroundItem2());
    QCOMPARE(scene.sceneRect().height(), h);

    page.setPagesCount(2);
    // backgroundImage2 stayed in the page while there was one sheet, so the item can be built
    // again from it and must show blue.
    scene.onPageUpdated();
    QCOMPARE(scene.pageRects().size(), 2);
    QVERIFY(scene.backgroundItem2());
    QCOMPARE(scene.backgroundItem2()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::blue));

    // The new page rectangle lies below the fields: the page-2 field still
    // takes clicks and drops.
    FieldGraphicsItem *secondItem = scene.fieldItems().last();
    QCOMPARE(secondItem->field(), second);
    // No view is involved, so the identity transform is passed. itemAt() returns the topmost item
    // at that point.
    QGraphicsItem *hit = scene.itemAt(secondItem->rect().center(), QTransform());
    QCOMPARE(hit, static_cast<QGraphicsItem *>(secondItem));
}

void TestDesigner::moveByStep()
{
    ReportPage page;
    TextField *text = addText(page, 2, 30, 60, 10, QStringLiteral("t"));
    MyGraphicsScene scene(&page);
    QSignalSpy announced(&scene, &MyGraphicsScene::selectedFieldChanged);
    // Nothing selected: nothing moves, nothing is announced.
    scene.onMoveField(Qt::LeftArrow);
    QCOMPARE(text->x, 2.0);
    QCOMPARE(announced.count(), 0);

    FieldGraphicsItem *item = scene.fieldItems().first();
    item->setSelected(true);
    // Selecting has announced the field already, so the count starts again and covers the moves
    // alone.
    announced.clear();
    for (int i = 0; i < 4; ++i)
        scene.onMoveField(Qt::LeftArrow);
    scene.onMoveField(Qt::DownArrow);
    // One step is 1 mm: four to the left take x from 2 to -2, past the paper's edge, and one down
    // takes y from 30 to 31. Each of the five steps announces the field once.
    QCOMPARE(text->x, -2.0);
    QCOMPARE(text->y, 31.0);
    QCOMPARE(announced.count(), 5);
    QCOMPARE(announcedField(announced.last()), text);
    // The item follows the field.
    QCOMPARE(item->rect().topLeft(), QPointF(-2.0, 31.0) * unitsPerMm());
}

void TestDesigner::projectViewLifecycle()
{
    ReportPage page;
    fillCanvasTemplate(page);
    // The page is declared before the widget that shows it, so it is destroyed after it.
    ProjectViewWidget project(&page, nullptr);
    project.show();
    QVERIFY(QTest::qWaitForWindowExposed(&project));
    project.resize(500, 400);
    // The view is sized from the widget, 10 pixels less in each direction.
    QCOMPARE(project.view->size(), QSize(490, 390));

    // A new field's item is the only one selected, and announced.
    QSignalSpy announced(project.scene.data(), &MyGraphicsScene::selectedFieldChanged);
    // Another field is selected first, so that adding has a selection to replace.
    project.scene->fieldItems().first()->setSelected(true);
    TextField *added = addText(page, 50, 50, 20, 10, QStringLiteral("new"));
    // addText() has already put the field into page.fields; this call gives it its place on the
    // canvas.
    project.addField(added);
    const QList<QGraphicsItem *> selected = project.scene->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(static_cast<FieldGraphicsItem *>(selected.first())->field(),
             static_cast<AbstractField *>(added));
    QCOMPARE(announcedField(announced.last()), static_cast<AbstractField *>(added));

    // updateScene takes every item's rectangle from its field again.
    added->x = 70;
    project.updateScene();
    QCOMPARE(project.scene->fieldItems().last()->rect().left(), 70 * unitsPerMm());

    // A window that shows another page frees the old canvas at once, and
    // the page it replaced.
    m_window = new ReportWindow(nullptr);
    // Guards on the first canvas and page. Nothing between openFile() and the checks flushes
    // deferred deletions here, so the test asks for an immediate delete and not for deleteLater().
    QPointer<ProjectViewWidget> oldView = m_window->projectViewWidget();
    QPointer<MyGraphicsScene> oldScene = oldView->scene;
    QPointer<ReportPage> oldPage = m_window->reportPage();
    QVERIFY(m_window->openFile(m_canvasFile));
    QVERIFY(!oldView);
    QVERIFY(!oldScene);
    QVERIFY(!oldPage);
    QCOMPARE(m_window->projectViewWidget()->scene->fieldItems().size(), 5);
}

void TestDesigner::rightButtonPans()
{
    ReportPage page;
    page.setPagesCount(3);
    ProjectViewWidget project(&page, nullptr);
    // Smaller than the sheets, so that the horizontal bar has a range to scroll in.
    project.resize(400, 300);
    project.show();
    QVERIFY(QTest::qWaitForWindowExposed(&project));
    MyGraphicsView *v = project.view;
    QScrollBar *h = v->horizontalScrollBar();
    // Starts away from the end of the bar, where a scroll to the left would be clipped and could
    // not be seen.
    h->setValue(100);
    QWidget *vp = v->viewport();
    const QPoint press(100, 100);
    QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, press);
    // Held still: no scroll.
    sendMove(vp, press, Qt::RightButton);
    QCOMPARE(h->value(), 100);
    // 26 pixels right of the press at scale 1: back by 2 on every move.
    sendMove(vp, press + QPoint(26, 0), Qt::RightButton);
    // The speed follows from the distance to the press, not from the last move: the same position
    // sent again scrolls by 2 again, from 98 to 96.
    QCOMPARE(h->value(), 98);
    sendMove(vp, press + QPoint(26, 0), Qt::RightButton);
    QCOMPARE(h->value(), 96);
    QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, press + QPoint(26, 0));
    // After the release the same move, now without a button, must leave the bar alone.
    sendMove(vp, press + QPoint(26, 0), Qt::NoButton);
    QCOMPARE(h->value(), 96);
}

void TestDesigner::zoomLimits()
{
    ReportPage page;
    ProjectViewWidget project(&page, nullptr);
    MyGraphicsView *v = project.view;
    // Counts the steps that changed the scale. Twelve tries are more than the limit allows, so the
    // rest must do nothing.
    int applied = 0;
    for (int i = 0; i < 12; ++i) {
        const double before = v->transform().m11();
        project.on_zoomIn();
        applied += v->transform().m11() != before;
    }
    // Eight steps of 1.125 reach a scale of about 2.57; the next ones are refused.
    QCOMPARE(applied, 8);
    QVERIFY(std::abs(v->transform().m11() - std::pow(1.125, 8)) < 1e-9);
    // Beyond the limit a step back is always applied.
    project.on_zoomOut();
    QVERIFY(std::abs(v->transform().m11() - std::pow(1.125, 7)) < 1e-9);

    // Back to scale 1 on the view itself, so the steps out are counted from there and not from the
    // zoomed scale.
    v->resetTransform();
    applied = 0;
    for (int i = 0; i < 12; ++i) {
        const double before = v->transform().m11();
        project.on_zoomOut();
        applied += v->transform().m11() != before;
    }
    // Four steps out give about 0.62. The limits are not symmetric: eight steps in, four steps
    // out.
    QCOMPARE(applied, 4);
    QVERIFY(std::abs(v->transform().m11() - std::pow(1 / 1.125, 4)) < 1e-6);
    project.on_zoomIn();
    QVERIFY(v->transform().m11() > std::pow(1 / 1.125, 4));

    // Ctrl and the wheel zoom; the plain wheel does not.
    v->resetTransform();
    // An angle of -120 is one notch of a usual wheel towards the user, which zooms out by one step
    // to about 0.89.
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v->viewport(), &down);
    QVERIFY(std::abs(v->transform().m11() - 1 / 1.125) < 1e-9);
    QWheelEvent plain(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v->viewport(), &plain);
    // The scale is the same as after the first event, so the plain wheel went past the zoom.
    QVERIFY(std::abs(v->transform().m11() - 1 / 1.125) < 1e-9);
}

void TestDesigner::dropRules_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("column"); // table column to aim at
    QTest::addColumn<QString>("earlier"); // text of an earlier drag, or empty
    QTest::addColumn<QString>("text"); // empty: a drag of another format
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("result"); // the text or column id afterwards

    // Two kinds of dragged text: "$V{...}" belongs on text fields and "$D{...}" on table columns.
    // The rows pair them with fields that take them and fields that refuse them.
    const QString city = QStringLiteral("$V{city}");
    const QString col = QStringLiteral("$D{grades.rate}");
    QTest::newRow("variable on text") << int(OtherIdx) << -1 << QString() << city << true << city;
    QTest::newRow("column on text")
        << int(OtherIdx) << -1 << QString() << col << false << QStringLiteral("other");
    QTest::newRow("column on second column")
        << int(TableIdx) << 1 << QString() << col << true << col;
    QTest::newRow("variable on table")
        << int(TableIdx) << 1 << QString() << city << false << QStringLiteral("$D{m.b}");
    // This drag is accepted, but the checked column id stays as it was, and so the title stays
    // unmarked.
    QTest::newRow("column on automatic widths")
        << int(AutoTableIdx) << 0 << QString() << col << true << QStringLiteral("$D{m.b}");
    QTest::newRow("variable on QR")
        << int(QrIdx) << -1 << QString() << city << false << QStringLiteral("qr");
    // A variable is dragged over first and leaves. The plain text that follows must be judged by
    // its own format and not by what the earlier drag left behind.
    QTest::newRow("other format after a variable drag")
        << int(OtherIdx) << -1 << city << QString() << false << QStringLiteral("other");
}

void TestDesigner::dropRules()
{
    QFETCH(int, field);
    QFETCH(int, column);
    QFETCH(QString, earlier);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, result);

    QVERIFY(openCanvas());
    MyGraphicsView *v = view();
    FieldGraphicsItem *target = item(field);
    QPointF aim = target->rect().center();
    // 50 mm from the left edge, which is 20 mm past the border and in the middle of the 40 mm wide
    // second column.
    if (column >= 0 && field == TableIdx)
        aim.setX(target->rect().left() + (30 + 20) * unitsPerMm()); // inside column 2

    if (!earlier.isEmpty()) {
        // Declared before the events, which hold only a plain pointer to it. It is destroyed at
        // the end of the block, so nothing may read the first drag's data afterwards.
        std::unique_ptr<QMimeData> first(modelDrag(earlier));
        QDragEnterEvent enter(at(aim), Qt::CopyAction, first.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &enter);
        QDragLeaveEvent leave;
        QApplication::sendEvent(v->viewport(), &leave);
    }
    // An empty text in the row stands for a drag that does not come from an item view: it carries
    // plain text and no item data.
    std::unique_ptr<QMimeData> mime(text.isEmpty() ? new QMimeData : modelDrag(text));
    if (text.isEmpty())
        mime->setText(QStringLiteral("plain text"));
    QCOMPARE(sendDrag(v, mime.get(), at(aim), true), accepted);

    // The field's type decides the cast: 1 is a text field, 2 a table, and the remaining one here
    // is the QR field. For a table the second column's id is compared.
    AbstractField *f = target->field();
    if (f->type() == 1)
        QCOMPARE(static_cast<TextField *>(f)->id, result);
    else if (f->type() == 2)
        QCOMPARE(static_cast<TableField *>(f)->columnIds.at(1), result);
    else
        QCOMPARE(static_cast<QrField *>(f)->id, result);
    // A drop marks the document only if the field now holds the dragged text. Accepting alone is
    // not enough: on the table with automatic widths the result "$D{m.b}" differs from the text,
    // so no asterisk is expected.
    QCOMPARE(titleMarked(), accepted && result == text);
}

// ------------------------------------------------------------ table dialog

namespace {
// Like the two helpers below, this finds the widget by its object name. A name changed in the
// dialog gives null here, and the tests use the result without a check.
QTableWidget *columnTable(EditTableFieldDialog *d)
{
    return d->findChild<QTableWidget *>(QStringLiteral("table"));
}

QTableWidget *breakTable(EditTableFieldDialog *d)
{
    return d->findChild<QTableWidget *>(QStringLiteral("tableSplit"));
}

QPushButton *button(EditTableFieldDialog *d, const char *name)
{
    return d->findChild<QPushButton *>(QString::fromLatin1(name));
}

// The first table of a factory template, loaded into page.
TableField *factoryTable(ReportPage &page, const QString &kind)
{
    // The template is read from the resources built into the program. The returned table lies in
    // page.fields, so page has to outlive its use.
    if (!page.loadFromFile(QStringLiteral(":/reports/%1.lvrpt").arg(kind)))
        return nullptr;
    for (AbstractField *f : qAsConst(page.fields))
        if (f->type() == 2)
            return static_cast<TableField *>(f);
    return nullptr;
}
} // namespace

void TestDesigner::tableDialogCancelAndFrameChangeNothing()
{
    ReportPage page;
    TableField *table = factoryTable(page, QStringLiteral("id156"));
    QVERIFY(table);
    const QString before = m_dir.filePath(QStringLiteral("before.lvrpt"));
    // The page as it was before, written through the same code as the later one, so the two files
    // can be compared byte by byte.
    QVERIFY(page.saveToFile(before));

    // Both ways out without saving must behave alike: the Cancel button and the window frame.
    for (const char *way : { "cancel", "frame" }) {
        QPointer<EditTableFieldDialog> dialog = new EditTableFieldDialog(nullptr);
        QSignalSpy modified(dialog.data(), &EditTableFieldDialog::tableFieldModified);
        dialog->setTableField(table);
        // A dialog that was given a table offers to save it. One without a table offers to create
        // one, which tableDialogInputs checks.
        QCOMPARE(button(dialog, "pushButtonOk")->text(), QStringLiteral("Сохранить"));
        // Changes in each part of the dialog, so that a value written to the table too early would
        // show in the file. The last one needs the template's table to have at least one break
        // row.
        columnTable(dialog)->item(0, 0)->setText(QStringLiteral("changed"));
        columnTable(dialog)->item(1, 0)->setText(QStringLiteral("77"));
        dialog->findChild<QLineEdit *>(QStringLiteral("modelNameLineEdit"))->setText("x");
        breakTable(dialog)->item(0, 0)->setText(QStringLiteral("5"));
        dialog->show();
        if (qstrcmp(way, "cancel") == 0)
            button(dialog, "pushButtonCancel")->click();
        else
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(!dialog, way);
        // The spy keeps its records after the dialog is gone, so counting here is still valid.
        QCOMPARE(modified.count(), 0);
    }
    const QString after = m_dir.filePath(QStringLiteral("after.lvrpt"));
    QVERIFY(page.saveToFile(after));
    QCOMPARE(readFile(after), readFile(before));
}

void TestDesigner::tableDialogInputs_data()
{
    QTest::addColumn<QString>("widthText");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("heightText");
    QTest::addColumn<QString>("xText");
    QTest::addColumn<QString>("yText");
    QTest::addColumn<double>("maxHeight");
    QTest::addColumn<double>("splitX");
    QTest::addColumn<double>("splitY");

    // The text a break cell shows when nothing is carried over. As a position it is read as 0.
    const QString none = QStringLiteral("Без переноса");
    // Blanks around a number do not matter: " 12.5 " is read as 12.5.
    QTest::newRow("plain numbers") << " 12.5 " << 12.5 << "120"
                                   << "9.5"
                                   << "236" << 120.0 << 9.5 << 236.0;
    // 2 is the lowest width that is kept, so the limit belongs to the allowed range.
    QTest::newRow("width 2 kept, cut break")
        << "2" << 2.0 << "140.00" << none << none << 140.0 << 0.0 << 0.0;
    // A width below 2 is replaced by 10, not raised to 2. The height shows that a decimal comma is
    // read like a dot.
    QTest::newRow("below 2 and a comma") << "1.5" << 10.0 << "12,5"
                                         << "0"
                                         << "3" << 12.5 << 0.0 << 3.0;
    // An unreadable width becomes 10 and an unreadable break value 0. A negative break position is
    // kept, so -4 comes through.
    QTest::newRow("not a number") << "abc" << 10.0 << ""
                                  << "x"
                                  << "-4" << 0.0 << 0.0 << -4.0;
    // These words can be converted to a double but are no usable numbers. JSON has no form for
    // them and would store null, so they must be replaced before the table is saved.
    QTest::newRow("inf and nan") << "inf" << 10.0 << "nan"
                                 << "inf"
                                 << "-inf" << 0.0 << 0.0 << 0.0;
}

void TestDesigner::tableDialogInputs()
{
    QFETCH(QString, widthText);
    QFETCH(double, width);
    QFETCH(QString, heightText);
    QFETCH(QString, xText);
    QFETCH(QString, yText);
    QFETCH(double, maxHeight);
    QFETCH(double, splitX);
    QFETCH(double, splitY);

    // No table is set, so the dialog starts a new one: three columns, of which the last is shown
    // with the width 40.
    QPointer<EditTableFieldDialog> dialog = new EditTableFieldDialog(nullptr);
    QCOMPARE(button(dialog, "pushButtonOk")->text(), QStringLiteral("Создать"));
    QCOMPARE(columnTable(dialog)->columnCount(), 3);
    QCOMPARE(columnTable(dialog)->item(1, 2)->text(), QStringLiteral("40"));
    TableField *created = nullptr;
    // The handler writes to a local variable. That works because the dialog emits and is deleted
    // before the test returns normally.
    connect(dialog, &EditTableFieldDialog::tableFieldCreated, [&](TableField *t) { created = t; });
    columnTable(dialog)->item(1, 0)->setText(widthText);
    // Adds the break row that the next lines fill; before this call the cells they write to need
    // not exist.
    button(dialog, "pushButtonAddSplit")->click();
    breakTable(dialog)->item(0, 0)->setText(heightText);
    breakTable(dialog)->item(0, 1)->setText(xText);
    breakTable(dialog)->item(0, 2)->setText(yText);
    button(dialog, "pushButtonOk")->click();

    QVERIFY(created);
    // The signal hands over a table that belongs to no page, so the test takes care of deleting
    // it.
    std::unique_ptr<TableField> table(created);
    QCOMPARE(table->columnCount, quint8(3));
    QCOMPARE(table->columnsWidth.at(0), width);
    // The column beside the edited one keeps its 40, so a replaced width does not spread.
    QCOMPARE(table->columnsWidth.at(1), 40.0);
    QCOMPARE(table->splitsCount, 1);
    QCOMPARE(table->maxSplitHeight.at(0), maxHeight);
    QCOMPARE(table->splitX.at(0), splitX);
    QCOMPARE(table->splitY.at(0), splitY);
    // Every value reaches the file as a number.
    QJsonObject json;
    table->writeJson(json);
    // Qt writes a non-finite number as null. Looking for that word checks all the values together.
    QVERIFY(QJsonDocument(json).toJson().indexOf("null") < 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
}

void TestDesigner::tableDialogKeepsShortListsAndManyColumns()
{
    ReportPage page;
    // Three columns, but only one header, two widths and three ids.
    TableField *shortLists = addTable(page, 10, 10, false);
    shortLists->columnCount = 3;
    shortLists->headerNames = { QStringLiteral("H1") };
    shortLists->columnsWidth = { 25.0, 35.0 };
    shortLists->columnIds = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    shortLists->columnsAlign = { 4, 2, 1 };
    shortLists->headerHeight = 12.5;
    shortLists->rowHeight = 6.5;
    shortLists->setModelName(QStringLiteral("grades"));
    shortLists->splitsCount = 1;
    shortLists->maxSplitHeight = { 100.0 };
    shortLists->splitX = { 150.0 };
    shortLists->splitY = { 20.0 };

    // Must be registered before the dialog reads the table. The test also fails if the message
    // does not come, so the notice about the short lists is itself checked.
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("ERROR tableField format!!!")));
    auto *dialog = new EditTableFieldDialog(nullptr);
    dialog->setTableField(shortLists);
    QSignalSpy modified(dialog, &EditTableFieldDialog::tableFieldModified);
    button(dialog, "pushButtonOk")->click();
    QCOMPARE(modified.count(), 1);
    QCOMPARE(shortLists->columnCount, quint8(3));
    // Missing headers are filled with empty texts and the missing width with 10, up to
    // columnCount. What was there keeps its place.
    QCOMPARE(shortLists->headerNames, (QVector<QString> { "H1", "", "" }));
    QCOMPARE(shortLists->columnsWidth, (QVector<double> { 25.0, 35.0, 10.0 }));
    QCOMPARE(shortLists->columnIds, (QVector<QString> { "a", "b", "c" }));
    QCOMPARE(shortLists->columnsAlign, (QVector<quint8> { 4, 2, 1 }));
    QCOMPARE(shortLists->headerHeight, 12.5);
    QCOMPARE(shortLists->rowHeight, 6.5);
    QCOMPARE(shortLists->modelName(), QStringLiteral("grades"));
    QCOMPARE(shortLists->splitsCount, 1);
    QCOMPARE(shortLists->splitX.at(0), 150.0);
    QCOMPARE(shortLists->splitY.at(0), 20.0);

    // 25 columns: all shown and all kept.
    TableField *wide = addTable(page, 10, 80, false);
    wide->columnCount = 25;
    wide->columnsWidth.clear();
    wide->headerNames.clear();
    wide->columnIds.clear();
    wide->columnsAlign.clear();
    // The widths run from 3 to 27 mm. All lie above the lowest width the dialog keeps, so none is
    // replaced and the table can come back unchanged.
    for (int i = 0; i < 25; ++i) {
        wide->columnsWidth << 3.0 + i;
        wide->headerNames << QStringLiteral("h%1").arg(i);
        wide->columnIds << QStringLiteral("$D{m.c%1}").arg(i);
        wide->columnsAlign << 0;
    }
    const QJsonObject before = fieldJson(wide);
    dialog = new EditTableFieldDialog(nullptr);
    dialog->setTableField(wide);
    // Despite its name this box holds the number of columns.
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("rowCountSpin"))->value(), 25);
    QCOMPARE(columnTable(dialog)->columnCount(), 25);
    button(dialog, "pushButtonOk")->click();
    // Saving without an edit must be an identity: the full snapshot is compared, not just the
    // column count.
    QCOMPARE(fieldJson(wide), before);
    // Both dialogs have only queued their deletion; it runs here, while the page with their tables
    // still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDesigner::tableDialogFactoryTableStillPrintsRows()
{
    ReportPage page;
    TableField *table = factoryTable(page, QStringLiteral("id156"));
    QVERIFY(table);
    auto *model = new QStandardItemModel(0, 2);
    // A stand-alone model with three subjects takes the place of the database, so the expected
    // words are known.
    model->setHorizontalHeaderLabels({ QStringLiteral("name"), QStringLiteral("rate") });
    const QStringList subjects { QStringLiteral("Алгебра"), QStringLiteral("Геометрия"),
        QStringLiteral("Физика") };
    for (const QString &subject : subjects)
        model->appendRow({ new QStandardItem(subject), new QStandardItem(QStringLiteral("5")) });
    // The name is given in mixed case, while the dialog leaves it in lower case in the table. The
    // rows must still be found when printing.
    page.addModel(QStringLiteral("ViewZelDetails"), model, true);

    auto *dialog = new EditTableFieldDialog(nullptr);
    dialog->setTableField(table);
    // Saved without a change: passing through the dialog alone must not cut the table off from its
    // data.
    button(dialog, "pushButtonOk")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(table->modelName(), QStringLiteral("viewzeldetails"));

    const QString pdf = m_dir.filePath(QStringLiteral("table.pdf"));
    // The output goes to a PDF file, whose words are then read back and searched for the subjects.
    page.printer()->setOutputFileName(pdf);
    QVERIFY(page.previewReport(true, -1, false, 0));
    const QList<PdfWord> words = PdfTools::words(pdf);
    for (const QString &subject : subjects)
        QVERIFY2(PdfTools::find(words, subject), qPrintable(subject));
}

// ------------------------------------------------------------ window

void TestDesigner::windowTitles()
{
    m_window = new ReportWindow(nullptr);
    // The constructor registers the window, so instance() answers before anything is shown.
    QCOMPARE(ReportWindow::instance(), m_window.data());
    QCOMPARE(m_window->windowTitle(), designerTitle(QStringLiteral("Несохранённый документ")));
    QVERIFY(m_window->reportPage());
    // Much of this test relies on it: closing queues the deletion, and m_window turns null when
    // that has run.
    QVERIFY(m_window->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(m_window->windowModality(), Qt::ApplicationModal);
    for (const char *name : { "actionNew", "actionOpen", "actionSaveAs" })
        QVERIFY2(!m_window->findChild<QAction *>(QLatin1String(name))->isEnabled(), name);
    // An unsaved document keeps its title when edited.
    m_window->setEdited();
    QCOMPARE(m_window->windowTitle(), designerTitle(QStringLiteral("Несохранённый документ")));

    QVERIFY(m_window->openFile(m_canvasFile));
    QCOMPARE(m_window->currentFileName(), m_canvasFile);
    // Opening marks the page edited while the docks fill, and clears that
    // from the event loop.
    QTRY_COMPARE(m_window->windowTitle(), designerTitle(m_canvasFile));
    m_window->setEdited();
    QCOMPARE(m_window->windowTitle(), designerTitle(m_canvasFile + QLatin1Char('*')));
    QVERIFY(m_window->findChild<QAction *>(QStringLiteral("actionSave"))->isEnabled());
    // Saving takes the asterisk off within the call. This writes the shared canvas file, which
    // does no harm because none of its fields was changed.
    m_window->findChild<QAction *>(QStringLiteral("actionSave"))->trigger();
    QCOMPARE(m_window->windowTitle(), designerTitle(m_canvasFile));
    // A page given by the caller is taken over; the one shown before goes.
    QPointer<ReportPage> previous = m_window->reportPage();
    // Created without a parent; from setReportPage() on, the window is responsible for it. The
    // previous page must be gone at once, as the check after the call runs without an event loop.
    auto *given = new ReportPage(nullptr);
    m_window->setReportPage(given);
    QCOMPARE(m_window->reportPage(), given);
    QVERIFY(!previous);
    QCOMPARE(m_window->projectViewWidget()->scene->reportPage(), given);
}

void TestDesigner::typedNumbersReachTheFile_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("saved"); // NaN: the value stays as it was

    // A position may lie anywhere, even left of the paper; a size is never
    // negative, and a column is at least 2 mm wide.
    const QStringList cells { "x", "y", "width", "height", "column width" };
    for (const QString &cell : cells) {
        // The three kinds of cell share the typed texts but not the limits, so the expected number
        // is chosen by kind.
        const bool position = cell == QLatin1String("x") || cell == QLatin1String("y");
        const bool column = cell == QLatin1String("column width");
        // Adds one data row for the current cell. An empty text is called "empty" in the row's
        // name, which would otherwise end in nothing.
        auto row = [&](const char *typed, double saved) {
            QTest::addRow("%s %s", qPrintable(cell), *typed ? typed : "empty")
                << cell << QString::fromUtf8(typed) << saved;
        };
        // Comma and dot must give the same number, whatever the locale shows.
        row("120,5", 120.5);
        row("120.5", 120.5);
        // Zero is allowed as a position and as the size of a text field, but it lies below the
        // lowest column width.
        row("0", column ? kNaN : 0.0);
        row("abc", kNaN);
        row("", kNaN);
        // Too large for a double, whose range ends near 1.8e308. The old value stays; infinity
        // must not get into the file.
        row("1e400", kNaN);
        // Negative numbers are positions left of or above the paper and are kept; as a size they
        // are refused.
        row("-5", position ? -5.0 : kNaN);
    }
}

void TestDesigner::typedNumbersReachTheFile()
{
    QFETCH(QString, cell);
    QFETCH(QString, typed);
    QFETCH(double, saved);

    // A Russian clerk's designer: numbers shown and typed with a comma.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Puts the C locale back on each way out of the test, including the return hidden in a failing
    // check. Otherwise later tests would format numbers with a comma.
    struct LocaleBack
    {
        ~LocaleBack() { QLocale::setDefault(QLocale::c()); }
    } localeBack;

    const QString path = m_dir.filePath(QStringLiteral("typed.lvrpt"));
    ModalAnswerer answerer;
    openCanvasCopy(QStringLiteral("typed.lvrpt"), answerer);
    // A failed check inside the helper returns only from the helper, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    // Opening leaves the document marked for a moment. Typing before that is cleared would make
    // the later title check meaningless.
    QTRY_VERIFY(!titleMarked());

    // F2 on the cell, the old text replaced by the typed one, Enter.
    auto typeInto = [&](QTableWidget *table, int row, int column) {
        // F2 edits the current cell of the table that has the focus, so both are set first.
        table->setFocus();
        table->setCurrentCell(row, column);
        QTest::keyClick(table, Qt::Key_F2);
        // The open editor has taken the focus, and finding it this way works for the properties
        // table and for the dialog alike.
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        dialogtest::retype(editor, typed);
        // An empty text has no keys to type, so Backspace is what empties the cell.
        if (typed.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits and closes its editor from the event loop.
        QTRY_VERIFY(QApplication::focusWidget() != editor);
    };

    // The column width is typed in the table dialog, the other four in the properties table of the
    // designer.
    const bool column = cell == QLatin1String("column width");
    const int fieldIndex = column ? TableIdx : TextIdx;
    AbstractField *field = m_window->reportPage()->fields.at(fieldIndex);
    const QStringList cells { "x", "y", "width", "height" };
    double before = 0;
    // Filled inside the dialog's handler and compared afterwards, where a failing comparison ends
    // the test and not just the handler.
    QString shownBefore;
    if (column) {
        before = static_cast<TableField *>(field)->columnsWidth.at(0);
        // Queued before the double click. The handler uses local variables by reference, which are
        // still alive when the answerer is waited for below.
        answerer.expectDialog(
            [&](QWidget *w) {
                auto *dialog = qobject_cast<EditTableFieldDialog *>(w);
                dialog->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(dialog));
                QTableWidget *widths = columnTable(dialog);
                shownBefore = widths->item(1, 0)->text();
                typeInto(widths, 1, 0);
                // The cell keeps the text as typed even when it is no valid width. It is judged
                // when OK is pressed.
                QCOMPARE(widths->item(1, 0)->text(), typed);
                QTest::mouseClick(button(dialog, "pushButtonOk"), Qt::LeftButton);
            },
            "EditTableFieldDialog");
        // Scrolls first; the click position is worked out from the scrolled view.
        view()->centerOn(item(TableIdx));
        doubleClick(view()->viewport(), at(item(TableIdx)->rect().center()));
        QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
        QCOMPARE(shownBefore, QStringLiteral("30"));
        // Back in the designer once the editor is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    } else {
        // The position and size rows follow each other from row 2, so "width", at index 2, is in
        // row 4.
        const int row = 2 + cells.indexOf(cell); // "X, мм" and the rows below it
        // In the order of cells, so one index finds both the row on screen and the member behind
        // it.
        double *value[] = { &field->x, &field->y, &field->width, &field->height };
        before = *value[cells.indexOf(cell)];
        view()->centerOn(item(TextIdx));
        click(TextIdx);
        auto *properties = m_window->findChild<QTableWidget *>(QStringLiteral("tblField"));
        QVERIFY(properties);
        // The value is shown with one decimal in the set locale: 20 appears as "20,0".
        QCOMPARE(properties->item(row, 1)->text(), QLocale().toString(before, 'f', 1));
        typeInto(properties, row, 1);
        // The cell shows the field's value: the typed one, or the old one.
        const double now = *value[cells.indexOf(cell)];
        // After a refused text the cell must fall back to the field's number and not keep what was
        // typed.
        QCOMPARE(properties->item(row, 1)->text(), QLocale().toString(now, 'f', 1));
    }
    // Catches failures inside the typing helper and the dialog's handler, which returned only from
    // there.
    QVERIFY(!QTest::currentTestFailed());

    // A refused number must not mark the document as changed either.
    const bool changes = !std::isnan(saved);
    QCOMPARE(titleMarked(), changes);
    // Saved by keyboard, as a user would. It runs for refused numbers too, and the file must then
    // hold the old value.
    QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!titleMarked());

    // The file holds the number with a dot, as JSON does.
    const QByteArray bytes = readFile(path);
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    const double expected = changes ? saved : before;
    if (column) {
        // The first table in the file is the one with fixed widths, the same that TableIdx names.
        const QJsonValue width = json.value("tableFields")
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value("columnsWidth")
                                     .toArray()
                                     .at(0);
        QVERIFY(width.isDouble());
        QCOMPARE(width.toDouble(), expected);
    } else {
        const QJsonValue value = json.value("textFields").toArray().at(0).toObject().value(cell);
        QVERIFY(value.isDouble());
        QCOMPARE(value.toDouble(), expected);
    }
    // Looks at the raw bytes: under the Russian locale a comma could slip in where the parsed
    // number would no longer show it.
    if (expected == 120.5)
        QVERIFY(bytes.contains("120.5"));
}

void TestDesigner::tabGoesFromValueToValue()
{
    // A Russian clerk works "Свойства" as a spreadsheet: Tab and Shift+Tab
    // from value to value, typing replaces the value in view.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct LocaleBack
    {
        ~LocaleBack() { QLocale::setDefault(QLocale::c()); }
    } localeBack;

    const QString path = m_dir.filePath(QStringLiteral("tabbed.lvrpt"));
    ModalAnswerer answerer;
    openCanvasCopy(QStringLiteral("tabbed.lvrpt"), answerer);
    if (QTest::currentTestFailed())
        return;
    // openCanvasCopy() does not wait for this, unlike openCanvas().
    QVERIFY(lvtest::waitForEarlierTimers()); // the opened template counts as unchanged
    view()->centerOn(item(TextIdx));
    click(TextIdx);
    auto *properties = m_window->findChild<QTableWidget *>(QStringLiteral("tblField"));
    QVERIFY(properties);

    // Keys go where the keyboard sends them: to the widget with the focus.
    auto type = [](const QString &text) {
        // The focus is looked up for every character. The first one may open an editor, which then
        // has to receive the rest.
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    };
    auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    // The editor open on the value of row, its old text selected.
    auto editing = [&](int row, const QString &shown) {
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return editor && properties->isAncestorOf(editor) && properties->currentRow() == row
            && properties->currentColumn() == 1 && editor->text() == shown
            && editor->selectedText() == shown;
    };
    // Rows of the properties table; x is in the row above, as in typedNumbersReachTheFile.
    const int rowY = 3, rowWidth = 4, rowHeight = 5;

    properties->setFocus();
    // The way through the table: y from 30,0 to 42,5, Tab to the width, from 60,0 to 75,5, back to
    // y, which already shows 42,5, and then 43,5 with Enter.
    properties->setCurrentCell(rowY, 1);
    press(Qt::Key_F2);
    QVERIFY(editing(rowY, QStringLiteral("30,0")));
    type(QStringLiteral("42,5"));
    press(Qt::Key_Tab);
    // Tab stores the value and opens the next row's value, passing over the column of names. The
    // editor may open from the event loop, so the check is repeated.
    QTRY_VERIFY(editing(rowWidth, QStringLiteral("60,0")));
    type(QStringLiteral("75,5"));
    // Qt reports Shift+Tab as its own key, Key_Backtab, with Shift held.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(editing(rowY, QStringLiteral("42,5")));
    type(QStringLiteral("43,5"));
    press(Qt::Key_Return);
    // Enter closes the editor and opens no other, so the focus is back on the table.
    QTRY_VERIFY(QApplication::focusWidget() == properties);
    QCOMPARE(properties->item(rowWidth, 1)->text(), QStringLiteral("75,5"));

    // A row's name clicked, then typed: its value takes the keys.
    const QRect name = properties->visualItemRect(properties->item(rowHeight, 0));
    QTest::mouseClick(properties->viewport(), Qt::LeftButton, Qt::NoModifier, name.center());
    QCOMPARE(properties->currentRow(), rowHeight);
    type(QStringLiteral("12,5"));
    press(Qt::Key_Return);
    QTRY_VERIFY(QApplication::focusWidget() == properties);

    QVERIFY(titleMarked());
    QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!titleMarked());
    const QJsonObject text = QJsonDocument::fromJson(readFile(path))
                                 .object()
                                 .value("textFields")
                                 .toArray()
                                 .at(0)
                                 .toObject();
    // x was never visited and keeps the number from the template. The others hold the last value
    // typed, so y is 43.5 and not 42.5.
    QCOMPARE(text.value("x").toDouble(), 20.0);
    QCOMPARE(text.value("y").toDouble(), 43.5);
    QCOMPARE(text.value("width").toDouble(), 75.5);
    QCOMPARE(text.value("height").toDouble(), 12.5);
}

void TestDesigner::closeAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    QTest::newRow("save") << int(QMessageBox::Save) << true << true;
    QTest::newRow("discard") << int(QMessageBox::Discard) << true << false;
    // Cancel is the one answer that neither closes the window nor touches the file.
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
}

void TestDesigner::closeAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, written);

    const QString file = m_dir.filePath(QStringLiteral("close.lvrpt"));
    QFile::remove(file);
    QVERIFY(QFile::copy(m_canvasFile, file));
    // For the answers that do not save, the file must match these bytes exactly.
    const QByteArray original = readFile(file);

    m_window = new ReportWindow(nullptr);
    QVERIFY(m_window->openFile(file));
    QVERIFY(lvtest::waitForEarlierTimers()); // the opened template counts as unchanged
    // Writing the member does not mark the document, so setEdited() follows.
    m_window->reportPage()->fields.at(TextIdx)->x = 33.0;
    m_window->setEdited();
    // Opening wrote the settings; from here only closing writes them.
    QFile::remove(ReportWindow::settingsFilePath());

    ModalAnswerer answerer;
    // close() does not return until the question is answered, so the answer has to be waiting
    // before the call.
    answerer.expectMessageBox(QMessageBox::StandardButton(answer));
    QCOMPARE(m_window->close(), closed);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    const ModalAnswerer::Seen box = answerer.lastSeen();
    QCOMPARE(box.text, QStringLiteral("Шаблон был изменен."));
    QCOMPARE(box.informativeText, QStringLiteral("Сохранить изменения?"));
    // Save is the default, so pressing Enter keeps the changes.
    QCOMPARE(box.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(box.defaultButton, QMessageBox::Save);
    QVERIFY(box.title.isEmpty() || box.title == qApp->applicationName());
    QCOMPARE(box.parent, nullptr);
    // Separates a window that was closed from one that stayed: only the closed one has a deletion
    // waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_window.isNull(), closed);

    if (written) {
        ReportPage saved;
        QVERIFY(saved.loadFromFile(file));
        QCOMPARE(saved.fields.at(TextIdx)->x, 33.0);
    } else {
        QCOMPARE(readFile(file), original);
    }
    QSettings settings(ReportWindow::settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("ReportWindow"));
    // The settings file was removed before closing, so a key is there exactly when this close went
    // through. A cancelled close must not write them.
    for (const char *key : { "geometry", "windowState", "currentPath" })
        QVERIFY2(settings.contains(QLatin1String(key)) == closed, key);
    if (!closed) {
        QVERIFY(titleMarked());
        QVERIFY(m_window->isEdited());
    }
}

// A name typed without ".lvrpt" is saved with it (the open dialog and the
// print engine look for no other file), and a file of the name it then has
// is replaced only when the user says so.
void TestDesigner::saveAsNamesTheTemplateFile()
{
    // A folder of its own, so that the listing below shows just the files of this test.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("шаблон.lvrpt"));
    QVERIFY(QFile::copy(m_canvasFile, file));
    m_window = new ReportWindow(nullptr);
    QVERIFY(m_window->openFile(file));
    QAction *saveAs = m_window->findChild<QAction *>(QStringLiteral("actionSaveAs"));

    const QString copy = folder.filePath(QStringLiteral("копия.lvrpt"));
    ModalAnswerer answerer;
    // The name is given without its suffix; the program has to add it.
    answerer.expectDialog(lvtest::chooseFile(QStringLiteral("копия")), "QFileDialog");
    saveAs->trigger();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // Listed by name. Besides the original there is one new file, and no second one without the
    // suffix.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
        QStringList({ QStringLiteral("копия.lvrpt"), QStringLiteral("шаблон.lvrpt") }));
    ReportPage saved;
    QVERIFY(saved.loadFromFile(copy));

    // Declined: the file stays as it was.
    QFile::resize(copy, 0);
    answerer.clear();
    answerer.expectDialog(lvtest::chooseFile(QStringLiteral("копия")), "QFileDialog");
    // The question names the file with the suffix already added. It is asked after the file
    // dialog, which saw a name without it.
    answerer.expectMessageBox(QMessageBox::No,
        QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
            .arg(QDir::toNativeSeparators(copy)));
    saveAs->trigger();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(QFileInfo(copy).size(), 0);
    // No is the default: pressing Enter without reading does not replace a file.
    QCOMPARE(answerer.lastSeen().defaultButton, QMessageBox::No);

    // Agreed, typed with its suffix: one question, the program's, then saved.
    answerer.clear();
    answerer.expectDialog(lvtest::chooseFile(QStringLiteral("копия.lvrpt")), "QFileDialog");
    answerer.expectMessageBox(QMessageBox::Yes, QStringLiteral("Заменить его?"));
    saveAs->trigger();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The file was empty since the declined attempt, so loading works only if the agreed save
    // really wrote it.
    QVERIFY(saved.loadFromFile(copy));
}

void TestDesigner::failedSaveKeepsTheChanges()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("gone.lvrpt"));
    QVERIFY(QFile::copy(m_canvasFile, file));
    m_window = new ReportWindow(nullptr);
    QVERIFY(m_window->openFile(file));
    QVERIFY(lvtest::waitForEarlierTimers()); // the opened template counts as unchanged
    m_window->setEdited();
    // Removing the folder makes the save fail, also for root.
    QVERIFY(QDir(folder.path()).removeRecursively());

    ModalAnswerer answerer;
    // The save reports its failure in a modal box, so trigger() returns only after this answer.
    answerer.expectMessageBox(QMessageBox::Ok);
    m_window->findChild<QAction *>(QStringLiteral("actionSave"))->trigger();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts(), QStringList { QStringLiteral("Не удалось сохранить шаблон.") });
    QCOMPARE(answerer.lastSeen().parent, nullptr);
    QCOMPARE(answerer.lastSeen().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The changes are still unsaved, so the asterisk must stay.
    QVERIFY(titleMarked());

    // Closing asks, Save fails again: the window stays.
    answerer.clear();
    // Two boxes in this order: the question with Save chosen, then the notice that saving failed.
    // Closing must be given up after the second.
    answerer.expectMessageBox(QMessageBox::Save, QStringLiteral("Шаблон был изменен."));
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Не удалось сохранить шаблон."));
    QVERIFY(!m_window->close());
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // If the close had gone through, its deletion would run here and the next check would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window);
    QVERIFY(titleMarked());
}

void TestDesigner::saveOntoAFullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("withPicture");
    // The largest size in bytes that a file may reach during the save.
    QTest::addColumn<int>("room");
    // A template without a picture is smaller than the write buffer of a
    // file: all of it reaches the disk only at the end.
    QTest::newRow("small template") << false << 1024;
    // The file is over 16 KB and the limit is 8192 bytes, so writing fails on the way and not only
    // at the end.
    QTest::newRow("template with a background picture") << true << 8192;
}

void TestDesigner::saveOntoAFullDiskKeepsTheOldFile()
{
    QFETCH(bool, withPicture);
    QFETCH(int, room);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("full.lvrpt"));
    {
        ReportPage page;
        fillCanvasTemplate(page);
        if (withPicture) {
            QImage noise(300, 300, QImage::Format_RGB32);
            // A fixed seed gives the same picture on each run. Random pixels hardly compress,
            // which keeps the file above 16 KB.
            QRandomGenerator random(7);
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < noise.width(); ++x)
                    noise.setPixel(x, y, random.generate() | 0xff000000u);
            page.backgroundImage = QPixmap::fromImage(noise);
        }
        QVERIFY(page.saveToFile(file));
    }
    const QByteArray old = lvtest::fileBytes(file);
    // Guards the two cases: the file with the picture must be larger than 16 KB and the one
    // without must not be. Otherwise both rows could end up testing the same path.
    QCOMPARE(old.size() > 16 * 1024, withPicture);

    m_window = new ReportWindow(nullptr);
    QVERIFY(m_window->openFile(file));
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY(lvtest::waitForEarlierTimers()); // the opened template counts as unchanged
    // Moved a step to the right, so that the save has something to write.
    click(TextIdx);
    QTest::keyClick(m_window, Qt::Key_D);
    QVERIFY(titleMarked());

    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Не удалось сохранить шаблон."));
    {
        // Holds until the end of the block and limits the whole process, so the block contains
        // just the save and the notice it raises.
        const lvtest::FileSizeLimit full { rlim_t(room) };
        QVERIFY(full.isSet());
        QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier);
    }
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(titleMarked());
    // The old template must be complete. A save that shortened the file before it failed would
    // show here.
    QCOMPARE(lvtest::fileBytes(file), old);
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // found.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList { QStringLiteral("full.lvrpt") });

    // With room again the same keys save the change. Under a loaded machine
    // the offscreen platform may drop the first request to activate the
    // window once the box is gone: ask again, as a user clicks again.
    for (int i = 0; i < 3 && QApplication::activeWindow() != m_window; ++i) {
        m_window->activateWindow();
        QTest::qWaitForWindowActive(m_window);
    }
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_window));
    // The change survived the failed attempt in the window, so saving again needs no new edit.
    QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!titleMarked());
    QVERIFY(lvtest::fileBytes(file) != old);
    ReportPage saved;
    QVERIFY(saved.loadFromFile(file));
    QCOMPARE(saved.backgroundImage.isNull(), !withPicture);
}

void TestDesigner::missingAndBrokenFiles()
{
    // Removed, so that its presence later tells whether a failed open has written the settings.
    QFile::remove(ReportWindow::settingsFilePath());
    m_window = new ReportWindow(nullptr);
    ReportPage *first = m_window->reportPage();
    // No answer is queued: a missing file must be refused without a box.
    ModalAnswerer answerer;
    QVERIFY(!m_window->openFile(m_dir.filePath(QStringLiteral("missing.lvrpt"))));
    // Lets work queued by openFile() run before the checks, so a late box or a closing window
    // would be noticed.
    QVERIFY(lvtest::waitForEarlierTimers(0));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(!QFile::exists(ReportWindow::settingsFilePath()));
    QCOMPARE(m_window->reportPage(), first);
    // A missing file leaves the window open. An unreadable one closes it a little later, as the
    // second half shows.
    QVERIFY(m_window);

    const QString broken = m_dir.filePath(QStringLiteral("broken.lvrpt"));
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a template");
    }
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Неверный формат файла!"));
    QVERIFY(!m_window->openFile(broken));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The page shown before stays until the window goes, shortly after.
    QCOMPARE(m_window->reportPage(), first);
    // The window goes from the event loop, and the page has to go with it. The plain pointer could
    // not tell that.
    QPointer<ReportPage> guard(first);
    QTRY_VERIFY(!m_window);
    QVERIFY(!guard);
}

void TestDesigner::failedOpenKeepsTheFileSavesGoTo()
{
    const QString good = m_dir.filePath(QStringLiteral("kept.lvrpt"));
    const QString broken = m_dir.filePath(QStringLiteral("unreadable.lvrpt"));
    QFile::remove(good);
    QVERIFY(QFile::copy(m_canvasFile, good));
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The start of valid JSON, cut off in the middle, so the parser fails although the file
        // can be opened.
        f.write("{ \"pages\": ");
    }
    // Compared after the save, to show that nothing was written to the wrong file.
    const QByteArray brokenBytes = readFile(broken);

    m_window = new ReportWindow(nullptr);
    QVERIFY(m_window->openFile(good));
    QVERIFY(lvtest::waitForEarlierTimers()); // the opened template counts as unchanged
    m_window->reportPage()->fields.at(TextIdx)->x = 33.0;
    m_window->setEdited();

    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Неверный формат файла!"));
    QVERIFY(!m_window->openFile(broken));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The window remembers a new name only for a file it could read. Otherwise the save below
    // would go to the unreadable one.
    QCOMPARE(m_window->currentFileName(), good);

    // A save before the window goes writes the page it kept to its own file,
    // never over the file that failed to open.
    QVERIFY(m_window);
    // The window still exists because its closing waits for the event loop, so a save can come in
    // between.
    m_window->findChild<QAction *>(QStringLiteral("actionSave"))->trigger();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(readFile(broken), brokenBytes);
    ReportPage saved;
    QVERIFY(saved.loadFromFile(good));
    // The value changed before the failed open, so it was the kept page that was saved.
    QCOMPARE(saved.fields.at(TextIdx)->x, 33.0);

    QTRY_VERIFY(!m_window);
}

void TestDesigner::exitAsksAndEndsTheLoop_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("discard") << int(QMessageBox::Discard) << 0;
    // Exit code 7 comes from the test's own timer and means that the Exit command did not end the
    // loop.
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << 7;
}

void TestDesigner::exitAsksAndEndsTheLoop()
{
    QFETCH(int, answer);
    QFETCH(int, exitCode);
    m_window = new ReportWindow(nullptr);
    QVERIFY(m_window->openFile(m_canvasFile));
    QVERIFY(lvtest::waitForEarlierTimers()); // the opened template counts as unchanged
    m_window->setEdited();
    QFile::remove(ReportWindow::settingsFilePath());

    ModalAnswerer answerer;
    answerer.expectMessageBox(
        QMessageBox::StandardButton(answer), QStringLiteral("Шаблон был изменен."));
    QAction *exit = m_window->findChild<QAction *>(QStringLiteral("actionExit"));
    // The closing box must not end the loop as the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Undone on each way out, so that later tests start with Qt's usual setting.
    auto restore = qScopeGuard([] { QApplication::setQuitOnLastWindowClosed(true); });
    // Fires once exec() is running. Triggered before that, the command's request to quit would
    // have no loop to end.
    QTimer::singleShot(0, exit, &QAction::trigger);
    // A loop the Exit command did not end is ended here.
    QTimer stop;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    // When the answer is Cancel, the test runs until this timer fires, 1.5 seconds later.
    stop.start(1500);
    QCOMPARE(QApplication::exec(), exitCode);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The settings file was removed before, so it exists again only if the exit went through.
    QCOMPARE(QFile::exists(ReportWindow::settingsFilePath()), exitCode == 0);
    QVERIFY(m_window);
}

void TestDesigner::pageGoesWithTheWindow()
{
    Engine engine;
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    // Queued before onGuiEdit(), which shows the designer.
    leaveDesignerOpen(answerer);
    engine.onGuiEdit(ReportList::BasicCertificate);
    // The engine created this window. Keeping it in m_window lets cleanup() remove it if a check
    // fails.
    m_window = ReportWindow::instance();
    QVERIFY(m_window);
    QVERIFY(m_window->isVisible());
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    QPointer<ReportPage> page = m_window->reportPage();
    // The engine and the designer share one page, so the engine must forget it when the window
    // goes. That is checked after the close.
    QCOMPARE(engine.activePage(), page.data());
    // Sample values of the first record.
    QVERIFY(!page->variables.isEmpty());

    QVERIFY(m_window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_window);
    QVERIFY(!page);
    QVERIFY(!ReportWindow::instance());
    QVERIFY(!engine.activePage());

    // A broken template: the window's notice, then the engine's error.
    const QString path = templateFilePath(ReportList::BasicCertificate);
    // Kept in order to put the template back at the end, because editSaveAndPrintEndToEnd works
    // with the same one.
    const QByteArray good = readFile(path);
    {
        // The block closes the file, so its content is on disk before the engine opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ broken");
    }
    answerer.clear();
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Неверный формат файла!"));
    engine.onGuiEdit(ReportList::BasicCertificate);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The spy has been counting since the start, so this also shows that the good template raised
    // no error.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(),
        QStringLiteral("Шаблон отчёта %1 имеет неверный формат.").arg(path));
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("Ошибка"));
    // The designer that could not read its file closes from the event loop, not within
    // onGuiEdit().
    QTRY_VERIFY(!ReportWindow::instance());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(good);
}

// ------------------------------------------------------------ end to end

void TestDesigner::editSaveAndPrintEndToEnd()
{
    QString why;
    // Without a print queue there is nothing to compare, so the test is skipped and does not fail.
    if (!PrintQueue::available(&why))
        QSKIP(qPrintable(why));
    Engine engine;
    const ReportList::ReportType kind = ReportList::BasicCertificate;
    const QString path = templateFilePath(kind);
    const QString surname = QStringLiteral("Алексеев");

    // The surname as the record printed before the edit.
    auto printRecord = [&]() -> const PdfWord {
        // An answerer of its own for each print, so that answers queued for the designer do not
        // mix with it.
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));
        // Remembered before printing, so that only later jobs are looked at.
        const int last = PrintQueue::lastJobId();
        engine.onDocumentPrint(kind, m_recordId, false, false);
        // A failing QVERIFY2 returns without a value, which does not compile in a lambda that
        // returns a PdfWord. The inner lambda returns nothing and gives the macro a place to
        // return from.
        [&] { QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report())); }();
        // Two jobs are awaited, with the notice to turn the sheet between them. The surname is
        // searched for in both.
        const QList<int> jobs = PrintQueue::waitForJobs(last, 2);
        for (int job : jobs) {
            const QList<PdfWord> words = PdfTools::words(PrintQueue::jobFile(job));
            if (const PdfWord *w = PdfTools::find(words, surname))
                return *w;
        }
        // An empty word tells the caller that the surname was not found.
        return PdfWord();
    };
    const PdfWord before = printRecord();
    QVERIFY(!before.text.isEmpty());

    // Read before the designer opens the file; the saved result is compared with it at the end.
    ReportPage original;
    QVERIFY(original.loadFromFile(path));

    ModalAnswerer answerer;
    leaveDesignerOpen(answerer);
    engine.onGuiEdit(kind);
    m_window = ReportWindow::instance();
    QVERIFY(m_window);
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    m_window->resize(1600, 1200);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(lvtest::waitForEarlierTimers()); // the opened template counts as unchanged

    // The fields are found by their id, since their order in the factory template is not fixed by
    // this test. -1 means not found and is checked before use.
    int surnameIdx = -1;
    int cityIdx = -1;
    const QList<AbstractField *> &fields = m_window->reportPage()->fields;
    for (int i = 0; i < fields.size(); ++i) {
        // Only text fields have the id read here, so the type is checked before the cast.
        if (fields[i]->type() != 1)
            continue;
        const QString id = static_cast<TextField *>(fields[i])->id;
        if (id == QLatin1String("$V{Last_Name}"))
            surnameIdx = i;
        else if (id == QLatin1String("$V{City}"))
            cityIdx = i;
    }
    QVERIFY(surnameIdx >= 0 && cityIdx >= 0);

    // Move the surname by (+30, +20) px and widen the city by 40 px.
    view()->centerOn(item(surnameIdx));
    // The click selects the field; the drag that follows then moves it.
    click(surnameIdx);
    // Worked out after scrolling, which changes viewport positions.
    QPoint p = at(item(surnameIdx)->rect().center());
    drag(view(), p, p + QPoint(30, 20));
    view()->centerOn(item(cityIdx));
    click(cityIdx);
    const QRectF city = item(cityIdx)->rect();
    // Two units inside the right edge, so the drag widens the field and does not move it.
    p = at(QPointF(city.right() - 2, city.center().y()));
    drag(view(), p, p + QPoint(40, 0));
    QVERIFY(titleMarked());
    m_window->findChild<QAction *>(QStringLiteral("actionSave"))->trigger();
    QVERIFY(!titleMarked());

    // Printed from the designer: the placeholder at the new place.
    const double s = unitsPerMm();
    {
        answerer.clear();
        // The answers stand in the order in which printing asks: the background question, the
        // first preview, the notice to turn the sheet, the second preview.
        answerer.expectMessageBox(QMessageBox::Yes, QStringLiteral("Включена печать фона."));
        // Prints from the preview and then closes it. Without accept() the modal preview would
        // keep actionPrint from returning.
        auto printPreview = [](QWidget *w) {
            auto *widget = w->findChild<QPrintPreviewWidget *>();
            QVERIFY(widget);
            widget->print();
            static_cast<QDialog *>(w)->accept();
        };
        answerer.expectDialog(printPreview, "QPrintPreviewDialog");
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));
        answerer.expectDialog(printPreview, "QPrintPreviewDialog");
        const int last = PrintQueue::lastJobId();
        m_window->findChild<QAction *>(QStringLiteral("actionPrint"))->trigger();
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        const QList<int> jobs = PrintQueue::waitForJobs(last, 2);
        QCOMPARE(jobs.size(), 2);
        // The second job is the one that holds the surname. Printed from the designer it shows the
        // placeholder, not a value.
        const QList<PdfWord> words = PdfTools::words(PrintQueue::jobFile(jobs.at(1)));
        const PdfWord *placeholder = PdfTools::find(words, QStringLiteral("$V{Last_Name}"));
        QVERIFY(placeholder);
        AbstractField *moved = m_window->reportPage()->fields.at(surnameIdx);
        // PDF positions are in points of 1/72 inch: 144 points are 2 inches, or 50.8 mm.
        const double centre = (placeholder->xMin + placeholder->xMax) / 2 / 72.0 * 25.4;
        QVERIFY2(std::abs(centre - (moved->x + moved->width / 2)) < 1.0,
            qPrintable(QString::number(centre)));
        // The old centre lies 30 / s away, about 7.9 mm at 3.78 units per mm. Being more than 5 mm
        // from it rules out a print from the old place.
        QVERIFY(std::abs(centre - (moved->x - 30 / s + moved->width / 2)) > 5.0);
    }

    // Nothing is queued for this close: the save cleared the mark, so no question may come.
    QVERIFY(m_window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_window);

    // The file: the two fields changed by the gesture, all else equal.
    ReportPage saved;
    QVERIFY(saved.loadFromFile(path));
    QCOMPARE(saved.fields.size(), original.fields.size());
    AbstractField *movedField = saved.fields.at(surnameIdx);
    AbstractField *cityField = saved.fields.at(cityIdx);
    AbstractField *oldSurname = original.fields.at(surnameIdx);
    AbstractField *oldCity = original.fields.at(cityIdx);
    QVERIFY(std::abs(movedField->x - (oldSurname->x + 30 / s)) < 1e-9);
    QVERIFY(std::abs(movedField->y - (oldSurname->y + 20 / s)) < 1e-9);
    // A widened field is cut to whole units, as in gestures(), while the moved one above is not.
    QVERIFY(std::abs(cityField->width - std::trunc(oldCity->width * s + 40) / s) < 1e-9);
    // The expected differences are put back to the old numbers. If the two pages then match as a
    // whole, the edit changed nothing else in the file.
    movedField->x = oldSurname->x;
    movedField->y = oldSurname->y;
    movedField->width = oldSurname->width;
    movedField->height = oldSurname->height;
    cityField->x = oldCity->x;
    cityField->y = oldCity->y;
    cityField->width = oldCity->width;
    cityField->height = oldCity->height;
    QCOMPARE(pageJson(saved), pageJson(original));

    // The record printed after the edit: the surname moved by (30/s, 20/s) mm.
    const PdfWord after = printRecord();
    QVERIFY(!after.text.isEmpty());
    // Compared as a difference between two prints, so margins and the place of the word inside its
    // field cancel out. The 0.3 mm leave room for the printer's rounding.
    QVERIFY2(std::abs((after.xMinMm() - before.xMinMm()) - 30 / s) < 0.3,
        qPrintable(QString::number(after.xMinMm() - before.xMinMm())));
    QVERIFY2(std::abs((after.yMinMm() - before.yMinMm()) - 20 / s) < 0.3,
        qPrintable(QString::number(after.yMinMm() - before.yMinMm())));
}

LV_TEST_MAIN(TestDesigner)
#include "tst_designer.moc"
