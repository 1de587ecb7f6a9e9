/*
 * Prints single records and batches through Engine and judges the result by the words, pictures
 * and order found in the PDFs. Output goes either to the real print queue, where a test's jobs are
 * those after m_lastJob, or through the printer setup hook into PDF files; queue tests skip when
 * there is no queue. Print calls block in their dialogs, so each expected dialog is announced to a
 * ModalAnswerer beforehand and allAnswered() is checked afterwards. The people are stored once for
 * the whole run, while init() restores the templates and notes the last job before each test row,
 * so a test may damage templates freely.
 */
#include "database.h"
#include "databasefixture.h"
#include "engine.h"
#include "factorytemplates.h"
#include "logcollector.h"
#include "modalanswerer.h"
#include "printdialog.h"
#include "printqueue.h"
#include "producttypeinfo.h"
#include "reportinfo.h"
#include "reportpage.h"
#include "templatefile.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// A stored record with what identifies it on paper. The key is a short label for the order strings
// the tests compare, such as "A0" or "CP2".
struct Person {
    QString key;     // "A", "B", "C"
    QString surname;
    QString number;  // the blank's number
    // Filled in by initTestCase() when the record is inserted.
    int id = 0;
};

int insertRecord(const QString &surname, const QString &number)
{
    QSqlQuery q(QSqlDatabase::database());
    // Only the surname and the number vary. All other values are the same for each record, so
    // those two are what tells the printed pages apart.
    q.prepare(QStringLiteral("INSERT INTO ZelDocuments (fio1, fio2, fio3, zelNumber, issueDate, "
                             "finishYear) VALUES (?, 'Иван', 'Иванович', ?, '2021-06-25', '2021')"));
    q.addBindValue(surname);
    q.addBindValue(number);
    // Gives -1 when the insert fails, which callers catch by demanding an id above zero.
    return q.exec() ? q.lastInsertId().toInt() : -1;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // A short write counts as failure too. The file is closed on return, so whoever reads it next
    // finds the content on disk.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A template of `pages` portrait pages; page p shows the surname and "P<p+1>".
QByteArray pagedTemplate(int pages)
{
    QByteArray fields;
    for (int p = 0; p < pages; ++p) {
        if (p)
            fields += ',';
        // The pages of a template lie one below another in a single run of millimetres. Page p
        // starts at 297 * p, so the field 30 mm below its top is at y = 30, 327 and 624 for three
        // pages.
        fields += QStringLiteral("{\"x\": 20, \"y\": %1, \"width\": 150, \"height\": 12, "
                                 "\"alignFlags\": 33, \"id\": \"$V{Last_Name} P%2\"}")
                      .arg(297 * p + 30)
                      .arg(p + 1)
                      .toUtf8();
    }
    return "{\"orientation\": 0, \"pageSize\": 0, \"pagesCount\": " + QByteArray::number(pages)
           + ", \"textFields\": [" + fields + "]}";
}

// The colour in the middle of a printed page.
QColor middleOf(const QString &pdf, const QString &dir)
{
    const QImage img(PdfTools::renderPage(pdf, 0, 20, dir));
    // A page that could not be rendered gives an invalid colour, whose channels read as zero.
    // near() then rejects it against the bright colours used here.
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

bool near(const QColor &a, const QColor &b)
{
    // Each channel may be off by up to 39, which leaves room for conversion and rendering. The two
    // colours told apart here, (200, 30, 30) and (30, 30, 200), differ by 170 in red and in blue.
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40
        && qAbs(a.blue() - b.blue()) < 40;
}

// Messages of log that tell a decoding of the template file path.
int decodingsOf(const LogCollector &log, const QString &path)
{
    // Counts lines that hold both the phrase and the path, so decodings of other templates are
    // left out. The count depends on the exact wording of the log message.
    int n = 0;
    for (const QString &line : log.text().split(QLatin1Char('\n')))
        n += line.contains(QLatin1String("template pictures decoded")) && line.contains(path);
    return n;
}

// Clicks OK on a message box after noting when it came.
std::function<void(QWidget *)> okAndNote(const std::function<void()> &note)
{
    // The note is taken before the click, because closing the box lets the engine go on printing
    // and the state at the prompt would be gone. A message box without an OK button is closed with
    // the same result code; a widget of another type is noted but left open.
    return [note](QWidget *w) {
        note();
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else if (box)
            box->done(QMessageBox::Ok);
    };
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Through the real print queue.
    void oneRecordOfATwoPageKindGivesTwoJobs();
    void batchPrintsPagePassesInTrayOrder();
    void batchWithBackgroundAsksOnce();
    void batchBackgroundRefusedPrintsNothing();
    void everyKindPrintsThroughTheQueue_data();
    void everyKindPrintsThroughTheQueue();
    void additionalInformationWrapsBetweenWords();

    // Errors: no job, one error box.
    void templateErrorsPrintNothing_data();
    void templateErrorsPrintNothing();

    // Into PDF files through the printer hook.
    void threePageBatchAlternatesTheOrder();
    void emptyBatchStillPromptsBetweenPasses();
    void zeroPageTemplatePrintsNothing();
    void failedJobIsReportedAndStopsTheBatch();
    void failedSingleJobStopsBeforeTheNextPage();
    void negativeIdPrintsNothingUnknownIdPrintsBlank();
    void previewShowsEveryPageBeforePrinting();
    void batchReadsTheTemplateOnce();
    void batchPagesShareOnePrinterThatOutlivesThem();
    void changedPictureIsPrintedAsItIsNow();
    void picturesAreDecodedOnceForDialogAndBatches();

    void borrowedPageIsNeverDeleted();
    void ownedPageIsReplacedAndDeleted();
    void templatePathAndPixmap();

private:
    // The folder that init() wipes and fills again from the shipped templates.
    QString reportsDir() const { return Database::dataPath() + QStringLiteral("/reports"); }
    QString identify(const QString &pdf) const;
    QList<PdfWord> jobWords(int job) const { return PdfTools::words(PrintQueue::jobFile(job)); }
    TextField *templateField(ReportPage &page, const QString &content) const;
    void usePdfFiles(Engine &engine);

    // The order A, B, C matters: batches are given the ids in this order, and the expected print
    // orders are written for it.
    QList<Person> m_people;
    QTemporaryDir m_out;
    // The file names handed out by the hook, in order. A name is added when the hook runs, whether
    // or not a file is then written, so some tests check on disk as well.
    QStringList m_files;
    // The id of the newest job before the test began.
    int m_lastJob = 0;
    bool m_queue = false;
    // Why there is no usable queue; shown as the reason when a test is skipped.
    QString m_noQueue;
};

void TestEngine::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    m_people = {{"A", "Алексеев", "10000000000001"},
                {"B", "Борисов", "10000000000002"},
                {"C", "Васильев", "10000000000003"}};
    // Taken by reference, so that the ids end up in m_people itself.
    for (Person &p : m_people) {
        p.id = insertRecord(p.surname, p.number);
        QVERIFY(p.id > 0);
    }
    // Asked once for the whole run; init() reads the last job id only when this is true.
    m_queue = PrintQueue::available(&m_noQueue);
}

void TestEngine::init()
{
    // Every test starts from the shipped templates.
    QDir(reportsDir()).removeRecursively();
    // The folder was removed first because a test may have deleted a template, filled it with
    // rubbish or put a directory in its place.
    QVERIFY(installFactoryTemplates(Database::dataPath()));
    // The list and the files are cleared together. Numbering starts again at job001.pdf for each
    // test, so a leftover of that name could pass for a page just printed.
    m_files.clear();
    for (const QString &old : QDir(m_out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files))
        QFile::remove(m_out.filePath(old));
    if (m_queue)
        m_lastJob = PrintQueue::lastJobId();
}

void TestEngine::cleanup()
{
    // Objects given to deleteLater() wait for an event loop to come round. Sending those events
    // here makes them go before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "A0" when the PDF holds A's blank number (the front side of a
// certificate), "A1" when it holds A's surname (the inner side).
QString TestEngine::identify(const QString &pdf) const
{
    const QList<PdfWord> words = PdfTools::words(pdf);
    // Hits are gathered over all people and both marks. A page carrying two records would give
    // something like "A0B0" and an empty page gives "", so an exact comparison also catches words
    // that do not belong.
    QString found;
    for (const Person &p : m_people) {
        if (PdfTools::find(words, p.number))
            found += p.key + QLatin1Char('0');
        if (PdfTools::find(words, p.surname))
            found += p.key + QLatin1Char('1');
    }
    return found;
}

TextField *TestEngine::templateField(ReportPage &page, const QString &content) const
{
    // A text field's id holds its whole content, placeholder included, so the match is on the
    // exact string. The field found belongs to the page and must not be used after it.
    for (AbstractField *f : qAsConst(page.fields))
        if (auto *t = qobject_cast<TextField *>(f))
            if (t->id == content)
                return t;
    return nullptr;
}

void TestEngine::usePdfFiles(Engine &engine)
{
    // The engine runs this hook for each page of a batch but only once for a single record. Both
    // sides of a single record therefore go to one file, and the later page is the one that
    // remains in it.
    engine.setPrinterSetup([this](QPrinter *printer) {
        const QString file =
            m_out.filePath(QStringLiteral("job%1.pdf").arg(m_files.size() + 1, 3, 10, QLatin1Char('0')));
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        m_files << file;
    });
}

void TestEngine::oneRecordOfATwoPageKindGivesTwoJobs()
{
    if (!m_queue)
        QSKIP(qPrintable(m_noQueue));
    Engine engine;
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    // One prompt for two pages: the sheet is turned over between them.
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));

    const Person &a = m_people.at(0);
    engine.onDocumentPrint(ReportList::BasicCertificate, a.id, false, false);

    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    const QList<int> jobs = PrintQueue::waitForJobs(m_lastJob, 2);
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(PdfTools::pageCount(PrintQueue::jobFile(jobs.at(0))), 1);
    QCOMPARE(PdfTools::pageCount(PrintQueue::jobFile(jobs.at(1))), 1);

    // The words land where the factory template puts them.
    ReportPage shipped(nullptr);
    // The expected places are read from the very template the engine printed from, so moving a
    // field in the shipped template does not break the test.
    QVERIFY(shipped.loadFromFile(templateFilePath(ReportList::BasicCertificate)));
    // The height in millimetres of one landscape page, and so the distance between the two sides
    // in the template's coordinates.
    const double pageHeight = 210.0;
    const struct {
        int job;
        QString content;
        QString word;
    } expected[] = {{0, QStringLiteral("$V{zel_Number}"), a.number},
                    {1, QStringLiteral("$V{Last_Name}"), a.surname}};
    for (const auto &e : expected) {
        TextField *field = templateField(shipped, e.content);
        QVERIFY2(field, qPrintable(e.content));
        const QList<PdfWord> words = jobWords(jobs.at(e.job));
        const PdfWord *w = PdfTools::find(words, e.word);
        QVERIFY2(w, qPrintable(e.word));
        // Takes off the pages above. A field at y = 240 in the template is expected at 30 mm on
        // the second job and would be at 240 on the first.
        const double top = field->y - e.job * pageHeight;
        QVERIFY(w->xMinMm() >= field->x - 0.5);
        // PDF coordinates are points, 72 to an inch of 25.4 mm, so 144 points are 50.8 mm. The
        // small allowances are for glyphs that reach slightly over their box.
        QVERIFY(w->xMax / 72.0 * 25.4 <= field->x + field->width + 0.5);
        QVERIFY(w->yMinMm() >= top - 1.5);
        QVERIFY(w->yMax / 72.0 * 25.4 <= top + field->height + 1.5);
    }
    // The other side does not carry them.
    QVERIFY(!PdfTools::find(jobWords(jobs.at(0)), a.surname));
    QVERIFY(!PdfTools::find(jobWords(jobs.at(1)), a.number));
}

void TestEngine::batchPrintsPagePassesInTrayOrder()
{
    if (!m_queue)
        QSKIP(qPrintable(m_noQueue));
    Engine engine;
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    // Stays -1 if the prompt never came, so that case is not mistaken for a prompt before the
    // first job.
    int jobsBeforePrompt = -1;
    // The handler runs while the engine is blocked in the prompt, so it sees exactly what had been
    // queued by then: the whole first pass of three pages.
    answerer.expectDialog(
        okAndNote([&] { jobsBeforePrompt = PrintQueue::jobCountAfter(m_lastJob); }), "QMessageBox");

    engine.onDocumentsPrint(ReportList::BasicCertificate,
                            {m_people[0].id, m_people[1].id, m_people[2].id}, false, false);

    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).text,
             QStringLiteral("Переложите напечатанные страницы обратно в лоток."));
    QCOMPARE(answerer.seen().at(0).title, QString());
    QCOMPARE(jobsBeforePrompt, 3);
    QCOMPARE(errors.count(), 0);

    const QList<int> jobs = PrintQueue::waitForJobs(m_lastJob, 6);
    QCOMPARE(jobs.size(), 6);
    QStringList order;
    for (int job : jobs)
        order << identify(PrintQueue::jobFile(job));
    // The second pass runs backwards. After A0, B0, C0 the sheet printed last is C's, so its inner
    // side comes first when the stack is put back; printing A1 first would put A's inner side on
    // C's sheet.
    QCOMPARE(order, QStringList({"A0", "B0", "C0", "C1", "B1", "A1"}));
}

void TestEngine::batchWithBackgroundAsksOnce()
{
    if (!m_queue)
        QSKIP(qPrintable(m_noQueue));
    Engine engine;
    ModalAnswerer answerer;
    // The question about the background comes once, before the first page, and not for each record
    // or each pass. The exact count of two dialogs below confirms it.
    answerer.expectMessageBox(QMessageBox::Yes, QStringLiteral("Включена печать фона.\nПродолжить?!"));
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переложите"));

    engine.onDocumentsPrint(ReportList::SecondaryCertificate, {m_people[0].id, m_people[1].id},
                            true, false);

    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Внимание!"));
    // Two records of two pages each.
    const QList<int> jobs = PrintQueue::waitForJobs(m_lastJob, 4);
    QCOMPARE(jobs.size(), 4);
    // Each side carries its own picture of the blank.
    for (int job : jobs)
        QVERIFY2(PdfTools::imageCount(PrintQueue::jobFile(job)) >= 1, qPrintable(QString::number(job)));
}

void TestEngine::batchBackgroundRefusedPrintsNothing()
{
    if (!m_queue)
        QSKIP(qPrintable(m_noQueue));
    Engine engine;
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::No, QStringLiteral("Включена печать фона"));

    engine.onDocumentsPrint(ReportList::BasicCertificate, {m_people[0].id, m_people[1].id}, true,
                            false);

    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    // A job may appear in the queue a little after it is sent, so its absence is checked only
    // after a pause.
    QTest::qWait(300);
    QCOMPARE(PrintQueue::lastJobId(), m_lastJob);
}

void TestEngine::everyKindPrintsThroughTheQueue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("pages");
    // The kinds come from the list filled in initTestCase(), which runs before the rows are built.
    // The study reference has one page, the other kinds have two.
    for (const ReportInfo *info : qAsConst(ReportList::reports))
        QTest::newRow(qPrintable(QString::number(int(info->type))))
            << int(info->type) << (info->type == ReportList::StudyReference ? 1 : 2);
}

void TestEngine::everyKindPrintsThroughTheQueue()
{
    if (!m_queue)
        QSKIP(qPrintable(m_noQueue));
    QFETCH(int, type);
    QFETCH(int, pages);
    Engine engine;
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    // Prompts come only between pages: none for a one-page kind, one for two pages.
    for (int p = 1; p < pages; ++p)
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));

    engine.onDocumentPrint(ReportList::ReportType(type), m_people[1].id, false, false);

    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    const QList<int> jobs = PrintQueue::waitForJobs(m_lastJob, pages);
    QCOMPARE(jobs.size(), pages);
    // Gathered over all jobs of the record, since a single side may carry neither the number nor
    // the surname.
    bool numberOrName = false;
    for (int job : jobs) {
        const QList<PdfWord> words = jobWords(job);
        numberOrName = numberOrName || PdfTools::find(words, m_people[1].number)
                       || PdfTools::find(words, m_people[1].surname);
        // A placeholder that was not replaced would be printed as it is written in the template.
        for (const PdfWord &w : words)
            QVERIFY2(!w.text.contains(QLatin1String("$V{")), qPrintable(w.text));
    }
    if (type != ReportList::StudyReference) // the reference names the holder in the dative
        QVERIFY(numberOrName);
}

// The supplement's additional information is long enough to wrap over
// several lines of its field; each line ends between two words.
void TestEngine::additionalInformationWrapsBetweenWords()
{
    if (!m_queue)
        QSKIP(qPrintable(m_noQueue));
    const QString info = QStringLiteral(
        "Изучала углублённо алгебру, геометрию и физику; участвовала в областной олимпиаде по "
        "математике (призёр) и в конференции школьников по астрономии. Оценка: отлично. "
        "Награждена похвальной грамотой за особые успехи в изучении отдельных предметов.");
    // A record of its own, because the text set below would otherwise appear on the pages of the
    // shared people.
    const int id = insertRecord(QStringLiteral("Григорьева"), QStringLiteral("10000000000004"));
    QVERIFY(id > 0);
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("UPDATE ZelDocuments SET addInfo = ? WHERE zelId = ?"));
    q.addBindValue(info);
    q.addBindValue(id);
    QVERIFY(q.exec());

    Engine engine;
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer; // it fits its field: only the turn of the page is asked
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));
    engine.onDocumentPrint(ReportList::BasicSupplement, id, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    const QList<int> jobs = PrintQueue::waitForJobs(m_lastJob, 2);
    QCOMPARE(jobs.size(), 2);

    // The words printed inside the field's box, line by line.
    ReportPage shipped(nullptr);
    QVERIFY(shipped.loadFromFile(templateFilePath(ReportList::BasicSupplement)));
    TextField *field = templateField(shipped, QStringLiteral("$V{add_info}"));
    QVERIFY(field);
    // The inner side starts one landscape page, 210 mm, further down in the template.
    const double top = field->y - 210.0; // on the inner side
    QList<PdfWord> inBox;
    for (const PdfWord &w : jobWords(jobs.at(1))) {
        // The field's box is used as a sieve, with a small margin, so that words of neighbouring
        // fields do not mix into the text that is compared.
        if (w.xMinMm() >= field->x - 1 && w.xMax / 72.0 * 25.4 <= field->x + field->width + 1
            && w.yMinMm() >= top - 1.5 && w.yMax / 72.0 * 25.4 <= top + field->height + 1.5)
            inBox << w;
    }
    std::sort(inBox.begin(), inBox.end(), [](const PdfWord &a, const PdfWord &b) {
        // Words on one line may differ slightly in height, so anything within 2 points counts as
        // the same line and is ordered from left to right. Tops at 100 and 101.2 are one line; 100
        // and 114 are two.
        return std::abs(a.yMin - b.yMin) > 2 ? a.yMin < b.yMin : a.xMin < b.xMin;
    });
    QStringList printed;
    QList<double> lines;
    for (const PdfWord &w : qAsConst(inBox)) {
        printed << w.text;
        // A new line begins when the top is more than 2 points away from the last line noted, the
        // same tolerance the sorting uses.
        if (lines.isEmpty() || std::abs(lines.last() - w.yMin) > 2)
            lines << w.yMin;
    }
    // Every word whole, in the clerk's order: a word cut at the end of a
    // line would show as two pieces.
    QCOMPARE(printed, info.split(QLatin1Char(' ')));
    // If the text fitted on one or two lines the comparison above would prove little about
    // wrapping, so at least three lines are required.
    QVERIFY2(lines.size() >= 3, qPrintable(QString::number(lines.size())));
}

void TestEngine::templateErrorsPrintNothing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("damage"); // "missing", "broken", "folder"
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("message");

    // The place marker is filled in by the test, with the template's path or, for a kind that has
    // none, with its number.
    const QString missing = QStringLiteral("Шаблон отчёта %1 не найден.");
    const QString broken = QStringLiteral("Шаблон отчёта %1 имеет неверный формат.");
    QTest::newRow("missing, one record") << 502 << "missing" << false << missing;
    QTest::newRow("missing, batch") << 502 << "missing" << true << missing;
    QTest::newRow("a folder in its place") << 502 << "folder" << false << missing;
    QTest::newRow("not JSON, one record") << 504 << "broken" << false << broken;
    QTest::newRow("not JSON, batch") << 504 << "broken" << true << broken;
    QTest::newRow("JSON array, one record") << 504 << "array" << false << broken;
    // 509 here and 500 below are kinds without a template path. Nothing has to be damaged for
    // them, and they must give the same message as a file that is missing.
    QTest::newRow("unknown kind, one record") << 509 << "none" << false << missing;
    QTest::newRow("unknown kind, batch") << 500 << "none" << true << missing;
}

void TestEngine::templateErrorsPrintNothing()
{
    QFETCH(int, type);
    QFETCH(QString, damage);
    QFETCH(bool, batch);
    QFETCH(QString, message);

    const auto kind = ReportList::ReportType(type);
    QString path = templateFilePath(kind);
    if (damage == QLatin1String("missing")) {
        QVERIFY(QFile::remove(path));
    } else if (damage == QLatin1String("folder")) {
        QVERIFY(QFile::remove(path));
        // A directory exists at the path but is no template; it has to be reported as missing
        // rather than as having a wrong format.
        QVERIFY(QDir().mkpath(path));
    } else if (damage == QLatin1String("broken")) {
        QVERIFY(writeFile(path, "это не шаблон"));
    } else if (damage == QLatin1String("array")) {
        QVERIFY(writeFile(path, "[1, 2, 3]"));
    } else {
        // For an unknown kind there is no path to show, so the message names the kind instead, for
        // example "№ 509".
        QVERIFY(path.isEmpty());
        path = QStringLiteral("№ %1").arg(type);
    }

    Engine engine;
    int hookCalls = 0;
    // The hook counts instead of redirecting. Zero calls at the end mean the template was rejected
    // before a printer was prepared for any page.
    engine.setPrinterSetup([&](QPrinter *) { ++hookCalls; });
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    if (batch)
        engine.onDocumentsPrint(kind, {m_people[0].id, m_people[1].id}, false, false);
    else
        engine.onDocumentPrint(kind, m_people[0].id, false, false);

    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // One error for the whole call, in the batch rows too, and not one for each record.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message.arg(path));
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("Ошибка"));
    QCOMPARE(hookCalls, 0);
    // The rest of the test needs no queue, so without one only this last check is left out.
    if (m_queue) {
        QTest::qWait(300);
        QCOMPARE(PrintQueue::lastJobId(), m_lastJob);
    }
}

void TestEngine::threePageBatchAlternatesTheOrder()
{
    // Stands in for the one-page reference: with three pages there are two turns of the stack,
    // which shows whether the direction changes each time or just once.
    QVERIFY(writeFile(templateFilePath(ReportList::StudyReference), pagedTemplate(3)));
    Engine engine;
    usePdfFiles(engine);
    ModalAnswerer answerer;
    QList<int> filesAtPrompt;
    // Both prompts share this note, so the list holds the number of files at the first prompt and
    // then at the second.
    auto note = [&] { filesAtPrompt << m_files.size(); };
    answerer.expectDialog(okAndNote(note), "QMessageBox");
    answerer.expectDialog(okAndNote(note), "QMessageBox");

    engine.onDocumentsPrint(ReportList::StudyReference,
                            {m_people[0].id, m_people[1].id, m_people[2].id}, false, false);

    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The texts differ: the first change of pass asks for the printed pages to go back into the
    // tray, the next one for the next sheet.
    QCOMPARE(answerer.seenTexts(),
             QStringList({"Переложите напечатанные страницы обратно в лоток.",
                          "Вставьте следующий лист"}));
    QCOMPARE(filesAtPrompt, QList<int>({3, 6}));
    QStringList order;
    for (const QString &file : qAsConst(m_files)) {
        const QList<PdfWord> words = PdfTools::words(file);
        QString entry;
        // Builds labels such as "AP1" from the surname found and the page mark the template
        // prints. A page with two people or two marks would give a longer label and fail the
        // comparison.
        for (const Person &p : qAsConst(m_people))
            if (PdfTools::find(words, p.surname))
                entry += p.key;
        for (const PdfWord &w : words)
            if (w.text.startsWith(QLatin1Char('P')))
                entry += w.text;
        order << entry;
    }
    // Passes run forwards, backwards and forwards again, since each time the sheets come out in
    // the reverse of the order they are needed in.
    QCOMPARE(order, QStringList({"AP1", "BP1", "CP1", "CP2", "BP2", "AP2", "AP3", "BP3", "CP3"}));
}

void TestEngine::emptyBatchStillPromptsBetweenPasses()
{
    Engine engine;
    usePdfFiles(engine);
    ModalAnswerer answerer;
    // The prompt belongs to the change of pass and not to the records, so it comes even when the
    // list of ids is empty.
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переложите"));
    engine.onDocumentsPrint(ReportList::BasicCertificate, {}, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(m_files.isEmpty());
}

void TestEngine::zeroPageTemplatePrintsNothing()
{
    // Valid JSON, so it is not a format error: the engine has no page to print and also nothing to
    // report.
    QVERIFY(writeFile(templateFilePath(ReportList::BasicCertificate), "{\"pagesCount\": 0}"));
    Engine engine;
    usePdfFiles(engine);
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    engine.onDocumentsPrint(ReportList::BasicCertificate, {m_people[0].id}, false, false);
    engine.onDocumentPrint(ReportList::BasicCertificate, m_people[0].id, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    // The hook may have been called and a name noted, so what counts is that no file came into
    // being.
    for (const QString &file : qAsConst(m_files))
        QVERIFY2(!QFile::exists(file), qPrintable(file));
}

void TestEngine::failedJobIsReportedAndStopsTheBatch()
{
    Engine engine;
    int jobs = 0;
    engine.setPrinterSetup([&](QPrinter *printer) {
        // Counts calls of the hook, one for each page the batch attempts.
        ++jobs;
        printer->setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so the PDF cannot be opened for writing and the job fails
        // without a print queue being involved.
        printer->setOutputFileName(m_out.filePath(QStringLiteral("no/such/folder/x.pdf")));
    });
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer; // no tray prompt may follow a failed job

    engine.onDocumentsPrint(ReportList::BasicCertificate,
                            {m_people[0].id, m_people[1].id, m_people[2].id}, false, false);

    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The batch gives up at the first failed page instead of trying the other two records.
    QCOMPARE(jobs, 1);
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.at(0).at(0).toString().startsWith(QStringLiteral("Не удалось напечатать")));
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("Ошибка"));
}

void TestEngine::failedSingleJobStopsBeforeTheNextPage()
{
    Engine engine;
    engine.setPrinterSetup([&](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_out.filePath(QStringLiteral("no/such/folder/x.pdf")));
    });
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer; // no "turn the sheet over" after a failed page
    // The same failure as in the batch, on the path of a single record: one error, even though the
    // kind has two pages.
    engine.onDocumentPrint(ReportList::BasicCertificate, m_people[0].id, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 1);
}

void TestEngine::negativeIdPrintsNothingUnknownIdPrintsBlank()
{
    Engine engine;
    usePdfFiles(engine);
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    // A negative id ends the call before a printer is set up, yet the page the engine holds has
    // already been replaced by an empty one.
    engine.onDocumentPrint(ReportList::BasicCertificate, -1, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    QVERIFY(m_files.isEmpty());
    QVERIFY(engine.activePage()); // a fresh, empty page
    QVERIFY(engine.activePage()->fields.isEmpty());

    // An id no record has is no error: the loader sets nothing, and the
    // blank prints with every placeholder empty.
    engine.onDocumentPrint(ReportList::StudyReference, 0, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(m_files.size(), 1);
    QVERIFY(QFile::exists(m_files.at(0)));
    // Placeholders are replaced by empty values rather than left out, which is what keeps the raw
    // marks off the paper.
    for (const QVariant &value : qAsConst(engine.activePage()->variables))
        QVERIFY(value.toString().isEmpty());
    const QList<PdfWord> words = PdfTools::words(m_files.at(0));
    for (const PdfWord &w : words)
        QVERIFY2(!w.text.contains(QLatin1String("$V{")) && !w.text.contains(QLatin1String("$D{")),
                 qPrintable(w.text));
    // No other record may be printed in place of the one that was not found.
    for (const Person &p : qAsConst(m_people))
        QVERIFY(!PdfTools::find(words, p.surname) && !PdfTools::find(words, p.number));
}

void TestEngine::previewShowsEveryPageBeforePrinting()
{
    Engine engine;
    usePdfFiles(engine);
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    QStringList previewed;
    // Notes the dialog's class and closes it without printing. The cast relies on the class name
    // given to expectDialog().
    const auto closePreview = [&](QWidget *w) {
        previewed << w->metaObject()->className();
        static_cast<QDialog *>(w)->reject();
    };
    // The order is part of the test: each page has its own preview, and the prompt to turn the
    // sheet comes between the two, even though the first preview was dismissed.
    answerer.expectDialog(closePreview, "QPrintPreviewDialog");
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));
    answerer.expectDialog(closePreview, "QPrintPreviewDialog");

    engine.onDocumentPrint(ReportList::BasicSupplement, m_people[0].id, false, true);

    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(previewed.size(), 2);
    QCOMPARE(errors.count(), 0);
    for (const QString &file : qAsConst(m_files)) // closed without printing
        QVERIFY2(!QFile::exists(file), qPrintable(file));
}

void TestEngine::batchReadsTheTemplateOnce()
{
    // Spoiling the file between the passes does not touch the batch: the
    // template was read once, for all records and passes.
    const QString path = templateFilePath(ReportList::BasicCertificate);
    Engine engine;
    usePdfFiles(engine);
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    // The box appears between the passes, when both front sides are printed and both inner sides
    // are still to come.
    answerer.expectDialog(okAndNote([&] { QVERIFY(writeFile(path, "spoilt")); }), "QMessageBox");
    engine.onDocumentsPrint(ReportList::BasicCertificate, {m_people[0].id, m_people[1].id}, false,
                            false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(m_files.size(), 4);
    // The last of the four files was printed after the file had been spoilt. A proper inner side
    // of A shows that the template came from memory.
    QCOMPARE(identify(m_files.at(3)), QStringLiteral("A1"));
    // Confirms that the file really was spoilt and that the engine did not write it back.
    QCOMPARE(readFile(path), QByteArray("spoilt"));
}

void TestEngine::batchPagesShareOnePrinterThatOutlivesThem()
{
    // A new printer asks the print server for its queues: a batch gives all
    // its pages one. Each page is still a job of its own, and the printer
    // must live as long as the last page that holds it.
    QList<QPrinter *> printers;
    QStringList files;
    Engine engine;
    // Records the address of the printer at each call and gives each page its own file, although
    // the printer object is the same.
    engine.setPrinterSetup([&](QPrinter *printer) {
        printers << printer;
        files << m_out.filePath(QStringLiteral("shared%1.pdf").arg(files.size()));
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(files.last());
    });
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переложите"));
    engine.onDocumentsPrint(
        ReportList::BasicCertificate, { m_people[0].id, m_people[1].id }, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(printers.size(), 4);
    // Four calls, all with the same address: two records of two pages share the printer.
    QCOMPARE(printers.count(printers.first()), 4);
    // The batch is over, but the page the engine still holds refers to the printer, so the printer
    // must not have been released with the batch.
    QCOMPARE(engine.activePage()->printer(), printers.first());
    QStringList order;
    for (const QString &file : qAsConst(files))
        order << identify(file);
    QCOMPARE(order, QStringList({ "A0", "B0", "B1", "A1" }));

    // A second batch and a single record after it: the earlier pages and
    // printers go in the right order (a page never outlives its printer).
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переложите"));
    engine.onDocumentsPrint(ReportList::BasicCertificate, { m_people[2].id }, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // Four from the first batch and two from this one, which has one record. The two new entries
    // are compared only with each other, as a freed printer's address may be used again.
    QCOMPARE(printers.size(), 6);
    QCOMPARE(printers.at(4), printers.at(5));
    QVERIFY(engine.activePage()->scaleFromMM() > 0);
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));
    engine.onDocumentPrint(ReportList::BasicCertificate, m_people[0].id, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(printers.size(), 7); // a single record sets its printer up once
    QVERIFY(engine.activePage()->printer() == printers.last());
    // Both sides were written to the same file, so it holds the inner side, which was printed
    // last.
    QCOMPARE(identify(files.last()), QStringLiteral("A1"));
}

void TestEngine::changedPictureIsPrintedAsItIsNow()
{
    // A picture decoded for an earlier print is not printed once its
    // template file has changed, even into a file of the same size.
    const QString path = templateFilePath(ReportList::BasicCertificate);
    // Rewrites the template with both backgrounds in one flat colour at their former size. The two
    // versions then differ in their pixels and not in the length of the file.
    const auto saveWithBackground = [&](const QColor &colour) {
        ReportPage page(nullptr);
        QVERIFY(page.loadFromFile(path));
        QImage picture(page.backgroundImage.size(), QImage::Format_RGB32);
        picture.fill(colour);
        page.backgroundImage = page.backgroundImage2 = QPixmap::fromImage(picture);
        QVERIFY(page.saveToFile(path));
    };
    Engine engine;
    usePdfFiles(engine);
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;

    // One record: its two pages go into one file, which keeps the last.
    saveWithBackground(QColor(200, 30, 30));
    // Kept so that the second version can be shown to have the same length. A check for changes by
    // size alone would then take the old picture for the current one.
    const qint64 size = QFileInfo(path).size();
    answerer.expectMessageBox(QMessageBox::Yes, QStringLiteral("Включена печать фона"));
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));
    engine.onDocumentPrint(ReportList::BasicCertificate, m_people[0].id, true, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(m_files.size(), 1);
    QVERIFY(near(middleOf(m_files.at(0), m_out.path()), QColor(200, 30, 30)));

    saveWithBackground(QColor(30, 30, 200));
    // The precondition of the test: if the lengths differed, the harder case would not be covered.
    QCOMPARE(QFileInfo(path).size(), size);
    answerer.expectMessageBox(QMessageBox::Yes, QStringLiteral("Включена печать фона"));
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переложите"));
    engine.onDocumentsPrint(ReportList::BasicCertificate, { m_people[0].id }, true, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // One file from the single record and two from the batch of one record, so the batch's pages
    // are at indexes 1 and 2.
    QCOMPARE(m_files.size(), 3);
    for (int job : { 1, 2 })
        QVERIFY2(near(middleOf(m_files.at(job), m_out.path()), QColor(30, 30, 200)),
            qPrintable(QString::number(job)));

    // And the print dialog shows it as it is now.
    QCOMPARE(templatePixmap(ReportList::BasicCertificate).toImage().pixelColor(5, 5),
        QColor(30, 30, 200));
    QCOMPARE(errors.count(), 0);
}

void TestEngine::picturesAreDecodedOnceForDialogAndBatches()
{
    // The print dialog's preview decodes the kind's pictures; the batches
    // printed with their background afterwards print those very pictures.
    const QString path = templateFilePath(ReportList::BasicCertificate);
    // Created before the dialog, so that the dialog's own decoding is in the log as well.
    LogCollector log;
    // Set before the dialog is built, since the preview is what loads the pictures.
    Database::settings()->setValue(QStringLiteral("PrintDialog/previewEnabled"), true);
    QPointer<PrintDialog> dialog = new PrintDialog(nullptr);
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listWidget"));
    int row = 0;
    // The row is found by the kind stored with the item, because its place in the list is not
    // fixed here.
    while (list->item(row)->data(Qt::UserRole).toInt() != int(ReportList::BasicCertificate))
        ++row;
    // Selecting the row that is already current sends no signal. Moving to another row first makes
    // sure that the second call is a real change and updates the preview.
    list->setCurrentRow(row == 0 ? 1 : 0);
    list->setCurrentRow(row);
    QPixmap shown;
    for (QGraphicsItem *item : dialog->findChild<QGraphicsView *>()->scene()->items())
        if (auto *p = dynamic_cast<QGraphicsPixmapItem *>(item))
            shown = p->pixmap();
    QVERIFY(!shown.isNull());
    // The dialog goes before the batches start, so the pictures they share with it cannot depend
    // on the dialog being alive.
    delete dialog.data();

    Engine engine;
    usePdfFiles(engine);
    ModalAnswerer answerer;
    for (int batch = 0; batch < 2; ++batch) {
        answerer.expectMessageBox(QMessageBox::Yes, QStringLiteral("Включена печать фона"));
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переложите"));
        engine.onDocumentsPrint(
            ReportList::BasicCertificate, { m_people[0].id, m_people[1].id }, true, false);
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        // Copies of a QPixmap keep the same cache key, while decoding the file again would give a
        // new one. Equal keys mean the very same picture, not just an equal one.
        QCOMPARE(engine.activePage()->backgroundImage.cacheKey(), shown.cacheKey());
    }
    // A batch without its background does not decode them at all.
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переложите"));
    engine.onDocumentsPrint(ReportList::BasicCertificate, { m_people[0].id }, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // Two batches of two records with two pages are 8 files, and the last batch of one record adds
    // 2.
    QCOMPARE(m_files.size(), 10);
    // The one decoding is the dialog's. The other row selected for a moment belongs to another
    // template, which the path filters out.
    QCOMPARE(decodingsOf(log, path), 1);
}

void TestEngine::borrowedPageIsNeverDeleted()
{
    auto *designerPage = new ReportPage(nullptr);
    QPointer<ReportPage> guard(designerPage);
    {
        Engine engine;
        engine.holdBorrowedPage(designerPage);
        QCOMPARE(engine.activePage(), designerPage);
        engine.fillReportVariables(ReportList::BasicCertificate, 0, false); // sample values
        // Variables are stored under lower-case names, although the templates write the
        // placeholder as $V{Last_Name}.
        QVERIFY(designerPage->variables.contains(QStringLiteral("last_name")));
        // The negative id prints nothing but makes the engine take a fresh page of its own. That
        // replacement must let go of the borrowed page without deleting it.
        engine.onDocumentPrint(ReportList::BasicCertificate, -1, false, false);
        QVERIFY(guard);
        QVERIFY(engine.activePage() != designerPage);
        // Lent a second time, so that the engine's destructor is tested as well as the
        // replacement.
        engine.holdBorrowedPage(designerPage);
    } // the engine goes while holding the borrowed page
    QVERIFY(guard);
    // The lender still owns the page and has to delete it.
    delete designerPage;
}

void TestEngine::ownedPageIsReplacedAndDeleted()
{
    QPointer<ReportPage> first;
    {
        Engine engine;
        engine.onDocumentPrint(ReportList::BasicCertificate, -1, false, false);
        first = engine.activePage();
        QVERIFY(first);
        // The engine is the parent of pages it makes itself, which ties their life to its own.
        QCOMPARE(first->parent(), &engine);
        engine.onDocumentPrint(ReportList::BasicCertificate, -1, false, false);
        // The old page is gone as soon as the call returns. A deletion put off to the event loop
        // would leave the pointer set here.
        QVERIFY(!first);
        first = engine.activePage();
        // An unknown kind leaves the page as it is.
        engine.fillReportVariables(ReportList::ReportType(777), m_people[0].id, true);
        QVERIFY(first->variables.isEmpty());
    }
    // The last page went with the engine at the end of the block.
    QVERIFY(!first);
}

void TestEngine::templatePathAndPixmap()
{
    QCOMPARE(templateFilePath(ReportList::SecondaryCertificate),
             Database::dataPath() + QStringLiteral("/reports/id157.lvrpt"));
    // An unknown kind has an empty path, which callers can test for before they touch the disk.
    QVERIFY(templateFilePath(ReportList::ReportType(509)).isEmpty());

    const QPixmap picture = templatePixmap(ReportList::BasicCertificate);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > picture.height()); // landscape blank
    QVERIFY(!templatePixmap(ReportList::StudyReference).isNull());

    QVERIFY(QFile::remove(templateFilePath(ReportList::BasicSupplement)));
    // Nothing is expected, so a message box would fail the test: a missing template or an unknown
    // kind gives a null picture in silence, unlike the error reported when printing.
    ModalAnswerer answerer;
    QVERIFY(templatePixmap(ReportList::BasicSupplement).isNull());
    QVERIFY(templatePixmap(ReportList::ReportType(509)).isNull());
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

LV_TEST_MAIN(TestEngine)
#include "tst_engine.moc"
