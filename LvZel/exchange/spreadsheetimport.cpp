#include "spreadsheetimport.h"

#include "blanknumber.h"
#include "datedigits.h"
#include "importedrecordwriter.h"
#include "lvlog.h"
#include "numbertext.h"
#include "savefilecommit.h"
#include "storeddate.h"
#include "wellformedtext.h"
#include "workbookreader.h"
#include "writtendate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTextCodec>

#include <QTextStream>
#include <cmath>

namespace {

// A cell's text as an error line quotes it: the start of a long text is
// enough to find the cell.
QString quoted(const QString &text)
{
    constexpr int shown = 64;
    return text.size() <= shown ? text : text.left(shown) + QChar(0x2026);
}

QString errorLine(int row, const QString &column, const QString &text)
{
    return QStringLiteral("В строке %1 не удалось распознать столбец '%2' [%3]\n")
        .arg(row)
        .arg(column, quoted(text));
}

// "C5" for column 3 of row 5.
QString cellName(int column, int row)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(ushort('A' + (c - 1) % 26)));
    return letters + QString::number(row);
}

// A workbook's "_xD800_" decodes to a lone surrogate, which SQLite would
// merge with the next character: such a value is stored with U+FFFD in
// its place, and the error line names the cell.
void makeWellFormed(QStringList *values, int row, QStringList *errors)
{
    for (int i = 0; i < values->size(); ++i) {
        int replaced = 0;
        const QString text = wellFormedText(values->at(i), &replaced);
        if (replaced == 0)
            continue;
        (*values)[i] = text;
        errors->append(
            QStringLiteral("В строке %1 в ячейке %2 недопустимый символ заменён на '%3' [%4]\n")
                .arg(row)
                .arg(cellName(i + 1, row), QChar(QChar::ReplacementCharacter), quoted(text)));
    }
}

QString markErrorLine(int row, const QString &subject)
{
    return QStringLiteral("В строке %1 не удалось распознать оценку для предмета '%2'\n")
        .arg(row)
        .arg(quoted(subject));
}

QString recordFailedLine(int row)
{
    return QStringLiteral("В строке %1 не удалось сохранить запись в базе данных\n").arg(row);
}

QString numberCellLine(int row, const QString &column, const QString &text)
{
    return QStringLiteral("В строке %1 столбец '%2' записан числом (%3): проверьте ведущие нули\n")
        .arg(row)
        .arg(column, quoted(text));
}

QString takenNumberLine(int row, const QString &number)
{
    return QStringLiteral("В строке %1 номер бланка %2 уже есть в реестре: строка не добавлена\n")
        .arg(row)
        .arg(quoted(number));
}

QString tooLargeRowLine(int row)
{
    return QStringLiteral("В строке %1 больше данных, чем вмещает запись (более %2 ячеек или %3 "
                          "символов): строка не добавлена\n")
        .arg(row)
        .arg(SpreadsheetImport::MaxRowCells)
        .arg(SpreadsheetImport::MaxRowChars);
}

QString notANumberLine(int row, int column, const QString &text)
{
    return QStringLiteral("В строке %1 в ячейке %2 не конечное число: значение не добавлено [%3]\n")
        .arg(row)
        .arg(cellName(column, row), quoted(text));
}

QString subjectFailedLine(int row, const QString &subject)
{
    return QStringLiteral("В строке %1 не удалось сохранить предмет '%2' в базе данных\n")
        .arg(row)
        .arg(quoted(subject));
}

// parseDate for the two forms a workbook holds by the thousand, "dd.MM.yyyy"
// (what the full export writes) and "yyyy-MM-dd", read digit by digit: a
// format-driven QDate::fromString costs tens of microseconds, and parseDate
// may try three formats before the one that fits. Any other text, and a
// date that does not exist, go through parseDate itself.
QDate cellDate(const QString &text)
{
    if (text.size() == 10) {
        const QChar *c = text.constData();
        int day = -1, month = -1, year = -1;
        if (c[2] == QLatin1Char('.') && c[5] == QLatin1Char('.')) {
            day = digitRun(c, 0, 2);
            month = digitRun(c, 3, 2);
            year = digitRun(c, 6, 4);
        } else {
            isoDateFields(c, &year, &month, &day);
        }
        if (day >= 0 && month >= 0 && year > 0) {
            const QDate date(year, month, day);
            if (date.isValid())
                return date;
        }
    }
    return parseDate(text);
}

// A date column: the date as "yyyy-MM-dd", or NULL with an error line when
// the text is not a date (an empty cell included).
QVariant dateValue(const QString &text, int row, const QString &column, QStringList *errors)
{
    const QDate date = cellDate(text);
    if (date.isValid())
        return StoredDate::toText(date);
    errors->append(errorLine(row, column, text));
    return QVariant(QVariant::String);
}

// Commits every RowsPerCommit records; a transaction that cannot begin
// leaves each statement to commit by itself. Records and subjects count as
// stored only once their commit has succeeded; a failed commit loses the
// rows of its transaction, which its error line names, so the import does
// not report success over lost rows.
class Batch
{
public:
    // takenNumbers: the keys of the blank numbers taken; a number goes in
    // once its record is stored, and out again when the commit of its
    // transaction fails.
    Batch(ImportedRecordWriter *writer, SpreadsheetImport::Result *result,
        QSet<QString> *takenNumbers)
        : m_writer(writer)
        , m_result(result)
        , m_takenNumbers(takenNumbers)
    {
        begin();
    }
    ~Batch() { commit(m_lastRow); }
    void recordStored(const QString &blankNumber)
    {
        ++(m_open ? m_records : m_result->recordsStored);
        if (blankNumber.isEmpty())
            return;
        m_takenNumbers->insert(blankNumber);
        if (m_open)
            m_numbers << blankNumber;
    }
    void subjectStored() { ++(m_open ? m_subjects : m_result->subjectsStored); }
    void rowDone(int row)
    {
        if (m_firstRow == 0)
            m_firstRow = row;
        m_lastRow = row;
        if (++m_rows % SpreadsheetImport::RowsPerCommit == 0) {
            commit(row);
            begin();
        }
    }
    void finish(int lastRow) { commit(lastRow); }

private:
    void begin()
    {
        m_open = m_writer->begin();
        m_firstRow = 0;
        m_records = 0;
        m_subjects = 0;
        m_numbers.clear();
    }
    void commit(int lastRow)
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_writer->commit()) {
            m_result->recordsStored += m_records;
            m_result->subjectsStored += m_subjects;
            return;
        }
        m_result->recordsFailed += m_records;
        for (const QString &number : qAsConst(m_numbers))
            m_takenNumbers->remove(number);
        if (m_firstRow > 0)
            m_result->errorLines << QStringLiteral(
                "Не удалось сохранить в базе данных записи строк с %1 по %2\n")
                                        .arg(m_firstRow)
                                        .arg(qMax(m_firstRow, lastRow));
    }
    ImportedRecordWriter *m_writer;
    SpreadsheetImport::Result *m_result;
    QSet<QString> *m_takenNumbers;
    QStringList m_numbers; // taken by the records of the open transaction
    int m_rows = 0;
    int m_firstRow = 0; // of the open transaction; 0 before its first row
    int m_lastRow = 0;
    int m_records = 0; // stored in the open transaction
    int m_subjects = 0;
    bool m_open = false;
};

} // namespace

QString SpreadsheetImport::currentLayoutMarker()
{
    return QStringLiteral("Доп. сведения");
}

bool SpreadsheetImport::isCurrentLayout(const QString &headerText)
{
    return headerText.simplified() == currentLayoutMarker();
}

namespace {

// Whether a cell holds a number that is none: NaN, an infinity, a value
// past the largest a double holds, or one that the spreadsheet's rounding
// to 15 digits carries past it.
bool nonFiniteNumber(const WorkbookCell &cell)
{
    return cell.type == WorkbookCell::Number && !NumberText::isFiniteShown(cell.number);
}

// The text the import reads from a cell that exists; null for a number that
// is no finite one, which no column takes.
QString valueText(const WorkbookCell &cell)
{
    if (cell.isDate && cell.dateTime.isValid())
        return StoredDate::toText(cell.dateTime.date());
    if (nonFiniteNumber(cell))
        return QString();
    // A register keeps its numbers as texts: a number cell gives what the
    // spreadsheet shows, the zeros of its format included.
    if (cell.type == WorkbookCell::Number && !cell.isDate)
        return NumberText::shown(cell.number, cell.numberFormat);
    return cell.text;
}

// Whether the cell at column is a number shown without a format of zeros:
// any zeros it had in front were lost when it became a number.
bool plainNumberCell(const WorkbookRow &row, int column)
{
    if (!row.hasCell(column))
        return false;
    const WorkbookCell cell = row.cell(column);
    return cell.type == WorkbookCell::Number && !cell.isDate
        && NumberText::isFiniteShown(cell.number)
        && !NumberText::isZeroFormat(cell.number, cell.numberFormat);
}

// The values of one row as readRow() describes them; text(c) gives the
// text of column c, lastColumn is the last column that may hold a cell.
template <class CellText>
QStringList rowValues(const CellText &text, int lastColumn, int fixedColumns)
{
    QStringList values;
    for (int c = 1; c <= fixedColumns; ++c)
        values << text(c);
    int c = fixedColumns;
    while (c < lastColumn + 1) {
        const QString next = text(c + 1);
        if (values.last().isEmpty() && next.isEmpty())
            break;
        values << next;
        ++c;
    }
    return values;
}

// Values that cells holding no finite number left empty, each with a line:
// the cell exists, yet its text is null.
void refuseNonFiniteNumbers(
    const WorkbookRow &row, const QStringList &values, int r, QStringList *errors)
{
    for (int i = 0; i < values.size(); ++i) {
        if (!values.at(i).isNull() || !row.hasCell(i + 1))
            continue;
        const WorkbookCell cell = row.cell(i + 1);
        if (nonFiniteNumber(cell))
            errors->append(notANumberLine(r, i + 1, cell.text));
    }
}

QString rowCellText(const WorkbookRow &row, int column)
{
    if (!row.hasCell(column))
        return QString();
    return valueText(row.cell(column));
}

// Rows asked for in ascending order, read from the sheet as they are asked
// for: a row the sheet does not have comes back empty.
class RowCursor
{
public:
    explicit RowCursor(WorkbookReader &reader)
        : m_reader(reader)
    {
    }

    const WorkbookRow &row(int number)
    {
        while (!m_done && (m_next.number() == 0 || m_next.number() < number)) {
            if (!m_reader.nextRow(&m_next)) {
                m_done = true;
                m_next.clear();
            }
        }
        return m_next.number() == number ? m_next : m_empty;
    }

private:
    WorkbookReader &m_reader;
    WorkbookRow m_next;
    WorkbookRow m_empty;
    bool m_done = false;
};

} // namespace

QString SpreadsheetImport::cellText(const WorkbookReader &sheet, int row, int column)
{
    if (!sheet.hasCell(row, column))
        return QString();
    return valueText(sheet.cell(row, column));
}

QStringList SpreadsheetImport::readRow(const WorkbookReader &sheet, int row, int fixedColumns)
{
    return rowValues(
        [&](int c) { return cellText(sheet, row, c); }, sheet.lastColumn(), fixedColumns);
}

QStringList SpreadsheetImport::readRow(const WorkbookRow &row, int fixedColumns)
{
    // Beyond the row's last cell every column is empty: the list ends the
    // same as with the sheet's last column as the bound.
    return rowValues([&](int c) { return rowCellText(row, c); }, row.lastColumn(), fixedColumns);
}

SpreadsheetImport::Result SpreadsheetImport::importFile(const QString &path)
{
    Result result;
    // Row by row: a district's workbook is stored without holding its cells,
    // and no more of a row than a record may hold.
    WorkbookReader::Limits limits;
    limits.maxRowCells = MaxRowCells;
    limits.maxRowChars = MaxRowChars;
    WorkbookReader sheet(limits);
    if (!sheet.openRows(path)) {
        result.readError = sheet.errorString();
        return result;
    }
    RowCursor rows(sheet);
    result.readable = true;
    result.sheetName = sheet.sheetName();
    result.currentLayout = isCurrentLayout(rowCellText(rows.row(1), CurrentFixedColumns));
    const int fixed = result.currentLayout ? CurrentFixedColumns : OlderFixedColumns;

    ImportedRecordWriter writer(result.currentLayout);

    const QString zachteno = QStringLiteral("зачтено");
    // Blank numbers taken by the register and by the rows stored so far.
    QSet<QString> takenNumbers = BlankNumber::registerKeys();
    Batch batch(&writer, &result, &takenNumbers);
    int r = 2;
    // Rows below the last one that exists are empty, so the loop ends there
    // at the latest.
    for (;; ++r) {
        const WorkbookRow &row = rows.row(r);
        if (row.isTooLarge()) {
            ++result.rowsRead;
            ++result.recordsFailed;
            result.errorLines << tooLargeRowLine(r);
            batch.rowDone(r);
            continue;
        }
        QStringList values = readRow(row, fixed);
        makeWellFormed(&values, r, &result.errorLines);
        bool empty = true;
        for (const QString &v : values)
            empty = empty && v.isEmpty();
        if (empty)
            break;
        ++result.rowsRead;
        refuseNonFiniteNumbers(row, values, r, &result.errorLines);

        // A blank is issued once: a number the register or an earlier
        // stored row already holds leaves the row out.
        const int zelNumberColumn = 5;
        const QString blankNumber = BlankNumber::key(values.at(zelNumberColumn - 1));
        if (!blankNumber.isEmpty() && takenNumbers.contains(blankNumber)) {
            ++result.recordsFailed;
            result.errorLines << takenNumberLine(r, values.at(zelNumberColumn - 1));
            batch.rowDone(r);
            continue;
        }

        int i = 0;
        auto take = [&values, &i]() { return values.at(i++); };
        // The value just taken, with a line when it was a plain number.
        auto takeNumberText = [&](const QString &column) {
            const QString text = take();
            if (plainNumberCell(row, i))
                result.errorLines << numberCellLine(r, column, text);
            return text;
        };
        ImportedRecordWriter::Record record;
        record.fio1 = take();
        record.fio2 = take();
        record.fio3 = take();
        record.birthDate
            = dateValue(take(), r, QStringLiteral("Дата рождения"), &result.errorLines);
        record.zelNumber = takeNumberText(QStringLiteral("Номер бланка"));
        record.finishYear = take();
        record.issueDate = dateValue(take(), r, QStringLiteral("Дата выдачи"), &result.errorLines);
        const QString classText = take();
        bool classOk = false;
        const int classNumber = classText.simplified().toInt(&classOk, 10);
        if (!classOk && !classText.simplified().isEmpty())
            result.errorLines << errorLine(r, QStringLiteral("Класс"), classText);
        record.classNumber = classOk ? classNumber : 0;
        if (result.currentLayout)
            record.classLetter = take();
        record.protocolDate
            = dateValue(take(), r, QStringLiteral("Дата приказа"), &result.errorLines);
        record.protocolNumber = takeNumberText(QStringLiteral("Номер приказа"));
        record.regNumber = takeNumberText(QStringLiteral("Рег. номер"));
        if (result.currentLayout)
            record.addInfo = take();

        const int zelId = writer.insertRecord(record);
        if (zelId <= 0) {
            // No record, so no subjects: they would belong to nobody.
            ++result.recordsFailed;
            result.errorLines << recordFailedLine(r);
            batch.rowDone(r);
            continue;
        }
        batch.recordStored(blankNumber);

        while (values.size() - i >= 2) {
            const QString name = take();
            const QString mark = take();
            bool markOk = false;
            const int rate = mark.toInt(&markOk, 10);
            QVariant rateValue(QVariant::String);
            if (markOk && rate >= 2 && rate <= 5)
                rateValue = rate;
            else if (mark == zachteno)
                rateValue = mark;
            else if (!mark.isEmpty())
                result.errorLines << markErrorLine(r, name);
            if (writer.insertSubject(zelId, name, rateValue))
                batch.subjectStored();
            else
                result.errorLines << subjectFailedLine(r, name);
        }
        batch.rowDone(r);
    }
    batch.finish(r - 1);
    if (!sheet.errorString().isEmpty() && result.rowsRead == 0) {
        // Not one record row could be read: the file is unreadable, and
        // nothing was added.
        result.readable = false;
        result.readError = sheet.errorString();
        result.errorLines.clear();
        return result;
    }
    if (!sheet.errorString().isEmpty()) {
        // Damage found late in the sheet: the rows before it are stored, and
        // the import says it did not get through the file.
        result.errorLines << QStringLiteral("Файл прочитан не до конца (%1): строки после %2 не "
                                            "добавлены\n")
                                 .arg(sheet.errorString())
                                 .arg(r - 1);
    }
    return result;
}

QString SpreadsheetImport::logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/LvZel-import.log");
}

bool SpreadsheetImport::writeLog(const QString &logFile, const QString &importedFile,
                                 const QStringList &errorLines)
{
    QDir().mkpath(QFileInfo(logFile).absolutePath());
    // Replaces the last log only once the new one is written whole: a log
    // cut short on a full disk would be opened as if it were complete.
    QSaveFile file(logFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        LV_LOG << "cannot write the import log" << logFile << file.errorString();
        return false;
    }
    QTextStream out(&file);
    // UTF-8 with a byte-order mark, so that editors on Linux and Notepad on
    // the other platform both show the Cyrillic text.
    out.setCodec(QTextCodec::codecForName("UTF-8"));
    out.setGenerateByteOrderMark(true);
    out << QStringLiteral("Ошибки, возникшие при импорте файла ")
        << QDir::toNativeSeparators(importedFile) << "\n\n";
    for (const QString &line : errorLines)
        out << line;
    errno = 0;
    out.flush();
    const int cause = errno;
    QString error;
    if (out.status() != QTextStream::Ok) {
        LV_LOG << "cannot write the import log" << logFile << writeFailure(file, cause);
        file.cancelWriting();
        return false;
    }
    if (!commitSaveFile(file, &error)) {
        LV_LOG << "cannot write the import log" << logFile << error;
        return false;
    }
    return true;
}

QString SpreadsheetImport::resultText(const Result &result)
{
    if (!result.readable)
        return QStringLiteral("Не удалось прочитать файл как книгу Excel. Записи не добавлены.");
    if (result.rowsRead == 0)
        return QStringLiteral("В листе «%1» нет записей. Записи не добавлены.")
            .arg(result.sheetName);
    return result.hasErrors() ? QStringLiteral("Импорт завершён с ошибками.")
                              : QStringLiteral("Импорт завершён успешно.");
}
