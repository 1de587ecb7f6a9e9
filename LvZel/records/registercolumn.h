#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <QtSql/qtsqlglobal.h>

struct sqlite3_stmt;

// One column of the register held by the type of its values: a kind byte a
// row, the integers in one array, the texts in another, and whatever else a
// driver gives (reals, blobs) as values. An array is made only when the
// first value of its type comes, and then holds a slot for every row: a
// column of texts holds no integers, and the ids no texts. value() gives
// back exactly the value the SQL driver gave for the cell.
class RegisterColumn
{
public:
    // Room for rows values without growing; the arrays made later get it too.
    void reserve(int rows);
    // Gives back the room reserved beyond the rows held when it is much more.
    void trim();
    int size() const { return m_kinds.size(); }

    // The statement's column as Qt's SQLite driver gives it.
    void appendSqlite(sqlite3_stmt *stmt, int column, QSql::NumericalPrecisionPolicy precision);
    void append(const QVariant &value);
    // Appends rows [first, first + count) of another column.
    void appendRows(const RegisterColumn &from, int first, int count);
    // Puts row fromRow of another column in place of row.
    void setRow(int row, const RegisterColumn &from, int fromRow);
    // Inserts every row of another column before row.
    void insertRows(int row, const RegisterColumn &from);
    void removeRows(int row, int count);
    // Whether row holds the same value, of the same type, as the
    // statement's column would append (appendSqlite), without making it.
    bool sameAsSqlite(
        int row, sqlite3_stmt *stmt, int column, QSql::NumericalPrecisionPolicy precision) const;

    QVariant value(int row) const;
    // The type id of value(row).
    int type(int row) const;
    // The held text of a text or NULL cell (a null string for NULL, as the
    // driver gives it); null for any other cell. Valid until the column
    // changes.
    const QString *text(int row) const;
    // The integer of an integer cell.
    qint64 integer(int row) const { return m_integers.at(row); }

private:
    enum Kind : quint8 { Null, Integer, Int32, Text, Other };

    void appendKind(Kind kind);
    void appendText(QString &&text);
    void appendInteger(qint64 value);

    QVector<quint8> m_kinds;
    QVector<qint64> m_integers; // Integer and Int32 cells; empty when none
    QVector<QString> m_texts; // Text cells; empty when none
    QVector<QVariant> m_others; // Other cells; empty when none
    int m_reserved = 0;
};
