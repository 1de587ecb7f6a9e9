/*
 * Holds one column of cells as a list of kinds with separate arrays for integers, texts and other
 * values. An array stays empty until a cell needs it; from then on it has a slot for every row, so
 * one row number indexes the kinds and each array held. Appending, inserting and removing must
 * therefore change all held arrays alike. Cells come from a SQLite statement, a QVariant or
 * another column, and sameAsSqlite() compares a held cell with a statement's current one under the
 * same sorting into kinds.
 */
#include "registercolumn.h"

#include "sqlitecolumn.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// One static null string, so that text() can return a pointer to it for any NULL cell.
const QString &nullText()
{
    static const QString text;
    return text;
}

// An array held beside the kinds: made with a slot for every row held when
// its first value comes, then grown with them.
template <typename T> void growTo(QVector<T> *values, int rows, int reserved, bool needed)
{
    // An empty array counts as not held. With 3 NULL rows and a first text coming, the array gets
    // room for at least 4 and is resized to 3 null strings, and the caller appends the fourth.
    if (values->isEmpty()) {
        if (!needed)
            return;
        values->reserve(qMax(rows + 1, reserved));
    }
    values->resize(rows);
}

template <typename T> void removeFrom(QVector<T> *values, int row, int count)
{
    if (!values->isEmpty())
        values->remove(row, count);
}

} // namespace

void RegisterColumn::reserve(int rows)
{
    // Remembered for arrays that do not exist yet: growTo() gives them this room when their first
    // value comes, and a column without such values spends nothing on them.
    m_reserved = rows;
    m_kinds.reserve(rows);
    if (!m_integers.isEmpty())
        m_integers.reserve(rows);
    if (!m_texts.isEmpty())
        m_texts.reserve(rows);
    if (!m_others.isEmpty())
        m_others.reserve(rows);
}

void RegisterColumn::trim()
{
    m_reserved = 0;
    // A quarter spare costs less than copying everything once more.
    auto trimmed = [](auto *values) {
        // With 1000 values the limit is 1000 + 250 + 64 = 1314: a capacity of 1314 is kept, one of
        // 1315 is squeezed. The 64 keeps short columns from being copied for a few slots.
        if (values->capacity() > values->size() + values->size() / 4 + 64)
            values->squeeze();
    };
    trimmed(&m_kinds);
    trimmed(&m_integers);
    trimmed(&m_texts);
    trimmed(&m_others);
}

void RegisterColumn::appendKind(Kind kind)
{
    const int rows = m_kinds.size();
    // rows does not count the new cell yet. In an empty column growTo() resizes to 0 and the array
    // still looks not held, which is why the appends below test the kind as well.
    growTo(&m_integers, rows, m_reserved, kind == Integer || kind == Int32);
    growTo(&m_texts, rows, m_reserved, kind == Text);
    growTo(&m_others, rows, m_reserved, kind == Other);
    // Every array held gets the new row's slot: the value's own is set by
    // the caller.
    if (!m_integers.isEmpty() || kind == Integer || kind == Int32)
        m_integers.append(0);
    if (!m_texts.isEmpty() || kind == Text)
        m_texts.append(QString());
    if (!m_others.isEmpty() || kind == Other)
        m_others.append(QVariant());
    m_kinds.append(kind);
}

void RegisterColumn::appendText(QString &&text)
{
    // The common case first: a column of texts (and NULLs) only.
    const int rows = m_kinds.size();
    // The sizes differ only when rows exist and no text has come yet; in an empty column both are
    // 0 and the append itself starts the array.
    if (m_texts.size() != rows)
        growTo(&m_texts, rows, m_reserved, true);
    m_texts.append(std::move(text));
    if (!m_integers.isEmpty())
        m_integers.append(0);
    if (!m_others.isEmpty())
        m_others.append(QVariant());
    m_kinds.append(Text);
}

void RegisterColumn::appendInteger(qint64 value)
{
    const int rows = m_kinds.size();
    // The same test as in appendText(): earlier rows get a 0 slot, which is not read as a value
    // because their kind says otherwise.
    if (m_integers.size() != rows)
        growTo(&m_integers, rows, m_reserved, true);
    m_integers.append(value);
    if (!m_texts.isEmpty())
        m_texts.append(QString());
    if (!m_others.isEmpty())
        m_others.append(QVariant());
    m_kinds.append(Integer);
}

void RegisterColumn::appendSqlite(
    sqlite3_stmt *stmt, int column, QSql::NumericalPrecisionPolicy precision)
{
    // The type is asked before any value is read, since SQLite leaves it undefined once a read has
    // converted the value.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        appendKind(Null);
        break;
    case SQLITE_INTEGER:
        appendInteger(sqlite3_column_int64(stmt, column));
        break;
    // Pointer and length both refer to the UTF-16 form, so 10 bytes make 5 characters. QString
    // copies them, as SQLite's buffer lasts only until the next step or conversion.
    case SQLITE_TEXT:
        // SQLite's own UTF-16 translation, as the driver reads a text.
        appendText(QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(stmt, column)),
            sqlite3_column_bytes16(stmt, column) / int(sizeof(QChar))));
        break;
    default:
        // A real or a blob takes the driver's route; the precision policy can turn a real into
        // another type, so append() picks the kind from what comes back.
        append(sqliteColumnValue(stmt, column, precision));
        break;
    }
}

void RegisterColumn::append(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
        // A null string becomes a NULL cell, while an empty one stays a text; value() keeps the
        // two apart in the same way.
        if (value.isNull()) {
            appendKind(Null);
        } else {
            appendKind(Text);
            m_texts.last() = value.toString();
        }
        break;
    case QMetaType::LongLong:
        appendKind(Integer);
        m_integers.last() = value.toLongLong();
        break;
    // Shares the integer array with Integer but keeps its own kind, so that value() and type()
    // give back an int and not a 64-bit number.
    case QMetaType::Int:
        appendKind(Int32);
        m_integers.last() = value.toInt();
        break;
    default:
        appendKind(Other);
        m_others.last() = value;
        break;
    }
}

void RegisterColumn::appendRows(const RegisterColumn &from, int first, int count)
{
    for (int k = first; k < first + count; ++k) {
        // The source may not hold all the arrays, so each is read only for a cell whose kind
        // guarantees that it is there.
        const Kind kind = Kind(from.m_kinds.at(k));
        appendKind(kind);
        switch (kind) {
        case Integer:
        case Int32:
            m_integers.last() = from.m_integers.at(k);
            break;
        case Text:
            m_texts.last() = from.m_texts.at(k);
            break;
        case Other:
            m_others.last() = from.m_others.at(k);
            break;
        case Null:
            break;
        }
    }
}

void RegisterColumn::setRow(int row, const RegisterColumn &from, int fromRow)
{
    const Kind kind = Kind(from.m_kinds.at(fromRow));
    // The row already exists, so rows is the full length here, unlike in appendKind(). Setting row
    // 2 of 5 NULL cells to a text makes 5 null strings and then fills the one at index 2.
    const int rows = m_kinds.size();
    growTo(&m_integers, rows, 0, kind == Integer || kind == Int32);
    growTo(&m_texts, rows, 0, kind == Text);
    growTo(&m_others, rows, 0, kind == Other);
    // The slots of the other arrays let go of what the row held before.
    if (!m_integers.isEmpty())
        m_integers[row] = kind == Integer || kind == Int32 ? from.m_integers.at(fromRow) : 0;
    if (!m_texts.isEmpty())
        m_texts[row] = kind == Text ? from.m_texts.at(fromRow) : QString();
    if (!m_others.isEmpty())
        m_others[row] = kind == Other ? from.m_others.at(fromRow) : QVariant();
    m_kinds[row] = kind;
}

void RegisterColumn::insertRows(int row, const RegisterColumn &from)
{
    const int count = from.size();
    if (count == 0)
        return;
    // Rows added at the end have nothing to shift, and appendRows() writes each cell once instead
    // of making it NULL first.
    if (row == size()) {
        appendRows(from, 0, count);
        return;
    }
    // Room first, as NULL cells, then each filled in.
    m_kinds.insert(row, count, Null);
    if (!m_integers.isEmpty())
        m_integers.insert(row, count, 0);
    if (!m_texts.isEmpty())
        m_texts.insert(row, count, QString());
    if (!m_others.isEmpty())
        m_others.insert(row, count, QVariant());
    // All held arrays must have grown by now, because setRow() resizes them to the length of
    // m_kinds. Inserting 2 rows at 1 into 3 rows gives 5; rows 1 and 2 are filled and the old row
    // 1 is at 3.
    for (int k = 0; k < count; ++k)
        setRow(row + k, from, k);
}

void RegisterColumn::removeRows(int row, int count)
{
    // When the last row goes, the arrays become empty too and count as not held again.
    m_kinds.remove(row, count);
    removeFrom(&m_integers, row, count);
    removeFrom(&m_texts, row, count);
    removeFrom(&m_others, row, count);
}

bool RegisterColumn::sameAsSqlite(
    int row, sqlite3_stmt *stmt, int column, QSql::NumericalPrecisionPolicy precision) const
{
    const Kind kind = Kind(m_kinds.at(row));
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return kind == Null;
    case SQLITE_INTEGER:
        // An Int32 cell differs even when the numbers are equal, because appendSqlite() would hold
        // this value as Integer.
        return kind == Integer && m_integers.at(row) == sqlite3_column_int64(stmt, column);
    case SQLITE_TEXT: {
        if (kind != Text)
            return false;
        const QString &held = m_texts.at(row);
        const void *text = sqlite3_column_text16(stmt, column);
        const int bytes = sqlite3_column_bytes16(stmt, column);
        // Compares the UTF-16 units in place, without building a QString for each cell checked;
        // texts of different length are told apart before any unit is read.
        return bytes == held.size() * int(sizeof(QChar))
            && (bytes == 0 || memcmp(text, held.constData(), size_t(bytes)) == 0);
    }
    default:
        break;
    }
    // What append() would hold: a real, a blob, or what the driver makes of it.
    RegisterColumn one;
    // A column of one cell puts the value through append(), so both sides are sorted into kinds by
    // the same rules.
    one.append(sqliteColumnValue(stmt, column, precision));
    if (kind != Kind(one.m_kinds.at(0)))
        return false;
    switch (kind) {
    case Null:
        return true;
    case Integer:
    case Int32:
        return m_integers.at(row) == one.m_integers.at(0);
    case Text:
        return m_texts.at(row) == one.m_texts.at(0);
    case Other:
        break;
    }
    const QVariant &held = m_others.at(row);
    const QVariant &read = one.m_others.at(0);
    // A type change counts as a difference even where QVariant could convert one value into the
    // other and find them equal.
    if (held.userType() != read.userType())
        return false;
    // QVariant compares reals fuzzily: a changed value must count as one.
    if (held.userType() == QMetaType::Double || held.userType() == QMetaType::Float)
        return held.toDouble() == read.toDouble();
    return held == read;
}

QVariant RegisterColumn::value(int row) const
{
    switch (Kind(m_kinds.at(row))) {
    case Null:
        // A null QString and not an invalid variant, which append() turns back into a NULL cell.
        return QVariant(QVariant::String);
    case Integer:
        return QVariant(qlonglong(m_integers.at(row)));
    case Int32:
        return QVariant(int(m_integers.at(row)));
    case Text:
        return QVariant(m_texts.at(row));
    case Other:
        break;
    }
    return m_others.at(row);
}

// Agrees with value(row).userType(), so NULL reports QString, but builds no variant for it.
int RegisterColumn::type(int row) const
{
    switch (Kind(m_kinds.at(row))) {
    case Null:
    case Text:
        return QMetaType::QString;
    case Integer:
        return QMetaType::LongLong;
    case Int32:
        return QMetaType::Int;
    case Other:
        break;
    }
    return m_others.at(row).userType();
}

const QString *RegisterColumn::text(int row) const
{
    // A null pointer means the cell is not a text and has to be read through value(); NULL gives a
    // pointer to a null string instead. A pointer into m_texts holds only until the column is
    // changed.
    switch (Kind(m_kinds.at(row))) {
    case Null:
        return &nullText();
    case Text:
        return &m_texts.at(row);
    default:
        return nullptr;
    }
}
