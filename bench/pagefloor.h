#pragma once

// The floor of a printed page: the strings, grid lines, QR modules and
// background picture of one filled page, read out of its fields once and
// then drawn with QPainter alone (no placeholder substitution, no layout, no
// rich text). A benchmark draws it into one print job per page on one
// reused printer, as the program does, and sets the program's figure beside
// it.

#include "qrfield.h"
#include "reportpage.h"
#include "safetextdocument.h"
#include "tablefield.h"
#include "textfield.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QRectF>
#include <QString>
#include <QTextDocumentFragment>
#include <QVector>

namespace lvbench {

struct PageFloor
{
    struct Text
    {
        QRectF rect;
        QString text;
        int flags;
        QFont font;
    };
    QList<Text> texts;
    QVector<QLineF> lines;
    QVector<QRectF> modules;
    QPixmap picture;

    // Reads page pageIndex of the filled page: everything shifted up by the
    // page offset, only what lands on that page (as the program prints it),
    // the page's background for that page when withBackground.
    void collect(ReportPage &page, int pageIndex, bool withBackground)
    {
        QPrinter *printer = page.printer();
        const double scale = page.scaleFromMM();
        const double offset = pageIndex * printer->pageRect(QPrinter::DevicePixel).height();
        m_pageHeight = printer->height();
        if (withBackground)
            picture = pageIndex == 0 ? page.backgroundImage
                : pageIndex == 1     ? page.backgroundImage2
                                     : QPixmap();
        for (AbstractField *f : qAsConst(page.fields)) {
            QFont font = f->getFont();
            font.setPixelSize(AbstractField::pixelSizeFor(font, scale));
            if (f->type() == 1) {
                auto *t = static_cast<TextField *>(f);
                const QRectF rect(
                    t->x * scale, t->y * scale - offset, t->width * scale, t->height * scale);
                if (onPage(rect))
                    texts << Text { rect, shownText(page.replaceFromVariables(t->id, true)),
                        t->flags(t->alignFlags), font };
            } else if (f->type() == 2) {
                collectTable(static_cast<TableField *>(f), scale, offset, font);
            } else if (f->type() == 3) {
                collectQr(page, static_cast<QrField *>(f), scale, offset);
            }
        }
    }

    void paint(QPainter &p, int w, int h) const
    {
        if (!picture.isNull())
            p.drawPixmap(QRect(0, 0, w, h), picture);
        p.setPen(Qt::black);
        for (const Text &t : texts) {
            p.setFont(t.font);
            p.drawText(t.rect, t.flags, t.text);
        }
        p.drawLines(lines);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const QRectF &m : modules)
            p.drawRect(m);
        p.setBrush(Qt::NoBrush);
    }

    // One print job on printer, as ReportPage::print begins and ends one.
    bool printJob(QPrinter &printer) const
    {
        printer.setFullPage(true);
        QPainter p;
        if (!p.begin(&printer))
            return false;
        paint(p, printer.width(), printer.height());
        return p.end();
    }

private:
    double m_pageHeight = 0;

    // A field's text as the page shows it: markup and entities (the
    // loader's "&nbsp;") read as the text document reads them.
    static QString shownText(const QString &content)
    {
        if (SafeTextDocument::isPlainRun(content))
            return content;
        return QTextDocumentFragment::fromHtml(content).toPlainText();
    }

    bool onPage(const QRectF &rect) const { return rect.bottom() > 0 && rect.top() < m_pageHeight; }

    void collectTable(TableField *t, double scale, double offset, const QFont &font)
    {
        QAbstractItemModel *model = t->boundModel();
        const int rows = model ? model->rowCount() : 0;
        QStringList columns;
        for (const QString &id : t->columnIds) {
            const int dot = id.indexOf(QLatin1Char('.'));
            const int close = id.indexOf(QLatin1Char('}'), dot);
            columns << (dot >= 0 && close > dot ? id.mid(dot + 1, close - dot - 1) : id);
        }
        double y = t->y * scale - offset;
        for (int r = t->headerIsVisible ? -1 : 0; r < rows; ++r) {
            double x = t->x * scale;
            const double h = (r < 0 ? t->headerHeight : t->rowHeight) * scale;
            for (int col = 0; col < t->columnCount; ++col) {
                const double w = t->columnsWidth.value(col, 30) * scale;
                const QRectF cell(x, y, w, h);
                x += w;
                if (!onPage(cell))
                    continue;
                if (t->drawBorders)
                    lines << QLineF(cell.topLeft(), cell.topRight())
                          << QLineF(cell.topRight(), cell.bottomRight())
                          << QLineF(cell.bottomRight(), cell.bottomLeft())
                          << QLineF(cell.bottomLeft(), cell.topLeft());
                texts << Text { cell,
                    r < 0 ? t->headerNames.value(col) : t->getModelCell(columns.value(col), r),
                    col ? int(Qt::AlignHCenter) : int(Qt::AlignLeft), font };
            }
            y += h;
        }
    }

    // The modules of the field's symbol, read back from a large rendering:
    // the finder pattern's first dark run is 7 modules.
    void collectQr(ReportPage &page, QrField *q, double scale, double offset)
    {
        const int big = 2000;
        QImage img(big, big, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QrField probe;
            probe.page = &page;
            probe.id = q->id;
            probe.width = probe.height = big / scale;
            QPainter pp(&img);
            probe.paint(pp, scale, 0);
        }
        int start = 0;
        while (start < big && qGray(img.pixel(start, start)) > 128)
            ++start;
        int end = start;
        while (end < big && qGray(img.pixel(end, start)) < 128)
            ++end;
        if (end == start)
            return;
        const double probeCell = (end - start) / 7.0;
        const int n = int(big / probeCell + 0.5) - 8;
        const double cell = q->width * scale / (n + 8);
        if (!onPage(
                QRectF(q->x * scale, q->y * scale - offset, q->width * scale, q->height * scale)))
            return;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (qGray(img.pixel(int((c + 4.5) * probeCell), int((r + 4.5) * probeCell))) < 128)
                    modules << QRectF(q->x * scale + cell * (c + 4),
                        q->y * scale - offset + cell * (r + 4), cell, cell);
    }
};

} // namespace lvbench
