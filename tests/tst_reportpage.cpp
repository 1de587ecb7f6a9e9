// The report page's model: defaults, report variables and their
// substitution, table models and their binding to table fields.
#include "qrfield.h"
#include "reportpage.h"
#include "tablefield.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

// The tests share no state: each builds its own page, variables and models. QtTest runs a slot
// ending in _data first, then the slot of the base name once for each row, so the two names of a
// pair must change together.
class TestReportPage : public QObject
{
    Q_OBJECT
private slots:
    void newPageAndFields();
    void substitution_data();
    void substitution();
    void unknownNameIsAddedSilently();
    void escapingForMarkup();
    void modelsByNormalisedName();
    void deletedModelReadsAsAbsent();
    void tableBindsWhenModelArrives();
    void modelPlaceholders_data();
    void modelPlaceholders();
    void fieldFontAndFlags();
    void fontPixelSize();
};

void TestReportPage::newPageAndFields()
{
    ReportPage page;
    QCOMPARE(page.pagesCount(), 1);
    QCOMPARE(page.orientation(), 1);
    QCOMPARE(page.pageSize(), 0);
    QVERIFY(!page.replaceExpressions());
    QVERIFY(page.pixmap().isNull());
    QVERIFY(page.fields.isEmpty());
    QCOMPARE(page.defaultFont.family(), QStringLiteral("Times New Roman"));
    QCOMPARE(page.defaultFont.pointSize(), 14);
    // The scale is pixels per millimetre, from the printer's logical resolution. The next check
    // also ties it to 96 dpi: 96 / 25.399931 = 3.7795. A printer reporting another resolution
    // fails here, and the pixel sizes expected in fontPixelSize() rest on the same scale.
    QCOMPARE(page.scaleFromMM(), page.printer()->logicalDpiX() / 25.399931);
    QVERIFY(qAbs(page.scaleFromMM() - 3.7795) < 0.001);
    // The model's orientation 1 is the printer's Landscape and 0 its Portrait, so the number kept
    // by the page and the printer's own layout are checked as a pair, here and after the setters.
    QCOMPARE(page.printer()->pageLayout().orientation(), QPageLayout::Landscape);
    QVERIFY(page.printer()->fullPage());

    // A setter has to change both the page's own value and the printer's layout. If it changed
    // just one, the page would report a different paper from the one its printer uses.
    page.setOrientation(QPrinter::Portrait);
    page.setPageSize(QPagedPaintDevice::A5);
    QCOMPARE(page.orientation(), 0);
    QCOMPARE(page.pageSize(), int(QPagedPaintDevice::A5));
    QCOMPARE(page.printer()->pageLayout().orientation(), QPageLayout::Portrait);
    QCOMPARE(page.printer()->pageLayout().pageSize().id(), QPageSize::A5);

    TextField text;
    QCOMPARE(text.type(), 1);
    QCOMPARE(text.width, 20.0);
    QCOMPARE(text.height, 6.0);
    QCOMPARE(text.alignFlags, quint16(0));
    // A field can exist without a page, and calculateGeometry() must cope with that. The flag
    // starts out false and is set by the call.
    QVERIFY(!text.page);
    QVERIFY(!text.geometryIsCalculated());
    text.calculateGeometry();
    QVERIFY(text.geometryIsCalculated());

    TableField table;
    QCOMPARE(table.type(), 2);
    QVERIFY(table.headerIsVisible);
    QVERIFY(table.drawBorders);
    QCOMPARE(table.previewRowCount, quint8(1));
    QCOMPARE(table.columnCount, quint8(0));
    QCOMPARE(table.splitsCount, 0);
    QCOMPARE(table.minColumnWidth, 10.0);
    QCOMPARE(table.cellPadding, 1.0);

    QrField qr;
    QCOMPARE(qr.type(), 3);
    QCOMPARE(qr.qrPainter.border, 4);
    QCOMPARE(qr.qrPainter.background.color(), QColor(Qt::white));
    QCOMPARE(qr.qrPainter.foreground.color(), QColor(Qt::black));
}

// Names are trimmed and put in lower case, both when stored and when looked up. An unknown or
// empty name yields empty text, while an opener without its closing brace leaves the whole text as
// it was.
void TestReportPage::substitution_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name in lower case") << "$V{full_name}" << "Иванов";
    QTest::newRow("name with blanks and capitals") << "$V{ FULL_NAME }" << "Иванов";
    QTest::newRow("two placeholders") << "$V{a}$V{b}" << "12";
    // The closing brace has to be sought after the opener. A search from the start of the text
    // would find the brace at position 0 and miss the placeholder.
    QTest::newRow("brace before the opener") << "} $V{a}" << "} 1";
    QTest::newRow("unknown name is empty") << "[$V{missing}]" << "[]";
    QTest::newRow("empty name") << "<$V{}>" << "<>";
    QTest::newRow("unterminated opener") << "x $V{a" << "x $V{a";
    // In these literals the doubled backslash stands for two characters, a backslash and an n.
    // They become a line break, except when an unterminated opener makes the method hand the text
    // back untouched.
    QTest::newRow("unterminated keeps backslash-n") << "x\\ny $V{a" << "x\\ny $V{a";
    QTest::newRow("backslash-n between words") << "A\\nB" << "A\nB";
    QTest::newRow("backslash-n inside a value") << "$V{lines}" << "one\ntwo";
    // An inserted value is not scanned again. Rescanning would never finish on this row, and on
    // the next it would turn the first half into 1, giving "1|1" instead of "$V{a}|1".
    QTest::newRow("value that is its own placeholder") << "$V{self}" << "$V{self}";
    QTest::newRow("value holding another placeholder") << "$V{ref}|$V{a}" << "$V{a}|1";
    QTest::newRow("no placeholder") << "plain" << "plain";
    QTest::newRow("lower-case opener is no placeholder") << "$v{a}" << "$v{a}";
    QTest::newRow("number value") << "$V{n}" << "42";
}

void TestReportPage::substitution()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ReportPage page;
    // Stored with blanks and capitals on purpose: the rows ask for it as "full_name" and "
    // FULL_NAME ", so it is found just when storing and looking up normalise alike.
    page.setReportVariable(QStringLiteral(" Full_Name "), QStringLiteral("Иванов"));
    page.setReportVariable(QStringLiteral("a"), QStringLiteral("1"));
    page.setReportVariable(QStringLiteral("B"), QStringLiteral("2"));
    page.setReportVariable(QStringLiteral("lines"), QStringLiteral("one\\ntwo"));
    page.setReportVariable(QStringLiteral("self"), QStringLiteral("$V{self}"));
    page.setReportVariable(QStringLiteral("ref"), QStringLiteral("$V{a}"));
    page.setReportVariable(QStringLiteral("n"), 42);
    QCOMPARE(page.replaceFromVariables(text), expected);
}

void TestReportPage::unknownNameIsAddedSilently()
{
    ReportPage page;
    QSignalSpy spy(&page, &ReportPage::dataUpdated);
    page.setReportVariable(QStringLiteral("x"), 1);
    QCOMPARE(spy.count(), 1);
    // Looking up an unknown name records it with an invalid value but does not emit dataUpdated,
    // so the count stays at 1 from setReportVariable().
    QCOMPARE(page.replaceFromVariables(QStringLiteral("$V{ Missing }")), QString());
    // This check is needed beside the next one, because value() returns an invalid QVariant for an
    // absent key too.
    QVERIFY(page.variables.contains(QStringLiteral("missing")));
    QVERIFY(!page.variables.value(QStringLiteral("missing")).isValid());
    QCOMPARE(spy.count(), 1);

    page.clearDataManager();
    QCOMPARE(spy.count(), 2);
    QVERIFY(page.variables.isEmpty());
}

// Escaping touches the inserted values and not the text around them: the <b> tags stay markup,
// while the angle brackets in the subject become entities. An entity already in a value is kept,
// so &nbsp; does not turn into &amp;nbsp;.
void TestReportPage::escapingForMarkup()
{
    ReportPage page;
    page.setReportVariable(QStringLiteral("subject"), QStringLiteral("Алгебра <углубл.>"));
    page.setReportVariable(QStringLiteral("blank"), QStringLiteral("&nbsp;"));
    const QString text = QStringLiteral("<b>$V{subject}</b>$V{blank}");
    QCOMPARE(page.replaceFromVariables(text, true),
             QStringLiteral("<b>Алгебра &lt;углубл.&gt;</b>&nbsp;"));
    // Without escaping (the QR code encodes the raw text).
    QCOMPARE(page.replaceFromVariables(text), QStringLiteral("<b>Алгебра <углубл.></b>&nbsp;"));
}

void TestReportPage::modelsByNormalisedName()
{
    // The page is on the heap so that the test can delete it midway. The QPointers then turn null
    // for models that were deleted with it.
    auto *page = new ReportPage;
    QPointer<QStandardItemModel> m1 = new QStandardItemModel;
    QPointer<QStandardItemModel> m2 = new QStandardItemModel;
    QSignalSpy spy(page, &ReportPage::dataUpdated);
    // The last argument hands the model over: with true the page becomes its QObject parent and
    // deletes it, with false the caller keeps it. Replacing the model or clearing the page drops
    // the name but leaves that parent in place.
    page->addModel(QStringLiteral("ViewZelDetails"), m1, true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page->getModel(QStringLiteral(" viewzeldetails ")), m1.data());
    QCOMPARE(m1->parent(), page);
    QVERIFY(!page->getModel(QStringLiteral("other")));
    QVERIFY(!page->models.contains(QStringLiteral("other"))); // a lookup never adds

    page->addModel(QStringLiteral("VIEWZELDETAILS"), m2, false);
    QCOMPARE(page->getModel(QStringLiteral("ViewZelDetails")), m2.data());
    QVERIFY(m1); // replaced, not deleted

    page->clearDataManager();
    QVERIFY(!page->getModel(QStringLiteral("ViewZelDetails")));
    QVERIFY(m1); // still the page's child

    delete page;
    QVERIFY(!m1); // owned: deleted with the page
    QVERIFY(m2);  // not owned
    delete m2;
}

void TestReportPage::deletedModelReadsAsAbsent()
{
    ReportPage page;
    auto *table = new TableField;
    table->page = &page;
    table->mModelName = QStringLiteral("subjects");
    table->columnCount = 1;
    table->columnIds = {QStringLiteral("$D{subjects.name}")};
    page.fields << table;
    auto *model = new QStandardItemModel(2, 1);
    model->setHorizontalHeaderLabels({QStringLiteral("name")});
    page.addModel(QStringLiteral("subjects"), model, false);
    QCOMPARE(table->boundModel(), model);
    // The model goes without the page being told. Both the lookup by name and the table's binding
    // must then give null instead of a dangling pointer.
    delete model;
    QVERIFY(!page.getModel(QStringLiteral("subjects")));
    QVERIFY(!table->boundModel());
    page.previewReport(true, 0, false, 99); // sets the mode, prints nothing
    table->calculateGeometry();
    // Zero rows, neither the 2 that the deleted model had nor the 1 that previewRowCount starts
    // with.
    QCOMPARE(table->rowCount, 0);
}

// The table names its model before there is one, and addModel() binds it later, matching "Marks"
// with "marks" and "MARKS". Adding a second model under that name must rebuild columnIndex, or a
// column could point past the new model's single column.
void TestReportPage::tableBindsWhenModelArrives()
{
    ReportPage page;
    auto *table = new TableField;
    table->page = &page;
    table->setModelName(QStringLiteral("Marks"));
    page.fields << table;
    QVERIFY(!table->boundModel());

    // Both models are on the stack, so they are added as not owned. Declared after the page, they
    // are destroyed before it, while the page still has one registered.
    QStandardItemModel first(1, 2);
    first.setHorizontalHeaderLabels({QStringLiteral("name"), QStringLiteral("old")});
    page.addModel(QStringLiteral("marks"), &first, false);
    QCOMPARE(table->boundModel(), &first);
    // The default of -1 tells a missing column from column 0, which is a valid index.
    QCOMPARE(table->columnIndex.value(QStringLiteral("old"), -1), 1);

    // Another model under the same name: the old columns are forgotten.
    QStandardItemModel second(1, 1);
    second.setHorizontalHeaderLabels({QStringLiteral("name")});
    page.addModel(QStringLiteral("MARKS"), &second, false);
    QCOMPARE(table->boundModel(), &second);
    QVERIFY(!table->columnIndex.contains(QStringLiteral("old")));
    QCOMPARE(table->columnIndex.value(QStringLiteral("name"), -1), 0);
}

// The model part of a placeholder ignores case and outer blanks, but the column part must equal
// the header label exactly: "Rate" does not find "rate" and yields empty text. A placeholder
// naming a model other than the table's own is left as it stands.
void TestReportPage::modelPlaceholders_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // Cell values are escaped for the HTML of the cell.
    QTest::newRow("own model") << "$D{ViewZelDetails.name}" << "Алгебра &lt;углубл.&gt;";
    QTest::newRow("model part in another case")
        << "$D{viewzeldetails.rate}: $D{VIEWZELDETAILS.name}" << "5: Алгебра &lt;углубл.&gt;";
    QTest::newRow("model part with blanks") << "$D{ ViewZelDetails .rate}" << "5";
    QTest::newRow("column part is exact") << "[$D{ViewZelDetails.Rate}]" << "[]";
    QTest::newRow("another model stays") << "$D{ViewZelCertificates.name}"
                                         << "$D{ViewZelCertificates.name}";
    // One unterminated opener stops the whole replacement, so even the complete $V{v} before it is
    // kept.
    QTest::newRow("unterminated stops, no variables either")
        << "$V{v} $D{ViewZelDetails.name" << "$V{v} $D{ViewZelDetails.name";
    QTest::newRow("variables after cells") << "$D{ViewZelDetails.rate} $V{v}" << "5 x&lt;y";
    // A cell's value is inserted once and not expanded again, and the search goes on behind it, so
    // the rate after the bar still becomes 5.
    QTest::newRow("value holding its own opener")
        << "$D{ViewZelDetails.loop}|$D{ViewZelDetails.rate}" << "$D{ViewZelDetails.loop}|5";
    QTest::newRow("entity from the loader survives") << "$D{ViewZelDetails.blank}" << "&nbsp;";
}

void TestReportPage::modelPlaceholders()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    ReportPage page;
    page.setReportVariable(QStringLiteral("v"), QStringLiteral("x<y"));
    QStandardItemModel model(1, 4);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("name"), QStringLiteral("rate"), QStringLiteral("loop"), QStringLiteral("blank")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Алгебра <углубл.>")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("5")));
    model.setItem(0, 2, new QStandardItem(QStringLiteral("$D{ViewZelDetails.loop}")));
    model.setItem(0, 3, new QStandardItem(QStringLiteral("&nbsp;")));
    auto *table = new TableField;
    table->page = &page;
    table->mModelName = QStringLiteral("ViewZelDetails");
    page.fields << table;
    page.addModel(QStringLiteral("ViewZelDetails"), &model, false);

    // The table's own flag decides here. The page's replaceExpressions keeps its initial false
    // throughout, yet the second call replaces both cells and variables.
    table->replaceExpressions = false;
    QCOMPARE(table->replaceFromModel(expression, 0), expression); // preview mode
    table->replaceExpressions = true;
    QCOMPARE(table->replaceFromModel(expression, 0), expected);
}

// A field takes its own font if one was set, else the page's default font. Without a page it falls
// back on its own, even when unset.
void TestReportPage::fieldFontAndFlags()
{
    ReportPage page;
    TextField field;
    QCOMPARE(field.getFont(), QFont()); // no page: its own font
    field.page = &page;
    QCOMPARE(field.getFont(), page.defaultFont);
    QFont arial(QStringLiteral("Arial"), 10);
    field.font = arial;
    QCOMPARE(field.getFont(), arial);

    field.alignFlags = Qt::AlignRight | Qt::AlignVCenter;
    field.wordWrap = true;
    // An argument of 0 means the field's own alignment, and any other value used here takes its
    // place. Word wrap follows the wordWrap member alone: it is added when true and removed from
    // the argument when false.
    QCOMPARE(field.flags(0), int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap));
    field.wordWrap = false;
    QCOMPARE(field.flags(Qt::AlignLeft | Qt::TextWordWrap), int(Qt::AlignLeft));
}

void TestReportPage::fontPixelSize()
{
    ReportPage page;
    const double scale = page.scaleFromMM();
    // At 96 dpi a point is 96 / 72 pixels, and the result is cut to a whole number: 14 points give
    // 18.67, hence 18 and not 19, and 12 points give 16.
    QCOMPARE(AbstractField::pixelSizeFor(QFont(QStringLiteral("Times New Roman"), 14), scale), 18);
    QCOMPARE(AbstractField::pixelSizeFor(QFont(QStringLiteral("Times New Roman"), 12), scale), 16);
    QFont half(QStringLiteral("Arial"));
    // A half point must count: 10.5 points give 14 pixels, where 10 would give 13.33 and so 13.
    half.setPointSizeF(10.5);
    QCOMPARE(AbstractField::pixelSizeFor(half, scale), 14);
}

// The moc include has to follow the class, since a Q_OBJECT class declared in a .cpp file gets its
// meta-object code compiled into that same file.
LV_TEST_MAIN(TestReportPage)
#include "tst_reportpage.moc"
