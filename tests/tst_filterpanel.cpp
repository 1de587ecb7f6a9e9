// The filter panel: what each user change sends, the neutral list, the clear
// button and the date range limits.

#include "databasefixture.h"
#include "dialogsupport.h"
#include "installationfile.h"
#include "testenvironment.h"
#include "timerwait.h"

#include "datefield.h"
#include "datetext.h"
#include "filterdockwidget.h"
#include "mainwindow.h"
#include "producttypeinfo.h"
#include "reportlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

Q_DECLARE_METATYPE(QList<FilterListType>)

namespace {

// Builds one entry of an expected filter list. The value keeps its own type inside the QVariant,
// so a QDate stays a date and 1 stays an int when the list is compared with what the panel sent.
QPair<QString, QVariant> entry(const char *key, const QVariant &value)
{
    return qMakePair(QString::fromLatin1(key), value);
}

using dialogtest::typeText;

// Clicks into the date field (which selects its text), types keys over it
// (none: deletes the whole text) and leaves it with Tab.
void typeDate(DateField *field, const QString &keys)
{
    // The point lies near the left edge at mid height, so the click lands on the text and not on a
    // button at the right end.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
    // keyClicks() with no keys would send nothing and leave the old date standing, so an empty
    // string is turned into one Delete that removes the selected text.
    if (keys.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, keys);
    // Leaving the field ends the edit. Callers look at the signal count, the date and the text
    // colour after this Tab, not while the field still has the focus.
    QTest::keyClick(field, Qt::Key_Tab);
}

using dialogtest::tick;

// The width a line edit gives its text: inside the frame and the text
// margins, left of a trailing button, less the 2 px the line edit keeps free
// on each side.
int textAreaWidth(QLineEdit *field)
{
    // QLineEdit::initStyleOption() is protected, so the option is filled in here. The style works
    // out the contents rectangle from it, so it has to describe this field's real frame and size.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    // A field without a frame gets width 0, so that the style takes no border off the text area.
    option.lineWidth = field->hasFrame()
        ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field)
        : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents = field->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                               .marginsRemoved(field->textMargins());
    // QRect::right() is the last pixel inside the rectangle, which is why 1 is added back below.
    // With contents from 2 to 97 and a button starting at 80, right becomes 79 and the result is
    // 79 - 2 + 1 - 4 = 74.
    int right = contents.right();
    // The leftmost button decides. A button that has been hidden takes no room, while
    // isVisibleTo() still counts one whose window has not been shown yet.
    for (QToolButton *button : field->findChildren<QToolButton *>())
        if (button->isVisibleTo(field))
            right = qMin(right, button->geometry().left() - 1);
    return right - contents.left() + 1 - 2 * 2;
}

// The newest list the spy recorded. The result is empty both when nothing was sent and when the
// neutral filter was sent, so a test that must tell the two apart also checks the count or starts
// from a list that was not empty.
FilterListType lastList(const QSignalSpy &spy)
{
    return spy.isEmpty() ? FilterListType() : spy.last().at(0).value<FilterListType>();
}

// Whether all of w shows in its window: no widget it lies in cuts it, and
// the status bar does not cover it.
bool wholeInWindow(QWidget *w)
{
    QWidget *window = w->window();
    const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
    // A scroll area's viewport is among these parents, so a control scrolled half out of view
    // fails here although isVisible() still holds for it. All rectangles are in window
    // coordinates, as a widget's own geometry is relative to its direct parent.
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (!QRect(p->mapTo(window, QPoint(0, 0)), p->size()).contains(rect))
            return false;
    }
    // The loop stops short of the window, so the window's own bounds are checked separately.
    if (!window->rect().contains(rect))
        return false;
    // The status bar is not a parent of what it may cover, so the walk above cannot notice it.
    // Windows that are not a QMainWindow skip this check.
    auto *mainWindow = qobject_cast<QMainWindow *>(window);
    return !(mainWindow && mainWindow->statusBar()->isVisible()
        && mainWindow->statusBar()->geometry().intersects(rect));
}

// Where w and the widgets it lies in stand in the window, for a failure's
// message.
QString placeInWindow(QWidget *w)
{
    QString place;
    // Goes from w outwards and ends with the window itself at (0, 0). An entry reads like
    // "pushButtonApply (10, 560, 90 x 25)": name, position in the window, then width and height.
    for (QWidget *p = w; p; p = p->parentWidget()) {
        const QPoint at = p->mapTo(w->window(), QPoint(0, 0));
        place += QStringLiteral(" %1 (%2, %3, %4 x %5)")
                     .arg(p->objectName())
                     .arg(at.x())
                     .arg(at.y())
                     .arg(p->width())
                     .arg(p->height());
    }
    return place;
}

// Notches of the mouse wheel (positive: up) over the point at of the panel,
// delivered as Qt delivers the window system's: to the widget under the
// point, then on to each parent while none takes it. (A test's own event
// would stop at the first widget.)
void wheelOver(QWidget *panel, QPoint at, int notches)
{
    // childAt() takes a point in the panel's own coordinates and gives null over bare background;
    // the panel itself then gets the event.
    QWidget *target = panel->childAt(at);
    if (!target)
        target = panel;
    const QPoint global = panel->mapToGlobal(at);
    // The walk ends after the window, as a wheel event does not pass from a window to its parent.
    for (QWidget *w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // Each widget gets an event of its own because the local position differs from one to the
        // next. One notch is 120 units of angle, so notches of -1 give -120, one step down.
        QWheelEvent event(QPointF(w->mapFromGlobal(global)), QPointF(global), QPoint(),
            QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // A new event starts out accepted. Ignoring it first leaves the choice to the receiver, so
        // isAccepted() afterwards tells whether the walk has to go on.
        event.ignore();
        QApplication::sendEvent(w, &event);
        if (event.isAccepted())
            return;
    }
}

} // namespace

// QtTest calls init() and cleanup() around each test function and each data row, so every run has
// a new panel and an empty spy. The tests up to asksForItsWidth() drive that lone panel; the last
// two build a MainWindow and work on the panel inside it, because there the window's size and font
// decide what can be seen.
class TestFilterPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsNeutral();
    void textFieldsSendTrimmedEntries();
    void dateRangeFollowsCheckBox();
    void honoursChoice_data();
    void honoursChoice();
    void everyChangeSendsTheWholeFilter();
    void clearButtonResetsAllButDates();
    void dateRangeCannotBeInverted();
    void typedDates_data();
    void typedDates();
    void asksForItsWidth();
    void datesReadableInTheSmallestWindow_data();
    void datesReadableInTheSmallestWindow();
    void everyControlReachableInTheWindow_data();
    void everyControlReachableInTheWindow();

private:
    // Owned by the fixture: made in init(), deleted in cleanup().
    FilterDockWidget *panel = nullptr;
    // Records filtersChanged of the fixture's panel; the panel inside a MainWindow is not watched
    // by it.
    QSignalSpy *spy = nullptr;

    // Finds a control by its object name. A missing one ends the whole test program through
    // qFatal(), so callers use the result without a null check.
    template <typename T> T *child(const char *name)
    {
        T *w = panel->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
};

void TestFilterPanel::initTestCase()
{
    // As the program runs.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestFilterPanel::init()
{
    panel = new FilterDockWidget;
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // Attached last, so that anything the panel sends while it is built and shown is not counted.
    // The exact counts in the tests depend on this.
    spy = new QSignalSpy(panel, &FilterDockWidgetAbstract::filtersChanged);
}

void TestFilterPanel::cleanup()
{
    // The spy goes first, so nothing the panel may send while it is being destroyed is recorded.
    delete spy;
    spy = nullptr;
    delete panel;
    panel = nullptr;
}

void TestFilterPanel::startsNeutral()
{
    // The list is empty although both date fields already hold today: dates count only while the
    // box is ticked, and the "all" button adds no entry.
    QCOMPARE(panel->filterList(), FilterListType());
    QVERIFY(!child<QCheckBox>("checkBox")->isChecked());
    QVERIFY(!child<DateField>("dateEditFrom")->isEnabled());
    QVERIFY(!child<DateField>("dateEditTo")->isEnabled());
    QVERIFY(child<QRadioButton>("radioButtonAll")->isChecked());
    QCOMPARE(child<DateField>("dateEditFrom")->date(), QDate::currentDate());
    QCOMPARE(child<DateField>("dateEditTo")->date(), QDate::currentDate());
    QCOMPARE(panel->windowTitle(), QStringLiteral("Фильтры"));
}

void TestFilterPanel::textFieldsSendTrimmedEntries()
{
    auto *fio = child<QLineEdit>("lineEditFio1");
    // Two blanks, six letters and one blank make nine keystrokes. The blanks send a list too, even
    // where the trimmed text has not changed.
    typeText(fio, QStringLiteral("  Иванов "));
    QCOMPARE(spy->count(), 9); // one list a keystroke
    QCOMPARE(lastList(*spy), FilterListType({entry("fio", QStringLiteral("Иванов"))}));

    fio->clear();
    typeText(fio, QStringLiteral("   "));
    QCOMPARE(lastList(*spy), FilterListType()); // blanks only: no entry

    // The name field still holds its three blanks, so the class is the one entry expected.
    typeText(child<QLineEdit>("lineEditClass"), QStringLiteral(" 11-А"));
    QCOMPARE(lastList(*spy), FilterListType({entry("classNumber", QStringLiteral("11-А"))}));

    // A programmatic change is not a user edit and sends nothing.
    const int before = spy->count();
    fio->setText(QStringLiteral("Петров"));
    QCOMPARE(spy->count(), before);
}

void TestFilterPanel::dateRangeFollowsCheckBox()
{
    auto *check = child<QCheckBox>("checkBox");
    auto *from = child<DateField>("dateEditFrom");
    auto *to = child<DateField>("dateEditTo");
    // Ticking the box enables both fields and sends both ends in a single list.
    tick(check);
    QVERIFY(check->isChecked());
    QVERIFY(from->isEnabled() && to->isEnabled());
    QCOMPARE(spy->count(), 1);
    const QDate today = QDate::currentDate();
    QCOMPARE(lastList(*spy), FilterListType({entry("dateFrom", today), entry("dateTo", today)}));

    // A date typed in full sends one list when it is complete, unlike the text fields, which send
    // one for each keystroke; hence the count goes from 1 to 2.
    typeDate(to, dateFieldText(today.addDays(10)));
    QCOMPARE(spy->count(), 2);
    QCOMPARE(lastList(*spy),
             FilterListType({entry("dateFrom", today), entry("dateTo", today.addDays(10))}));

    // The fields keep their dates when the box is unticked, but both entries leave the filter.
    tick(check);
    QVERIFY(!from->isEnabled() && !to->isEnabled());
    QCOMPARE(lastList(*spy), FilterListType());
}

void TestFilterPanel::honoursChoice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<FilterListType>("expected");
    // The button is given by object name. radioButtonAll has no row of its own, as the test goes
    // back to it at the end and expects the neutral list.
    QTest::newRow("only honours") << "radioButtonExcellent"
                                  << FilterListType({entry("isExcellent", 1)});
    QTest::newRow("all but honours: 0 is present")
        << "radioButtonNotExcellent" << FilterListType({entry("isExcellent", 0)});
}

void TestFilterPanel::honoursChoice()
{
    QFETCH(QString, button);
    QFETCH(FilterListType, expected);
    auto *radio = panel->findChild<QRadioButton *>(button);
    QVERIFY(radio);
    tick(radio);
    QCOMPARE(spy->count(), 2); // one for the button switched off, one for the new one
    QCOMPARE(lastList(*spy), expected);
    // Comparing QVariants may convert between types, so a value of another type could pass for the
    // expected int. The type is therefore checked apart; first() is allowed because the list was
    // just found equal to one with an entry.
    QCOMPARE(lastList(*spy).first().second.userType(), int(QMetaType::Int));

    auto *all = child<QRadioButton>("radioButtonAll");
    tick(all);
    QCOMPARE(lastList(*spy), FilterListType());
}

void TestFilterPanel::everyChangeSendsTheWholeFilter()
{
    tick(child<QCheckBox>("checkBox"));
    typeText(child<QLineEdit>("lineEditFio1"), QStringLiteral("ов"));
    typeText(child<QLineEdit>("lineEditClass"), QStringLiteral("9"));
    tick(child<QRadioButton>("radioButtonExcellent"));
    const QDate today = QDate::currentDate();
    // Lists are compared element by element, so the order of the entries matters as well as their
    // values.
    const FilterListType expected({entry("dateFrom", today), entry("dateTo", today),
                                   entry("fio", QStringLiteral("ов")),
                                   entry("classNumber", QStringLiteral("9")),
                                   entry("isExcellent", 1)});
    QCOMPARE(lastList(*spy), expected);
    QCOMPARE(panel->filterList(), expected);

    // "Применить" sends the same list once more.
    const int before = spy->count();
    QTest::mouseClick(child<QPushButton>("pushButtonApply"), Qt::LeftButton);
    QCOMPARE(spy->count(), before + 1);
    QCOMPARE(lastList(*spy), expected);
}

void TestFilterPanel::clearButtonResetsAllButDates()
{
    auto *from = child<DateField>("dateEditFrom");
    auto *to = child<DateField>("dateEditTo");
    tick(child<QCheckBox>("checkBox"));
    // The end has to move first. While it is still today, a start five days ahead would be later
    // than the end and would be refused.
    typeDate(to, dateFieldText(QDate::currentDate().addDays(30)));
    typeDate(from, dateFieldText(QDate::currentDate().addDays(5)));
    typeText(child<QLineEdit>("lineEditFio1"), QStringLiteral("Иванов"));
    typeText(child<QLineEdit>("lineEditClass"), QStringLiteral("11"));
    tick(child<QRadioButton>("radioButtonNotExcellent"));
    // Drops the lists sent by the set-up, so the count below covers the clear button alone.
    spy->clear();

    QTest::mouseClick(child<QPushButton>("pushButtonClear"), Qt::LeftButton);
    // Several controls change at once, yet one list goes out, not one for each control.
    QCOMPARE(spy->count(), 1);
    QCOMPARE(lastList(*spy), FilterListType());
    QVERIFY(!child<QCheckBox>("checkBox")->isChecked());
    QVERIFY(!from->isEnabled() && !to->isEnabled());
    QVERIFY(child<QLineEdit>("lineEditFio1")->text().isEmpty());
    QVERIFY(child<QLineEdit>("lineEditClass")->text().isEmpty());
    QVERIFY(child<QRadioButton>("radioButtonAll")->isChecked());
    // Both dates outlive the reset although their fields are now disabled; ticking the box again
    // would bring the same range back.
    QCOMPARE(from->date(), QDate::currentDate().addDays(5));
    QCOMPARE(to->date(), QDate::currentDate().addDays(30));
}

void TestFilterPanel::dateRangeCannotBeInverted()
{
    auto *from = child<DateField>("dateEditFrom");
    auto *to = child<DateField>("dateEditTo");
    tick(child<QCheckBox>("checkBox"));
    const QDate today = QDate::currentDate();
    typeDate(from, dateFieldText(today.addDays(3))); // later than the end: refused
    QCOMPARE(from->date(), today);
    typeDate(to, dateFieldText(today.addDays(-3))); // earlier than the start: refused
    QCOMPARE(to->date(), today);
    // Again the end first, to make room for the later start. Each accepted date then becomes the
    // limit of the other field: the start at +7 days is the end's minimum, the end at +20 the
    // start's maximum.
    typeDate(to, dateFieldText(today.addDays(20)));
    typeDate(from, dateFieldText(today.addDays(7)));
    QCOMPARE(from->date(), today.addDays(7));
    QCOMPARE(to->minimumDate(), today.addDays(7));
    QCOMPARE(from->maximumDate(), today.addDays(20));
    // Too early for the field. The start keeps its last good date, and the last list sent still
    // holds +7 and +20.
    typeDate(from, QStringLiteral("31.12.2016"));
    QCOMPARE(from->date(), today.addDays(7));
    QCOMPARE(lastList(*spy),
        FilterListType(
            { entry("dateFrom", today.addDays(7)), entry("dateTo", today.addDays(20)) }));
}

void TestFilterPanel::typedDates_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys"); // "" clears the whole text
    QTest::addColumn<QDate>("applied"); // invalid: the filter keeps today

    QTest::newRow("from, dotted") << "dateEditFrom"
                                  << "05.06.2024" << QDate(2024, 6, 5);
    QTest::newRow("from, digits only") << "dateEditFrom"
                                       << "05062024" << QDate(2024, 6, 5);
    // A date far ahead is tried in the end field, since in the start field it would be later than
    // the end, which is today. The 2024 dates go into the start field for the matching reason.
    QTest::newRow("to, short day and month") << "dateEditTo"
                                             << "5.6.2099" << QDate(2099, 6, 5);
    QTest::newRow("no such day") << "dateEditFrom"
                                 << "31.02.2024" << QDate();
    QTest::newRow("no such month") << "dateEditFrom"
                                   << "05.13.2024" << QDate();
    QTest::newRow("incomplete") << "dateEditTo"
                                << "5.6" << QDate();
    QTest::newRow("before the register") << "dateEditFrom"
                                         << "01.01.2016" << QDate();
    QTest::newRow("after 2100") << "dateEditTo"
                                << "01.01.2101" << QDate();
    QTest::newRow("cleared") << "dateEditTo"
                             << "" << QDate();
}

void TestFilterPanel::typedDates()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QDate, applied);

    // The box must be ticked before typing, as a disabled field takes no input. The list this
    // sends is the baseline, and the spy is then cleared so that only the typing counts.
    auto *check = child<QCheckBox>("checkBox");
    tick(check);
    const QDate today = QDate::currentDate();
    const FilterListType before({ entry("dateFrom", today), entry("dateTo", today) });
    QCOMPARE(lastList(*spy), before);
    spy->clear();

    auto *edit = child<DateField>(qPrintable(field));
    typeDate(edit, keys);
    const bool isFrom = field == QLatin1String("dateEditFrom");
    if (applied.isValid()) {
        QCOMPARE(edit->date(), applied);
        // Only the end that was typed moves; the other stays at today.
        const FilterListType expected({ entry("dateFrom", isFrom ? applied : today),
            entry("dateTo", isFrom ? today : applied) });
        QCOMPARE(lastList(*spy), expected);
        QCOMPARE(panel->filterList(), expected);
    } else {
        // The filter and the other end keep their last good value; the
        // field keeps the text and shows it wrong once left.
        QCOMPARE(spy->count(), 0);
        QCOMPARE(panel->filterList(), before);
        // The text is compared as typed, so the field must not complete, reformat or restore it.
        QCOMPARE(edit->text(), keys);
        QVERIFY(!edit->isAcceptable());
        QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
    }
}

void TestFilterPanel::asksForItsWidth()
{
    // The width asked for must not depend on the contents: 200 letters in the name field leave it
    // at 400.
    QCOMPARE(panel->sizeHint().width(), 400);
    typeText(child<QLineEdit>("lineEditFio1"), QString(200, QLatin1Char('x')));
    QCOMPARE(panel->sizeHint().width(), 400);
}

void TestFilterPanel::datesReadableInTheSmallestWindow_data()
{
    // The text form of a QFont: the family comes first, then the point size, here 8.25 and 14.
    QTest::addColumn<QString>("font");
    // The program's own font, and a clerk's larger one.
    QTest::newRow("program's font") << "MS Shell Dlg 2,8.25,-1,5,50,0,0,0,0,0";
    QTest::newRow("large font") << "DejaVu Sans,14,-1,5,50,0,0,0,0,0";
}

void TestFilterPanel::datesReadableInTheSmallestWindow()
{
    QFETCH(QString, font);

    const QFont before = QApplication::font();
    QFont userFont;
    QVERIFY(userFont.fromString(font));
    // The font is set before the window is built, so that the window is laid out with it from the
    // start.
    QApplication::setFont(userFont);
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    lvtest::pointServersNowhere();
    Database::settings()->setValue(QStringLiteral("LvZel/showTipsOnStartup"), false);
    {
        // The braces end the window's life before the font is put back and the database is reset.
        MainWindow window;
        // The window applies its settings half a second after construction.
        QVERIFY(lvtest::waitForEarlierTimers(500, 30000));
        // Resized after the wait, so that the settings applied by the timer cannot change the size
        // again.
        window.resize(window.minimumSize());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(800, 600));
        FilterDockWidget *filters = window.filterDockWidget();
        QVERIFY(filters && filters->isVisible());
        // Checks that the panel is not pushed out past the window's right edge.
        QVERIFY(filters->geometry().right() < window.width());
        // The date fields need to be enabled, or they would not take the focus and the keys sent
        // below.
        tick(filters->findChild<QCheckBox *>(QStringLiteral("checkBox")));
        for (const char *name : { "dateEditFrom", "dateEditTo" }) {
            auto *field = filters->findChild<DateField *>(QLatin1String(name));
            QVERIFY(field);
            field->setDate(QDate(2026, 12, 30));
            const int needed = QFontMetrics(field->font()).horizontalAdvance(field->text());
            QVERIFY2(textAreaWidth(field) >= needed,
                qPrintable(QStringLiteral("%1: %2 px for %3 px of text")
                               .arg(QLatin1String(name))
                               .arg(textAreaWidth(field))
                               .arg(needed)));
            // The whole date shows with the cursor after its end: the text
            // has not been scrolled to make room for it.
            field->setFocus();
            // QLineEdit::cursorRect() is protected; the input method query gives the cursor's
            // place within the field from outside.
            auto cursorX = [field] {
                return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
            };
            QTest::keyClick(field, Qt::Key_Home);
            const int start = cursorX();
            QTest::keyClick(field, Qt::Key_End);
            // If the text had been scrolled by 5 px to fit the cursor in, a date 70 px wide would
            // give a distance of 65 instead of 70.
            QCOMPARE(cursorX() - start, needed);
        }
    }
    QApplication::setFont(before);
    lvtest::DatabaseFixture::reset();
}

void TestFilterPanel::everyControlReachableInTheWindow_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QSize>("size"); // empty: the window's smallest
    const QString programFont = QStringLiteral("MS Shell Dlg 2,8.25,-1,5,50,0,0,0,0,0");
    const QString largeFont = QStringLiteral("DejaVu Sans,14,-1,5,50,0,0,0,0,0");
    QTest::newRow("smallest window") << programFont << QSize();
    QTest::newRow("smallest window, large font") << largeFont << QSize();
    QTest::newRow("wide but low") << programFont << QSize(1400, 600);
    QTest::newRow("large font, a little higher") << largeFont << QSize(900, 700);
    QTest::newRow("the form's own size") << programFont << QSize(1000, 700);
}

// Whatever size the register's window has, each control of the panel shows
// whole, or the wheel over the panel brings it into view; Tab reaches every
// control and shows it, and a key presses the buttons.
void TestFilterPanel::everyControlReachableInTheWindow()
{
    QFETCH(QString, font);
    QFETCH(QSize, size);

    const QFont before = QApplication::font();
    // Guards and window are destroyed in reverse order of declaration, also when a failed check
    // returns early: first the window, then the database is reset, then the font goes back. Keep
    // the window declared after both guards.
    auto restoreFont = qScopeGuard([&] { QApplication::setFont(before); });
    QFont userFont;
    QVERIFY(userFont.fromString(font));
    QApplication::setFont(userFont);
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    auto reset = qScopeGuard([] { lvtest::DatabaseFixture::reset(); });
    lvtest::pointServersNowhere();
    Database::settings()->setValue(QStringLiteral("LvZel/showTipsOnStartup"), false);

    MainWindow window;
    // A default QSize is -1 x -1 and so not valid; it stands for the window's minimum size, which
    // the check below expects to be 800 x 600.
    window.resize(size.isValid() ? size : window.minimumSize());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.size(), size.isValid() ? size : QSize(800, 600));
    FilterDockWidget *filters = window.filterDockWidget();
    QVERIFY(filters && filters->isVisible());
    QTRY_VERIFY(wholeInWindow(filters));
    auto *scroll = filters->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The wheel lands on the panel's middle, whatever lies there.
    const QPoint middle = scroll->mapTo(filters, scroll->rect().center());

    // Collects what a user can reach by keyboard. Hidden widgets and buttons that refuse the focus
    // are left out, while controls merely scrolled out of view stay in.
    QList<QWidget *> controls;
    for (QWidget *w : filters->findChildren<QWidget *>()) {
        if ((qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w))
            && w->isVisibleTo(filters) && w->focusPolicy() != Qt::NoFocus)
            controls << w;
    }
    // Without this an empty list would let the loop below pass with nothing checked.
    QVERIFY(controls.size() >= 9);
    // The bar shows exactly when there is something to scroll. The check is retried because the
    // layout may still be settling.
    QTRY_COMPARE(bar->isVisible(), bar->maximum() > bar->minimum());

    // Each control starts from the top, then the wheel turns down until it shows whole or the
    // bottom is reached. The limit of 50 notches turns a wheel that has no effect into a failure
    // instead of an endless loop. If a field under the pointer swallowed the wheel, the bar would
    // not get back to its minimum.
    for (QWidget *control : controls) {
        for (int i = 0; i < 50 && bar->value() > bar->minimum(); ++i)
            wheelOver(filters, middle, 1);
        QCOMPARE(bar->value(), bar->minimum());
        for (int i = 0; i < 50 && !wholeInWindow(control) && bar->value() < bar->maximum(); ++i)
            wheelOver(filters, middle, -1);
        QVERIFY2(wholeInWindow(control), qPrintable(placeInWindow(control)));
    }

    // By keys from the name field: Tab walks to each button and shows it,
    // Space presses it.
    for (int i = 0; i < 50 && bar->value() > bar->minimum(); ++i)
        wheelOver(filters, middle, 1);
    // Keyboard focus needs an active window, otherwise hasFocus() stays false.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *fio = filters->findChild<QLineEdit *>(QStringLiteral("lineEditFio1"));
    fio->setFocus();
    QTRY_VERIFY(fio->hasFocus());
    typeText(fio, QStringLiteral("Ив"));
    QSignalSpy sent(filters, &FilterDockWidgetAbstract::filtersChanged);
    // Sends Tab to whichever widget has the focus at that moment, as it moves with each key. After
    // 20 tries it gives up and returns false.
    auto tabTo = [&](QWidget *target) {
        for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };
    auto *apply = filters->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
    QVERIFY(tabTo(apply));
    QVERIFY(wholeInWindow(apply));
    QTest::keyClick(apply, Qt::Key_Space);
    QCOMPARE(lastList(sent), FilterListType({ entry("fio", QStringLiteral("Ив")) }));
    auto *clear = filters->findChild<QPushButton *>(QStringLiteral("pushButtonClear"));
    // One step back from "apply" must land on "clear", so this also fixes the order of the two
    // buttons.
    QTest::keyClick(apply, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), clear);
    QVERIFY(wholeInWindow(clear));
    QTest::keyClick(clear, Qt::Key_Space);
    // The list before this held the name, so an empty one proves that the button sent a new list.
    QCOMPARE(lastList(sent), FilterListType());
    QVERIFY(fio->text().isEmpty());
}

// The class with Q_OBJECT stands in a .cpp file, so the code moc makes from it is included after
// the class.
LV_TEST_MAIN(TestFilterPanel)
#include "tst_filterpanel.moc"
