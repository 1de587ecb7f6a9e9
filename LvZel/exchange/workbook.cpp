#include "workbook.h"

#include "lvlog.h"
#include "stagedfile.h"
#include "utf8text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unzip.h>
#include <xlsxwriter.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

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

// cellBytes(text) appended to out. Most texts hold neither an underscore
// nor a character outside the basic plane: they are encoded in place.
void appendCellBytes(const QString &text, std::string *out)
{
    const QChar *chars = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const ushort u = chars[i].unicode();
        if (u == '_' || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE) {
            out->append(cellBytes(text).constData());
            return;
        }
    }
    for (int i = 0; i < n; ++i) {
        const ushort u = chars[i].unicode();
        if (u < 0x80) {
            out->push_back(char(u));
        } else if (u < 0x800) {
            out->push_back(char(0xC0 | (u >> 6)));
            out->push_back(char(0x80 | (u & 0x3F)));
        } else {
            out->push_back(char(0xE0 | (u >> 12)));
            out->push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out->push_back(char(0x80 | (u & 0x3F)));
        }
    }
}

lxw_format *makeFormat(lxw_workbook *wb, const CellFormat &f)
{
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
    case CellFormat::HAlignLeft:
        format_set_align(fmt, LXW_ALIGN_LEFT);
        break;
    case CellFormat::HAlignCenter:
        format_set_align(fmt, LXW_ALIGN_CENTER);
        break;
    case CellFormat::HAlignRight:
        format_set_align(fmt, LXW_ALIGN_RIGHT);
        break;
    case CellFormat::HAlignNone:
        break;
    }
    switch (f.vAlign) {
    case CellFormat::VAlignTop:
        format_set_align(fmt, LXW_ALIGN_VERTICAL_TOP);
        break;
    case CellFormat::VAlignCenter:
        format_set_align(fmt, LXW_ALIGN_VERTICAL_CENTER);
        break;
    case CellFormat::VAlignBottom:
        format_set_align(fmt, LXW_ALIGN_VERTICAL_BOTTOM);
        break;
    case CellFormat::VAlignNone:
        break;
    }
    if (f.rotation != 0)
        format_set_rotation(fmt, int16_t(f.rotation));
    if (!f.numberFormat.isEmpty())
        format_set_num_format(fmt, utf8(f.numberFormat).constData());
    return fmt;
}

// What the library's error means, as the clerk's box shows it: the texts of
// the save reach a Russian box whole.
QString libraryErrorText(lxw_error err)
{
    switch (err) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("недостаточно памяти");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("файл книги не создаётся (нет прав на запись в папку?)");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("не удалось записать или прочитать временный файл книги");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("файл книги записан не полностью");
    default:
        return QStringLiteral("ошибка библиотеки записи книг (%1)")
            .arg(QString::fromUtf8(lxw_strerror(err)));
    }
}

// Keeps the first error of a save: the file is still written, but the save
// reports what it lacks.
void note(QString *firstError, lxw_error err, const char *what)
{
    if (err != LXW_NO_ERROR && firstError->isEmpty())
        *firstError = QStringLiteral("%1: %2").arg(QString::fromUtf8(what), libraryErrorText(err));
}

lxw_workbook *newLibraryWorkbook(
    const QByteArray &fileName, QByteArray *tmpDir, bool constantMemory)
{
    *tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options {};
    options.constant_memory = constantMemory ? 1 : 0;
    options.tmpdir = tmpDir->data();
    options.use_zip64 = 0;
    return workbook_new_opt(fileName.constData(), &options);
}

// All but the duplicate check of Workbook::isValidSheetName.
bool sheetNameShapeIsValid(const QString &name)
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
    // Spreadsheet programs keep this name for their change history.
    return sheetKey(name) != sheetKey(QStringLiteral("History"));
}

// The name of the first element of an XML text (its head), or empty.
QByteArray rootName(const QByteArray &head)
{
    int i = 0;
    while ((i = head.indexOf('<', i)) >= 0 && i + 1 < head.size()) {
        const char next = head.at(i + 1);
        if (next == '?' || next == '!') {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < head.size() && !std::strchr(" \t\r\n/>", head.at(end)))
            ++end;
        return end < head.size() ? head.mid(i + 1, end - i - 1) : QByteArray();
    }
    return QByteArray();
}

// The written file as the check below reads it: minizip reads a part's
// entry in the central directory at the file's end, then the part's header
// and data near its start, and through a standard file each such jump
// throws the read buffer away and reads it anew. Read through a few cached
// blocks instead, both places stay at hand, and a workbook of ten thousand
// parts is checked in a fraction of the reads.
struct CachedZipFile
{
    static constexpr qint64 BlockSize = 64 * 1024;
    struct Block
    {
        qint64 start = -1;
        qint64 size = 0;
        quint64 used = 0; // when last read, to find the least recent block
        std::vector<char> data;
    };
    int fd = -1;
    qint64 size = 0;
    qint64 pos = 0;
    quint64 clock = 0;
    bool failed = false;
    Block blocks[4];

    // The block holding offset at, read if no block holds it; null on a read error.
    const Block *blockAt(qint64 at)
    {
        const qint64 start = at - at % BlockSize;
        Block *victim = &blocks[0];
        for (Block &b : blocks) {
            if (b.start == start) {
                b.used = ++clock;
                return &b;
            }
            if (b.used < victim->used)
                victim = &b;
        }
        victim->data.resize(size_t(BlockSize));
        const ssize_t got = ::pread(fd, victim->data.data(), size_t(BlockSize), off_t(start));
        if (got < 0) {
            failed = true;
            victim->start = -1;
            return nullptr;
        }
        victim->start = start;
        victim->size = got;
        victim->used = ++clock;
        return victim;
    }

    static voidpf ZCALLBACK open(voidpf, const void *name, int mode)
    {
        if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
            return nullptr;
        const int fd = ::open(static_cast<const char *>(name), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return nullptr;
        }
        auto *f = new CachedZipFile;
        f->fd = fd;
        f->size = st.st_size;
        return f;
    }

    static uLong ZCALLBACK read(voidpf, voidpf stream, void *buf, uLong count)
    {
        auto *f = static_cast<CachedZipFile *>(stream);
        char *out = static_cast<char *>(buf);
        uLong done = 0;
        while (done < count && f->pos < f->size) {
            const Block *b = f->blockAt(f->pos);
            if (!b)
                break;
            const qint64 offset = f->pos - b->start;
            if (offset >= b->size)
                break;
            const qint64 n = std::min<qint64>(b->size - offset, qint64(count - done));
            std::memcpy(out + done, b->data.data() + offset, size_t(n));
            done += uLong(n);
            f->pos += n;
        }
        return done;
    }

    static uLong ZCALLBACK write(voidpf, voidpf, const void *, uLong) { return 0; }

    static ZPOS64_T ZCALLBACK tell(voidpf, voidpf stream)
    {
        return ZPOS64_T(static_cast<CachedZipFile *>(stream)->pos);
    }

    static long ZCALLBACK seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
    {
        auto *f = static_cast<CachedZipFile *>(stream);
        qint64 base = 0;
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = f->pos;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = f->size;
            break;
        default:
            return -1;
        }
        const qint64 to = base + qint64(offset);
        if (to < 0 || to > f->size)
            return -1;
        f->pos = to;
        return 0;
    }

    static int ZCALLBACK close(voidpf, voidpf stream)
    {
        auto *f = static_cast<CachedZipFile *>(stream);
        const int rc = ::close(f->fd);
        delete f;
        return rc;
    }

    static int ZCALLBACK error(voidpf, voidpf stream)
    {
        return static_cast<CachedZipFile *>(stream)->failed ? 1 : 0;
    }

    static unzFile openZip(const QString &path)
    {
        zlib_filefunc64_def io {};
        io.zopen64_file = &CachedZipFile::open;
        io.zread_file = &CachedZipFile::read;
        io.zwrite_file = &CachedZipFile::write;
        io.ztell64_file = &CachedZipFile::tell;
        io.zseek64_file = &CachedZipFile::seek;
        io.zclose_file = &CachedZipFile::close;
        io.zerror_file = &CachedZipFile::error;
        return unzOpen2_64(QFile::encodeName(path).constData(), &io);
    }
};

// libxlsxwriter writes every part into a temporary file first and checks
// none of those writes: on a full disk a part is packed cut and the workbook
// still counts as closed. Each part must unpack with its checksum, and each
// XML part must end with its root element's end tag.
bool partsComplete(const QString &path, QString *error)
{
    unzFile zip = CachedZipFile::openZip(path);
    if (!zip) {
        *error = QStringLiteral("записанный файл не читается");
        return false;
    }
    constexpr int kEdge = 512;
    std::vector<char> buffer(1 << 16);
    bool complete = true;
    int rc = unzGoToFirstFile(zip);
    while (rc == UNZ_OK && complete) {
        char name[256] = {};
        unz_file_info64 info {};
        complete
            = unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0)
                == UNZ_OK
            && unzOpenCurrentFile(zip) == UNZ_OK;
        if (!complete) {
            *error = QStringLiteral("записанный файл не читается");
            break;
        }
        // Only the beginning and the end of a part are kept.
        QByteArray head;
        QByteArray tail;
        int got = 0;
        while ((got = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0) {
            if (head.size() < kEdge)
                head.append(buffer.data(), qMin(got, kEdge - head.size()));
            tail.append(buffer.data() + qMax(0, got - kEdge), qMin(got, kEdge));
            tail = tail.right(kEdge);
        }
        const bool unpacked = unzCloseCurrentFile(zip) == UNZ_OK && got == 0;
        const QByteArray partName(name);
        if (unpacked && (partName.endsWith(".xml") || partName.endsWith(".rels"))) {
            const QByteArray root = rootName(head);
            complete = !root.isEmpty() && tail.trimmed().endsWith("</" + root + '>');
        } else {
            complete = unpacked;
        }
        if (!complete)
            *error = QStringLiteral("часть %1 записана не полностью").arg(QString::fromUtf8(name));
        rc = unzGoToNextFile(zip);
    }
    unzClose(zip);
    if (complete && rc != UNZ_END_OF_LIST_OF_FILE) {
        *error = QStringLiteral("записанный файл не читается");
        complete = false;
    }
    return complete;
}

} // namespace

// The library's workbook of a streaming workbook, open from the start: its
// sheets write their rows into temporary files as they come. Everything
// runs on the caller's thread, in the order the rows were given.
struct Workbook::Stream
{
    QByteArray tmpDir;
    lxw_workbook *wb = nullptr;
    std::vector<lxw_worksheet *> sheets;
    std::vector<lxw_format *> formats; // by format index; 0 is the default
    QString firstError;
    bool finished = false;

    struct Op
    {
        enum Kind { Height, Merge, Text } kind;
        lxw_worksheet *ws;
        lxw_row_t row;
        lxw_col_t column;
        lxw_row_t lastRow;
        lxw_col_t lastColumn;
        double height;
        lxw_format *format;
        size_t text; // where the cell's zero-ended UTF-8 text starts in Batch::texts
    };
    // Cells are collected in batches whose texts share one buffer (no
    // allocation per cell) and handed to the library a batch at a time.
    struct Batch
    {
        std::vector<Op> ops;
        std::string texts;
    };
    static constexpr size_t BatchOps = 2048;

    Batch pending;
    std::vector<int> rows; // flushStreamedRow's rows with a height or a merge

    ~Stream()
    {
        if (wb && !finished)
            lxw_workbook_free(wb);
    }

    void add(const Op &op)
    {
        pending.ops.push_back(op);
        if (pending.ops.size() >= BatchOps)
            drain();
    }

    void addText(
        lxw_worksheet *ws, lxw_row_t row, lxw_col_t column, lxw_format *format, const QString &text)
    {
        const size_t at = pending.texts.size();
        appendCellBytes(text, &pending.texts);
        pending.texts.push_back('\0');
        add({ Op::Text, ws, row, column, 0, 0, 0, format, at });
    }

    // A text that needs no escaping, as it stands.
    void addBytes(lxw_worksheet *ws, lxw_row_t row, lxw_col_t column, lxw_format *format,
        const char *bytes, size_t size)
    {
        const size_t at = pending.texts.size();
        pending.texts.append(bytes, size);
        pending.texts.push_back('\0');
        add({ Op::Text, ws, row, column, 0, 0, 0, format, at });
    }

    // Hands everything given so far to the library: the caller may then use
    // the library itself (a new format or sheet, column widths, the close).
    void drain()
    {
        apply(pending);
        pending.ops.clear();
        pending.texts.clear();
    }

    void apply(const Batch &batch)
    {
        for (const Op &op : batch.ops) {
            switch (op.kind) {
            case Op::Height:
                note(&firstError, worksheet_set_row(op.ws, op.row, op.height, nullptr),
                    "высота строки");
                break;
            case Op::Merge:
                note(&firstError,
                    worksheet_merge_range(
                        op.ws, op.row, op.column, op.lastRow, op.lastColumn, "", op.format),
                    "объединение ячеек");
                break;
            case Op::Text:
                note(&firstError,
                    worksheet_write_string(
                        op.ws, op.row, op.column, batch.texts.data() + op.text, op.format),
                    "ячейка");
                break;
            }
        }
    }
};

// The library's workbook of a workbook streamed sheet by sheet, open from
// the start in the library's in-memory mode: a sheet handed over is held
// there as saveAs() would have given it, and its own copy is let go.
struct Workbook::SheetStream
{
    QByteArray tmpDir;
    lxw_workbook *wb = nullptr;
    std::vector<lxw_format *> formats; // by format index; 0 is the default
    size_t handedOver = 0; // sheets given to the library, from the first on
    QString firstError;
    bool finished = false;
    // The emptied rows and merge list of the sheets handed over, reused by
    // the next: the library's many small allocations of a sheet then do not
    // come between the frees and new allocations of every sheet's own rows.
    std::vector<std::vector<Cell>> spareRows;
    QVector<Merge> spareMerges;

    ~SheetStream()
    {
        if (wb && !finished)
            lxw_workbook_free(wb);
    }
};

Workbook::Workbook(Mode mode)
{
    m_formats.append(CellFormat());
    m_formatIds.insert(CellFormat(), 0);
    Sheet first;
    first.name = QStringLiteral("Sheet1");
    m_sheetKeys.insert(sheetKey(first.name));
    m_sheets.push_back(std::move(first));
    if (mode == Streaming) {
        m_stream.reset(new Stream);
        // The file name is given by saveAs(); nothing is written there before.
        m_stream->wb
            = newLibraryWorkbook(QFile::encodeName(QDir::tempPath()) + "/unsaved-workbook.xlsx",
                &m_stream->tmpDir, true);
        m_stream->formats.push_back(nullptr);
        if (m_stream->wb)
            m_stream->sheets.push_back(workbook_add_worksheet(m_stream->wb, "Sheet1"));
        else
            m_stream->firstError = QStringLiteral("не удалось создать книгу");
    } else if (mode == SheetStreaming) {
        m_sheetStream.reset(new SheetStream);
        m_sheetStream->wb
            = newLibraryWorkbook(QFile::encodeName(QDir::tempPath()) + "/unsaved-workbook.xlsx",
                &m_sheetStream->tmpDir, false);
        m_sheetStream->formats.push_back(nullptr);
        if (!m_sheetStream->wb)
            m_sheetStream->firstError = QStringLiteral("не удалось создать книгу");
    }
}

Workbook::~Workbook() = default;

bool Workbook::isValidSheetName(const QString &name, const QStringList &existingNames)
{
    if (!sheetNameShapeIsValid(name))
        return false;
    const QString k = sheetKey(name);
    for (const QString &other : existingNames) {
        if (sheetKey(other) == k)
            return false;
    }
    return true;
}

bool Workbook::addSheet(const QString &name)
{
    // The names taken so far are kept case-folded: a workbook of one sheet a
    // record checks each new name in constant time.
    if (!sheetNameShapeIsValid(name) || m_sheetKeys.contains(sheetKey(name)))
        return false;
    if (m_stream) {
        if (m_stream->finished || !m_stream->wb)
            return false;
        m_stream->drain();
        lxw_worksheet *ws = workbook_add_worksheet(m_stream->wb, utf8(name).constData());
        if (!ws)
            return false;
        m_stream->sheets.push_back(ws);
    }
    if (m_sheetStream && !handOverSheet())
        return false;
    m_sheetKeys.insert(sheetKey(name));
    Sheet sheet;
    sheet.name = name;
    if (m_sheetStream)
        sheet.merges.swap(m_sheetStream->spareMerges);
    m_sheets.push_back(std::move(sheet));
    m_current = int(m_sheets.size()) - 1;
    return true;
}

bool Workbook::selectSheet(const QString &name)
{
    // A sheet handed over to the library is no longer there to write to.
    for (size_t i = m_sheetStream ? m_sheetStream->handedOver : 0; i < m_sheets.size(); ++i) {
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
    // Cells mostly come with the format of the cell before: comparing with
    // it is cheaper than hashing the format's texts.
    if (m_lastFormat >= 0 && m_formats.at(m_lastFormat) == format)
        return m_lastFormat;
    const auto it = m_formatIds.constFind(format);
    if (it != m_formatIds.constEnd())
        return m_lastFormat = it.value();
    const int id = m_formats.size();
    m_formats.append(format);
    m_formatIds.insert(format, id);
    if (m_stream) {
        m_stream->drain();
        m_stream->formats.push_back(m_stream->wb ? makeFormat(m_stream->wb, format) : nullptr);
    }
    return m_lastFormat = id;
}

// Gives a sheet kept in memory its rows up to row, emptied rows of sheets
// handed over first.
void Workbook::growRows(Sheet &sheet, int row)
{
    if (m_sheetStream) {
        std::vector<std::vector<Cell>> &spare = m_sheetStream->spareRows;
        while (int(sheet.rows.size()) < row && !spare.empty()) {
            sheet.rows.push_back(std::move(spare.back()));
            spare.pop_back();
        }
    }
    sheet.rows.resize(size_t(row));
}

// Puts a cell into a row kept sorted by column, replacing a cell already in
// that column.
void Workbook::placeCell(std::vector<Cell> &cells, int column, int format, const QString &text)
{
    Cell cell;
    cell.column = column;
    cell.format = format;
    cell.text = text;
    placeCell(cells, std::move(cell));
}

void Workbook::placeCell(std::vector<Cell> &cells, Cell &&cell)
{
    const int column = cell.column;
    // Cells mostly arrive column after column: append without searching.
    if (cells.empty() || cells.back().column < column) {
        cells.push_back(std::move(cell));
        return;
    }
    auto it = std::lower_bound(
        cells.begin(), cells.end(), column, [](const Cell &c, int col) { return c.column < col; });
    if (it != cells.end() && it->column == column)
        *it = std::move(cell);
    else
        cells.insert(it, std::move(cell));
}

bool Workbook::write(int row, int column, const QString &text, const CellFormat &format)
{
    if (!inSheet(row, column))
        return false;
    if (m_stream)
        return writeStreamed(row, column, text, formatIndex(format));
    Sheet &sheet = current();
    if (int(sheet.rows.size()) < row)
        growRows(sheet, row);
    placeCell(sheet.rows[size_t(row - 1)], column, formatIndex(format), text);
    sheet.lastColumn = std::max(sheet.lastColumn, column);
    return true;
}

bool Workbook::writeUtf8(int row, int column, const char *bytes, int size, const CellFormat &format)
{
    if (!m_stream || size < 0 || std::memchr(bytes, '_', size_t(size))
        || !isPlainUtf8(bytes, size_t(size)))
        return write(row, column, QString::fromUtf8(bytes, size), format);
    if (!inSheet(row, column))
        return false;
    // The format first, as write() takes it: a new one goes to the library
    // before the row before is handed on.
    const int id = formatIndex(format);
    if (!streamTo(row))
        return false;
    Sheet &sheet = current();
    Cell cell;
    cell.column = column;
    cell.format = id;
    cell.bytes = int(sheet.streamBytes.size());
    cell.byteCount = size;
    sheet.streamBytes.append(bytes, size_t(size));
    placeCell(sheet.streamCells, std::move(cell));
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
    if (m_stream && (firstRow != lastRow || firstRow < sheet.streamRow || m_stream->finished))
        return false;
    // Overlapping merged ranges make a file that spreadsheet programs call
    // damaged: refuse them.
    for (const Merge &m : qAsConst(sheet.merges)) {
        if (firstRow <= m.lastRow && m.firstRow <= lastRow && firstColumn <= m.lastColumn
            && m.firstColumn <= lastColumn)
            return false;
    }
    Merge merge{firstRow, firstColumn, lastRow, lastColumn, formatIndex(format), text};
    sheet.merges.append(merge);
    if (m_stream)
        sheet.streamMerges.push_back(merge);
    if (!text.isNull())
        write(firstRow, firstColumn, text, format);
    if (!m_stream && int(sheet.rows.size()) < lastRow)
        growRows(sheet, lastRow);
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
    if (m_stream && (row < current().streamRow || m_stream->finished))
        return false;
    current().rowHeights.insert(row, height);
    return true;
}

const Workbook::Cell *Workbook::findCell(int row, int column) const
{
    const Sheet &sheet = current();
    if (m_stream && row != sheet.streamRow)
        return nullptr;
    if (!m_stream && (row < 1 || row > int(sheet.rows.size())))
        return nullptr;
    const std::vector<Cell> &cells = m_stream ? sheet.streamCells : sheet.rows[size_t(row - 1)];
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell &c, int col) { return c.column < col; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

QString Workbook::cellText(int row, int column) const
{
    const Cell *c = findCell(row, column);
    if (c && c->bytes >= 0)
        return QString::fromUtf8(current().streamBytes.data() + c->bytes, c->byteCount);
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
    if (m_stream)
        return sheet.streamRow;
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

// Moves the current sheet's stream on to row, handing the row before on to
// the library; false for a row behind it.
bool Workbook::streamTo(int row)
{
    Sheet &sheet = current();
    if (m_stream->finished || row < sheet.streamRow) {
        LV_LOG << "streaming workbook: row" << row << "comes after row" << sheet.streamRow;
        return false;
    }
    if (row > sheet.streamRow) {
        if (sheet.streamRow > 0)
            flushStreamedRow(sheet, size_t(m_current), sheet.streamRow, true);
        sheet.streamRow = row;
    }
    return true;
}

bool Workbook::writeStreamed(int row, int column, const QString &text, int format)
{
    if (!streamTo(row))
        return false;
    Sheet &sheet = current();
    placeCell(sheet.streamCells, column, format, text);
    sheet.lastColumn = std::max(sheet.lastColumn, column);
    return true;
}

// Hands the streamed row on to the library: first the heights and merges of
// the rows up to it, in row order (as saveAs() of a workbook in memory gives
// heights and merges before cells), then its cells. With withCells false,
// only what waits for rows up to upTo.
void Workbook::flushStreamedRow(Sheet &sheet, size_t index, int upTo, bool withCells)
{
    lxw_worksheet *ws = index < m_stream->sheets.size() ? m_stream->sheets[index] : nullptr;
    if (!ws)
        return;
    // Kept between rows: a row of its own would cost an allocation a row.
    std::vector<int> &rows = m_stream->rows;
    rows.clear();
    for (auto h = sheet.rowHeights.constBegin();
         h != sheet.rowHeights.constEnd() && h.key() <= upTo; ++h)
        rows.push_back(h.key());
    for (const Merge &m : sheet.streamMerges) {
        if (m.firstRow <= upTo)
            rows.push_back(m.firstRow);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        const auto height = sheet.rowHeights.find(row);
        if (height != sheet.rowHeights.end()) {
            m_stream->add({ Stream::Op::Height, ws, lxw_row_t(row - 1), 0, 0, 0, height.value(),
                nullptr, 0 });
            sheet.rowHeights.erase(height);
        }
        for (const Merge &m : sheet.streamMerges) {
            if (m.firstRow == row)
                m_stream->add({ Stream::Op::Merge, ws, lxw_row_t(m.firstRow - 1),
                    lxw_col_t(m.firstColumn - 1), lxw_row_t(m.lastRow - 1),
                    lxw_col_t(m.lastColumn - 1), 0, m_stream->formats[size_t(m.format)], 0 });
        }
    }
    sheet.streamMerges.erase(std::remove_if(sheet.streamMerges.begin(), sheet.streamMerges.end(),
                                 [upTo](const Merge &m) { return m.firstRow <= upTo; }),
        sheet.streamMerges.end());
    if (!withCells)
        return;
    for (const Cell &c : sheet.streamCells) {
        if (c.bytes >= 0)
            m_stream->addBytes(ws, lxw_row_t(upTo - 1), lxw_col_t(c.column - 1),
                m_stream->formats[size_t(c.format)], sheet.streamBytes.data() + c.bytes,
                size_t(c.byteCount));
        else
            m_stream->addText(ws, lxw_row_t(upTo - 1), lxw_col_t(c.column - 1),
                m_stream->formats[size_t(c.format)], c.text);
    }
    sheet.streamCells.clear();
    sheet.streamBytes.clear();
}

// Columns: one run per stretch of adjacent columns of equal width, each
// column in exactly one run.
void Workbook::applyColumnWidths(const Sheet &sheet, lxw_worksheet *ws, QString *firstError) const
{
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
        note(firstError,
            worksheet_set_column(ws, lxw_col_t(first - 1), lxw_col_t(last - 1), width, nullptr),
            "ширина столбца");
        it = next;
    }
}

bool Workbook::finishStream(const QString &path)
{
    if (m_stream->finished) {
        m_error = QStringLiteral("книга уже сохранена");
        return false;
    }
    if (!m_stream->wb) {
        m_error = m_stream->firstError;
        return false;
    }
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        Sheet &sheet = m_sheets[i];
        if (sheet.streamRow > 0)
            flushStreamedRow(sheet, i, sheet.streamRow, true);
        flushStreamedRow(sheet, i, Workbook::MaxRow, false);
    }
    m_stream->drain();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const Sheet &sheet = m_sheets[i];
        if (i < m_stream->sheets.size() && m_stream->sheets[i])
            applyColumnWidths(sheet, m_stream->sheets[i], &m_stream->firstError);
    }
    // The library's workbook is gone after closing, whatever the outcome.
    m_stream->finished = true;
    return closeTo(m_stream->wb, path, m_stream->firstError);
}

// Every workbook reaches its file here, and only here.
bool Workbook::closeTo(lxw_workbook *wb, const QString &path, const QString &firstError)
{
    // Written beside the target under another name, which takes the
    // target's name only once the file is complete: a full disk or a lost
    // medium leaves the old file as it was and no partial one. A folder that
    // takes no new file leaves only writing in place.
    StagedFile staged(path);
    if (!staged.isValid())
        LV_LOG << "writing the workbook in place:" << path << staged.errorString();
    const QString target = staged.isValid() ? staged.path() : path;
    const QByteArray fileName = QFile::encodeName(QDir::toNativeSeparators(target));
    free(wb->filename);
    wb->filename = strdup(fileName.constData());
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        m_error = libraryErrorText(err);
        LV_LOG << "cannot save the workbook" << path << lxw_strerror(err);
        return false;
    }
    if (!partsComplete(target, &m_error)) {
        LV_LOG << "cannot save the workbook" << path << m_error;
        return false;
    }
    if (staged.isValid() && !staged.commit()) {
        m_error = staged.errorString();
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

bool Workbook::saveAs(const QString &path)
{
    m_error.clear();
    if (path.isEmpty()) {
        m_error = QStringLiteral("не указано имя файла");
        return false;
    }
    if (m_stream)
        return finishStream(path);
    if (m_sheetStream) {
        if (m_sheetStream->finished) {
            m_error = QStringLiteral("книга уже сохранена");
            return false;
        }
        if (!handOverSheet()) {
            m_error = m_sheetStream->firstError;
            return false;
        }
        // The library's workbook is gone after closing, whatever the outcome.
        m_sheetStream->finished = true;
        return closeTo(m_sheetStream->wb, path, m_sheetStream->firstError);
    }

    QByteArray tmpDir;
    lxw_workbook *wb
        = newLibraryWorkbook(QFile::encodeName(QDir::toNativeSeparators(path)), &tmpDir, false);
    if (!wb) {
        m_error = QStringLiteral("не удалось создать книгу");
        return false;
    }

    // One format object per distinct format; index 0 is the default.
    std::vector<lxw_format *> formats(size_t(m_formats.size()), nullptr);
    for (int i = 1; i < m_formats.size(); ++i)
        formats[size_t(i)] = makeFormat(wb, m_formats.at(i));

    QString firstError;
    for (const Sheet &sheet : m_sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, utf8(sheet.name).constData());
        if (!ws) {
            if (firstError.isEmpty())
                firstError = QStringLiteral("имя листа не принято: ") + sheet.name;
            continue;
        }
        writeSheetTo(sheet, ws, formats, &firstError);
    }
    return closeTo(wb, path, firstError);
}

// One sheet kept in memory into the library's sheet ws: widths, heights,
// merges, then the cells row after row.
void Workbook::writeSheetTo(const Sheet &sheet, lxw_worksheet *ws,
    const std::vector<lxw_format *> &formats, QString *firstError) const
{
    applyColumnWidths(sheet, ws, firstError);
    for (auto r = sheet.rowHeights.constBegin(); r != sheet.rowHeights.constEnd(); ++r)
        note(firstError, worksheet_set_row(ws, lxw_row_t(r.key() - 1), r.value(), nullptr),
            "высота строки");
    for (const Merge &m : sheet.merges)
        note(firstError,
            worksheet_merge_range(ws, lxw_row_t(m.firstRow - 1), lxw_col_t(m.firstColumn - 1),
                lxw_row_t(m.lastRow - 1), lxw_col_t(m.lastColumn - 1), "",
                formats[size_t(m.format)]),
            "объединение ячеек");
    std::string bytes; // one buffer for all the sheet's texts
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        for (const Cell &c : sheet.rows[r]) {
            bytes.clear();
            appendCellBytes(c.text, &bytes);
            note(firstError,
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c.column - 1), bytes.c_str(),
                    formats[size_t(c.format)]),
                "ячейка");
        }
    }
}

// Gives the newest sheet of a workbook streamed sheet by sheet to the
// library and lets go of its cells; its name stays. False when the library
// has no workbook or the workbook was saved.
bool Workbook::handOverSheet()
{
    SheetStream &stream = *m_sheetStream;
    if (stream.finished || !stream.wb)
        return false;
    if (stream.handedOver >= m_sheets.size())
        return true;
    // Format objects in the order of their indices, as saveAs() makes them
    // all at once.
    for (int i = int(stream.formats.size()); i < m_formats.size(); ++i)
        stream.formats.push_back(makeFormat(stream.wb, m_formats.at(i)));
    Sheet &sheet = m_sheets.back();
    lxw_worksheet *ws = workbook_add_worksheet(stream.wb, utf8(sheet.name).constData());
    if (ws)
        writeSheetTo(sheet, ws, stream.formats, &stream.firstError);
    else if (stream.firstError.isEmpty())
        stream.firstError = QStringLiteral("имя листа не принято: ") + sheet.name;
    for (std::vector<Cell> &row : sheet.rows) {
        row.clear();
        stream.spareRows.push_back(std::move(row));
    }
    sheet.merges.clear();
    stream.spareMerges.clear();
    stream.spareMerges.swap(sheet.merges);
    Sheet emptied;
    emptied.name = sheet.name;
    sheet = std::move(emptied);
    stream.handedOver = m_sheets.size();
    return true;
}
