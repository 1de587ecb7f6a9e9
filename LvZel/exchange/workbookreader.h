#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

// One cell as read from a workbook.
struct WorkbookCell
{
    enum Type { Empty, Text, Number, Boolean, Error };

    Type type = Empty;
    // The value as text: strings as stored (shared, inline, rich and
    // cached formula strings alike; "_xHHHH_" escapes decoded, so "_x000D_"
    // is a carriage return), numbers as Qt writes a double
    // (2021.0 gives "2021"; NaN, an infinity or a number past the largest
    // double as written), booleans "true"/"false", errors as "#N/A" etc.
    QString text;
    double number = 0;      // Number cells
    bool isDate = false;    // a Number cell whose format is a date/time format
    QDateTime dateTime;     // its value, when isDate (invalid when out of range)
    // A Number cell's format code when it is not the general format (built-in
    // formats by their codes, "0" for id 1); empty for the general one.
    QString numberFormat;

    bool isEmpty() const { return type == Empty; }
};

// The cells of one row of a sheet, read row by row.
class WorkbookRow
{
public:
    int number() const { return m_number; } // 0: no row
    // Whether the row held more than the reader keeps of one row (see
    // WorkbookReader::Limits): it then comes without cells.
    bool isTooLarge() const { return m_tooLarge; }
    bool hasCell(int column) const;
    // The cell at column; an Empty cell when it does not exist.
    WorkbookCell cell(int column) const;
    int lastColumn() const { return m_cells.empty() ? 0 : m_cells.back().first; }
    int cellCount() const { return int(m_cells.size()); }
    void clear()
    {
        m_number = 0;
        m_tooLarge = false;
        m_chars = 0;
        m_cells.clear();
    }

private:
    friend class WorkbookReader;
    void put(int column, WorkbookCell cell);

    int m_number = 0;
    bool m_tooLarge = false;
    qint64 m_chars = 0; // of the cells' texts put so far
    std::vector<std::pair<int, WorkbookCell>> m_cells; // by column
};

// Benchmark guarding its streamed reading: bench_exchange (imports up to 200,000 records).
//
// Reads the active sheet of an .xlsx workbook. The file is outside input:
// every part's unpacked size (the sheet's by its compression ratio) and the
// number of cells are capped, no entity or DTD is accepted, and only cells
// that exist take memory.
//
// open() reads the whole sheet into memory. openRows() and nextRow() read
// it row by row instead, unpacking and parsing the sheet part as they go:
// memory then stays flat at any size, and a fault late in the sheet shows
// only when nextRow() gets there.
class WorkbookReader
{
public:
    // What the reader holds at most. open() keeps about 80 bytes for each
    // cell (0.4 GB at maxCells) plus the cells' texts, which are bounded by
    // the parts they come from. The shared strings are held as one run of
    // text and an index of eight bytes a string, together no more than
    // maxSharedStringBytes (a shared string is held once, however many
    // cells show it). The shared-strings part and the sheet part are read in
    // pieces as they are unpacked; the other parts (the relationships, the
    // workbook part and the styles), kilobytes in any workbook, are held
    // unpacked while they are read, so they may unpack to no more than
    // maxSmallPartBytes, and the styles may define no more than
    // maxNumberFormats number formats. nextRow() holds one row, of at
    // most maxRowCells cells and maxRowChars characters of text (a longer
    // one comes as isTooLarge() without cells, and its cells are passed
    // over), and the shared strings.
    //
    // The sheet part is not capped by maxPartBytes, since reading it row by
    // row takes memory by the row, not by the part (a sheet of 200,000
    // records unpacks to about 700 MB). What guards it against a zip bomb is
    // a compression-ratio bound: past maxPartBytes it may unpack to at most
    // maxSheetRatio times its packed size. Sheets that spreadsheet programs
    // write pack 5 to 25 times; a bomb packs a thousand times. The size the
    // part's header announces is held against the bound when the sheet is
    // opened, and the bytes that come out while it is read.
    struct Limits
    {
        qint64 maxPartBytes = 256ll * 1024 * 1024; // unpacked size of a part other than the sheet
        // Unpacked size of a part read whole (no more than maxPartBytes).
        qint64 maxSmallPartBytes = 8ll * 1024 * 1024;
        int maxNumberFormats = 10000; // number formats the styles define
        int maxSheetRatio = 100; // unpacked bytes per packed byte of a sheet past maxPartBytes
        qint64 maxCells = 5ll * 1000 * 1000; // cells that open() keeps
        int maxSharedStrings = 5 * 1000 * 1000;
        qint64 maxSharedStringBytes = 64ll * 1024 * 1024; // texts (two bytes a character) and index
        int maxRowCells = 16384; // cells of one row
        qint64 maxRowChars = 4ll * 1024 * 1024; // characters of one row's texts
    };

    // The longest text a cell may have, as in spreadsheet programs; a longer
    // one makes the workbook unreadable.
    static constexpr int MaxCellText = 32767;
    // Elements nested inside one cell's text (rich text needs three).
    static constexpr int MaxTextDepth = 100;

    WorkbookReader();
    explicit WorkbookReader(const Limits &limits);
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    // Reads the workbook's active sheet. Returns false when the file cannot
    // be read as a workbook; errorString() tells why, and the reader then
    // holds no cells.
    bool open(const QString &path);
    QString errorString() const { return m_error; }

    QString sheetName() const { return m_sheetName; }
    QStringList sheetNames() const { return m_sheetNames; }
    bool uses1904Dates() const { return m_date1904; }

    // Rows and columns count from 1; 0 when the sheet is empty.
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }
    int cellCount() const { return m_cells.size(); }

    // Opens the workbook for reading its active sheet row by row (the sheet
    // names, the date system and errorString() as with open()); the reader
    // holds no cells.
    bool openRows(const QString &path);
    // The next row that has cells, in the order of the file (rows ascending
    // in any workbook a spreadsheet program writes). False at the end of the
    // sheet, and when the sheet turns out damaged: errorString() then tells
    // why, and the rows handed out before stand.
    bool nextRow(WorkbookRow *row);

    bool hasCell(int row, int column) const;
    // The cell at (row, column); an Empty cell when it does not exist.
    WorkbookCell cell(int row, int column) const;

    // Date of a serial number in the 1900 system (with the spreadsheet
    // programs' 29 February 1900) or the 1904 system. Fractions give the
    // time of day, rounded to the millisecond.
    static QDateTime serialToDateTime(double serial, bool date1904);
    // Whether a number format code shows a date or time: built-in ids 14-22
    // and 45-47, or a code with d, m, y, h or s outside quotes, brackets
    // and escapes.
    static bool isDateFormat(int numFmtId, const QString &formatCode);

private:
    struct SheetStream;

    static quint64 key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
    void clear();
    bool failRows(const QString &path, const QString &why);
    // Reads the next cell of the sheet; 1: a cell, 0: the end, -1: an error.
    int readCell(int *row, int *column, WorkbookCell *cell);

    Limits m_limits;
    QString m_error;
    QString m_sheetName;
    QStringList m_sheetNames;
    bool m_date1904 = false;
    int m_lastRow = 0;
    int m_lastColumn = 0;
    QHash<quint64, WorkbookCell> m_cells;
    std::unique_ptr<SheetStream> m_stream;
};
