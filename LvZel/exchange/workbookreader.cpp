#include "workbookreader.h"

#include "lvlog.h"
#include "numbertext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <expat.h>
#include <unzip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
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
        : m_fileSize(QFileInfo(path).size())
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

    // Opens one part for reading it piece by piece with readChunk(); its
    // packed size goes to *packedSize (no more than the file has, whatever
    // the header says), the unpacked size its header announces to
    // *announcedSize.
    Result openPart(const QString &name, qint64 *packedSize, qint64 *announcedSize)
    {
        const QByteArray n = name.toUtf8();
        if (unzLocateFile(m_file, n.constData(), 1) != UNZ_OK
            && unzLocateFile(m_file, n.constData(), 2) != UNZ_OK)
            return Missing;
        unz_file_info64 info {};
        if (unzGetCurrentFileInfo64(m_file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Damaged;
        *packedSize
            = qint64(qMin<quint64>(info.compressed_size, quint64(qMax<qint64>(m_fileSize, 0))));
        *announcedSize = qint64(qMin<quint64>(info.uncompressed_size, quint64(LLONG_MAX)));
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
    qint64 m_fileSize = 0;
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

// A size as the reasons a clerk may read give it.
QString sizeText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 МБ").arg(bytes / (1024 * 1024))
                                : QStringLiteral("%1 байт").arg(bytes);
}

QString notAcceptedText()
{
    return QStringLiteral("document type declarations and entities are not accepted");
}

QString tooDeepText()
{
    return QStringLiteral("elements nested too deep in a text");
}

QString tooLongText()
{
    return QStringLiteral("a text too long for a cell (more than %1 characters)")
        .arg(WorkbookReader::MaxCellText);
}

// An XML reader of a whole part that refuses document type declarations,
// and with them any entity beyond the five predefined ones.
class SafeXml : public QXmlStreamReader
{
public:
    explicit SafeXml(const QByteArray &data)
        : QXmlStreamReader(data)
    {
    }

    TokenType next()
    {
        readNext();
        if (tokenType() == DTD || tokenType() == EntityReference)
            raiseError(notAcceptedText());
        return tokenType();
    }
    bool more() const { return !atEnd() && !hasError(); }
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
bool parseReference(const char *ref, int *row, int *column)
{
    int i = 0;
    int col = 0;
    const int n = int(std::strlen(ref));
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(ref[i]);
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
        const unsigned char c = static_cast<unsigned char>(ref[i]);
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

namespace {

// The character expat puts between a namespace and an element's local name.
constexpr char NamespaceSeparator = '\x01';

// An element's local name; its namespace does not matter to the reader.
const char *localName(const XML_Char *name)
{
    const char *separator = std::strrchr(name, NamespaceSeparator);
    return separator ? separator + 1 : name;
}

// decodeEscapes() of UTF-8 text; most texts hold no underscore at all, and
// a search for one byte tells so sooner than decodeEscapes' own search.
QString escapedText(const std::string &text)
{
    const QString s = QString::fromUtf8(text.data(), int(text.size()));
    return text.find('_') == std::string::npos ? s : decodeEscapes(s);
}

bool same(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

// UTF-16 code units of a piece of UTF-8 text: the limits on a cell's text
// count the characters of the text as the reader hands it out.
int utf16Units(const char *text, int size)
{
    int units = 0;
    for (int i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        units += (b & 0xC0) != 0x80; // every character but its continuation bytes
        units += b >= 0xF0; // a character beyond 16 bits takes two units
    }
    return units;
}

// A whole number as QString::toInt reads it. Plain digits, what every
// spreadsheet program writes, are read here; any other form goes through
// QString, so that blanks around a number or a sign read as always.
int toInt(const char *text, size_t size, bool *ok, bool trimmed = false)
{
    if (size > 0 && size < 10) {
        int value = 0;
        size_t i = 0;
        for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + (text[i] - '0');
        if (i == size) {
            *ok = true;
            return value;
        }
    }
    const QString s = QString::fromUtf8(text, int(size));
    return (trimmed ? s.trimmed() : s).toInt(ok);
}

int toInt(const char *text, bool *ok)
{
    return toInt(text, std::strlen(text), ok);
}

// A sheet declared in a single-byte encoding that expat does not know
// itself (windows-1251, koi8-r, ...): each byte's character from Qt's codec.
int XMLCALL singleByteEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    QTextCodec *codec = QTextCodec::codecForName(name);
    if (!codec || codec->mibEnum() == 106) // UTF-8 is expat's own
        return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
        const QString u = codec->toUnicode(&byte, 1, &state);
        const bool single = u.size() == 1 && state.invalidChars == 0 && state.remainingChars == 0
            && !u.at(0).isSurrogate() && !u.at(0).isNull();
        info->map[b] = single ? u.at(0).unicode() : -1;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// A part of the workbook unpacked a piece at a time and parsed with expat as
// it arrives, so that only a piece and what the handlers keep of it take
// memory. Document type declarations are refused. The handlers of a
// subclass take what they need and stop() the parse at the first fault.
struct ExpatPart
{
    ExpatPart() = default;
    virtual ~ExpatPart()
    {
        if (parser)
            XML_ParserFree(parser);
    }
    ExpatPart(const ExpatPart &) = delete;
    ExpatPart &operator=(const ExpatPart &) = delete;

    static constexpr int PieceSize = 1 << 16;
    // A cell's text in the file may be longer than the text itself: each
    // character XML cannot carry takes seven ("_x000D_").
    static constexpr int RawTextChars = 7 * WorkbookReader::MaxCellText;

    // Opens the part name of archive (which must stay open while the part
    // is read) and the parser. The part may unpack to maxBytes, or to
    // ratio times its packed size where that is more. Empty when open, else
    // why not.
    QString open(ZipArchive *archive, const QString &name, qint64 maxBytes, qint64 ratio = 0)
    {
        zipOfPart = archive;
        partName = name;
        qint64 packed = 0;
        qint64 announced = 0;
        switch (archive->openPart(name, &packed, &announced)) {
        case ZipArchive::Ok:
            break;
        case ZipArchive::Missing:
            return QStringLiteral("part missing: ") + name;
        default:
            return QStringLiteral("part damaged: ") + name;
        }
        cap = qMax(maxBytes, ratio * packed);
        boundRatio = ratio;
        floorBytes = maxBytes;
        // What the header announces is known before anything is read; the
        // bytes that come out are counted all the same, since it may lie.
        if (announced > cap) {
            tooLarge = true;
            return tooLargeText();
        }
        parser = XML_ParserCreateNS(nullptr, NamespaceSeparator);
        if (!parser)
            return QStringLiteral("out of memory");
        XML_SetUserData(parser, this);
        XML_SetElementHandler(
            parser,
            [](void *self, const XML_Char *element, const XML_Char **attributes) {
                static_cast<ExpatPart *>(self)->startElement(element, attributes);
            },
            [](void *self, const XML_Char *element) {
                static_cast<ExpatPart *>(self)->endElement(element);
            });
        XML_SetCharacterDataHandler(parser, [](void *self, const XML_Char *s, int size) {
            static_cast<ExpatPart *>(self)->characters(s, size);
        });
        XML_SetStartDoctypeDeclHandler(
            parser, [](void *self, const XML_Char *, const XML_Char *, const XML_Char *, int) {
                static_cast<ExpatPart *>(self)->stop(notAcceptedText());
            });
        XML_SetUnknownEncodingHandler(parser, singleByteEncoding, nullptr);
        return QString();
    }

    virtual void startElement(const XML_Char *qualifiedName, const XML_Char **attributes) = 0;
    virtual void endElement(const XML_Char *qualifiedName) = 0;
    virtual void characters(const XML_Char *s, int size) = 0;

    // Unpacks the next piece of the part and parses it; false when nothing
    // more comes: the end of the part, or damage (failure() tells which).
    bool parseNextPiece()
    {
        if (ended || tooLarge || damaged || !xmlError.isEmpty())
            return false;
        void *buffer = XML_GetBuffer(parser, PieceSize);
        if (!buffer) {
            xmlError = QStringLiteral("out of memory");
            return false;
        }
        const int got = zipOfPart->readChunk(static_cast<char *>(buffer), PieceSize);
        if (got < 0) {
            damaged = true;
            return false;
        }
        // The size in the part's header may lie: count what comes out.
        if (bytes + got > cap) {
            tooLarge = true;
            return false;
        }
        bytes += got;
        ended = got == 0;
        if (XML_ParseBuffer(parser, got, ended) != XML_STATUS_OK) {
            if (xmlError.isEmpty())
                xmlError = QStringLiteral("%1 (line %2, column %3)")
                               .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))))
                               .arg(XML_GetCurrentLineNumber(parser))
                               .arg(XML_GetCurrentColumnNumber(parser) + 1);
            return false;
        }
        return !ended;
    }

    // Once parseNextPiece() has given false: why the part is not readable,
    // its XML errors after label; empty when it was read to its end.
    QString failure(const QString &label)
    {
        if (tooLarge)
            return tooLargeText();
        if (damaged)
            return QStringLiteral("part damaged: ") + partName;
        if (!xmlError.isEmpty())
            return label + xmlError;
        if (zipOfPart->closePart() != ZipArchive::Ok) // a wrong CRC shows at the end
            return QStringLiteral("part damaged: ") + partName;
        return QString();
    }

    // Why the part is refused for its size; a clerk may read it in the
    // import log when the sheet is refused.
    QString tooLargeText() const
    {
        if (boundRatio > 0)
            return QStringLiteral("лист %1 слишком велик: распакованный, он больше %2 и более "
                                  "чем в %3 раз больше сжатого")
                .arg(partName, sizeText(floorBytes))
                .arg(boundRatio);
        return QStringLiteral("part too large: ") + partName;
    }

    void stop(const QString &why)
    {
        if (xmlError.isEmpty())
            xmlError = why;
        XML_StopParser(parser, XML_FALSE);
    }

    // Counts a piece of text of the element being read; a text longer than
    // a cell's may be stops the reading.
    bool countText(const char *s, int size)
    {
        textUnits += utf16Units(s, size);
        if (textUnits > RawTextChars) {
            stop(tooLongText());
            return false;
        }
        return true;
    }

    ZipArchive *zipOfPart = nullptr;
    QString partName;
    qint64 cap = 0;
    qint64 boundRatio = 0; // of a part bound by its compression ratio; 0 for a plain cap
    qint64 floorBytes = 0; // what such a part may unpack to whatever its ratio
    qint64 bytes = 0;
    bool tooLarge = false;
    bool damaged = false;
    XML_Parser parser = nullptr;
    bool ended = false; // the part's last piece went through the parser
    QString xmlError; // why the part is not readable XML of its kind
    int textUnits = 0; // of the element whose text is being read

    // Inside a string item (a shared <si> or a cell's <is>) opened at
    // itemDepth, with no <t> open: the element starting at depth opens a
    // text run, a phonetic run whose text is left out, or nests too deep.
    void startInStringItem(const char *name, int depth, int itemDepth)
    {
        if (phoneticDepth == 0 && same(name, "rPh")) {
            phoneticDepth = depth;
        } else if (phoneticDepth == 0 && same(name, "t")) {
            textDepth = depth;
            textUnits = 0;
            text.clear();
        } else if (depth - itemDepth + 1 > WorkbookReader::MaxTextDepth) {
            stop(tooDeepText());
        }
    }

    // Inside a string item: whether the element at closing ends a text run,
    // whose text the caller takes from text (an item may hold no more than
    // a cell's text).
    bool endsTextRun(int closing)
    {
        if (closing == textDepth) {
            textDepth = 0;
            return true;
        }
        if (closing == phoneticDepth)
            phoneticDepth = 0;
        return false;
    }

    int textDepth = 0; // of the item's open <t>; 0 when none is open
    int phoneticDepth = 0; // of the item's open <rPh>; 0 when none is open
    std::string text; // of the open <t>, as UTF-8
};

// escapedText(utf8) appended to out without a string of its own: the
// shared strings come by the million, and each string made and dropped
// costs its allocation. Expat hands out well-formed UTF-8.
void appendText(const std::string &utf8, std::vector<QChar> *out)
{
    if (utf8.find('_') != std::string::npos) {
        const QString s = escapedText(utf8);
        out->insert(out->end(), s.constData(), s.constData() + s.size());
        return;
    }
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        uint code;
        int length;
        if (b < 0x80) {
            code = b;
            length = 1;
        } else if (b < 0xE0) {
            code = b & 0x1F;
            length = 2;
        } else if (b < 0xF0) {
            code = b & 0x0F;
            length = 3;
        } else {
            code = b & 0x07;
            length = 4;
        }
        for (int k = 1; k < length && i + size_t(k) < n; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
        i += size_t(length);
        if (code > 0xFFFF) {
            out->push_back(QChar(QChar::highSurrogate(code)));
            out->push_back(QChar(QChar::lowSurrogate(code)));
        } else {
            out->push_back(QChar(ushort(code)));
        }
    }
}

// The shared strings of a workbook: their texts one after another in blocks
// of a megabyte, and where each one stands. A string costs its characters
// and eight bytes; as a QString of its own in a list, a short one cost
// about 120 bytes, and five million of them 600 MB.
class SharedStrings
{
public:
    int size() const { return int(m_places.size()); }
    // What the strings take: their blocks and their index.
    qint64 bytes() const
    {
        return qint64(m_blocks.size()) * BlockChars * qint64(sizeof(QChar))
            + qint64(m_places.size()) * qint64(sizeof(quint64));
    }
    // What bytes() comes to once a text of size characters is appended.
    qint64 bytesWith(int size) const
    {
        const bool newBlock = m_blocks.empty() || m_used + size > BlockChars;
        return bytes() + (newBlock ? BlockChars * qint64(sizeof(QChar)) : 0)
            + qint64(sizeof(quint64));
    }
    void append(const QChar *text, int size)
    {
        // A string never spans two blocks: no text is longer than a cell's.
        if (m_blocks.empty() || m_used + size > BlockChars) {
            m_blocks.emplace_back(new QChar[BlockChars]);
            m_used = 0;
        }
        std::copy(text, text + size, m_blocks.back().get() + m_used);
        m_places.push_back(
            (quint64(m_blocks.size() - 1) << 40) | (quint64(m_used) << 20) | quint64(size));
        m_used += size;
    }
    QString at(int index) const
    {
        const quint64 place = m_places[size_t(index)];
        const QChar *block = m_blocks[size_t(place >> 40)].get();
        return QString(block + ((place >> 20) & 0xFFFFF), int(place & 0xFFFFF));
    }

private:
    static constexpr int BlockChars = 512 * 1024;
    static_assert(WorkbookReader::MaxCellText < BlockChars, "a string fits a block");

    std::vector<std::unique_ptr<QChar[]>> m_blocks;
    int m_used = 0; // characters of the last block
    std::deque<quint64> m_places; // block << 40 | start << 20 | length
};

// The shared-strings part, read as it is unpacked: the text of each string
// item (every <t>, rich runs included, phonetic runs left out), the reading
// stopped at the first text longer than a cell may hold, so that a hostile
// part costs no more than that text.
struct SharedStringsPart : ExpatPart
{
    SharedStringsPart(int maxStrings, qint64 maxBytes)
        : maxStrings(maxStrings)
        , maxBytes(maxBytes)
    {
    }

    int maxStrings;
    qint64 maxBytes;
    bool overBudget = false; // the reason is a clerk's, without a label
    SharedStrings strings;
    int depth = 0; // of the innermost open element
    int itemDepth = 0; // of the open <si>; 0 outside one
    std::vector<QChar> item; // the item's <t> runs so far

    void startElement(const XML_Char *qualifiedName, const XML_Char **) override
    {
        if (!xmlError.isEmpty())
            return; // expat may still call after a stop
        ++depth;
        const char *name = localName(qualifiedName);
        if (itemDepth == 0) {
            if (same(name, "si")) {
                if (strings.size() >= maxStrings)
                    stop(QStringLiteral("too many shared strings"));
                itemDepth = depth;
                item.clear();
            }
            return;
        }
        if (textDepth == 0) {
            startInStringItem(name, depth, itemDepth);
            return;
        }
        if (depth - textDepth + 1 > WorkbookReader::MaxTextDepth)
            stop(tooDeepText());
    }

    void endElement(const XML_Char *) override
    {
        if (!xmlError.isEmpty())
            return;
        const int closing = depth--;
        if (closing == itemDepth) {
            itemDepth = 0;
            if (strings.bytesWith(int(item.size())) > maxBytes) {
                stop(QStringLiteral("общие строки книги занимают больше %1 МБ")
                         .arg(maxBytes / (1024 * 1024)));
                overBudget = true;
            } else
                strings.append(item.data(), int(item.size()));
        } else if (endsTextRun(closing)) {
            appendText(text, &item);
            if (item.size() > size_t(WorkbookReader::MaxCellText))
                stop(tooLongText());
        }
    }

    void characters(const XML_Char *s, int size) override
    {
        if (xmlError.isEmpty() && textDepth != 0 && countText(s, size))
            text.append(s, size_t(size));
    }
};

// What a cell format tells of the number cells that have it.
struct CellFormat
{
    bool isDate = false; // a date/time format
    QString numberFormat; // as WorkbookCell has it
};

} // namespace

// The active sheet's part being read: unpacked a piece at a time and parsed
// with expat as it arrives. The parser's callbacks collect each finished
// cell; the reader hands them out from there, so at most the cells of one
// piece wait in memory.
struct WorkbookReader::SheetStream : ExpatPart
{
    explicit SheetStream(const QString &file)
        : path(file)
        , zip(file)
    {
    }

    struct ParsedCell
    {
        int row;
        int column;
        WorkbookCell cell;
    };

    QString path;
    ZipArchive zip;
    bool done = false;
    std::vector<CellFormat> cellFormats; // by style index
    SharedStrings strings;
    bool date1904 = false;
    int currentRow = 0;
    int lastColumnInRow = 0;
    int closedRow = 0; // the last row whose element ended
    bool failed = false; // damage found; the row before it is still to come
    // The first cell of the next row, read ahead.
    bool pending = false;
    int pendingRow = 0;
    int pendingColumn = 0;
    WorkbookCell pendingCell;
    // A row too large to hand out: its cells are passed over as they are
    // parsed. 0 when none.
    int skippedRow = 0;

    std::deque<ParsedCell> ready; // parsed, not yet handed out

    // The cell being parsed.
    enum CellType { Shared, Inline, FormulaText, Boolean, ErrorValue, IsoDate, Numeric };
    enum Child { Value, InlineString, Other };
    int depth = 0; // of the innermost open element
    int cellDepth = 0; // of the open <c>; 0 outside cells
    int childDepth = 0; // of the cell's open child element; 0 between them
    Child child = Other;
    int cellRow = 0;
    int cellColumn = 0;
    CellType cellType = Numeric;
    int style = 0;
    std::string value; // of <v>, as UTF-8
    bool hasValue = false;
    QString inlineText; // the <t> runs of <is> so far
    bool hasInline = false;

    void startElement(const XML_Char *qualifiedName, const XML_Char **attributes) override
    {
        if (!xmlError.isEmpty())
            return; // expat may still call after a stop
        ++depth;
        const char *name = localName(qualifiedName);
        if (cellDepth == 0) {
            if (same(name, "row"))
                startRow(attributes);
            else if (same(name, "c"))
                startCell(attributes);
            return;
        }
        if (childDepth == 0) {
            // A child of the cell: its value, its inline string, or
            // anything else (a formula), whose text is read and dropped.
            childDepth = depth;
            textUnits = 0;
            if (same(name, "v")) {
                child = Value;
                value.clear();
            } else if (same(name, "is")) {
                child = InlineString;
                inlineText.clear();
                textDepth = 0;
                phoneticDepth = 0;
            } else {
                child = Other;
            }
            return;
        }
        if (child == InlineString && textDepth == 0) {
            // The text of every <t>, rich runs included, leaving out
            // phonetic runs.
            startInStringItem(name, depth, childDepth);
            return;
        }
        const int textElement = child == InlineString ? textDepth : childDepth;
        if (depth - textElement + 1 > WorkbookReader::MaxTextDepth)
            stop(tooDeepText());
    }

    void endElement(const XML_Char *qualifiedName) override
    {
        if (!xmlError.isEmpty())
            return;
        const int closing = depth--;
        if (cellDepth == 0) {
            if (same(localName(qualifiedName), "row"))
                closedRow = currentRow;
            return;
        }
        if (closing == cellDepth) {
            cellDepth = 0;
            endCell();
        } else if (closing == childDepth) {
            childDepth = 0;
            if (child == Value)
                hasValue = true;
            else if (child == InlineString)
                hasInline = true;
        } else if (child == InlineString && endsTextRun(closing)) {
            inlineText += escapedText(text);
            if (inlineText.size() > WorkbookReader::MaxCellText)
                stop(tooLongText());
        }
    }

    void characters(const XML_Char *s, int size) override
    {
        if (!xmlError.isEmpty() || childDepth == 0 || cellRow == skippedRow)
            return; // text between cells or a cell's children, or of a row passed over
        if (child == InlineString) {
            if (textDepth != 0 && countText(s, size))
                text.append(s, size_t(size));
        } else if (countText(s, size) && child == Value) {
            value.append(s, size_t(size));
        }
    }

    void startRow(const XML_Char **attributes)
    {
        int n = 0;
        bool ok = false;
        for (const XML_Char **a = attributes; *a; a += 2) {
            if (same(a[0], "r"))
                n = toInt(a[1], &ok);
        }
        currentRow = ok && n >= 1 && n <= 1048576 ? n : currentRow + 1;
        lastColumnInRow = 0;
    }

    void startCell(const XML_Char **attributes)
    {
        const char *reference = "";
        const char *type = "";
        const char *styleText = "";
        for (const XML_Char **a = attributes; *a; a += 2) {
            if (same(a[0], "r"))
                reference = a[1];
            else if (same(a[0], "t"))
                type = a[1];
            else if (same(a[0], "s"))
                styleText = a[1];
        }
        if (!*reference || !parseReference(reference, &cellRow, &cellColumn)) {
            cellRow = qMax(currentRow, 1);
            cellColumn = lastColumnInRow + 1;
        }
        lastColumnInRow = cellColumn;
        cellType = same(type, "s")    ? Shared
            : same(type, "inlineStr") ? Inline
            : same(type, "str")       ? FormulaText
            : same(type, "b")         ? Boolean
            : same(type, "e")         ? ErrorValue
            : same(type, "d")         ? IsoDate
                                      : Numeric;
        bool ok = false;
        style = toInt(styleText, &ok);
        cellDepth = depth;
        childDepth = 0;
        value.clear();
        hasValue = false;
        inlineText.clear();
        hasInline = false;
    }

    // The cell just closed, as the reader hands it out; a cell without a
    // usable value gives none.
    void endCell()
    {
        if (cellColumn > 16384 || cellRow == skippedRow)
            return;
        WorkbookCell cell;
        const QString valueText = cellType == Shared || cellType == Inline
            ? QString()
            : QString::fromUtf8(value.data(), int(value.size()));
        switch (cellType) {
        case Shared: {
            bool ok = false;
            const int index = toInt(value.data(), value.size(), &ok, true);
            if (!hasValue || !ok || index < 0 || index >= strings.size())
                return;
            cell.type = WorkbookCell::Text;
            cell.text = strings.at(index);
            break;
        }
        case Inline:
            if (!hasInline)
                return;
            cell.type = WorkbookCell::Text;
            cell.text = inlineText;
            break;
        case FormulaText:
            if (!hasValue)
                return;
            cell.type = WorkbookCell::Text;
            cell.text = escapedText(value);
            break;
        case Boolean:
            if (!hasValue)
                return;
            cell.type = WorkbookCell::Boolean;
            cell.number = value == "1" || value == "true" ? 1 : 0;
            cell.text = cell.number ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case ErrorValue:
            if (!hasValue)
                return;
            cell.type = WorkbookCell::Error;
            cell.text = valueText;
            break;
        case IsoDate:
            if (!hasValue)
                return;
            cell.type = WorkbookCell::Number;
            cell.isDate = true;
            cell.dateTime = QDateTime::fromString(valueText, Qt::ISODateWithMs);
            if (!cell.dateTime.isValid())
                cell.dateTime = QDateTime(QDate::fromString(valueText, Qt::ISODate), QTime(0, 0));
            cell.text = valueText;
            break;
        case Numeric: {
            if (!hasValue || valueText.isEmpty())
                return;
            bool ok = false;
            const double d = valueText.toDouble(&ok);
            // A number past the largest double ("1.8E+308") is refused as
            // a text would be, yet it is an infinity.
            if (!ok && !std::isinf(d)) {
                cell.type = WorkbookCell::Text;
                cell.text = valueText;
            } else {
                cell.type = WorkbookCell::Number;
                cell.number = d;
                cell.text = std::isfinite(d)
                    ? QString::number(d, 'g', QLocale::FloatingPointShortest)
                    : valueText;
                if (style >= 0 && size_t(style) < cellFormats.size()) {
                    const CellFormat &format = cellFormats[size_t(style)];
                    if (format.isDate) {
                        cell.isDate = true;
                        cell.dateTime = WorkbookReader::serialToDateTime(d, date1904);
                    } else {
                        cell.numberFormat = format.numberFormat;
                    }
                }
            }
            break;
        }
        }
        if (cell.text.size() > WorkbookReader::MaxCellText) {
            stop(tooLongText());
            return;
        }
        ready.push_back({ cellRow, cellColumn, std::move(cell) });
    }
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
    // The parts read here are held whole and parsed from memory: in any
    // workbook they are kilobytes, so a few megabytes bound them, and a
    // part past that (a zip bomb of blanks) is refused by the size its
    // header announces, or once that many bytes have come out.
    const qint64 smallPartCap = qMin(m_limits.maxSmallPartBytes, m_limits.maxPartBytes);
    ZipArchive::Result readResult = ZipArchive::Ok;
    auto readPart = [&](const QString &name, QString *why) {
        readResult = zip.read(name, smallPartCap, &data);
        switch (readResult) {
        case ZipArchive::Ok:
            return true;
        case ZipArchive::Missing:
            *why = QStringLiteral("part missing: ") + name;
            break;
        case ZipArchive::TooLarge:
            *why = QStringLiteral("часть книги %1 слишком велика: распакованная, она больше %2")
                       .arg(name, sizeText(smallPartCap));
            break;
        case ZipArchive::Damaged:
            *why = QStringLiteral("part damaged: ") + name;
            break;
        }
        return false;
    };
    QString why;

    // Where the workbook part is: the package relationships, or the usual place.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const bool packageRels = readPart(QStringLiteral("_rels/.rels"), &why);
    if (!packageRels && readResult == ZipArchive::TooLarge)
        return fail(why);
    if (packageRels) {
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

    // Styles: which cell formats show dates, and the number format of each.
    std::vector<CellFormat> cellFormats;
    if (!stylesPart.isEmpty()) {
        if (!readPart(stylesPart, &why))
            return fail(why);
        QHash<int, QString> codes;
        int numberFormats = 0;
        SafeXml x(data);
        bool inCellXfs = false;
        while (x.more()) {
            x.next();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt")) {
                    // Spreadsheet programs keep a few hundred at most.
                    if (++numberFormats > m_limits.maxNumberFormats)
                        return fail(QStringLiteral("стили книги задают больше %1 числовых форматов")
                                        .arg(m_limits.maxNumberFormats));
                    codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                 x.attributes().value(QLatin1String("formatCode")).toString());
                } else if (x.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    // A format code of the styles part overrides a built-in one.
                    const auto custom = codes.constFind(id);
                    const bool isCustom = custom != codes.constEnd();
                    const QString code = isCustom ? *custom : QString();
                    cellFormats.push_back({ isDateFormat(isCustom ? -1 : id, code),
                        NumberText::withoutGeneral(
                            isCustom ? code : NumberText::builtInFormat(id)) });
                    if (cellFormats.size() > 1000000)
                        return fail(QStringLiteral("too many cell formats"));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        if (x.hasError())
            return fail(QStringLiteral("styles part: ") + x.errorString());
    }

    // Shared strings, read as they are unpacked: all of them are held, so
    // the part keeps the cap of the parts held whole.
    SharedStrings strings;
    if (!stringsPart.isEmpty()) {
        SharedStringsPart part(m_limits.maxSharedStrings, m_limits.maxSharedStringBytes);
        why = part.open(&zip, stringsPart, m_limits.maxPartBytes);
        while (why.isEmpty() && part.parseNextPiece()) { }
        if (why.isEmpty())
            why = part.overBudget ? part.xmlError
                                  : part.failure(QStringLiteral("shared strings part: "));
        if (!why.isEmpty())
            return fail(why);
        strings = std::move(part.strings);
    }

    // The active sheet: opened here, read by nextRow().
    m_stream.reset(new SheetStream(path));
    SheetStream &st = *m_stream;
    if (!st.zip.isOpen())
        return fail(QStringLiteral("not a zip archive"));
    // Its memory goes by the row, so only the compression-ratio bound
    // keeps a zip bomb from running on (see Limits).
    why = st.open(&st.zip, sheetPart, m_limits.maxPartBytes, m_limits.maxSheetRatio);
    if (!why.isEmpty())
        return fail(why);
    st.cellFormats = std::move(cellFormats);
    st.strings = std::move(strings);
    st.date1904 = m_date1904;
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
    while (st.ready.empty() && st.parseNextPiece()) { }
    if (!st.ready.empty()) {
        SheetStream::ParsedCell &c = st.ready.front();
        *rowOut = c.row;
        *columnOut = c.column;
        *cellOut = std::move(c.cell);
        st.ready.pop_front();
        return 1;
    }
    m_error = st.failure(QStringLiteral("sheet part: "));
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
    st.skippedRow = 0;
    // A row past the limits is handed out without its cells, and the rest
    // of them are passed over: one row of a sheet may hold a gigabyte.
    auto take = [&](int column, WorkbookCell &&cell) {
        if (out->m_tooLarge)
            return;
        out->m_chars += cell.text.size();
        if ((out->cellCount() >= m_limits.maxRowCells && !out->hasCell(column))
            || out->m_chars > m_limits.maxRowChars) {
            LV_LOG << "row" << out->m_number << "of the workbook" << st.path
                   << "holds more than a row may, passed over";
            out->m_tooLarge = true;
            std::vector<std::pair<int, WorkbookCell>>().swap(out->m_cells);
            st.skippedRow = out->m_number;
            return;
        }
        out->put(column, std::move(cell));
    };
    if (st.pending) {
        st.pending = false;
        out->m_number = st.pendingRow;
        take(st.pendingColumn, std::move(st.pendingCell));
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
            take(column, std::move(cell));
            continue;
        }
        // The first cell of the next row waits for the next call.
        st.pending = true;
        st.pendingRow = row;
        st.pendingColumn = column;
        st.pendingCell = std::move(cell);
        return true;
    }
}

bool WorkbookReader::open(const QString &path)
{
    if (!openRows(path))
        return false;
    WorkbookRow row;
    while (nextRow(&row)) {
        if (row.isTooLarge()) {
            const QString why
                = QStringLiteral("row %1 holds more than a row may").arg(row.number());
            clear();
            m_error = why;
            LV_LOG << "cannot read the workbook" << path << m_error;
            return false;
        }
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
