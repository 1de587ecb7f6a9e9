// Printing a report page page by page: the prompts and their order, one
// print job a page, the background and overflow questions, failed jobs,
// the preview windows; and end to end through the private CUPS queue.
#include "modalanswerer.h"
#include "printqueue.h"
#include "reportpage.h"
#include "tablefield.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Allowed error in each direction on either axis. A word expected at 40 mm passes at 40.5 mm and
// fails at 40.6 mm.
constexpr double kTolMm = 0.5;
// The two page prompts take turns: kTurn comes after the first, third and every other odd page,
// kNext after the even ones.
const QString kTurn = QStringLiteral("Переверните страницу!");
const QString kNext = QStringLiteral("Вставьте следующий лист");
const QString kBackground = QStringLiteral("Включена печать фона.\nПродолжить?!");
// Only the beginning of the question. The expectations match a box by this part, while
// promptsTheUserSees compares the whole text.
const QString kOverflow = QStringLiteral("Данные таблиц не помещаются");

// The id doubles as the word that the tests later look for in the printed PDF. The link is made
// both ways, the page in the field and the field in the page's list. The y is measured from the
// top of the whole stack of pages, not from the top of one page.
TextField *addText(ReportPage &page, double x, double y, const QString &id)
{
    auto *f = new TextField;
    f->x = x;
    f->y = y;
    f->width = 90;
    f->height = 10;
    f->id = id;
    f->page = &page;
    page.fields << f;
    return f;
}

// A landscape template of `pages` pages with the word "СтрN" on page N at
// (30 + 10 N, 40 + 5 N) mm of that page. Pages are stacked at the height of
// the printer's page rectangle in whole device pixels, as the designer
// shows them.
void fillPages(ReportPage &page, int pages)
{
    page.setPagesCount(pages);
    // Dividing by the scale turns device pixels into millimetres. The word of page 1 is placed at
    // y = pageHeight + 45 in the stack and has to come out at 45 mm on its own sheet, with x at 40
    // mm.
    const double pageHeight = page.printer()->pageRect(QPrinter::DevicePixel).height() / page.scaleFromMM();
    for (int n = 0; n < pages; ++n)
        addText(page, 30 + 10 * n, n * pageHeight + 40 + 5 * n, QStringLiteral("Стр%1").arg(n));
}

// One flat colour, so the sample taken from the middle of the rendered page doesn't depend on how
// the picture is scaled.
QPixmap solid(const QColor &c)
{
    QPixmap p(200, 140);
    p.fill(c);
    return p;
}

// The colour in the middle of a PDF page, rendered.
QColor middleColour(const QString &pdf, const QString &dir)
{
    const QImage img(PdfTools::renderPage(pdf, 0, 20, dir));
    // The invalid colour makes near() fail. A rendering that went wrong therefore can't pass for a
    // dark picture.
    if (img.isNull())
        return QColor();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

// Compared by grey level: a raw queue without a driver offers only grey
// scale, so Qt sends the pictures in grey.
bool near(const QColor &a, const QColor &b)
{
    // The two background colours stay apart even in grey: qGray gives 87 for pure red and 39 for
    // pure blue, a difference of 48 against the limit of 20. White paper is at 255, so a missing
    // picture is noticed too.
    return a.isValid() && qAbs(qGray(a.rgb()) - qGray(b.rgb())) < 20;
}

// Clicks as the user would, which also closes the box. A widget that is no message box, or a box
// without that button, is left as it is.
void answerBox(QWidget *w, QMessageBox::StandardButton button)
{
    auto *box = qobject_cast<QMessageBox *>(w);
    if (box && box->button(button))
        box->button(button)->click();
}

// Gives an empty string when the word is in place, otherwise the text of the failure. The caller
// does the QVERIFY2, because a failed check inside a helper would only leave the helper and let
// the test run on.
QString checkWord(const QString &pdf, const QString &word, double xMm, double yMm)
{
    // Kept in a variable because the result of find() is a pointer that is still read further
    // down.
    const QList<PdfWord> words = PdfTools::words(pdf);
    const PdfWord *w = PdfTools::find(words, word);
    if (!w)
        return QStringLiteral("%1 not in %2").arg(word, pdf);
    if (qAbs(w->xMinMm() - xMm) > kTolMm || qAbs(w->yMinMm() - yMm) > kTolMm)
        return QStringLiteral("%1 at %2, %3 mm, expected %4, %5")
            .arg(word)
            .arg(w->xMinMm())
            .arg(w->yMinMm())
            .arg(xMm)
            .arg(yMm);
    return QString();
}
} // namespace

// Each test builds its own ReportPage, queues the expected dialogs in a ModalAnswerer and only
// then calls previewReport, which blocks on those dialogs. What was printed is then read back from
// the PDF or from the queue's job files. The slots ending in _data supply the rows for the test of
// the same name.
class TestReportPrint : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Into a PDF file: fast checks of the sequence.
    void pagesWithPromptsBetween();
    void onePageAloneWithoutPrompts_data();
    void onePageAloneWithoutPrompts();
    void backgroundPictures_data();
    void backgroundPictures();
    void noAtBackgroundPrintsNothing();
    void overflowAskedOnceBeforePainting();
    void overflowNoOpensNoPreview();
    void promptsTheUserSees();
    void failedJobStopsTheRun();
    void previewWindowsPageByPage();
    void manyPagesRunAsLoop();

    // Through the private CUPS queue.
    void queueTwoPagesTwoJobs();
    void queueOnePageIndexOneJob();
    void queueNoAtBackgroundNoJob();

private:
    QString pdf(const QString &name) const { return m_dir->filePath(name); }
    // The file name stays the same for the whole run, so every page's job replaces the file of the
    // one before. Tests that need each job copy the file while a prompt holds the run.
    void toPdf(ReportPage &page, const QString &file)
    {
        page.printer()->setOutputFormat(QPrinter::PdfFormat);
        page.printer()->setOutputFileName(file);
    }
    bool queueReady(ReportPage &page);

    // Removes its folder with everything in it when it is replaced or destroyed.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestReportPrint::init()
{
    // Qt Test calls init() before each test and each data row. With a new folder every time, a
    // check that a file does or doesn't exist can't be misled by an earlier row.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestReportPrint::cleanup()
{
    // Carries out pending deleteLater() calls now, so that no window from one test lives on into
    // the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestReportPrint::pagesWithPromptsBetween()
{
    ReportPage page;
    fillPages(page, 3);
    const QString out = pdf(QStringLiteral("run.pdf"));
    toPdf(page, out);

    // Each prompt finds the previous page's job complete; a copy keeps it.
    ModalAnswerer answerer;
    QStringList order;
    // Three pages have two gaps, hence two prompts. The number i is captured by value because the
    // lambda runs only inside previewReport, when this loop is over.
    for (int i = 1; i <= 2; ++i) {
        answerer.expectDialog(
            [&, i](QWidget *w) {
                order << qobject_cast<QMessageBox *>(w)->text();
                // The copy has to come before the click: Ok lets the run go on and the next page
                // overwrites the file.
                QFile::copy(out, pdf(QStringLiteral("job%1.pdf").arg(i)));
                answerBox(w, QMessageBox::Ok);
            },
            "QMessageBox");
    }
    // As the tests here use them, the second argument is the background choice (1 on, -1 off, 0 as
    // set in the page), the third asks for preview windows, and the last is the index of a single
    // page, with -1 for the whole run.
    QVERIFY(page.previewReport(true, 0, false, -1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(order, (QStringList{kTurn, kNext}));
    // No prompt follows the last page, so its job is still in the output file and is copied after
    // the run.
    QVERIFY(QFile::copy(out, pdf(QStringLiteral("job3.pdf"))));

    for (int n = 0; n < 3; ++n) {
        const QString job = pdf(QStringLiteral("job%1.pdf").arg(n + 1));
        QCOMPARE(PdfTools::pageCount(job), 1);
        const QString err = checkWord(job, QStringLiteral("Стр%1").arg(n), 30 + 10 * n, 40 + 5 * n);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // Exactly one word on the sheet: nothing of the neighbouring pages in the stack has
        // slipped into this job.
        QCOMPARE(PdfTools::words(job).size(), 1);
    }
    // After a full run the counter stands one past the last index, 3 for the pages 0 to 2.
    QCOMPARE(page.currentPage, 3);
    QVERIFY(!page.cancelled);
}

void TestReportPrint::onePageAloneWithoutPrompts_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("printed");
    QTest::newRow("second of three") << 3 << 1 << true;
    QTest::newRow("first of two") << 2 << 0 << true;
    // Indexes count from zero, so with two pages 2 is the first one out of range.
    QTest::newRow("index equal to the count") << 2 << 2 << false;
    QTest::newRow("index beyond the count") << 2 << 7 << false;
    // With -1 this asks for a full run, which has nothing to go through.
    QTest::newRow("no pages") << 0 << -1 << false;
}

void TestReportPrint::onePageAloneWithoutPrompts()
{
    QFETCH(int, pages);
    QFETCH(int, index);
    QFETCH(bool, printed);
    ReportPage page;
    fillPages(page, pages);
    page.printBackgroundImage = true; // no background question for one page
    page.backgroundImage = solid(Qt::red);
    const QString out = pdf(QStringLiteral("one.pdf"));
    toPdf(page, out);
    ModalAnswerer answerer; // nothing expected
    QVERIFY(page.previewReport(true, 0, false, index));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // previewReport returns true for an index out of range as well, so only the file shows whether
    // a page was printed.
    QCOMPARE(QFile::exists(out), printed);
    if (printed) {
        const QString err = checkWord(out, QStringLiteral("Стр%1").arg(index), 30 + 10 * index,
                                      40 + 5 * index);
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }
}

void TestReportPrint::backgroundPictures_data()
{
    // The rows combine the page's own setting with the argument of previewReport: 1 and -1
    // override the setting, 0 leaves it in force.
    QTest::addColumn<bool>("inTemplate");
    QTest::addColumn<int>("printBackground");
    QTest::addColumn<bool>("expected");
    QTest::newRow("switched on") << false << 1 << true;
    QTest::newRow("template's choice kept: on") << true << 0 << true;
    QTest::newRow("template's choice kept: off") << false << 0 << false;
    QTest::newRow("switched off") << true << -1 << false;
}

void TestReportPrint::backgroundPictures()
{
    QFETCH(bool, inTemplate);
    QFETCH(int, printBackground);
    QFETCH(bool, expected);
    ReportPage page;
    fillPages(page, 3);
    page.backgroundImage = solid(Qt::red);
    page.backgroundImage2 = solid(Qt::blue);
    page.printBackgroundImage = inTemplate;
    const QString out = pdf(QStringLiteral("bg.pdf"));
    toPdf(page, out);

    ModalAnswerer answerer;
    // The question comes once, ahead of the first page, and only if backgrounds are going to be
    // printed. It is therefore queued before the page prompts.
    if (expected)
        answerer.expectMessageBox(QMessageBox::Yes, kBackground);
    for (int i = 1; i <= 2; ++i)
        answerer.expectDialog(
            [&, i](QWidget *w) {
                QFile::copy(out, pdf(QStringLiteral("job%1.pdf").arg(i)));
                answerBox(w, QMessageBox::Ok);
            },
            "QMessageBox");
    QVERIFY(page.previewReport(true, printBackground, false, -1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(page.printBackgroundImage, expected); // kept in the page
    QVERIFY(QFile::copy(out, pdf(QStringLiteral("job3.pdf"))));

    const QString j1 = pdf(QStringLiteral("job1.pdf"));
    const QString j2 = pdf(QStringLiteral("job2.pdf"));
    const QString j3 = pdf(QStringLiteral("job3.pdf"));
    // The first page carries backgroundImage and the second backgroundImage2, one picture in each
    // job.
    QCOMPARE(PdfTools::imageCount(j1), expected ? 1 : 0);
    QCOMPARE(PdfTools::imageCount(j2), expected ? 1 : 0);
    QCOMPARE(PdfTools::imageCount(j3), 0); // pages from the third on have none
    if (expected) {
        QVERIFY(near(middleColour(j1, m_dir->path()), Qt::red));
        QVERIFY(near(middleColour(j2, m_dir->path()), Qt::blue));
    }
}

void TestReportPrint::noAtBackgroundPrintsNothing()
{
    ReportPage page;
    fillPages(page, 2);
    page.backgroundImage = solid(Qt::red);
    const QString out = pdf(QStringLiteral("none.pdf"));
    toPdf(page, out);
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::No, kBackground);
    QVERIFY(page.previewReport(true, 1, true, -1)); // with preview: none opens either
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(!QFile::exists(out));
    // Answering No is a regular end of the run: previewReport still returns true, and cancelled is
    // what tells it from a finished run. A job that fails gives false instead.
    QVERIFY(page.cancelled);
}

namespace {
// Twenty rows of 8 mm and a header of 8 mm need 168 mm, while the only split may be 60 mm high, so
// the table can't fit. The model is passed by address and has to stay alive for as long as the
// page prints from it.
TableField *addOverflowingTable(ReportPage &page, QStandardItemModel &model)
{
    model.setRowCount(20);
    model.setColumnCount(1);
    // The label is the field name by which the column's $D{details.name} finds its data.
    model.setHorizontalHeaderLabels({QStringLiteral("name")});
    for (int r = 0; r < 20; ++r)
        model.setItem(r, 0, new QStandardItem(QStringLiteral("Предмет%1").arg(r)));
    auto *table = new TableField;
    table->page = &page;
    table->x = 150;
    table->y = 30;
    // One column and one split, so each of the lists below holds exactly one entry.
    table->columnCount = 1;
    table->columnsWidth = {60};
    table->headerNames = {QStringLiteral("Предмет")};
    table->columnIds = {QStringLiteral("$D{details.name}")};
    table->columnsAlign = {0};
    table->headerHeight = 8;
    table->rowHeight = 8;
    table->mModelName = QStringLiteral("details");
    table->splitsCount = 1;
    table->maxSplitHeight = {60};
    table->splitX = {0};
    table->splitY = {0};
    page.fields << table;
    // Registered as "Details" while the table asks for "details": the tests using this table rely
    // on the two matching in spite of the letter case.
    page.addModel(QStringLiteral("Details"), &model, false);
    return table;
}
} // namespace

void TestReportPrint::overflowAskedOnceBeforePainting()
{
    ReportPage page;
    fillPages(page, 2);
    QStandardItemModel model;
    addOverflowingTable(page, model);
    const QString out = pdf(QStringLiteral("overflow.pdf"));
    toPdf(page, out);

    {
        // Each run has its own answerer, so the boxes seen in the first aren't counted in the
        // second. The page is the same in both, which shows that a cancelled run doesn't block the
        // next.
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::No, kOverflow);
        QVERIFY(page.previewReport(true, -1, false, -1));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QVERIFY(!QFile::exists(out)); // no numbered blank wasted
        QVERIFY(page.cancelled);
    }
    {
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Yes, kOverflow);
        answerer.expectMessageBox(QMessageBox::Ok, kTurn);
        QVERIFY(page.previewReport(true, -1, false, -1));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        // One overflow question and one prompt between the two pages. Asking again for the second
        // page would make it three.
        QCOMPARE(answerer.seen().size(), 2); // asked once for the run
        QVERIFY(QFile::exists(out));
    }
}

void TestReportPrint::overflowNoOpensNoPreview()
{
    ReportPage page;
    fillPages(page, 2);
    QStandardItemModel model;
    addOverflowingTable(page, model);
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::No, kOverflow);
    QVERIFY(page.previewReport(true, -1, true, -1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The preview was asked for in the call, but the answer No ends the run before a window is
    // created.
    QVERIFY(!page.previewDialog);
}

// The boxes of a run as the user sees them: title, text, buttons and the
// default button, each without parent and modal.
void TestReportPrint::promptsTheUserSees()
{
    ReportPage page;
    fillPages(page, 3);
    page.backgroundImage = solid(Qt::red);
    QStandardItemModel model;
    addOverflowingTable(page, model);
    toPdf(page, pdf(QStringLiteral("prompts.pdf")));

    // Holds the button flags as plain int, so that a combination such as Yes | No can be written
    // in the expected list and compared directly.
    struct Box {
        QString title, text;
        int buttons, defaultButton;
        bool modalWithoutParent;
        bool operator==(const Box &o) const
        {
            return title == o.title && text == o.text && buttons == o.buttons
                   && defaultButton == o.defaultButton && modalWithoutParent == o.modalWithoutParent;
        }
    };
    ModalAnswerer answerer;
    // The order is part of the check: the background question, then the overflow question, and the
    // page prompts only once printing has begun.
    answerer.expectMessageBox(QMessageBox::Yes, kBackground);
    answerer.expectMessageBox(QMessageBox::Yes, kOverflow);
    answerer.expectMessageBox(QMessageBox::Ok, kTurn);
    answerer.expectMessageBox(QMessageBox::Ok, kNext);
    QVERIFY(page.previewReport(true, 1, false, -1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The answerer takes modal widgets only.
    QList<Box> boxes;
    for (const ModalAnswerer::Seen &box : answerer.seen())
        boxes << Box { box.title, box.text, int(box.buttons), int(box.defaultButton), !box.parent };
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    const QList<Box> expected{
        {QStringLiteral("Внимание!"), kBackground, yesNo, QMessageBox::Yes, true},
        {QStringLiteral("Внимание!"),
         QStringLiteral("Данные таблиц не помещаются на данном бланке и будут обрезаны.\nПродолжить?!"),
         yesNo, QMessageBox::Yes, true},
        {QString(), kTurn, QMessageBox::Ok, QMessageBox::Ok, true},
        {QString(), kNext, QMessageBox::Ok, QMessageBox::Ok, true},
    };
    // A mismatch ends the test here, which keeps the index in the loop below within both lists.
    QCOMPARE(boxes.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // The message spells out all the fields because QVERIFY2 by itself can't show the contents
        // of a Box. Title and text go in through one arg() call, so a percent sign in the title
        // isn't taken for a placeholder.
        QVERIFY2(boxes[i] == expected[i],
                 qPrintable(QStringLiteral("box %1: \"%2\" \"%3\" buttons %4 default %5 modal %6")
                                .arg(i)
                                .arg(boxes[i].title, boxes[i].text)
                                .arg(boxes[i].buttons)
                                .arg(boxes[i].defaultButton)
                                .arg(boxes[i].modalWithoutParent)));
    }
}

void TestReportPrint::failedJobStopsTheRun()
{
    ReportPage page;
    fillPages(page, 3);
    // The folder doesn't exist, so the job can't be started at all.
    toPdf(page, m_dir->filePath(QStringLiteral("no/such/folder/out.pdf")));
    ModalAnswerer answerer; // no turn-over prompt for a page that did not print
    // Has to be set before the run. It keeps the expected message out of the log and also fails
    // the test if the message never comes.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("print job not started on printer")));
    QVERIFY(!page.previewReport(true, -1, false, -1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The counter stays at the page that failed.
    QCOMPARE(page.currentPage, 0);

    // The next run on a good printer goes through again.
    const QString out = pdf(QStringLiteral("ok.pdf"));
    toPdf(page, out);
    // Prints only the third page, so the answerer above, which expects nothing, remains valid.
    QVERIFY(page.previewReport(true, -1, false, 2));
    QVERIFY(QFile::exists(out));
}

void TestReportPrint::previewWindowsPageByPage()
{
    ReportPage page;
    fillPages(page, 2);
    const QString out = pdf(QStringLiteral("preview.pdf"));
    toPdf(page, out);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    ModalAnswerer answerer;
    QStringList events;
    // Filled while the window is open and checked after the run, when the preview has been closed.
    QRect previewGeometry, previewFrame;
    bool previewHasParent = true;
    // Page 0: looked at and closed without printing.
    answerer.expectDialog(
        [&](QWidget *w) {
            events << QStringLiteral("preview");
            previewGeometry = w->geometry();
            previewFrame = w->frameGeometry();
            previewHasParent = w->parentWidget() != nullptr;
            static_cast<QDialog *>(w)->reject(); // first: a failed check must not leave it open
            // The product is cut to a whole number, so an available height of 1055 gives 949.
            QCOMPARE(previewGeometry.height(), int(area.height() * 0.9));
            QVERIFY(w->windowFlags() & Qt::WindowMaximizeButtonHint);
            QVERIFY(!QFile::exists(out));
        },
        "QPrintPreviewDialog");
    // The prompt comes even though page 0 was closed without printing.
    answerer.expectMessageBox(QMessageBox::Ok, kTurn);
    // Page 1: printed from the preview.
    answerer.expectDialog(
        [&](QWidget *w) {
            events << QStringLiteral("preview");
            auto *widget = w->findChild<QPrintPreviewWidget *>();
            QVERIFY(widget);
            // Prints what the preview shows. It comes before accept(), which ends the dialog and
            // lets the run go on.
            widget->print();
            static_cast<QDialog *>(w)->accept();
        },
        "QPrintPreviewDialog");
    QVERIFY(page.previewReport(true, 0, true, -1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(events, (QStringList { QStringLiteral("preview"), QStringLiteral("preview") }));
    // The prompt came between the two previews.
    QCOMPARE(answerer.seenTexts(), (QStringList { QString(), kTurn, QString() }));
    // Moved (by its frame) so that it is centred on the screen's available
    // area, without parent.
    QVERIFY(!previewHasParent);
    const QRect &g = previewGeometry;
    // The position is that of the frame, but the size is that of the window without it. The halves
    // are rounded as whole numbers: with an area from 0 to 1919 and a window 1000 wide, 959 - 499
    // puts the frame at 460.
    QCOMPARE(previewFrame.x(), (area.left() + area.right()) / 2 - (g.right() - g.left()) / 2);
    QCOMPARE(previewFrame.y(), (area.top() + area.bottom()) / 2 - (g.bottom() - g.top()) / 2);
    const QString err = checkWord(out, QStringLiteral("Стр1"), 40, 45);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // Page 0 was only looked at, so the file holds page 1 alone.
    QVERIFY(!PdfTools::find(PdfTools::words(out), QStringLiteral("Стр0")));
    // The dialog is deleted through the event queue. Without this call the pointer couldn't be
    // expected to be null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!page.previewDialog);
}

void TestReportPrint::manyPagesRunAsLoop()
{
    // Forty pages, each its own job, with a prompt between each pair.
    ReportPage page;
    page.setPagesCount(40);
    // Only the first page has a field. The other 39 are blank and still take part in the run with
    // their prompts.
    addText(page, 10, 10, QStringLiteral("Начало"));
    toPdf(page, pdf(QStringLiteral("many.pdf")));
    ModalAnswerer answerer;
    QStringList prompts;
    // 39 prompts for 40 pages, beginning and ending with kTurn: 20 of them kTurn and 19 kNext.
    for (int i = 1; i < 40; ++i) {
        prompts << ((i % 2) ? kTurn : kNext);
        answerer.expectMessageBox(QMessageBox::Ok, prompts.last());
    }
    QVERIFY(page.previewReport(true, -1, false, -1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts(), prompts);
    QCOMPARE(page.currentPage, 40);
}

// ---------------------------------------------------------------- real queue

bool TestReportPrint::queueReady(ReportPage &page)
{
    // QPrinter switches to PDF output when it finds no printer. Without this check the queue tests
    // would wait for jobs that can't arrive.
    if (page.printer()->outputFormat() != QPrinter::NativeFormat) {
        qWarning("the page's printer is not the queue: %s", qPrintable(page.printer()->printerName()));
        return false;
    }
    return true;
}

void TestReportPrint::queueTwoPagesTwoJobs()
{
    QString why;
    if (!PrintQueue::available(&why))
        QSKIP(qPrintable(why));
    ReportPage page;
    QVERIFY(queueReady(page));
    fillPages(page, 2);
    page.backgroundImage = solid(Qt::red);
    page.backgroundImage2 = solid(Qt::blue);
    // The highest job number so far. Only jobs after it are counted, so those of earlier tests
    // don't matter.
    const int before = PrintQueue::lastJobId();

    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Yes, kBackground);
    // Stays at -1 if the prompt never comes, which is different from 0, a prompt without a job.
    int jobsAtPrompt = -1;
    answerer.expectDialog(
        [&](QWidget *w) {
            QCOMPARE(qobject_cast<QMessageBox *>(w)->text(), kTurn);
            // Counted while the box is still open. The run is held at this point, so the second
            // page can't have added its job yet.
            jobsAtPrompt = PrintQueue::waitForJobs(before, 1, 15000).size();
            answerBox(w, QMessageBox::Ok);
        },
        "QMessageBox");
    QVERIFY(page.previewReport(true, 1, false, -1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(jobsAtPrompt, 1); // page 1 was sent before the prompt

    const QList<int> jobs = PrintQueue::waitForJobs(before, 2);
    QCOMPARE(jobs.size(), 2);
    const QString job1 = PrintQueue::jobFile(jobs[0]);
    const QString job2 = PrintQueue::jobFile(jobs[1]);
    QVERIFY(QFile::exists(job1) && QFile::exists(job2));
    QCOMPARE(PdfTools::pageCount(job1), 1);
    QCOMPARE(PdfTools::pageCount(job2), 1);
    const QSizeF size = PdfTools::pageSizePt(job1);
    QVERIFY2(size.width() > size.height(), "landscape");

    QString err = checkWord(job1, QStringLiteral("Стр0"), 30, 40);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QVERIFY(!PdfTools::find(PdfTools::words(job1), QStringLiteral("Стр1")));
    err = checkWord(job2, QStringLiteral("Стр1"), 40, 45); // shifted by the page offset
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QVERIFY(!PdfTools::find(PdfTools::words(job2), QStringLiteral("Стр0")));

    QCOMPARE(PdfTools::imageCount(job1), 1);
    QCOMPARE(PdfTools::imageCount(job2), 1);
    QVERIFY(near(middleColour(job1, m_dir->path()), Qt::red));
    QVERIFY(near(middleColour(job2, m_dir->path()), Qt::blue));
}

void TestReportPrint::queueOnePageIndexOneJob()
{
    QString why;
    if (!PrintQueue::available(&why))
        QSKIP(qPrintable(why));
    ReportPage page;
    QVERIFY(queueReady(page));
    fillPages(page, 2);
    const int before = PrintQueue::lastJobId();
    ModalAnswerer answerer; // no prompt at all
    // The background is switched on, but a single page is printed without asking.
    QVERIFY(page.previewReport(true, 1, false, 1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    const QList<int> jobs = PrintQueue::waitForJobs(before, 1);
    QCOMPARE(jobs.size(), 1);
    // Gives an unwanted second job time to show up before the last number is compared.
    QTest::qWait(300);
    QCOMPARE(PrintQueue::lastJobId(), jobs[0]);
    const QString err = checkWord(PrintQueue::jobFile(jobs[0]), QStringLiteral("Стр1"), 40, 45);
    QVERIFY2(err.isEmpty(), qPrintable(err));
}

void TestReportPrint::queueNoAtBackgroundNoJob()
{
    QString why;
    if (!PrintQueue::available(&why))
        QSKIP(qPrintable(why));
    ReportPage page;
    QVERIFY(queueReady(page));
    fillPages(page, 2);
    page.backgroundImage = solid(Qt::red);
    const int before = PrintQueue::lastJobId();
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::No, kBackground);
    QVERIFY(page.previewReport(true, 1, false, -1));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // There is no job to wait for, so a fixed pause of half a second has to do before checking
    // that the last number hasn't moved.
    QTest::qWait(500);
    QCOMPARE(PrintQueue::lastJobId(), before);
}

LV_TEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
