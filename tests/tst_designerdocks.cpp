// The designer's two docks on their own: the properties dock ("Свойства")
// shows and edits the selected field or the page set; the data dock lists
// report variables and model columns with sample values.
#include "datamanagerdockwidget.h"
#include "modalanswerer.h"
#include "qrfield.h"
#include "reportpage.h"
#include "structuredockwidget.h"
#include "tablefield.h"
#include "testenvironment.h"
#include "textfield.h"
#include "timerwait.h"
#include "typednumber.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFontDialog>
#include <QFontInfo>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using PageSetup = std::function<void(ReportPage &, QList<QObject *> &)>;
// QtTest stores each data cell in a QVariant, so the function type must be a known metatype before
// dataDockRows_data() can use it as a column and dataDockRows() can fetch it back.
Q_DECLARE_METATYPE(PageSetup)

namespace {

// Serialised state of a field, used as a snapshot: comparing two of these objects catches a change
// in anything writeJson() emits, without naming the members one by one.
QJsonObject json(const AbstractField &field)
{
    QJsonObject o;
    field.writeJson(o);
    return o;
}

// Maps the property names used in the data tables to members. An unknown name gives an invalid
// QVariant. The last three casts are unchecked, so previewRowCount may be asked of a table only,
// and indent and lineHeight of a text field only.
QVariant fieldProperty(AbstractField *f, const QString &name)
{
    if (name == QLatin1String("x"))
        return f->x;
    if (name == QLatin1String("y"))
        return f->y;
    if (name == QLatin1String("width"))
        return f->width;
    if (name == QLatin1String("height"))
        return f->height;
    if (name == QLatin1String("id")) {
        // The numbers 1 and 3 are the same kinds that FieldFixture::byKind() takes. The id member
        // is declared separately by the text and QR classes, hence a cast for each.
        if (f->type() == 1)
            return static_cast<TextField *>(f)->id;
        if (f->type() == 3)
            return static_cast<QrField *>(f)->id;
        // A table has no id. The invalid QVariant equals the "none" value that typedInput_data()
        // expects for it.
        return QVariant();
    }
    if (name == QLatin1String("previewRowCount"))
        return int(static_cast<TableField *>(f)->previewRowCount);
    if (name == QLatin1String("indent"))
        return static_cast<TextField *>(f)->indent;
    if (name == QLatin1String("lineHeight"))
        return static_cast<TextField *>(f)->lineHeight;
    return QVariant();
}

// A page with one field of each kind, the fields in known states.
struct FieldFixture
{
    ReportPage page;
    // These pointers are plain aliases: the fixture has no delete for them and hands the fields to
    // page.fields in the constructor. Tests may use them only while the fixture lives.
    TextField *text = new TextField;
    TableField *table = new TableField;
    QrField *qr = new QrField;

    FieldFixture()
    {
        text->x = 20.0;
        // Three decimals on purpose. The dock shows this as 12.3, so if a shown text were ever
        // written back to the field, the stored value would change and the comparisons would
        // notice.
        text->y = 12.345;
        text->width = 60.0;
        text->height = 10.0;
        text->id = QStringLiteral("$V{last_name}");
        text->indent = 1.5;
        text->lineHeight = 5.0;
        text->alignFlags = Qt::AlignLeft | Qt::AlignTop;
        table->columnCount = 2;
        // Widths, header names, ids and alignments each hold one entry per column and must stay in
        // step with columnCount, here two.
        table->columnsWidth = { 30.0, 40.0 };
        table->headerNames = { QStringLiteral("a"), QStringLiteral("b") };
        table->columnIds = { QStringLiteral("$D{m.a}"), QStringLiteral("$D{m.b}") };
        table->columnsAlign = { 0, 0 };
        table->headerHeight = 8.0;
        table->rowHeight = 6.0;
        table->previewRowCount = 3;
        qr->id = QStringLiteral("qr text");
        qr->width = qr->height = 20.0;
        // The order matters: text, table, QR puts kind k at page.fields.at(k - 1). The tab test
        // relies on it, and so do the tests that read a field back by index from a saved file.
        for (AbstractField *f : { static_cast<AbstractField *>(text),
                 static_cast<AbstractField *>(table), static_cast<AbstractField *>(qr) }) {
            f->page = &page;
            page.fields << f;
        }
        // Runs last, when the column widths, the header and row heights, the preview count and the
        // page link are all set, because the table's size is derived from them.
        table->calculateGeometry();
    }

    // Kinds are 1 for text, 2 for table; any other number gives the QR field.
    AbstractField *byKind(int kind) const
    {
        return kind == 1 ? static_cast<AbstractField *>(text)
            : kind == 2  ? static_cast<AbstractField *>(table)
                         : qr;
    }
};

// Found by object name, so renaming the widget in the dock makes this return null, and the callers
// use the result without a check. The same holds for pageTable().
QTableWidget *fieldTable(StructureDockWidget &dock)
{
    return dock.findChild<QTableWidget *>(QStringLiteral("tblField"));
}

QTableWidget *pageTable(StructureDockWidget &dock)
{
    return dock.findChild<QTableWidget *>(QStringLiteral("tblDoc"));
}

// Returns null when no child has both this name and type T. pageControls() uses that to tell a
// combo box from a check box.
template <typename T> T *cellWidget(StructureDockWidget &dock, const char *name)
{
    return dock.findChild<T *>(QLatin1String(name));
}

// The text a font cell is expected to hold. QFontInfo gives the family actually matched on this
// machine, which may be a substitute for the requested one, so the expectation stays right where a
// font is not installed. A 12 pt font ends in ", 12пт".
QString fontCellText(const QFont &font)
{
    const QFontInfo info(font);
    return info.family() + QStringLiteral(", ") + QString::number(info.pointSize())
        + QStringLiteral("пт");
}

// Double-clicks the font cell of table and answers the font dialog: with
// chosen when it is given (the dialog's own resolved font is reported through
// accepted), or with Cancel. The dialog's font at opening goes to initial.
void chooseFontByDoubleClick(QTableWidget *table, ModalAnswerer &answerer, const QFont *chosen,
    QFont *initial, QFont *accepted)
{
    // Registered before the signal is emitted, so the answer is ready when the dialog opens. The
    // lambda copies the pointers, not the fonts, so what it writes through initial and accepted
    // lands in the caller's variables.
    answerer.expectDialog(
        [=](QWidget *w) {
            auto *dialog = qobject_cast<QFontDialog *>(w);
            // A failing QVERIFY returns from the lambda only. The failure is recorded, but the
            // widget gets no answer from here.
            QVERIFY(dialog);
            // Read before setCurrentFont() below replaces it.
            if (initial)
                *initial = dialog->currentFont();
            if (!chosen) {
                dialog->reject();
                return;
            }
            dialog->setCurrentFont(*chosen);
            if (accepted)
                *accepted = dialog->currentFont();
            dialog->accept();
        },
        "QFontDialog");
    // Synthetic double clicks are unreliable offscreen; the signal is what
    // a double click on the cell raises.
    emit table->cellDoubleClicked(0, 1);
    // Waits for the handler to have run, so initial and accepted are filled in when the caller
    // reads them. On failure this leaves only the helper; the calling test goes on.
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
}

// font as the font dialog gives it back (resolved family, style name).
QFont dialogForm(const QFont &font)
{
    // The dialog is never shown; it serves only to resolve the font.
    QFontDialog dialog;
    dialog.setCurrentFont(font);
    return dialog.currentFont();
}

// Joins the two cells of each row as "name|sample", so a whole table compares with one string
// list. Both cells must hold an item, since item() returns null for an empty one.
QStringList tableRows(QTableWidget *table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, 0)->text() + QLatin1Char('|') + table->item(r, 1)->text();
    return rows;
}

} // namespace

// QtTest runs the private slots in order of declaration and calls a test once per row of the slot
// with the same name plus _data. Docks and pages are built inside the tests that need them; the
// default locale set by numberRule() is process-wide and outlives that test.
class TestDesignerDocks : public QObject
{
    Q_OBJECT
private slots:
    void fillingWritesNothing();
    void tabCyclesTheShownValues_data();
    void tabCyclesTheShownValues();
    void numberRule_data();
    void numberRule();
    void typedInput_data();
    void typedInput();
    void rowVisibility_data();
    void rowVisibility();
    void alignment_data();
    void alignment();
    void optionBoxes_data();
    void optionBoxes();
    void longQrTextIsHarmless();
    void fieldFont();
    void fontBelowWholePointsReachesField();
    void pageFont();
    void fontDialogOnlyFromFontCell();
    void pageTableShowsPage();
    void pageControls_data();
    void pageControls();
    void unknownPageValuesLeaveCombosEmpty();
    void newPageForgetsSelectedField();

    void dataDockForm();
    void dataDockRows_data();
    void dataDockRows();
    void dataDockFollowsPage();
    void dataDockDragData();
};

// Filling the table changes item texts, combos and check boxes, which raise the same widget
// signals as a user's edit. This test checks that selecting fields is not mistaken for editing: no
// update signal and identical JSON before and after.
void TestDesignerDocks::fillingWritesNothing()
{
    FieldFixture fx;
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    QCOMPARE(dock.sizeHint().width(), 400);
    QSignalSpy fieldSpy(&dock, &StructureDockWidget::fieldUpdated);
    QSignalSpy pageSpy(&dock, &StructureDockWidget::pageUpdated);
    const QJsonObject before[3] = { json(*fx.text), json(*fx.table), json(*fx.qr) };

    // Each step replaces the values of another kind of field. The text field comes last because
    // the cell checks below expect its values.
    for (int kind : { 1, 2, 3, 1 })
        dock.onFieldChanged(fx.byKind(kind));
    QCOMPARE(dock.currentType(), StructureDockWidget::StructureField);
    QCOMPARE(fieldSpy.count(), 0);
    QCOMPARE(pageSpy.count(), 0);
    QCOMPARE(json(*fx.text), before[0]);
    QCOMPARE(json(*fx.table), before[1]);
    QCOMPARE(json(*fx.qr), before[2]);

    QTableWidget *t = fieldTable(dock);
    QCOMPARE(t->item(1, 1)->text(), QStringLiteral("$V{last_name}"));
    QCOMPARE(t->item(2, 1)->text(), QStringLiteral("20.0"));
    // The field holds 12.345 and the cell shows one decimal. The JSON comparison above has already
    // shown that the stored value kept its precision.
    QCOMPARE(t->item(3, 1)->text(), QStringLiteral("12.3"));
    QCOMPARE(t->item(4, 1)->text(), QStringLiteral("60.0"));
    QCOMPARE(t->item(5, 1)->text(), QStringLiteral("10.0"));
    QCOMPARE(t->item(11, 1)->text(), QStringLiteral("1.5"));
    QCOMPARE(t->item(12, 1)->text(), QStringLiteral("5.0"));
    // The default-font field names no font of its own and shows the page's.
    QCOMPARE(t->item(0, 1)->text(), QStringLiteral("По умолчанию"));
    QFont shown = fx.page.defaultFont;
    // The cell draws its sample at 8 points whatever the real size is; the other font attributes
    // are those of the page's font.
    shown.setPointSize(8);
    QCOMPARE(t->item(0, 1)->data(Qt::FontRole).value<QFont>(), shown);

    dock.onFieldChanged(fx.table);
    QCOMPARE(t->item(10, 1)->text(), QStringLiteral("3"));
    // Nothing selected: back to the page table.
    dock.onFieldChanged(nullptr);
    QCOMPARE(dock.currentType(), StructureDockWidget::StructurePage);
    // isHidden() rather than isVisible(): the dock itself is never shown in this test, so
    // isVisible() would be false for both tables and tell nothing.
    QVERIFY(t->isHidden());
    QVERIFY(!pageTable(dock)->isHidden());
    QCOMPARE(fieldSpy.count(), 0);
}

// "min" is the lower limit passed to read(), the upper one being 100000 in every row. "value"
// counts only where "read" is true.
void TestDesignerDocks::numberRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("min");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("value");

    QTest::newRow("comma") << "120,5" << 0.0 << true << 120.5;
    QTest::newRow("point") << "120.5" << 0.0 << true << 120.5;
    // Needs its own lower limit: -7.25 lies above -10 but would be refused with the 0 used by the
    // other rows.
    QTest::newRow("blanks and a sign") << " -7,25 " << -10.0 << true << -7.25;
    QTest::newRow("zero") << "0" << 0.0 << true << 0.0;
    QTest::newRow("below the range") << "-5" << 0.0 << false << 0.0;
    // Only half a unit over the limit of 100000, so the check must be made on the number itself
    // and not on its whole part.
    QTest::newRow("above the range") << "100000,5" << 0.0 << false << 0.0;
    QTest::newRow("empty") << "" << 0.0 << false << 0.0;
    QTest::newRow("letters") << "abc" << 0.0 << false << 0.0;
    // The largest double is about 1.8e308, so this overflows and must be refused like a text that
    // is no number.
    QTest::newRow("past a double") << "1e400" << 0.0 << false << 0.0;
    QTest::newRow("inf") << "inf" << 0.0 << false << 0.0;
    QTest::newRow("nan") << "nan" << 0.0 << false << 0.0;
    // Comma and point are both decimal separators, so digit grouping cannot be accepted: "1,000.5"
    // is refused instead of being read as 1 or 1000.5.
    QTest::newRow("two separators") << "1,000.5" << 0.0 << false << 0.0;
}

void TestDesignerDocks::numberRule()
{
    QFETCH(QString, text);
    QFETCH(double, min);
    QFETCH(bool, read);
    QFETCH(double, value);

    // The same reading under either locale; the shown text follows it.
    for (const QLocale &locale : { QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia) }) {
        QLocale::setDefault(locale);
        double got = -1;
        QCOMPARE(typednumber::read(text, min, 100000, &got), read);
        // A refused text must leave the output variable alone. The -1 put in beforehand is no
        // expected value of any row, so an unwanted write would show.
        QCOMPARE(got, read ? value : -1.0);
    }
    // The Russian locale from the last turn of the loop is still the default here, hence the
    // comma. By default one decimal is shown, with no grouping of thousands.
    QCOMPARE(typednumber::show(1234.5), QStringLiteral("1234,5"));
    // With format 'g' and six significant digits trailing zeros are dropped, so 40 does not become
    // "40,0".
    QCOMPARE(typednumber::show(40, 'g', 6), QStringLiteral("40"));
    // Puts the point back as separator for the check below and for the tests that run later,
    // several of which expect texts such as "12.3".
    QLocale::setDefault(QLocale::c());
    QCOMPARE(typednumber::show(1234.5), QStringLiteral("1234.5"));
}

// Rows of the field table used here: 1 text, 2 x, 3 y, 4 width, 5 height, 10 preview rows, 11
// indent, 12 line height. "property" is what the edit should change; "otherProperty" is a second
// value to check and is skipped when empty.
void TestDesignerDocks::typedInput_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("otherProperty");
    QTest::addColumn<QVariant>("otherExpected");
    QTest::addColumn<QString>("shown"); // the cell afterwards, "." for the separator
    QTest::addColumn<bool>("edits");

    const QVariant none;
    // The second value guards the neighbour: editing x must leave y at 12.345 and not at the 12.3
    // its own cell shows.
    QTest::newRow("x") << 1 << 2 << "25.5"
                       << "x" << QVariant(25.5) << "y" << QVariant(12.345) << "25.5" << true;
    // Blanks around a number are ignored. The field gets the full 7.25 while the cell is rewritten
    // with one decimal as 7.3.
    QTest::newRow("x with blanks") << 1 << 2 << "  7.25 "
                                   << "x" << QVariant(7.25) << "" << none << "7.3" << true;
    QTest::newRow("decimal comma") << 1 << 2 << "12,5"
                                   << "x" << QVariant(12.5) << "" << none << "12.5" << true;
    // A refused text puts the old value back into the cell, 20.0 here, and emits no update.
    QTest::newRow("letters") << 1 << 2 << "abc"
                             << "x" << QVariant(20.0) << "" << none << "20.0" << false;
    QTest::newRow("inf") << 1 << 2 << "inf"
                         << "x" << QVariant(20.0) << "" << none << "20.0" << false;
    QTest::newRow("nan") << 1 << 3 << "nan"
                         << "y" << QVariant(12.345) << "" << none << "12.3" << false;
    // A position may be negative, unlike the width three rows further down.
    QTest::newRow("negative y") << 1 << 3 << "-4"
                                << "y" << QVariant(-4.0) << "" << none << "-4.0" << true;
    QTest::newRow("text width") << 1 << 4 << "30"
                                << "width" << QVariant(30.0) << "height" << QVariant(10.0) << "30.0"
                                << true;
    QTest::newRow("negative width") << 1 << 4 << "-5"
                                    << "width" << QVariant(60.0) << "" << none << "60.0" << false;
    // A QR field is square, so one edit sets both sides. Its height row is hidden, as
    // rowVisibility_data() lists.
    QTest::newRow("qr width is also its height")
        << 3 << 4 << "30"
        << "width" << QVariant(30.0) << "height" << QVariant(30.0) << "30.0" << true;
    QTest::newRow("height") << 1 << 5 << "15.5"
                            << "height" << QVariant(15.5) << "width" << QVariant(60.0) << "15.5"
                            << true;
    // Free text is stored exactly as typed. Trimming, which number cells do, would lose blanks the
    // user wants printed.
    QTest::newRow("text keeps blanks") << 1 << 1 << "  Итого: $V{sum} "
                                       << "id" << QVariant(QStringLiteral("  Итого: $V{sum} "))
                                       << "" << none << "  Итого: $V{sum} " << true;
    QTest::newRow("qr text") << 3 << 1 << "$V{number}"
                             << "id" << QVariant(QStringLiteral("$V{number}")) << "" << none
                             << "$V{number}" << true;
    // The text row is hidden for a table, so only a direct setText() gets here. Nothing is stored,
    // the cell keeps the text and one update is still emitted.
    QTest::newRow("table has no text") << 2 << 1 << "ignored"
                                       << "id" << none << "" << none << "ignored" << true;
    QTest::newRow("preview rows") << 2 << 10 << "5"
                                  << "previewRowCount" << QVariant(5) << "" << none << "5" << true;
    // 300 does not fit into a byte and would wrap to 300 - 256 = 44 if it were simply converted.
    // It has to be refused, leaving 3.
    QTest::newRow("preview rows past a byte")
        << 2 << 10 << "300"
        << "previewRowCount" << QVariant(3) << "" << none << "3" << false;
    // A row count is a whole number: 2.5 is refused, not rounded or cut to 2.
    QTest::newRow("preview rows unreadable")
        << 2 << 10 << "2.5"
        << "previewRowCount" << QVariant(3) << "" << none << "3" << false;
    QTest::newRow("indent") << 1 << 11 << "2,5"
                            << "indent" << QVariant(2.5) << "" << none << "2.5" << true;
    QTest::newRow("line height") << 1 << 12 << "6"
                                 << "lineHeight" << QVariant(6.0) << "" << none << "6.0" << true;
}

void TestDesignerDocks::typedInput()
{
    QFETCH(int, kind);
    QFETCH(int, row);
    QFETCH(QString, input);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    QFETCH(QString, otherProperty);
    QFETCH(QVariant, otherExpected);
    QFETCH(QString, shown);
    QFETCH(bool, edits);

    FieldFixture fx;
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    AbstractField *field = fx.byKind(kind);
    dock.onFieldChanged(field);
    // Taken after the field is selected, so a later difference can come only from the edit.
    const double tableHeightBefore = fx.table->height;
    // Created after the selection to count the edit alone. Rewriting the cell, as from "7.25" to
    // "7.3", changes the item a second time, and the expected count of 1 shows that this must not
    // be announced as another edit.
    QSignalSpy fieldSpy(&dock, &StructureDockWidget::fieldUpdated);

    // Setting the text raises the item change exactly as typing does.
    fieldTable(dock)->item(row, 1)->setText(input);

    // A text that is no number for the cell edits nothing.
    QCOMPARE(fieldSpy.count(), edits ? 1 : 0);
    QCOMPARE(fieldProperty(field, property), expected);
    if (!otherProperty.isEmpty())
        QCOMPARE(fieldProperty(field, otherProperty), otherExpected);
    // A number cell shows the field's value, with the user's separator.
    if (row >= 2 && row != 10)
        shown.replace(QLatin1Char('.'), QLocale().decimalPoint());
    // Rows 1 and 10 are compared literally: a point in a free text is no decimal separator, and
    // the preview count is a whole number.
    QCOMPARE(fieldTable(dock)->item(row, 1)->text(), shown);
    if (row == 10) {
        // The table is laid out again for its new number of preview rows.
        const int rows = fx.table->previewRowCount;
        // With five preview rows and a header of 8 the height must be 8 + 5 * rowsHeight[0].
        // value(0) yields 0 for an empty list where at(0) would assert.
        QCOMPARE(fx.table->height, fx.table->headerHeight + rows * fx.table->rowsHeight.value(0));
        if (rows != 3)
            QVERIFY(fx.table->height != tableHeightBefore);
    }
}

// Of the 14 rows, text leaves out 9 and 10, and a table leaves out 1, 4, 5, 11 and 12, which
// include its text, width and height. A QR field keeps just its text, position and width.
void TestDesignerDocks::rowVisibility_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("shownRows");
    QTest::newRow("text") << 1 << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13 };
    QTest::newRow("table") << 2 << QList<int> { 0, 2, 3, 6, 7, 8, 9, 10, 13 };
    QTest::newRow("qr") << 3 << QList<int> { 1, 2, 3, 4 };
}

void TestDesignerDocks::rowVisibility()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, shownRows);
    FieldFixture fx;
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    // Start from another kind, so every row has to be set.
    dock.onFieldChanged(fx.byKind(kind == 3 ? 2 : 3));
    // The change of kind needs rows moved both ways. From QR to table, for example, rows 1 and 4
    // have to disappear while 0, 6 to 10 and 13 have to come back.
    dock.onFieldChanged(fx.byKind(kind));
    QTableWidget *t = fieldTable(dock);
    QCOMPARE(t->rowCount(), 14);
    QList<int> shown;
    for (int r = 0; r < t->rowCount(); ++r)
        if (!t->isRowHidden(r))
            shown << r;
    QCOMPARE(shown, shownRows);
    QVERIFY(!t->isHidden());
    QVERIFY(pageTable(dock)->isHidden());
}

// The numbers are Qt alignment flags: left 1, right 2, horizontal centre 4, justify 8, top 32,
// bottom 64, vertical centre 128. "stored" is the value after the choice, or the unchanged one
// when no combo is named.
void TestDesignerDocks::alignment_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("horShown");
    QTest::addColumn<QString>("vertShown");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("stored");

    // 132 = 128 + 4. No choice is made in this row, so it checks the display only.
    QTest::newRow("centre both ways") << 132 << "По центру"
                                      << "По центру"
                                      << ""
                                      << "" << 132;
    // 33 = 32 + 1, top left. Choosing right swaps the 1 for a 2 and keeps the top flag: 32 + 2 =
    // 34.
    QTest::newRow("right with top") << 33 << "Слева"
                                    << "Сверху"
                                    << "horAlignCombo"
                                    << "Справа" << 34;
    // Justify is none of the offered choices, so both combos stay empty. Choosing the bottom then
    // stores 64 alone: the empty combo adds nothing and the justify flag is gone.
    QTest::newRow("justify shows no position") << int(Qt::AlignJustify) << ""
                                               << ""
                                               << "vertAlignCombo"
                                               << "Снизу" << 64;
    QTest::newRow("nothing set") << 0 << ""
                                 << ""
                                 << "horAlignCombo"
                                 << "По центру" << 4;
    // A position written by the dock holds the two chosen flags and no more.
    QTest::newRow("other bits dropped") << (0x0400 | 33) << "Слева"
                                        << "Сверху"
                                        << "vertAlignCombo"
                                        << "По центру" << 129;
}

// Checks two directions: the flags select the combo entries without being rewritten, and a choice
// in either combo builds the flags from both of them.
void TestDesignerDocks::alignment()
{
    QFETCH(int, flags);
    QFETCH(QString, horShown);
    QFETCH(QString, vertShown);
    QFETCH(QString, combo);
    QFETCH(QString, choice);
    QFETCH(int, stored);

    FieldFixture fx;
    fx.text->alignFlags = quint16(flags);
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    QSignalSpy fieldSpy(&dock, &StructureDockWidget::fieldUpdated);
    dock.onFieldChanged(fx.table); // other values first
    dock.onFieldChanged(fx.text);
    auto *hor = cellWidget<QComboBox>(dock, "horAlignCombo");
    auto *vert = cellWidget<QComboBox>(dock, "vertAlignCombo");
    QCOMPARE(hor->currentText(), horShown);
    QCOMPARE(vert->currentText(), vertShown);
    QCOMPARE(fieldSpy.count(), 0);
    // Showing a field must not normalise its flags: a value with extra bits, such as 1057, stays
    // as it is until the user makes a choice.
    QCOMPARE(int(fx.text->alignFlags), flags);

    if (!combo.isEmpty()) {
        auto *box = cellWidget<QComboBox>(dock, qPrintable(combo));
        box->setCurrentIndex(box->findText(choice));
        QCOMPARE(fieldSpy.count(), 1);
    }
    QCOMPARE(int(fx.text->alignFlags), stored);
}

void TestDesignerDocks::optionBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("line wrap") << "wordWrapCheck";
    QTest::newRow("stroke") << "zOnEmptyCheck";
}

void TestDesignerDocks::optionBoxes()
{
    QFETCH(QString, box);
    FieldFixture fx;
    // The table has both options on and the text field both off, so moving between them forces the
    // check boxes to change without a click.
    fx.table->wordWrap = true;
    fx.table->zOnEmpty = true;
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    QSignalSpy fieldSpy(&dock, &StructureDockWidget::fieldUpdated);
    auto *check = cellWidget<QCheckBox>(dock, qPrintable(box));
    // Reads the text field's current value at each call, so it can be used before and after a
    // click.
    auto value = [&] {
        return box == QLatin1String("wordWrapCheck") ? fx.text->wordWrap : fx.text->zOnEmpty;
    };

    dock.onFieldChanged(fx.table);
    QVERIFY(check->isChecked());
    dock.onFieldChanged(fx.text);
    QVERIFY(!check->isChecked());
    QCOMPARE(fieldSpy.count(), 0);

    // click() toggles the box as a user would. The first turns the option on and the second off,
    // with one update for each.
    check->click();
    QVERIFY(value());
    QCOMPARE(fieldSpy.count(), 1);
    check->click();
    QVERIFY(!value());
    QCOMPARE(fieldSpy.count(), 2);
    // The table was shown earlier in the same check boxes; edits must reach the selected field
    // alone.
    QVERIFY(fx.table->wordWrap && fx.table->zOnEmpty);
}

void TestDesignerDocks::longQrTextIsHarmless()
{
    FieldFixture fx;
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    dock.onFieldChanged(fx.qr);
    const QString longText(1300, QChar(0x0416)); // Ж
    fieldTable(dock)->item(1, 1)->setText(longText);
    // The dock stores the text at full length, even though it cannot be drawn as a code.
    QCOMPARE(fx.qr->id, longText);

    // Too long for any symbol: the field paints nothing, the rest still does.
    const double s = fx.page.scaleFromMM();
    fx.qr->x = 100;
    fx.qr->y = 50;
    // The page area is 200 by 100 mm and the field, 20 mm wide, is placed at 100, 50, so all of it
    // lies inside the image. On the white ground any painted module or frame would be visible.
    QImage image(int(200 * s), int(100 * s), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        fx.qr->paint(painter, s, 0);
    }
    const QRect area(int(100 * s), int(50 * s), int(20 * s), int(20 * s));
    // Every second pixel in each direction is sampled, which keeps the number of comparisons down
    // to about a quarter.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.lvrpt"));
    QVERIFY(fx.page.saveToFile(file));
    ReportPage reloaded;
    QVERIFY(reloaded.loadFromFile(file));
    QCOMPARE(reloaded.fields.size(), 3);
    // Index 2 is the QR field, since the fixture adds it third and the order is expected to
    // survive saving and loading.
    QCOMPARE(static_cast<QrField *>(reloaded.fields.at(2))->id, longText);
}

void TestDesignerDocks::fieldFont()
{
    FieldFixture fx;
    // 11 points differs from both the 14 of a new page and the 12 chosen below, so each size seen
    // later tells where the font came from.
    fx.page.defaultFont = QFont(QStringLiteral("DejaVu Sans"), 11);
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    dock.onFieldChanged(fx.text);
    QSignalSpy fieldSpy(&dock, &StructureDockWidget::fieldUpdated);
    QSignalSpy pageSpy(&dock, &StructureDockWidget::pageUpdated);
    // Two separate spies can count signals but not tell which came first; this list records both
    // kinds in one sequence.
    QList<int> order; // 1 field, 2 page
    connect(&dock, &StructureDockWidget::fieldUpdated, this, [&] { order << 1; });
    connect(&dock, &StructureDockWidget::pageUpdated, this, [&] { order << 2; });

    ModalAnswerer answerer;
    QFont initial, accepted;
    const QFont chosen(QStringLiteral("Times New Roman"), 12);
    chooseFontByDoubleClick(fieldTable(dock), answerer, &chosen, &initial, &accepted);

    // A field that follows the page's font starts the dialog at that font.
    QCOMPARE(QFontInfo(initial).family(), QFontInfo(fx.page.defaultFont).family());
    QCOMPARE(initial.pointSize(), 11);
    // Compared with the font the dialog returned, not with the chosen one, because the dialog may
    // resolve family and style differently.
    QCOMPARE(fx.text->font, accepted);
    QJsonObject o = json(*fx.text);
    QCOMPARE(o.value(QStringLiteral("font")).toString(), accepted.toString());
    // Text and cell font both changed: one field update each, then the page's.
    QCOMPARE(order, (QList<int> { 1, 1, 2 }));
    QCOMPARE(fieldTable(dock)->item(0, 1)->text(), fontCellText(accepted));
    // pageUpdated was emitted for the field's font too, yet the page's own default must stay as it
    // was.
    QCOMPARE(fx.page.defaultFont, QFont(QStringLiteral("DejaVu Sans"), 11));

    // Showing the field again starts the dialog at its own font; Cancel
    // changes nothing and says nothing.
    dock.onFieldChanged(fx.table);
    dock.onFieldChanged(fx.text);
    // Drops the signals of the first dialog so that the sum below counts only what Cancel causes.
    fieldSpy.clear();
    pageSpy.clear();
    chooseFontByDoubleClick(fieldTable(dock), answerer, nullptr, &initial, nullptr);
    QCOMPARE(initial.toString(), accepted.toString());
    QCOMPARE(fx.text->font, accepted);
    QCOMPARE(fieldSpy.count() + pageSpy.count(), 0);
}

// The font dialog offers whole points only, while a template may hold any
// size: a field at 12.25 pt shows "12пт", like the 12 pt the dialog returns.
void TestDesignerDocks::fontBelowWholePointsReachesField()
{
    // Passing the font through the dialog first leaves the size as the one difference between
    // stored and chosen; otherwise a changed family or style name could alter the cell and hide
    // the case under test.
    const QFont whole = dialogForm(QFont(QStringLiteral("Times New Roman"), 12));
    QFont stored = whole;
    stored.setPointSizeF(12.25);
    FieldFixture fx;
    fx.text->font = stored;
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    dock.onFieldChanged(fx.text);
    QTableWidgetItem *cell = fieldTable(dock)->item(0, 1);
    const QString textBefore = cell->text();
    const QVariant fontBefore = cell->data(Qt::FontRole);
    QSignalSpy fieldSpy(&dock, &StructureDockWidget::fieldUpdated);
    QSignalSpy pageSpy(&dock, &StructureDockWidget::pageUpdated);

    QFont accepted;
    ModalAnswerer answerer;
    chooseFontByDoubleClick(fieldTable(dock), answerer, &whole, nullptr, &accepted);
    QCOMPARE(accepted.pointSizeF(), 12.0);
    // Cell text and font are the same before and after, so no item change is raised. The field
    // therefore has to get its font directly from the dialog's result and not by way of the cell.
    QCOMPARE(cell->text(), textBefore);
    QCOMPARE(cell->data(Qt::FontRole), fontBefore);
    QCOMPARE(fx.text->font, accepted);
    QCOMPARE(fieldSpy.count(), 1); // the field is redrawn all the same
    QCOMPARE(pageSpy.count(), 1);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("font.lvrpt"));
    QVERIFY(fx.page.saveToFile(file));
    ReportPage reloaded;
    QVERIFY(reloaded.loadFromFile(file));
    QCOMPARE(reloaded.fields.at(0)->font.pointSizeF(), 12.0);
    // Index 0 is the text field. The saved file must hold 12 points, not the 12.25 it had before.
    QCOMPARE(reloaded.fields.at(0)->font.toString(), accepted.toString());
}

void TestDesignerDocks::pageFont()
{
    FieldFixture fx;
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    QSignalSpy pageSpy(&dock, &StructureDockWidget::pageUpdated);
    QSignalSpy fieldSpy(&dock, &StructureDockWidget::fieldUpdated);

    ModalAnswerer answerer;
    QFont initial, accepted;
    QFont chosen(QStringLiteral("DejaVu Sans"), 13);
    chooseFontByDoubleClick(pageTable(dock), answerer, &chosen, &initial, &accepted);
    // 14 points is the default font size of a new page; the fixture does not set it.
    QCOMPARE(initial.pointSize(), 14);
    QCOMPARE(fx.page.defaultFont, accepted);
    QCOMPARE(pageTable(dock)->item(0, 1)->text(), fontCellText(accepted));
    // Text and cell font changed, then the dialog's own announcement.
    QCOMPARE(pageSpy.count(), 3);
    QCOMPARE(fieldSpy.count(), 0);

    // The same font again changes no cell: only the final announcement.
    pageSpy.clear();
    chooseFontByDoubleClick(pageTable(dock), answerer, &accepted, nullptr, nullptr);
    QCOMPARE(pageSpy.count(), 1);
    QCOMPARE(fx.page.defaultFont, accepted);

    // 13.25 -> 13 pt changes no cell either, and still reaches the page.
    QFont finer = accepted;
    finer.setPointSizeF(13.25);
    // Written straight to the page, past the dock, so the cell still shows 13 points and agrees
    // with what the dialog is going to return.
    fx.page.defaultFont = finer;
    pageSpy.clear();
    chooseFontByDoubleClick(pageTable(dock), answerer, &accepted, nullptr, nullptr);
    QCOMPARE(pageSpy.count(), 1);
    QCOMPARE(fx.page.defaultFont.pointSizeF(), 13.0);
}

void TestDesignerDocks::fontDialogOnlyFromFontCell()
{
    FieldFixture fx;
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    dock.onFieldChanged(fx.text);
    ModalAnswerer answerer;
    QTableWidget *t = fieldTable(dock);
    // The dialog belongs to row 0, column 1. The cells tried are the right row with the wrong
    // column, the right column with the wrong row, and neither.
    for (const auto &cell :
        { QPair<int, int>(0, 0), QPair<int, int>(2, 1), QPair<int, int>(1, 0) }) {
        emit t->cellDoubleClicked(cell.first, cell.second);
        emit pageTable(dock)->cellDoubleClicked(cell.first, cell.second);
    }
    // A dialog opened from a queued call would appear only later. Without this wait the check
    // below could pass too early.
    QVERIFY(lvtest::waitForEarlierTimers(0)); // anything they queued has run
    QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.report()));
}

void TestDesignerDocks::pageTableShowsPage()
{
    ReportPage page;
    page.setPageSize(QPagedPaintDevice::A5);
    page.setOrientation(QPrinter::Portrait);
    page.setPagesCount(3);
    page.printBackgroundImage = true;
    page.defaultFont = QFont(QStringLiteral("Times New Roman"), 14);

    StructureDockWidget dock;
    // Set up before the page is given to the dock, because the signals raised by the first filling
    // are what gets counted below.
    QSignalSpy pageSpy(&dock, &StructureDockWidget::pageUpdated);
    dock.setReportPage(&page);
    QCOMPARE(dock.currentType(), StructureDockWidget::StructurePage);
    QCOMPARE(cellWidget<QComboBox>(dock, "pageSizeCombo")->currentText(), QStringLiteral("A5"));
    QCOMPARE(cellWidget<QComboBox>(dock, "orientationCombo")->currentText(),
        QStringLiteral("Портретная"));
    QCOMPARE(cellWidget<QComboBox>(dock, "pagesCountCombo")->currentText(), QStringLiteral("3"));
    QVERIFY(cellWidget<QCheckBox>(dock, "printBackgroundCheck")->isChecked());
    QCOMPARE(pageTable(dock)->item(0, 1)->text(), fontCellText(page.defaultFont));
    QFont cellFont = page.defaultFont;
    cellFont.setPointSize(8);
    QCOMPARE(pageTable(dock)->item(0, 1)->data(Qt::FontRole).value<QFont>(), cellFont);
    // The font cell's text and font both changed: each re-assigns the
    // (equal) default font; the page controls wrote nothing.
    QCOMPARE(pageSpy.count(), 2);
    QCOMPARE(page.pageSize(), int(QPagedPaintDevice::A5));
    QCOMPARE(page.pagesCount(), 3);
    QCOMPARE(page.defaultFont, QFont(QStringLiteral("Times New Roman"), 14));

    // Filling in the same page again leaves every cell equal to what it was, so no item change is
    // raised and nothing is announced.
    pageSpy.clear();
    dock.setReportPage(&page);
    QCOMPARE(pageSpy.count(), 0);
}

// "expected" holds the enum value as an int: 8 for A3, 9 for A5, 1 for landscape. For the check
// box it is the flag itself, and "choice" is unused.
void TestDesignerDocks::pageControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("expected");

    QTest::newRow("A3") << "pageSizeCombo"
                        << "A3"
                        << "pageSize" << 8;
    QTest::newRow("A5") << "pageSizeCombo"
                        << "A5"
                        << "pageSize" << 9;
    QTest::newRow("landscape") << "orientationCombo"
                               << "Альбомная"
                               << "orientation" << 1;
    QTest::newRow("two pages") << "pagesCountCombo"
                               << "2"
                               << "pagesCount" << 2;
    QTest::newRow("print background") << "printBackgroundCheck"
                                      << ""
                                      << "printBackground" << 1;
}

void TestDesignerDocks::pageControls()
{
    QFETCH(QString, control);
    QFETCH(QString, choice);
    QFETCH(QString, property);
    QFETCH(int, expected);

    ReportPage page;
    // Set explicitly so that choosing landscape is a real change; a combo sends no change signal
    // when its current entry is selected again.
    page.setOrientation(QPrinter::Portrait);
    StructureDockWidget dock;
    dock.setReportPage(&page);
    QSignalSpy pageSpy(&dock, &StructureDockWidget::pageUpdated);

    // The lookup fails for the check box, which is no QComboBox, and the click in the else branch
    // is used instead.
    if (auto *combo = cellWidget<QComboBox>(dock, qPrintable(control)))
        combo->setCurrentIndex(combo->findText(choice));
    else
        cellWidget<QCheckBox>(dock, qPrintable(control))->click();
    QCOMPARE(pageSpy.count(), 1);

    if (property == QLatin1String("pageSize")) {
        QCOMPARE(page.pageSize(), expected);
        // The page keeps its own value beside the printer's layout. Both are checked because a
        // choice has to reach the two of them.
        QCOMPARE(int(page.printer()->pageLayout().pageSize().id()), expected);
    } else if (property == QLatin1String("orientation")) {
        QCOMPARE(page.orientation(), expected);
        QCOMPARE(int(page.printer()->pageLayout().orientation()), expected);
    } else if (property == QLatin1String("pagesCount")) {
        QCOMPARE(page.pagesCount(), expected);
    } else {
        QCOMPARE(int(page.printBackgroundImage), expected);
    }
}

// Six pages and Letter are not among the combo entries. The combos then show nothing, and the page
// must keep its values instead of being given the nearest entry.
void TestDesignerDocks::unknownPageValuesLeaveCombosEmpty()
{
    ReportPage page;
    page.setPagesCount(6);
    page.setPageSize(QPagedPaintDevice::Letter);
    StructureDockWidget dock;
    dock.setReportPage(&page);
    QCOMPARE(cellWidget<QComboBox>(dock, "pagesCountCombo")->currentIndex(), -1);
    QCOMPARE(cellWidget<QComboBox>(dock, "pageSizeCombo")->currentIndex(), -1);
    QCOMPARE(page.pagesCount(), 6);
    QCOMPARE(page.pageSize(), int(QPagedPaintDevice::Letter));
}

void TestDesignerDocks::newPageForgetsSelectedField()
{
    // Held by pointer so that the old page can be destroyed in the middle of the test while the
    // dock lives on.
    auto first = std::make_unique<FieldFixture>();
    StructureDockWidget dock;
    dock.setReportPage(&first->page);
    dock.onFieldChanged(first->text);
    ReportPage second;
    // The dock has to let go of the selected field here, while it still exists. A pointer kept
    // past this call would dangle after the reset below, and the edits that follow would use it.
    dock.setReportPage(&second);
    first.reset(); // the old page and its fields are gone

    QSignalSpy fieldSpy(&dock, &StructureDockWidget::fieldUpdated);
    cellWidget<QCheckBox>(dock, "wordWrapCheck")->click();
    cellWidget<QCheckBox>(dock, "zOnEmptyCheck")->click();
    auto *hor = cellWidget<QComboBox>(dock, "horAlignCombo");
    // Always lands on another entry: the last wraps round to the first, and an empty combo at
    // index -1 goes to 0.
    hor->setCurrentIndex((hor->currentIndex() + 1) % hor->count());
    // Called directly, since setting the same text again would raise no item change.
    dock.onTblFieldItemChanged(fieldTable(dock)->item(2, 1));
    QCOMPARE(fieldSpy.count(), 0);
}

// ---------------------------------------------------------------- data dock

void TestDesignerDocks::dataDockForm()
{
    DataManagerDockWidget dock;
    QCOMPARE(dock.objectName(), QStringLiteral("DataManagerDockWidget"));
    QCOMPARE(dock.windowTitle(), QStringLiteral("Менеджер переменных"));
    QVERIFY(dock.isFloating());
    QCOMPARE(dock.features(), QDockWidget::DockWidgetFeatures(QDockWidget::DockWidgetClosable));
    QCOMPARE(dock.sizeHint().width(), 400);
    auto *table = dock.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QVERIFY(table);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->dragDropMode(), QAbstractItemView::DragOnly);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Переменная"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Пример значения"));
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    dock.resize(300, 200);
    // The table is 10 narrower and 25 lower than the dock: 300 by 200 leaves 290 by 175. The
    // resize may take effect only after events are processed, hence the retrying comparison.
    QTRY_COMPARE(table->size(), QSize(290, 175));
}

void TestDesignerDocks::dataDockRows_data()
{
    QTest::addColumn<PageSetup>("setup");
    QTest::addColumn<QStringList>("rows");

    // Builds a model from header labels and a first row; an empty first row gives a model without
    // rows. Each model is added to keep, which the running test deletes at the end.
    auto model
        = [](QList<QObject *> &keep, const QStringList &headers, const QStringList &firstRow) {
              auto *m = new QStandardItemModel(0, headers.size());
              m->setHorizontalHeaderLabels(headers);
              if (!firstRow.isEmpty()) {
                  QList<QStandardItem *> row;
                  for (const QString &v : firstRow)
                      row << new QStandardItem(v);
                  m->appendRow(row);
                  QList<QStandardItem *> second;
                  // Samples must come from the first row; this text would show up in the table if
                  // a later row were used.
                  for (int c = 0; c < headers.size(); ++c)
                      second << new QStandardItem(QStringLiteral("second row"));
                  m->appendRow(second);
              }
              keep << m;
              return m;
          };

    QTest::newRow("empty page") << PageSetup([](ReportPage &, QList<QObject *> &) {})
                                << QStringList();
    // The name " City " is listed as $V{city}, while the value keeps its capital letter.
    QTest::newRow("name trimmed and lower-cased") << PageSetup(
        [](ReportPage &p, QList<QObject *> &) {
            p.setReportVariable(QStringLiteral(" City "), QStringLiteral("Тверь"));
        }) << QStringList { QStringLiteral("$V{city}|Тверь") };
    QTest::newRow("variables, then model columns")
        << PageSetup([model](ReportPage &p, QList<QObject *> &keep) {
               p.setReportVariable(QStringLiteral("b"), 2);
               p.setReportVariable(QStringLiteral("a"), QStringLiteral("first"));
               p.addModel(QStringLiteral("m"),
                   model(keep, { QStringLiteral("name"), QStringLiteral("rate") },
                       { QStringLiteral("Анна"), QStringLiteral("1.5") }),
                   false);
           })
        << QStringList { QStringLiteral("$V{a}|first"), QStringLiteral("$V{b}|2"),
               QStringLiteral("$D{m.name}|Анна"), QStringLiteral("$D{m.rate}|1.5") };
    // A QDate is shown in ISO form, year first.
    QTest::newRow("date") << PageSetup([](ReportPage &p, QList<QObject *> &) {
        p.setReportVariable(QStringLiteral("date"), QDate(2024, 5, 17));
    }) << QStringList { QStringLiteral("$V{date}|2024-05-17") };
    // Model names are lower-cased and sorted, so alpha precedes Zeta though it is added second.
    // Columns keep the model's order: k stays before j.
    QTest::newRow("models by name, columns in order; no rows, no samples")
        << PageSetup([model](ReportPage &p, QList<QObject *> &keep) {
               p.addModel(QStringLiteral("Zeta"),
                   model(keep, { QStringLiteral("z1") }, { QStringLiteral("v") }), false);
               p.addModel(QStringLiteral("alpha"),
                   model(keep, { QStringLiteral("k"), QStringLiteral("j") }, {}), false);
           })
        << QStringList { QStringLiteral("$D{alpha.k}|"), QStringLiteral("$D{alpha.j}|"),
               QStringLiteral("$D{zeta.z1}|v") };
    QTest::newRow("a freed model gets no rows") << PageSetup(
        [model](ReportPage &p, QList<QObject *> &keep) {
            p.addModel(QStringLiteral("gone"),
                model(keep, { QStringLiteral("x") }, { QStringLiteral("1") }), false);
            p.addModel(QStringLiteral("kept"),
                model(keep, { QStringLiteral("y") }, { QStringLiteral("2") }), false);
            // takeFirst() removes the pointer from the list as well, so qDeleteAll() in the test
            // does not delete it a second time. The variable set afterwards changes the page once
            // more while the freed model's name is still registered.
            delete keep.takeFirst();
            p.setReportVariable(QStringLiteral("v"), QString());
        }) << QStringList { QStringLiteral("$V{v}|"), QStringLiteral("$D{kept.y}|2") };
}

void TestDesignerDocks::dataDockRows()
{
    QFETCH(PageSetup, setup);
    QFETCH(QStringList, rows);
    ReportPage page;
    DataManagerDockWidget dock;
    // The dock gets the page while it is still empty, so the rows seen later come from following
    // the page's changes and not from the first filling.
    dock.setReportPage(&page);
    QList<QObject *> keep;
    setup(page, keep);
    auto *table = dock.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(tableRows(table), rows);
    qDeleteAll(keep);
}

void TestDesignerDocks::dataDockFollowsPage()
{
    ReportPage first, second;
    first.setReportVariable(QStringLiteral("one"), 1);
    second.setReportVariable(QStringLiteral("two"), 2);
    DataManagerDockWidget dock;
    auto *table = dock.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    dock.setReportPage(&first);
    QCOMPARE(tableRows(table), QStringList { QStringLiteral("$V{one}|1") });
    dock.setReportPage(&second);
    QCOMPARE(tableRows(table), QStringList { QStringLiteral("$V{two}|2") });
    second.setReportVariable(QStringLiteral("three"), 3);
    QCOMPARE(tableRows(table),
        (QStringList { QStringLiteral("$V{three}|3"), QStringLiteral("$V{two}|2") }));
    // The dock has moved on to the second page, so a change in the first must not add a row. Two
    // remain: three and two.
    first.setReportVariable(QStringLiteral("zzz"), 0);
    QCOMPARE(table->rowCount(), 2);
    second.clearDataManager();
    QCOMPARE(table->rowCount(), 0);
}

void TestDesignerDocks::dataDockDragData()
{
    ReportPage page;
    page.setReportVariable(QStringLiteral("last_name"), QStringLiteral("Иванова"));
    DataManagerDockWidget dock;
    dock.setReportPage(&page);
    auto *table = dock.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QAbstractItemModel *model = table->model();
    // mimeData() hands a new object to its caller, so it needs an owner. Both cells of the row are
    // passed, as when a whole row is dragged.
    std::unique_ptr<QMimeData> data(model->mimeData({ model->index(0, 0), model->index(0, 1) }));
    QVERIFY(data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")));
    // The canvas takes the display text of the first cell.
    QStandardItemModel decoded;
    // Dropping onto an empty model decodes the data the way a receiver would and puts the dragged
    // cells at row 0, columns 0 and 1.
    QVERIFY(decoded.dropMimeData(data.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    QCOMPARE(decoded.index(0, 0).data().toString(), QStringLiteral("$V{last_name}"));
    QCOMPARE(decoded.index(0, 1).data().toString(), QStringLiteral("Иванова"));
}

// These are the visible rows of rowVisibility_data() without the ones that are not typed into. For
// text 0, 6, 7, 8 and 13 drop out, leaving seven.
void TestDesignerDocks::tabCyclesTheShownValues_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("rows"); // the typed value rows shown, in order
    QTest::newRow("text") << 1 << QList<int> { 1, 2, 3, 4, 5, 11, 12 };
    QTest::newRow("table") << 2 << QList<int> { 2, 3, 10 };
    QTest::newRow("QR code") << 3 << QList<int> { 1, 2, 3, 4 };
}

void TestDesignerDocks::tabCyclesTheShownValues()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, rows);
    FieldFixture fx;
    StructureDockWidget dock;
    dock.setReportPage(&fx.page);
    dock.show();
    dock.activateWindow();
    // Without an active window QApplication::focusWidget() returns null, and the keys below would
    // have no target.
    QVERIFY(QTest::qWaitForWindowActive(&dock));
    // Kinds start at 1 and list indexes at 0; the fixture adds its fields in the order of their
    // kinds.
    dock.onFieldChanged(fx.page.fields.at(kind - 1));
    QTableWidget *t = fieldTable(dock);
    // The row whose value the open editor edits; -1 without one.
    auto editedRow = [t]() {
        QWidget *focus = QApplication::focusWidget();
        // A line edit inside the table with column 1 current means that a value is being typed. A
        // focused combo or the bare table gives -1, so stopping on one of them fails the
        // comparison.
        return qobject_cast<QLineEdit *>(focus) && t->isAncestorOf(focus) && t->currentColumn() == 1
            ? t->currentRow()
            : -1;
    };
    t->setFocus();
    t->setCurrentCell(rows.first(), 1);
    // F2 opens the editor on the current cell. From then on the keys go to whichever widget has
    // focus, which is looked up again at each step because every row has its own editor.
    QTest::keyClick(t, Qt::Key_F2);
    QCOMPARE(editedRow(), rows.first());

    // Tab runs through the shown values and back to the first, Shift+Tab
    // the other way; names, combos and hidden rows are passed over.
    for (int i = 1; i <= rows.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The remainder closes the circle. For the QR rows 1, 2, 3, 4 the fourth Tab gives 4 % 4 =
        // 0 and so row 1 again.
        QCOMPARE(editedRow(), rows.at(i % rows.size()));
    }
    // The loop above ended on the first row, so the first step back must reach the last one. For a
    // table the order is 10, 3, 2.
    for (int i = rows.size() - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(editedRow(), rows.at(i));
    }
}

LV_TEST_MAIN(TestDesignerDocks)
#include "tst_designerdocks.moc"
