/*
 * Runs the command-line tools of CUPS, Poppler and ZBar to find out what was printed and what a
 * PDF holds. The tools are started through run, and the callers turn their output into ids, words,
 * counts or sizes. The job functions chain: lastJobId before printing gives the mark for
 * waitForJobs, whose ids jobFile turns into paths that PdfTools can read. Nothing is cached; the
 * queue and the spool folder are read from the environment on each call.
 */
#include "printqueue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QThread>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

namespace {
// Blocks until the program ends and returns its standard output. *exitCode becomes -1 when the
// program does not start, crashes or is killed on time-out; output read before a kill is still
// returned, so callers that must tell failure from empty output need the exit code.
QByteArray run(const QString &program, const QStringList &args, int *exitCode = nullptr,
               int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    // Gives the child end-of-file on its standard input, so a tool that reads it cannot wait for
    // the whole time-out.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// A line that starts with "LvTest-12 " gives 12 for the queue LvTest. The name is escaped because
// it becomes part of the pattern, and the multiline option lets ^ match at each line. Sorting by
// number is what lets lastJobId take the last entry as the highest.
QList<int> jobIds(const QByteArray &lpstat, const QString &queue)
{
    QList<int> ids;
    const QRegularExpression re(QStringLiteral("^%1-(\\d+)\\s").arg(QRegularExpression::escape(queue)),
                                QRegularExpression::MultilineOption);
    auto it = re.globalMatch(QString::fromLocal8Bit(lpstat));
    while (it.hasNext())
        ids << it.next().captured(1).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}
} // namespace

namespace PrintQueue {

// Goes from the cheap checks to the costly one: two environment variables and the folder first,
// then lpstat -r with a short time-out. An lpstat that cannot be started gives -1 and so counts as
// no answer too.
bool available(QString *whyNot)
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
        if (whyNot)
            *whyNot = QStringLiteral("no private print queue (CUPS_SERVER is not set; "
                                     "scripts/test.sh and .ci/run start one)");
        return false;
    }
    if (spoolDir().isEmpty() || !QFileInfo(spoolDir()).isDir()) {
        if (whyNot)
            *whyNot = QStringLiteral("LV_CUPS_SPOOL does not name the queue's spool folder");
        return false;
    }
    int rc = 0;
    run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &rc, 5000);
    if (rc != 0) {
        if (whyNot)
            *whyNot = QStringLiteral("the print queue's cupsd does not answer at %1")
                          .arg(qEnvironmentVariable("CUPS_SERVER"));
        return false;
    }
    return true;
}

QString queueName()
{
    const QString q = qEnvironmentVariable("LV_CUPS_QUEUE");
    return q.isEmpty() ? QStringLiteral("LvTest") : q;
}

QString spoolDir()
{
    return qEnvironmentVariable("LV_CUPS_SPOOL");
}

QList<int> completedJobs()
{
    return jobIds(run(QStringLiteral("lpstat"),
                      {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"),
                       queueName()}),
                  queueName());
}

namespace {
QList<int> allJobs()
{
    // Only this process's queue: other tests print at the same time into
    // queues of their own, and job ids are shared by the whole server.
    return jobIds(
        run(QStringLiteral("lpstat"),
            { QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queueName() }),
        queueName());
}
} // namespace

int lastJobId()
{
    const QList<int> ids = allJobs();
    return ids.isEmpty() ? 0 : ids.last();
}

int jobCountAfter(int afterJobId)
{
    const QList<int> ids = allJobs();
    return int(std::count_if(ids.cbegin(), ids.cend(), [=](int id) { return id > afterJobId; }));
}

// Polls completedJobs and builds the list anew each round, so no id appears twice. The queue is
// asked at least once, even with a time-out of 0, and more than `count` ids can come back.
QList<int> waitForJobs(int afterJobId, int count, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QList<int> done;
    for (;;) {
        done.clear();
        for (int id : completedJobs())
            if (id > afterJobId)
                done << id;
        if (done.size() >= count || t.elapsed() > timeoutMs)
            break;
        // qWait keeps the event loop running between two polls, which a plain sleep would not.
        QTest::qWait(50);
    }
    return done;
}

// CUPS names a job's data file by the id, padded to five digits, and the document's number: job 42
// gives d00042-001. Whether the file exists is not checked.
QString jobFile(int jobId)
{
    return QStringLiteral("%1/d%2-001").arg(spoolDir()).arg(jobId, 5, 10, QLatin1Char('0'));
}

} // namespace PrintQueue

namespace PdfTools {

// The page counter starts at -1, so the first page element makes it 0. Empty output from a failed
// tool ends the loop at once with an empty list.
QList<PdfWord> words(const QString &pdfPath)
{
    QList<PdfWord> out;
    const QByteArray html = run(QStringLiteral("pdftotext"),
                                {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    QXmlStreamReader xml(html);
    int page = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            PdfWord w;
            const auto a = xml.attributes();
            w.page = page;
            w.xMin = a.value(QLatin1String("xMin")).toDouble();
            w.yMin = a.value(QLatin1String("yMin")).toDouble();
            w.xMax = a.value(QLatin1String("xMax")).toDouble();
            w.yMax = a.value(QLatin1String("yMax")).toDouble();
            // Moves the reader on to the word's end tag, so the attributes are taken before it.
            w.text = xml.readElementText();
            out << w;
        }
    }
    return out;
}

// The result points into the caller's list: it is valid only while that list lives unchanged, so
// don't pass a temporary.
const PdfWord *find(const QList<PdfWord> &words, const QString &text, bool contains)
{
    for (const PdfWord &w : words)
        if (contains ? w.text.contains(text) : w.text == text)
            return &w;
    return nullptr;
}

int pageCount(const QString &pdfPath)
{
    const QString info = QString::fromLocal8Bit(run(QStringLiteral("pdfinfo"), {pdfPath}));
    const QRegularExpression re(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = re.match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QSizeF pageSizePt(const QString &pdfPath)
{
    const QString info = QString::fromLocal8Bit(run(QStringLiteral("pdfinfo"), {pdfPath}));
    const QRegularExpression re(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// pdftoppm counts pages from 1, so page 0 is asked for as 1. With -singlefile it adds no page
// number to the name, so a second call with the same folder overwrites page.png.
QString renderPage(const QString &pdfPath, int page, int dpi, const QString &outDir)
{
    const QString prefix = outDir + QStringLiteral("/page");
    const QString p = QString::number(page + 1);
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), p,
                                     QStringLiteral("-l"), p, QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdfPath, prefix});
    return prefix + QStringLiteral(".png");
}

QString decodeQr(const QString &pdfPath, int page, const QString &outDir)
{
    const QString png = renderPage(pdfPath, page, 300, outDir);
    const QByteArray out = run(QStringLiteral("zbarimg"),
                               {QStringLiteral("-q"), QStringLiteral("--raw"), png});
    QString text = QString::fromUtf8(out);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

int imageCount(const QString &pdfPath)
{
    const QByteArray out = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdfPath});
    const QList<QByteArray> lines = out.split('\n');
    int n = 0;
    // The first two lines of the listing are the column titles and a rule, so counting starts at
    // index 2.
    for (int i = 2; i < lines.size(); ++i)
        if (!lines.at(i).trimmed().isEmpty())
            ++n;
    return n;
}

} // namespace PdfTools
