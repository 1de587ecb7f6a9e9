#include "workbook.h"

#include "lvlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>

bool CellFormat::operator==(const CellFormat &o) const
{
    return fontName == o.fontName && fontSize == o.fontSize && bold == o.bold
        && thinBorder == o.thinBorder && wrap == o.wrap && hAlign == o.hAlign
        && vAlign == o.vAlign && rotation == o.rotation && numberFormat == o.numberFormat;
}

uint qHash(const CellFormat &f, uint seed)
{
    uint h = qHash(f.fontName, seed) ^ qHash(f.numberFormat, seed + 1);
    h = h * 31 + qHash(f.fontSize);
    h = h * 31 + uint(f.bold) + 2u * uint(f.thinBorder) + 4u * uint(f.wrap);
    h = h * 31 + uint(f.hAlign) * 5u + uint(f.vAlign);
    h = h * 31 + uint(f.rotation + 360);
    return h;
}

namespace {

// Sheet names compare without regard to letter case in the file format; a
// Cyrillic case variant counts as a duplicate too.
QString sheetKey(const QString &name)
{
    return name.toCaseFolded();
}

bool inSheet(int row, int column)
{
    return row >= 1 && row <= Workbook::MaxRow && column >= 1 && column <= Workbook::MaxColumn;
}

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// A cell text as the file must carry it. Readers decode "_xHHHH_" into one
// character, so a text that holds such a pattern itself gets its underscore
// escaped as "_x005F_" (the library escapes control characters itself, but
// not this). U+FFFE and U+FFFF cannot stand in XML at all and would make the
// whole file unreadable: they become the replacement character.
QByteArray cellBytes(const QString &text)
{
    bool plain = true;
    for (const QChar c : text) {
        if (c == QLatin1Char('_') || c.unicode() >= 0xFFFE) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.toUtf8();
    QString out;
    out.reserve(text.size() + 8);
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= 0xFFFE) {
            out += QChar(QChar::ReplacementCharacter);
            continue;
        }
        if (c == QLatin1Char('_') && i + 6 < n
            && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))
            && isHexDigit(text.at(i + 2)) && isHexDigit(text.at(i + 3))
            && isHexDigit(text.at(i + 4)) && isHexDigit(text.at(i + 5))
            && text.at(i + 6) == QLatin1Char('_')) {
            out += QLatin1String("_x005F");
        }
        out += c;
    }
    return out.toUtf8();
}

} // namespace

Workbook::Workbook()
{
    m_formats.append(CellFormat());
    m_formatIds.insert(CellFormat(), 0);
    Sheet first;
    first.name = QStringLiteral("Sheet1");
    m_sheets.push_back(std::move(first));
}

Workbook::~Workbook() = default;

bool Workbook::isValidSheetName(const QString &name, const QStringList &existingNames)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return false;
    const QString k = sheetKey(name);
    // Spreadsheet programs keep this name for their change history.
    if (k == sheetKey(QStringLiteral("History")))
        return false;
    for (const QString &other : existingNames) {
        if (sheetKey(other) == k)
            return false;
    }
    return true;
}

bool Workbook::addSheet(const QString &name)
{
    if (!isValidSheetName(name, sheetNames()))
        return false;
    Sheet sheet;
    sheet.name = name;
    m_sheets.push_back(std::move(sheet));
    m_current = int(m_sheets.size()) - 1;
    return true;
}

bool Workbook::selectSheet(const QString &name)
{
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i].name == name) {
            m_current = int(i);
            return true;
        }
    }
    return false;
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names << s.name;
    return names;
}

QString Workbook::currentSheetName() const
{
    return current().name;
}

int Workbook::sheetCount() const
{
    return int(m_sheets.size());
}

int Workbook::formatIndex(const CellFormat &format)
{
    const auto it = m_formatIds.constFind(format);
    if (it != m_formatIds.constEnd())
        return it.value();
    const int id = m_formats.size();
    m_formats.append(format);
    m_formatIds.insert(format, id);
    return id;
}

bool Workbook::write(int row, int column, const QString &text, const CellFormat &format)
{
    if (!inSheet(row, column))
        return false;
    Sheet &sheet = current();
    if (int(sheet.rows.size()) < row)
        sheet.rows.resize(size_t(row));
    std::vector<Cell> &cells = sheet.rows[size_t(row - 1)];
    Cell cell;
    cell.column = column;
    cell.format = formatIndex(format);
    cell.text = text;
    // Cells mostly arrive column after column: append without searching.
    if (cells.empty() || cells.back().column < column) {
        cells.push_back(std::move(cell));
    } else {
        auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                   [](const Cell &c, int col) { return c.column < col; });
        if (it != cells.end() && it->column == column)
            *it = std::move(cell);
        else
            cells.insert(it, std::move(cell));
    }
    sheet.lastColumn = std::max(sheet.lastColumn, column);
    return true;
}

bool Workbook::mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn,
                          const CellFormat &format, const QString &text)
{
    if (!inSheet(firstRow, firstColumn) || !inSheet(lastRow, lastColumn) || lastRow < firstRow
        || lastColumn < firstColumn || (firstRow == lastRow && firstColumn == lastColumn))
        return false;
    Sheet &sheet = current();
    // Overlapping merged ranges make a file that spreadsheet programs call
    // damaged: refuse them.
    for (const Merge &m : qAsConst(sheet.merges)) {
        if (firstRow <= m.lastRow && m.firstRow <= lastRow && firstColumn <= m.lastColumn
            && m.firstColumn <= lastColumn)
            return false;
    }
    Merge merge{firstRow, firstColumn, lastRow, lastColumn, formatIndex(format), text};
    sheet.merges.append(merge);
    if (!text.isNull())
        write(firstRow, firstColumn, text, format);
    if (int(sheet.rows.size()) < lastRow)
        sheet.rows.resize(size_t(lastRow));
    sheet.lastColumn = std::max(sheet.lastColumn, lastColumn);
    return true;
}

bool Workbook::setColumnWidth(int column, double width)
{
    return setColumnWidth(column, column, width);
}

bool Workbook::setColumnWidth(int firstColumn, int lastColumn, double width)
{
    if (!inSheet(1, firstColumn) || !inSheet(1, lastColumn) || lastColumn < firstColumn
        || width < 0)
        return false;
    for (int c = firstColumn; c <= lastColumn; ++c)
        current().columnWidths.insert(c, width);
    return true;
}

bool Workbook::setRowHeight(int row, double height)
{
    if (!inSheet(row, 1) || height < 0)
        return false;
    current().rowHeights.insert(row, height);
    return true;
}

const Workbook::Cell *Workbook::findCell(int row, int column) const
{
    const Sheet &sheet = current();
    if (row < 1 || row > int(sheet.rows.size()))
        return nullptr;
    const std::vector<Cell> &cells = sheet.rows[size_t(row - 1)];
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell &c, int col) { return c.column < col; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

QString Workbook::cellText(int row, int column) const
{
    const Cell *c = findCell(row, column);
    return c ? c->text : QString();
}

bool Workbook::hasCell(int row, int column) const
{
    return findCell(row, column) != nullptr;
}

CellFormat Workbook::cellFormat(int row, int column) const
{
    const Cell *c = findCell(row, column);
    return c ? m_formats.at(c->format) : CellFormat();
}

double Workbook::columnWidth(int column) const
{
    return current().columnWidths.value(column, -1);
}

double Workbook::rowHeight(int row) const
{
    return current().rowHeights.value(row, -1);
}

int Workbook::lastRow() const
{
    const Sheet &sheet = current();
    int last = int(sheet.rows.size());
    while (last > 0 && sheet.rows[size_t(last - 1)].empty()) {
        bool merged = false;
        for (const Merge &m : sheet.merges)
            merged = merged || m.lastRow == last;
        if (merged)
            break;
        --last;
    }
    return last;
}

int Workbook::lastColumn() const
{
    return current().lastColumn;
}

int Workbook::formatCount() const
{
    return m_formats.size();
}

QString Workbook::errorString() const
{
    return m_error;
}

bool Workbook::saveAs(const QString &path)
{
    m_error.clear();
    if (path.isEmpty()) {
        m_error = QStringLiteral("no file name");
        return false;
    }
    const QByteArray fileName = QFile::encodeName(QDir::toNativeSeparators(path));
    QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = 0;
    options.tmpdir = tmpDir.data();
    options.use_zip64 = 0;
    lxw_workbook *wb = workbook_new_opt(fileName.constData(), &options);
    if (!wb) {
        m_error = QStringLiteral("cannot create the workbook");
        return false;
    }

    // One format object per distinct format; index 0 is the default.
    std::vector<lxw_format *> formats(size_t(m_formats.size()), nullptr);
    for (int i = 1; i < m_formats.size(); ++i) {
        const CellFormat &f = m_formats.at(i);
        lxw_format *fmt = workbook_add_format(wb);
        if (!f.fontName.isEmpty())
            format_set_font_name(fmt, utf8(f.fontName).constData());
        if (f.fontSize > 0)
            format_set_font_size(fmt, f.fontSize);
        if (f.bold)
            format_set_bold(fmt);
        if (f.thinBorder)
            format_set_border(fmt, LXW_BORDER_THIN);
        if (f.wrap)
            format_set_text_wrap(fmt);
        switch (f.hAlign) {
        case CellFormat::HAlignLeft: format_set_align(fmt, LXW_ALIGN_LEFT); break;
        case CellFormat::HAlignCenter: format_set_align(fmt, LXW_ALIGN_CENTER); break;
        case CellFormat::HAlignRight: format_set_align(fmt, LXW_ALIGN_RIGHT); break;
        case CellFormat::HAlignNone: break;
        }
        switch (f.vAlign) {
        case CellFormat::VAlignTop: format_set_align(fmt, LXW_ALIGN_VERTICAL_TOP); break;
        case CellFormat::VAlignCenter: format_set_align(fmt, LXW_ALIGN_VERTICAL_CENTER); break;
        case CellFormat::VAlignBottom: format_set_align(fmt, LXW_ALIGN_VERTICAL_BOTTOM); break;
        case CellFormat::VAlignNone: break;
        }
        if (f.rotation != 0)
            format_set_rotation(fmt, int16_t(f.rotation));
        if (!f.numberFormat.isEmpty())
            format_set_num_format(fmt, utf8(f.numberFormat).constData());
        formats[size_t(i)] = fmt;
    }

    QString firstError;
    auto note = [&](lxw_error err, const char *what) {
        if (err != LXW_NO_ERROR && firstError.isEmpty())
            firstError = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                       QString::fromUtf8(lxw_strerror(err)));
    };

    for (const Sheet &sheet : m_sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, utf8(sheet.name).constData());
        if (!ws) {
            if (firstError.isEmpty())
                firstError = QStringLiteral("sheet name refused: ") + sheet.name;
            continue;
        }
        // Columns: one run per stretch of adjacent columns of equal width,
        // each column in exactly one run.
        auto it = sheet.columnWidths.constBegin();
        while (it != sheet.columnWidths.constEnd()) {
            const int first = it.key();
            const double width = it.value();
            int last = first;
            auto next = it + 1;
            while (next != sheet.columnWidths.constEnd() && next.key() == last + 1
                   && next.value() == width) {
                last = next.key();
                ++next;
            }
            note(worksheet_set_column(ws, lxw_col_t(first - 1), lxw_col_t(last - 1), width,
                                      nullptr),
                 "column width");
            it = next;
        }
        for (auto r = sheet.rowHeights.constBegin(); r != sheet.rowHeights.constEnd(); ++r)
            note(worksheet_set_row(ws, lxw_row_t(r.key() - 1), r.value(), nullptr), "row height");
        for (const Merge &m : sheet.merges)
            note(worksheet_merge_range(ws, lxw_row_t(m.firstRow - 1), lxw_col_t(m.firstColumn - 1),
                                       lxw_row_t(m.lastRow - 1), lxw_col_t(m.lastColumn - 1), "",
                                       formats[size_t(m.format)]),
                 "merge");
        QByteArray bytes;
        for (size_t r = 0; r < sheet.rows.size(); ++r) {
            for (const Cell &c : sheet.rows[r]) {
                bytes = cellBytes(c.text);
                note(worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c.column - 1),
                                            bytes.constData(), formats[size_t(c.format)]),
                     "cell");
            }
        }
    }

    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        m_error = QString::fromUtf8(lxw_strerror(err));
        LV_LOG << "cannot save the workbook" << path << m_error;
        return false;
    }
    if (!firstError.isEmpty()) {
        // The file was written but lacks something: report it all the same.
        m_error = firstError;
        LV_LOG << "workbook saved incompletely" << path << m_error;
        return false;
    }
    return true;
}
