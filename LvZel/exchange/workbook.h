#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <string>
#include <vector>

// How a written cell looks. A default-constructed format is the workbook's
// default format (the library's default font, no border, no alignment).
struct CellFormat
{
    enum HAlign { HAlignNone, HAlignLeft, HAlignCenter, HAlignRight };
    enum VAlign { VAlignNone, VAlignTop, VAlignCenter, VAlignBottom };

    QString fontName;        // empty: the default font
    double fontSize = 0;     // points; 0: the default size
    bool bold = false;
    bool thinBorder = false; // a thin border on all four sides
    bool wrap = false;
    HAlign hAlign = HAlignNone;
    VAlign vAlign = VAlignNone;
    int rotation = 0;        // degrees, -90..90 (or 270 for stacked text)
    QString numberFormat;    // empty: General; "@" is text

    // Chainable setters, so a format reads as one expression:
    //   CellFormat().font("Times New Roman", 9).border().wrapped().align(CellFormat::HAlignLeft)
    CellFormat &font(const QString &name, double size)
    {
        fontName = name;
        fontSize = size;
        return *this;
    }
    CellFormat &size(double points)
    {
        fontSize = points;
        return *this;
    }
    CellFormat &setBold(bool on = true)
    {
        bold = on;
        return *this;
    }
    CellFormat &border(bool on = true)
    {
        thinBorder = on;
        return *this;
    }
    CellFormat &wrapped(bool on = true)
    {
        wrap = on;
        return *this;
    }
    CellFormat &align(HAlign h, VAlign v = VAlignNone)
    {
        hAlign = h;
        vAlign = v;
        return *this;
    }
    CellFormat &valign(VAlign v)
    {
        vAlign = v;
        return *this;
    }
    CellFormat &rotate(int degrees)
    {
        rotation = degrees;
        return *this;
    }
    CellFormat &text() // number format "@"
    {
        numberFormat = QStringLiteral("@");
        return *this;
    }

    bool operator==(const CellFormat &o) const;
    bool operator!=(const CellFormat &o) const { return !(*this == o); }
};

uint qHash(const CellFormat &f, uint seed = 0);

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// A workbook being written: sheets of text cells with formats, merged
// ranges, column widths and row heights, written to an .xlsx file by
// saveAs(). Rows and columns count from 1.
//
// A new workbook has one sheet, "Sheet1", which is the current sheet. Every
// write goes to the current sheet; addSheet() makes the new sheet current.
// Each column keeps one width (a later call replaces an earlier one); each
// distinct format becomes one format object in the file.
//
// InMemory keeps every cell until saveAs() and takes cells in any order.
// Streaming is for large sheets written row after row: each row goes on to
// the spreadsheet library as soon as a later row is started (its
// constant-memory mode, which holds no more than a row and writes texts
// inline), so memory stays flat at any size. A streaming workbook refuses a
// cell, a height or a merge above the row it has reached, and merges over
// several rows; it reads back only the row it is on; and saveAs() finishes
// it, so it can be saved once.
//
// SheetStreaming is for a workbook of many small sheets, such as one sheet
// a record: the current sheet is kept as InMemory keeps it (cells in any
// order, merges over several rows, reading back), and goes on to the
// spreadsheet library, in the mode InMemory saves with, as soon as the next
// sheet is added. Only the newest sheet can be selected and read back, and
// saveAs() finishes the workbook, so it can be saved once; the file is the
// one InMemory writes from the same calls.
class Workbook
{
public:
    enum Mode { InMemory, Streaming, SheetStreaming };

    explicit Workbook(Mode mode = InMemory);
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Largest row and column a sheet may address (the file format's limits).
    static constexpr int MaxRow = 1048576;
    static constexpr int MaxColumn = 16384;

    // Whether the file format accepts name for a new sheet next to
    // existingNames: 1 to 31 characters, none of [ ] : * ? / \, not starting
    // or ending with an apostrophe, not "History", no duplicate regardless of
    // letter case (Cyrillic included).
    static bool isValidSheetName(const QString &name, const QStringList &existingNames);

    // Appends a sheet and makes it current. Returns false (and changes
    // nothing) when the name is not valid.
    bool addSheet(const QString &name);
    // Makes the sheet of that name current; false when there is none.
    bool selectSheet(const QString &name);
    QStringList sheetNames() const;
    QString currentSheetName() const;
    int sheetCount() const;

    // Writes a text cell on the current sheet. Returns false for a position
    // outside the sheet. A later write to the same cell replaces it.
    bool write(int row, int column, const QString &text, const CellFormat &format = CellFormat());
    // The same as write(row, column, QString::fromUtf8(bytes, size), format).
    // A streaming workbook hands a text that needs no escaping (isPlainUtf8
    // and no "_") on to the file as it stands, without making a string of it:
    // the way of a large export's texts read from the register.
    bool writeUtf8(
        int row, int column, const char *bytes, int size, const CellFormat &format = CellFormat());
    // Merges the range into one cell carrying format; text goes into its
    // first cell. Returns false for an invalid or single-cell range.
    bool mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn,
                    const CellFormat &format = CellFormat(), const QString &text = QString());
    // Width of a column in the spreadsheet's character units.
    bool setColumnWidth(int column, double width);
    bool setColumnWidth(int firstColumn, int lastColumn, double width);
    // Height of a row in points.
    bool setRowHeight(int row, double height);

    // Reading back what was written (for the writers' own tests).
    QString cellText(int row, int column) const;
    bool hasCell(int row, int column) const;
    CellFormat cellFormat(int row, int column) const;
    double columnWidth(int column) const; // -1 when not set
    double rowHeight(int row) const;      // -1 when not set
    int lastRow() const;                  // 0 for an empty sheet
    int lastColumn() const;
    int formatCount() const;              // distinct formats used so far

    // Writes the workbook to path (replacing a file there). Returns whether
    // the file was written; errorString() tells why not.
    bool saveAs(const QString &path);
    QString errorString() const;

private:
    struct Cell
    {
        int column = 0;
        int format = 0; // index into m_formats; 0 is the default format
        QString text;
        // Streaming: where the cell's UTF-8 text starts in Sheet::streamBytes
        // when it was given as bytes (text is then unused), -1 otherwise.
        int bytes = -1;
        int byteCount = 0;
    };
    struct Merge
    {
        int firstRow, firstColumn, lastRow, lastColumn, format;
        QString text;
    };
    struct Sheet
    {
        QString name;
        std::vector<std::vector<Cell>> rows; // index row - 1; cells sorted by column
        QMap<int, double> columnWidths;
        QMap<int, double> rowHeights;
        QVector<Merge> merges;
        int lastColumn = 0;
        // Streaming: the row being filled (0 before the first) and its cells.
        int streamRow = 0;
        std::vector<Cell> streamCells;
        std::string streamBytes; // texts of streamCells given as bytes
        std::vector<Merge> streamMerges; // merges not given on yet
    };

    struct Stream;
    struct SheetStream;

    static void placeCell(std::vector<Cell> &cells, int column, int format, const QString &text);
    static void placeCell(std::vector<Cell> &cells, Cell &&cell);
    void growRows(Sheet &sheet, int row);
    bool streamTo(int row);
    int formatIndex(const CellFormat &format);
    bool writeStreamed(int row, int column, const QString &text, int format);
    void flushStreamedRow(Sheet &sheet, size_t index, int upTo, bool withCells);
    bool finishStream(const QString &path);
    bool closeTo(lxw_workbook *wb, const QString &path, const QString &firstError);
    void applyColumnWidths(const Sheet &sheet, lxw_worksheet *ws, QString *firstError) const;
    void writeSheetTo(const Sheet &sheet, lxw_worksheet *ws,
        const std::vector<lxw_format *> &formats, QString *firstError) const;
    bool handOverSheet();
    Sheet &current() { return m_sheets[m_current]; }
    const Sheet &current() const { return m_sheets[m_current]; }
    const Cell *findCell(int row, int column) const;

    std::vector<Sheet> m_sheets;
    int m_current = 0;
    QVector<CellFormat> m_formats;
    QHash<CellFormat, int> m_formatIds;
    int m_lastFormat = -1; // the format asked for last
    QSet<QString> m_sheetKeys; // case-folded sheet names, for the duplicate check
    QString m_error;
    std::unique_ptr<Stream> m_stream;
    std::unique_ptr<SheetStream> m_sheetStream;
};
