// Template files as they come from outside: loaded, then every page painted
// into an image and printed into a PDF file.
#include "abstractfield.h"
#include "fuzzinput.h"
#include "reportpage.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir *g_dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    lvfuzz::quietQtLogging();
    new QApplication(*argc, *argv);
    g_dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = g_dir->filePath(QStringLiteral("input.lvrpt"));
    lvfuzz::writeInput(path, data, size);
    ReportPage page;
    if (!page.loadFromFile(path))
        return 0;
    page.setReportVariable(QStringLiteral("fio1"), QStringLiteral("Иванов <b>"));

    // Into an image, as the designer's canvas and thumbnails paint.
    QImage image(page.printer()->width(), page.printer()->height(), QImage::Format_ARGB32);
    const double scale = page.scaleFromMM();
    for (int i = 0; i < page.pagesCount(); ++i) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (AbstractField *field : qAsConst(page.fields))
            field->paint(painter, scale, i * double(image.height()));
    }

    // Into a PDF, page by page as the print run does (without its prompts).
    page.printer()->setOutputFormat(QPrinter::PdfFormat);
    for (int i = 0; i < page.pagesCount(); ++i) {
        page.printer()->setOutputFileName(g_dir->filePath(QStringLiteral("page.pdf")));
        page.currentPage = i;
        page.print(page.printer());
    }
    return 0;
}
