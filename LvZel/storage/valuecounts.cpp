/*
 * Keeps a table of value counts in the connection's temporary schema and answers read() from it.
 * The first read() of a column counts the table and creates three triggers in one transaction;
 * later ones find the delete trigger and go straight to the kept rows. The triggers adjust those
 * rows on each insert, delete or change of the column. forget() removes the triggers and the
 * table, after which the next read() starts over.
 */
#include "valuecounts.h"

#include "lvlog.h"
#include "transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Doubles inner quotes so that the name stays one identifier: a"b becomes "a""b".
QString quotedIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Trigger bodies cannot bind values: names from the program's code go in
// as literals.
QString quotedLiteral(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// One name per table, column and event; forget() finds the triggers by the fixed prefix, so the
// two must change together.
QString triggerName(const QString &table, const QString &column, const char *event)
{
    return QStringLiteral("lv_count_%1_%2_%3").arg(table, column, QLatin1String(event));
}

bool run(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    LV_LOG << q.lastError().text() << sql;
    return false;
}

// The value column has no declared type, so a stored 5 and a stored '5'
// stay two values, as GROUP BY on the table keeps them.
const char kCreateCounts[] = "CREATE TEMP TABLE IF NOT EXISTS lv_value_counts (tbl TEXT NOT NULL, "
                             "col TEXT NOT NULL, value NOT NULL, n INTEGER NOT NULL, "
                             "PRIMARY KEY (tbl, col, value)) WITHOUT ROWID";

// One trigger stands for the whole set, because takeCounts() creates all three and the counts in a
// single transaction. sqlite_temp_master lists only this connection's temporary objects.
bool countsTaken(QSqlDatabase db, const QString &table, const QString &column)
{
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND name = ?"));
    q.addBindValue(triggerName(table, column, "delete"));
    return q.exec() && q.next();
}

// Counts the table once and puts the triggers in place, in one
// transaction: a count without its triggers would go stale unseen.
bool takeCounts(QSqlDatabase db, const QString &table, const QString &column)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return false;
    const QString t = quotedIdentifier(table);
    const QString c = quotedIdentifier(column);
    const QString key
        = QStringLiteral("tbl = %1 AND col = %2").arg(quotedLiteral(table), quotedLiteral(column));
    // The value gets a row at 0 if it has none, then 1 is added: a first 'x' goes from 0 to 1, and
    // a second leaves the insert ignored and makes it 2. A NULL inserts nothing and equals no row
    // in the update. All names go in with one arg() call, so a percent sign in a name is not taken
    // for a placeholder.
    const QString add = QStringLiteral(
        "INSERT OR IGNORE INTO lv_value_counts (tbl, col, value, n) SELECT %1, %2, new.%3, 0 "
        "WHERE new.%3 IS NOT NULL; "
        "UPDATE lv_value_counts SET n = n + 1 WHERE %4 AND value = new.%3;")
                            .arg(quotedLiteral(table), quotedLiteral(column), c, key);
    // A value whose last row goes drops from 1 to 0 and is deleted, so read() does not list values
    // that no row holds.
    const QString remove
        = QStringLiteral("UPDATE lv_value_counts SET n = n - 1 WHERE %1 AND value = old.%2; "
                         "DELETE FROM lv_value_counts WHERE %1 AND value = old.%2 AND n <= 0;")
              .arg(key, c);
    QSqlQuery q(db);
    if (!run(q, QLatin1String(kCreateCounts)))
        return false;
    // Counts left by triggers of a table that was dropped since.
    for (const char *event : { "insert", "delete", "update" }) {
        // The CREATE TRIGGER statements below would fail on a name that still exists.
        if (!run(q,
                QStringLiteral("DROP TRIGGER IF EXISTS temp.%1")
                    .arg(quotedIdentifier(triggerName(table, column, event)))))
            return false;
    }
    // The chain stops at the first failure, and leaving without commit() rolls back the table,
    // counts and triggers together. The update trigger takes the old value away and adds the new
    // one. Its IS NOT treats NULL as comparable, so a change from NULL to 'a' only adds and one
    // from 'a' to NULL only removes.
    if (!run(q, QStringLiteral("DELETE FROM lv_value_counts WHERE %1").arg(key))
        || !run(q,
            QStringLiteral("INSERT INTO lv_value_counts (tbl, col, value, n) SELECT %1, %2, %3, "
                           "COUNT(*) FROM main.%4 WHERE %3 IS NOT NULL GROUP BY %3")
                .arg(quotedLiteral(table), quotedLiteral(column), c, t))
        || !run(q,
            QStringLiteral("CREATE TEMP TRIGGER %1 AFTER INSERT ON main.%2 BEGIN %3 END")
                .arg(quotedIdentifier(triggerName(table, column, "insert")), t, add))
        || !run(q,
            QStringLiteral("CREATE TEMP TRIGGER %1 AFTER UPDATE OF %2 ON main.%3 "
                           "WHEN old.%2 IS NOT new.%2 BEGIN %4 %5 END")
                .arg(quotedIdentifier(triggerName(table, column, "update")), c, t, remove, add))
        // The delete trigger last: countsTaken() looks for it.
        || !run(q,
            QStringLiteral("CREATE TEMP TRIGGER %1 AFTER DELETE ON main.%2 BEGIN %3 END")
                .arg(quotedIdentifier(triggerName(table, column, "delete")), t, remove)))
        return false;
    return transaction.commit();
}

} // namespace

namespace ValueCounts {

// The match is exact, including case. read() does not ask this itself, so the choice is left to
// its caller.
bool keptFor(const QString &table)
{
    return table == QLatin1String("ZelDetails") || table == QLatin1String("ZelCertificates");
}

bool read(QSqlDatabase db, const QString &table, const QString &column, Counts *counts)
{
    if (!db.isOpen() || !counts)
        return false;
    if (!countsTaken(db, table, column) && !takeCounts(db, table, column))
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT value, n FROM temp.lv_value_counts WHERE tbl = ? AND col = ? ORDER BY value"));
    q.addBindValue(table);
    q.addBindValue(column);
    if (!q.exec()) {
        LV_LOG << q.lastError().text() << q.lastQuery();
        return false;
    }
    // Cleared only once the query has run, so a failed read leaves the caller's list as it was.
    counts->clear();
    while (q.next())
        counts->append({ q.value(0), q.value(1).toInt() });
    return true;
}

void forget(QSqlDatabase db)
{
    if (!db.isOpen())
        return;
    // The names are collected first and the query is closed with its block, so that no open SELECT
    // on the schema stands in the way of the drops.
    QStringList triggers;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The escapes make each underscore literal; in LIKE a bare one matches any character.
        if (!run(q,
                QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND "
                               "name LIKE 'lv\\_count\\_%' ESCAPE '\\'")))
            return;
        while (q.next())
            triggers << q.value(0).toString();
    }
    Transaction transaction(db);
    if (!transaction.isActive())
        return;
    QSqlQuery q(db);
    // The triggers before the table they write to.
    for (const QString &trigger : qAsConst(triggers)) {
        if (!run(
                q, QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(quotedIdentifier(trigger))))
            return;
    }
    // Any earlier return leaves the transaction uncommitted, which brings back the triggers
    // already dropped.
    if (run(q, QStringLiteral("DROP TABLE IF EXISTS temp.lv_value_counts")))
        transaction.commit();
}

} // namespace ValueCounts
