#pragma once

#include <QList>
#include <QSizeF>
#include <QStringList>
#include <QString>

// The private print queue that scripts/print-queue.sh starts for the tests:
// a cupsd on its own socket (CUPS_SERVER) whose jobs stay in the spool
// folder (LV_CUPS_SPOOL) byte for byte as sent. Every test process gets a
// raw queue of its own as its default printer (see isolateEnvironment), so
// the jobs listed here are this process's only; the queue is removed again
// when the process ends.
namespace PrintQueue {

// Whether the queue is there; when not, the reason for QSKIP.
bool available(QString *whyNot = nullptr);

QString queueName();
QString spoolDir();

// Ids of the queue's completed jobs, oldest first.
QList<int> completedJobs();

// Highest id of this queue's jobs so far (completed or not), 0 for none.
int lastJobId();

// How many of this queue's jobs (completed or not) have an id above
// `afterJobId`. Ids are shared by every queue of the server, so a
// difference of ids is no count while other tests print.
int jobCountAfter(int afterJobId);

// Waits until `count` jobs with an id above `afterJobId` have completed.
// Returns their ids, oldest first (fewer on time-out).
QList<int> waitForJobs(int afterJobId, int count, int timeoutMs = 30000);

// The file of a job as it reached the queue (the PDF Qt sent).
QString jobFile(int jobId);

} // namespace PrintQueue

// Words of a PDF file as pdftotext -bbox gives them, in points.
struct PdfWord {
    QString text;
    int page = 0;          // 0-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double xMinMm() const { return xMin / 72.0 * 25.4; }
    double yMinMm() const { return yMin / 72.0 * 25.4; }
};

namespace PdfTools {
QList<PdfWord> words(const QString &pdfPath);
// The first word equal to text (or containing it when contains is true).
const PdfWord *find(const QList<PdfWord> &words, const QString &text, bool contains = false);
int pageCount(const QString &pdfPath);
// Page size in points of page 1.
QSizeF pageSizePt(const QString &pdfPath);
// Renders one page (0-based) at dpi into a PNG file; returns its path.
QString renderPage(const QString &pdfPath, int page, int dpi, const QString &outDir);
// Decodes the QR symbols on one page (zbarimg --raw: one symbol's text
// after another, each ended by a line break, the last one removed).
QString decodeQr(const QString &pdfPath, int page, const QString &outDir);
// Whether the PDF holds at least one embedded picture (pdfimages -list).
int imageCount(const QString &pdfPath);
} // namespace PdfTools
