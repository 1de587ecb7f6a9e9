#include "workbookreader.h"

#include "lvlog.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>

#include <unzip.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

const char *const RelationshipTypeOfficeDocument = "/officeDocument";
const char *const RelationshipTypeSharedStrings = "/sharedStrings";
const char *const RelationshipTypeStyles = "/styles";

// The parts of a zip file, read with minizip (never QuaZip, whose copy of
// the same symbols clashes with libxlsxwriter's in one process).
class ZipArchive
{
public:
    explicit ZipArchive(const QString &path)
    {
        m_file = unzOpen64(QFile::encodeName(path).constData());
    }
    ~ZipArchive()
    {
        if (m_file)
            unzClose(m_file);
    }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool isOpen() const { return m_file != nullptr; }

    enum Result { Ok, Missing, TooLarge, Damaged };

    // Reads one part completely, refusing more than cap unpacked bytes.
    Result read(const QString &name, qint64 cap, QByteArray *out)
    {
        out->clear();
        const QByteArray n = name.toUtf8();
        if (unzLocateFile(m_file, n.constData(), 1) != UNZ_OK
            && unzLocateFile(m_file, n.constData(), 2) != UNZ_OK)
            return Missing;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Damaged;
        if (qint64(info.uncompressed_size) > cap)
            return TooLarge;
        if (unzOpenCurrentFile(m_file) != UNZ_OK)
            return Damaged;
        out->reserve(int(info.uncompressed_size));
        char buffer[65536];
        Result result = Ok;
        for (;;) {
            const int got = unzReadCurrentFile(m_file, buffer, sizeof buffer);
            if (got < 0) {
                result = Damaged;
                break;
            }
            if (got == 0)
                break;
            // The size in the header may lie: count what actually comes out.
            if (qint64(out->size()) + got > cap) {
                result = TooLarge;
                break;
            }
            out->append(buffer, got);
        }
        // A wrong CRC shows up when the part is closed.
        if (unzCloseCurrentFile(m_file) != UNZ_OK && result == Ok)
            result = Damaged;
        if (result != Ok)
            out->clear();
        return result;
    }

    // Opens one part for reading it piece by piece with readChunk().
    Result openPart(const QString &name)
    {
        const QByteArray n = name.toUtf8();
        if (unzLocateFile(m_file, n.constData(), 1) != UNZ_OK
            && unzLocateFile(m_file, n.constData(), 2) != UNZ_OK)
            return Missing;
        if (unzOpenCurrentFile(m_file) != UNZ_OK)
            return Damaged;
        m_partOpen = true;
        return Ok;
    }
    // Up to size unpacked bytes of the open part; 0 at its end, < 0 when
    // damaged.
    int readChunk(char *buffer, int size)
    {
        return unzReadCurrentFile(m_file, buffer, unsigned(size));
    }
    // Closes the open part; a wrong CRC shows up here.
    Result closePart()
    {
        if (!m_partOpen)
            return Ok;
        m_partOpen = false;
        return unzCloseCurrentFile(m_file) == UNZ_OK ? Ok : Damaged;
    }

private:
    unzFile m_file = nullptr;
    bool m_partOpen = false;
};

struct Relationship
{
    QString type;
    QString target; // resolved part name, without a leading slash
};

// Resolves a relationship target against the folder of the part that owns
// the relationships.
QString resolvePart(const QString &baseFolder, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const QString joined = baseFolder.isEmpty() ? target : baseFolder + QLatin1Char('/') + target;
    return QDir::cleanPath(joined);
}

QString folderOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

QString relsPathOf(const QString &part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
        + file + QStringLiteral(".rels");
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Text values in a workbook escape the characters XML cannot carry (a
// carriage return, a vertical tab) as "_xHHHH_", and an underscore that
// starts such a pattern as "_x005F_". Spreadsheet programs show the
// decoded character, so the reader hands out the same.
QString decodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x"), Qt::CaseInsensitive))
        return text;
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (text.at(i) == QLatin1Char('_') && i + 6 < n
            && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))
            && text.at(i + 6) == QLatin1Char('_')) {
            int value = 0;
            bool hex = true;
            for (int k = 2; k <= 5 && hex; ++k) {
                const int h = hexValue(text.at(i + k));
                hex = h >= 0;
                value = value * 16 + h;
            }
            if (hex) {
                out += QChar(ushort(value));
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// An XML reader that refuses document type declarations, and with them any
// entity beyond the five predefined ones. Given a refill function, it reads
// a document that arrives in pieces: whenever the data runs out it asks for
// the next piece (false: no more).
class SafeXml : public QXmlStreamReader
{
public:
    explicit SafeXml(const QByteArray &data) : QXmlStreamReader(data) {}
    explicit SafeXml(std::function<bool(QByteArray *)> refill)
        : m_refill(std::move(refill))
    {
    }

    TokenType next()
    {
        for (;;) {
            const TokenType t = readNext();
            if (t == Invalid && error() == PrematureEndOfDocumentError && m_refill) {
                QByteArray more;
                if (m_refill(&more) && !more.isEmpty()) {
                    addData(more);
                    continue;
                }
                m_refill = nullptr; // the document really ends here
            }
            break;
        }
        if (tokenType() == DTD || tokenType() == EntityReference)
            raiseError(QStringLiteral("document type declarations and entities are not accepted"));
        return tokenType();
    }
    bool more() const { return !atEnd() && !hasError(); }

    // The text inside the current element, child elements' text included,
    // read token by token (deep nesting costs no stack); ends on the
    // element's end tag.
    QString elementText()
    {
        QString text;
        int depth = 1;
        while (more() && depth > 0) {
            next();
            if (isStartElement())
                ++depth;
            else if (isEndElement())
                --depth;
            else if (isCharacters())
                text += this->text();
        }
        return text;
    }

    // The text of every <t> inside the current element (a shared or inline
    // string, rich runs included), leaving out phonetic runs.
    QString stringItem()
    {
        QString text;
        int depth = 1;
        int skipDepth = 0;
        while (more() && depth > 0) {
            next();
            if (isStartElement()) {
                ++depth;
                if (skipDepth == 0 && name() == QLatin1String("rPh"))
                    skipDepth = depth;
                else if (skipDepth == 0 && name() == QLatin1String("t")) {
                    text += decodeEscapes(elementText());
                    --depth;
                }
            } else if (isEndElement()) {
                if (depth == skipDepth)
                    skipDepth = 0;
                --depth;
            }
        }
        return text;
    }

private:
    std::function<bool(QByteArray *)> m_refill;
};

QHash<QString, Relationship> readRelationships(const QByteArray &xml, const QString &baseFolder,
                                               QString *error)
{
    QHash<QString, Relationship> rels;
    SafeXml x(xml);
    while (x.more()) {
        x.next();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = x.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            Relationship r;
            r.type = a.value(QLatin1String("Type")).toString();
            r.target = resolvePart(baseFolder, a.value(QLatin1String("Target")).toString());
            rels.insert(a.value(QLatin1String("Id")).toString(), r);
        }
    }
    if (x.hasError())
        *error = x.errorString();
    return rels;
}

QString relationshipId(const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return QString();
}

bool parseBool(const QStringRef &v)
{
    return v == QLatin1String("1") || v == QLatin1String("true");
}

// "AB12" -> row 12, column 28. False when malformed.
bool parseReference(const QStringRef &ref, int *row, int *column)
{
    int i = 0;
    int col = 0;
    const int n = ref.size();
    while (i < n) {
        const ushort c = ref.at(i).unicode();
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A' + 1;
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 1;
        else
            break;
        col = col * 26 + v;
        if (col > 16384)
            return false;
        ++i;
    }
    if (i == 0 || i == n)
        return false;
    qint64 r = 0;
    for (; i < n; ++i) {
        const ushort c = ref.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        r = r * 10 + (c - '0');
        if (r > 1048576)
            return false;
    }
    if (r < 1)
        return false;
    *row = int(r);
    *column = col;
    return true;
}

} // namespace

// The active sheet's part being read: unpacked a piece at a time and parsed
// as it arrives.
struct WorkbookReader::SheetStream
{
    explicit SheetStream(const QString &file)
        : path(file)
        , zip(file)
    {
    }

    QString path;
    ZipArchive zip;
    QString partName;
    qint64 cap = 0;
    qint64 bytes = 0;
    bool tooLarge = false;
    bool damaged = false;
    bool done = false;
    std::unique_ptr<SafeXml> xml;
    std::vector<bool> dateStyles;
    QStringList strings;
    int currentRow = 0;
    int lastColumnInRow = 0;
    int closedRow = 0; // the last row whose element ended
    bool failed = false; // damage found; the row before it is still to come
    // The first cell of the next row, read ahead.
    bool pending = false;
    int pendingRow = 0;
    int pendingColumn = 0;
    WorkbookCell pendingCell;
};

WorkbookReader::WorkbookReader() = default;

WorkbookReader::WorkbookReader(const Limits &limits) : m_limits(limits) {}

WorkbookReader::~WorkbookReader() = default;

void WorkbookReader::clear()
{
    m_sheetName.clear();
    m_sheetNames.clear();
    m_date1904 = false;
    m_lastRow = 0;
    m_lastColumn = 0;
    m_cells.clear();
    m_stream.reset();
}

bool WorkbookReader::hasCell(int row, int column) const
{
    return m_cells.contains(key(row, column));
}

WorkbookCell WorkbookReader::cell(int row, int column) const
{
    return m_cells.value(key(row, column));
}

QDateTime WorkbookReader::serialToDateTime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)
        return QDateTime();
    qint64 days = qint64(std::floor(serial));
    qint64 ms = qint64(std::llround((serial - double(days)) * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days == 60) {
        // 29 February 1900, which spreadsheet programs count but which never was.
        return QDateTime();
    } else if (days < 60) {
        date = QDate(1899, 12, 31).addDays(days);
    } else {
        date = QDate(1899, 12, 30).addDays(days);
    }
    return QDateTime(date, QTime(0, 0).addMSecs(int(ms)));
}

bool WorkbookReader::isDateFormat(int numFmtId, const QString &formatCode)
{
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 45 && numFmtId <= 47))
        return true;
    bool inQuotes = false;
    bool inBrackets = false;
    for (int i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"'))
                inQuotes = false;
            continue;
        }
        if (inBrackets) {
            if (c == QLatin1Char(']'))
                inBrackets = false;
            continue;
        }
        switch (c.unicode()) {
        case '"': inQuotes = true; break;
        case '[': inBrackets = true; break;
        case '\\':
        case '_':
        case '*': ++i; break; // the next character is literal or padding
        default: {
            const QChar l = c.toLower();
            if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')
                || l == QLatin1Char('h') || l == QLatin1Char('s'))
                return true;
        }
        }
    }
    return false;
}

bool WorkbookReader::openRows(const QString &path)
{
    clear();
    m_error.clear();
    auto fail = [this, &path](const QString &why) {
        clear();
        m_error = why;
        LV_LOG << "cannot read the workbook" << path << why;
        return false;
    };

    if (!QFile::exists(path))
        return fail(QStringLiteral("the file does not exist"));
    ZipArchive zip(path);
    if (!zip.isOpen())
        return fail(QStringLiteral("not a zip archive"));

    QByteArray data;
    auto readPart = [&](const QString &name, QString *why) {
        switch (zip.read(name, m_limits.maxPartBytes, &data)) {
        case ZipArchive::Ok: return true;
        case ZipArchive::Missing: *why = QStringLiteral("part missing: ") + name; break;
        case ZipArchive::TooLarge: *why = QStringLiteral("part too large: ") + name; break;
        case ZipArchive::Damaged: *why = QStringLiteral("part damaged: ") + name; break;
        }
        return false;
    };
    QString why;

    // Where the workbook part is: the package relationships, or the usual place.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (readPart(QStringLiteral("_rels/.rels"), &why)) {
        QString relError;
        const auto rels = readRelationships(data, QString(), &relError);
        for (const Relationship &r : rels) {
            if (r.type.endsWith(QLatin1String(RelationshipTypeOfficeDocument))) {
                workbookPart = r.target;
                break;
            }
        }
    }

    if (!readPart(workbookPart, &why))
        return fail(why);
    QStringList sheetIds;
    int activeTab = 0;
    {
        bool firstView = true;
        SafeXml x(data);
        while (x.more()) {
            x.next();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                m_date1904 = parseBool(x.attributes().value(QLatin1String("date1904")));
            } else if (x.name() == QLatin1String("workbookView") && firstView) {
                firstView = false;
                activeTab = x.attributes().value(QLatin1String("activeTab")).toInt();
            } else if (x.name() == QLatin1String("sheet")) {
                m_sheetNames << x.attributes().value(QLatin1String("name")).toString();
                sheetIds << relationshipId(x.attributes());
            }
        }
        if (x.hasError())
            return fail(QStringLiteral("workbook part: ") + x.errorString());
    }
    if (m_sheetNames.isEmpty())
        return fail(QStringLiteral("the workbook has no sheet"));
    if (activeTab < 0 || activeTab >= m_sheetNames.size())
        activeTab = 0;

    if (!readPart(relsPathOf(workbookPart), &why))
        return fail(why);
    QString relError;
    const auto rels = readRelationships(data, folderOf(workbookPart), &relError);
    if (!relError.isEmpty())
        return fail(QStringLiteral("workbook relationships: ") + relError);
    const QString sheetPart = rels.value(sheetIds.at(activeTab)).target;
    if (sheetPart.isEmpty())
        return fail(QStringLiteral("the active sheet has no part"));
    QString stylesPart, stringsPart;
    for (const Relationship &r : rels) {
        if (r.type.endsWith(QLatin1String(RelationshipTypeStyles)))
            stylesPart = r.target;
        else if (r.type.endsWith(QLatin1String(RelationshipTypeSharedStrings)))
            stringsPart = r.target;
    }

    // Styles: which cell formats show dates.
    std::vector<bool> dateStyles;
    if (!stylesPart.isEmpty()) {
        if (!readPart(stylesPart, &why))
            return fail(why);
        QHash<int, QString> codes;
        SafeXml x(data);
        bool inCellXfs = false;
        while (x.more()) {
            x.next();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt")) {
                    codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                 x.attributes().value(QLatin1String("formatCode")).toString());
                } else if (x.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    dateStyles.push_back(isDateFormat(codes.contains(id) ? -1 : id, codes.value(id)));
                    if (dateStyles.size() > 1000000)
                        return fail(QStringLiteral("too many cell formats"));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        if (x.hasError())
            return fail(QStringLiteral("styles part: ") + x.errorString());
    }

    // Shared strings.
    QStringList strings;
    if (!stringsPart.isEmpty()) {
        if (!readPart(stringsPart, &why))
            return fail(why);
        SafeXml x(data);
        while (x.more()) {
            x.next();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                if (strings.size() >= m_limits.maxSharedStrings)
                    return fail(QStringLiteral("too many shared strings"));
                strings << x.stringItem();
            }
        }
        if (x.hasError())
            return fail(QStringLiteral("shared strings part: ") + x.errorString());
    }

    // The active sheet: opened here, read by nextRow().
    m_stream.reset(new SheetStream(path));
    SheetStream &st = *m_stream;
    if (!st.zip.isOpen())
        return fail(QStringLiteral("not a zip archive"));
    st.partName = sheetPart;
    st.cap = m_limits.maxPartBytes;
    switch (st.zip.openPart(sheetPart)) {
    case ZipArchive::Ok:
        break;
    case ZipArchive::Missing:
        return fail(QStringLiteral("part missing: ") + sheetPart);
    default:
        return fail(QStringLiteral("part damaged: ") + sheetPart);
    }
    st.dateStyles = std::move(dateStyles);
    st.strings = std::move(strings);
    SheetStream *stream = &st;
    st.xml.reset(new SafeXml([stream](QByteArray *out) {
        if (stream->tooLarge || stream->damaged)
            return false;
        out->resize(1 << 16);
        const int got = stream->zip.readChunk(out->data(), out->size());
        if (got < 0) {
            stream->damaged = true;
            return false;
        }
        // The size in the part's header may lie: count what comes out.
        if (got == 0 || stream->bytes + got > stream->cap) {
            stream->tooLarge = got > 0;
            return false;
        }
        stream->bytes += got;
        out->resize(got);
        return true;
    }));
    m_sheetName = m_sheetNames.at(activeTab);
    return true;
}

bool WorkbookReader::failRows(const QString &path, const QString &why)
{
    m_error = why;
    LV_LOG << "cannot read the workbook" << path << why;
    if (m_stream)
        m_stream->done = true;
    return false;
}

int WorkbookReader::readCell(int *rowOut, int *columnOut, WorkbookCell *cellOut)
{
    SheetStream &st = *m_stream;
    SafeXml &x = *st.xml;
    while (x.more()) {
        x.next();
        if (x.isEndElement() && x.name() == QLatin1String("row"))
            st.closedRow = st.currentRow;
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const QStringRef r = x.attributes().value(QLatin1String("r"));
            bool ok = false;
            const int n = r.toInt(&ok);
            st.currentRow = ok && n >= 1 && n <= 1048576 ? n : st.currentRow + 1;
            st.lastColumnInRow = 0;
            continue;
        }
        if (x.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = x.attributes();
        int row = 0, column = 0;
        const QStringRef ref = a.value(QLatin1String("r"));
        if (ref.isEmpty() || !parseReference(ref, &row, &column)) {
            row = qMax(st.currentRow, 1);
            column = st.lastColumnInRow + 1;
        }
        st.lastColumnInRow = column;
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();

        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        int depth = 1;
        while (x.more() && depth > 0) {
            x.next();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("v")) {
                    value = x.elementText();
                    hasValue = true;
                } else if (x.name() == QLatin1String("is")) {
                    inlineText = x.stringItem();
                    hasInline = true;
                } else {
                    x.elementText(); // skipped, token by token
                }
            } else if (x.isEndElement()) {
                --depth;
            }
        }
        if (x.hasError())
            break;
        if (column > 16384)
            continue;

        WorkbookCell cell;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            if (!hasValue || !ok || index < 0 || index >= st.strings.size())
                continue;
            cell.type = WorkbookCell::Text;
            cell.text = st.strings.at(index);
        } else if (type == QLatin1String("inlineStr")) {
            if (!hasInline)
                continue;
            cell.type = WorkbookCell::Text;
            cell.text = inlineText;
        } else if (type == QLatin1String("str")) {
            if (!hasValue)
                continue;
            cell.type = WorkbookCell::Text;
            cell.text = decodeEscapes(value);
        } else if (type == QLatin1String("b")) {
            if (!hasValue)
                continue;
            cell.type = WorkbookCell::Boolean;
            cell.number = parseBool(QStringRef(&value)) ? 1 : 0;
            cell.text = cell.number ? QStringLiteral("true") : QStringLiteral("false");
        } else if (type == QLatin1String("e")) {
            if (!hasValue)
                continue;
            cell.type = WorkbookCell::Error;
            cell.text = value;
        } else if (type == QLatin1String("d")) {
            if (!hasValue)
                continue;
            cell.type = WorkbookCell::Number;
            cell.isDate = true;
            cell.dateTime = QDateTime::fromString(value, Qt::ISODateWithMs);
            if (!cell.dateTime.isValid())
                cell.dateTime = QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0));
            cell.text = value;
        } else {
            if (!hasValue || value.isEmpty())
                continue;
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok) {
                cell.type = WorkbookCell::Text;
                cell.text = value;
            } else {
                cell.type = WorkbookCell::Number;
                cell.number = d;
                cell.text = QString::number(d, 'g', QLocale::FloatingPointShortest);
                if (style >= 0 && size_t(style) < st.dateStyles.size()
                    && st.dateStyles[size_t(style)]) {
                    cell.isDate = true;
                    cell.dateTime = serialToDateTime(d, m_date1904);
                }
            }
        }
        *rowOut = row;
        *columnOut = column;
        *cellOut = cell;
        return 1;
    }
    if (st.tooLarge)
        m_error = QStringLiteral("part too large: ") + st.partName;
    else if (st.damaged)
        m_error = QStringLiteral("part damaged: ") + st.partName;
    else if (x.hasError())
        m_error = QStringLiteral("sheet part: ") + x.errorString();
    else if (st.zip.closePart() != ZipArchive::Ok) // a wrong CRC shows at the end
        m_error = QStringLiteral("part damaged: ") + st.partName;
    return m_error.isEmpty() ? 0 : -1;
}

bool WorkbookReader::nextRow(WorkbookRow *out)
{
    out->clear();
    if (!m_stream || m_stream->done)
        return false;
    SheetStream &st = *m_stream;
    if (st.failed)
        return failRows(st.path, m_error);
    if (st.pending) {
        st.pending = false;
        out->m_number = st.pendingRow;
        out->put(st.pendingColumn, st.pendingCell);
    }
    for (;;) {
        int row = 0, column = 0;
        WorkbookCell cell;
        const int got = readCell(&row, &column, &cell);
        if (got < 0) {
            // A row whose element was closed before the damage is whole.
            if (out->m_number > 0 && out->m_number == st.closedRow && !st.failed) {
                st.failed = true;
                return true;
            }
            out->clear();
            return failRows(st.path, m_error);
        }
        if (got == 0) {
            st.done = true;
            return out->m_number > 0;
        }
        if (out->m_number == 0)
            out->m_number = row;
        if (row == out->m_number) {
            out->put(column, cell);
            continue;
        }
        // The first cell of the next row waits for the next call.
        st.pending = true;
        st.pendingRow = row;
        st.pendingColumn = column;
        st.pendingCell = cell;
        return true;
    }
}

bool WorkbookReader::open(const QString &path)
{
    if (!openRows(path))
        return false;
    WorkbookRow row;
    while (nextRow(&row)) {
        for (const auto &c : row.m_cells) {
            if (m_cells.size() >= m_limits.maxCells
                && !m_cells.contains(key(row.number(), c.first))) {
                clear();
                m_error = QStringLiteral("too many cells");
                LV_LOG << "cannot read the workbook" << path << m_error;
                return false;
            }
            m_cells.insert(key(row.number(), c.first), c.second);
            m_lastRow = qMax(m_lastRow, row.number());
            m_lastColumn = qMax(m_lastColumn, c.first);
        }
    }
    m_stream.reset();
    if (!m_error.isEmpty()) {
        clear();
        return false;
    }
    return true;
}

bool WorkbookRow::hasCell(int column) const
{
    const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), column,
        [](const std::pair<int, WorkbookCell> &c, int col) { return c.first < col; });
    return it != m_cells.end() && it->first == column;
}

WorkbookCell WorkbookRow::cell(int column) const
{
    const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), column,
        [](const std::pair<int, WorkbookCell> &c, int col) { return c.first < col; });
    return it != m_cells.end() && it->first == column ? it->second : WorkbookCell();
}

void WorkbookRow::put(int column, WorkbookCell cell)
{
    // Cells come in column order; a later cell of the same place wins.
    if (m_cells.empty() || m_cells.back().first < column) {
        m_cells.emplace_back(column, std::move(cell));
        return;
    }
    auto it = std::lower_bound(m_cells.begin(), m_cells.end(), column,
        [](const std::pair<int, WorkbookCell> &c, int col) { return c.first < col; });
    if (it != m_cells.end() && it->first == column)
        it->second = std::move(cell);
    else
        m_cells.emplace(it, column, std::move(cell));
}
