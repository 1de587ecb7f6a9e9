// Figures of saving a record in the record dialog with the register open
// beside it (sorted by name), at 50,000 and then 200,000 records: from the
// click on "Сохранить" until the register's table is painted again (the
// blank-number check, the UPDATE and its commit, the dialog shown anew, the
// refresh of the register). Beside it, in the same run, a floor doing the
// same work the least way: the same check and the same UPDATE in one
// transaction, the saved row read from the view by id and put in its place
// in a list of names held sorted in memory and in a plain table model that
// holds the rows in view, and a plain table view of the same size (the same
// rows and columns shown) repainted. The records have no
// subjects: a save reads and writes none. Prints figures; asserts nothing
// about time.

#include "benchutil.h"
#include "databasefixture.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include "documenteditdialog.h"
#include "documentstable.h"
#include "producttypeinfo.h"
#include "reportlist.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {

using lvtest::ms;

constexpr int kRuns = 9;

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// The floor's register: every name held sorted, with its ids, and a plain
// view over a model of the visible rows.
struct FloorRegister
{
    QVector<QString> names;
    QVector<int> ids;
    QStandardItemModel visible { 60, 7 };
    QTableView view;

    void load()
    {
        QSqlQuery q;
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT fio, zelId FROM ViewZelDocuments ORDER BY fio, zelId"));
        while (q.next()) {
            names.append(q.value(0).toString());
            ids.append(q.value(1).toInt());
        }
        // The rows in view hold the register's first rows by name, and the
        // columns the register hides are hidden: the repaint draws what the
        // program's table draws.
        q.exec(QStringLiteral("SELECT zelId, fio, classNumber, zelNumber, issueDate, isExcellent, "
                              "customComment FROM ViewZelDocuments ORDER BY fio, zelId LIMIT %1")
                   .arg(visible.rowCount()));
        for (int r = 0; q.next(); ++r)
            for (int c = 0; c < visible.columnCount(); ++c)
                visible.setData(visible.index(r, c), q.value(c).toString());
        view.setModel(&visible);
        view.setColumnHidden(0, true);
        view.setColumnHidden(5, true);
    }

    // The saved record's row, read by id and moved to its place by name.
    void refresh(QSqlQuery &byId, int id)
    {
        byId.addBindValue(id);
        byId.exec();
        if (!byId.next())
            return;
        const int old = ids.indexOf(id);
        if (old >= 0) {
            ids.remove(old);
            names.remove(old);
        }
        const QString name = byId.value(1).toString();
        const int pos = int(std::upper_bound(names.begin(), names.end(), name) - names.begin());
        names.insert(pos, name);
        ids.insert(pos, id);
        if (pos < visible.rowCount())
            for (int c = 0; c < visible.columnCount(); ++c)
                visible.setData(visible.index(pos, c), byId.value(c).toString());
        byId.finish();
    }
};

} // namespace

class BenchRecordSave : public QObject
{
    Q_OBJECT
private slots:
    void run();
};

void BenchRecordSave::run()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());

    int have = 0;
    for (const int records : { 50000, 200000 }) {
        QElapsedTimer t;
        t.start();
        QVERIFY(lvtest::insertEverydayRecords(have, records, 0));
        have = records;
        std::printf("\n--- register of %d records (generated in %.0f ms)\n", records, ms(t));

        DocumentsTable table;
        table.resize(1000, 700);
        table.show();
        table.sortByColumn(1, Qt::AscendingOrder);
        QCoreApplication::processEvents();
        QCOMPARE(table.proxy()->rowCount(), records);

        const int id = records / 2;
        DocumentEditDialog dialog(&table);
        table.followRecordDialog(&dialog);
        dialog.setDocument(id);
        dialog.show();
        QCoreApplication::processEvents();
        auto *surname = dialog.findChild<QLineEdit *>(QStringLiteral("lineEditFio_1"));
        auto *edit = dialog.findChild<QPushButton *>(QStringLiteral("pushButtonEdit"));
        auto *save = dialog.findChild<QPushButton *>(QStringLiteral("pushButtonSave"));
        const QString number
            = dialog.findChild<QLineEdit *>(QStringLiteral("lineEditZelNumber"))->text();
        QVERIFY(!number.isEmpty());

        FloorRegister floor;
        floor.load();
        floor.view.resize(table.size());
        floor.view.show();
        QCoreApplication::processEvents();
        QSqlQuery check;
        QVERIFY(check.prepare(
            QStringLiteral("SELECT COUNT(1) FROM ZelDocuments WHERE  zelNumber=? AND zelId!=?;")));
        // The dialog's UPDATE, with the record's own values.
        const QStringList columns { "fio1", "fio2", "fio3", "protocolDate", "protocolNumber",
            "regNumber", "issueDate", "birthDate", "editDate", "isDuplicate", "isExcellent",
            "isTemplate", "zelNumber", "finishYear", "classNumber", "classLetter",
            "customComment" };
        QSqlQuery stored;
        QVERIFY(stored.exec(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId=%1").arg(id)));
        QVERIFY(stored.next());
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral("=:") + c;
        QSqlQuery update;
        QVERIFY(update.prepare(QStringLiteral("UPDATE ZelDocuments SET %1 WHERE zelId=:zelId;")
                                   .arg(sets.join(QStringLiteral(", ")))));
        QSqlQuery byId;
        byId.setForwardOnly(true);
        QVERIFY(byId.prepare(QStringLiteral("SELECT zelId, fio, classNumber, zelNumber, "
                                            "issueDate, isExcellent, customComment FROM "
                                            "ViewZelDocuments WHERE zelId = ?")));

        QVector<double> program, floorTimes;
        for (int i = 0; i < kRuns; ++i) {
            // A surname that moves the row to the other end of the register.
            const QString name = i % 2 ? QStringLiteral("Абрамов") : QStringLiteral("Яшин");

            edit->click();
            surname->setText(name);
            t.restart();
            save->click();
            table.viewport()->repaint();
            program << ms(t);

            t.restart();
            check.addBindValue(number);
            check.addBindValue(id);
            check.exec();
            check.next();
            const bool unique = check.value(0).toInt() == 0;
            check.finish();
            QSqlDatabase::database().transaction();
            for (const QString &c : columns)
                update.bindValue(QLatin1Char(':') + c, stored.value(c));
            update.bindValue(QStringLiteral(":fio1"), name);
            update.bindValue(QStringLiteral(":editDate"),
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            update.bindValue(QStringLiteral(":zelId"), id);
            update.exec();
            QSqlDatabase::database().commit();
            floor.refresh(byId, id);
            floor.view.viewport()->repaint();
            floorTimes << ms(t);
            QVERIFY(unique);
            QCOMPARE(update.numRowsAffected(), 1);
        }
        const QModelIndexList shown = table.proxy()->match(
            table.proxy()->index(0, 0), Qt::DisplayRole, id, 1, Qt::MatchExactly);
        QCOMPARE(shown.size(), 1);
        QVERIFY(table.proxy()
                    ->index(shown.first().row(), 1)
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("Яшин ")));

        const double p = median(program);
        const double f = median(floorTimes);
        std::printf("record save, click to painted register: median %.1f ms (min %.1f, max "
                    "%.1f) of %d\n",
            p, *std::min_element(program.begin(), program.end()),
            *std::max_element(program.begin(), program.end()), kRuns);
        std::printf("  floor (check + UPDATE + one-row refresh + repaint): median %.1f ms; "
                    "ratio %.2f   target %s\n",
            f, p / qMax(f, 0.001), records == 50000 ? "<= 60 ms and <= 2x" : "<= 150 ms");
        std::fflush(stdout);
    }
    std::printf("peak RSS %.1f MiB\n", lvtest::peakRssMiB());
}

LV_TEST_MAIN(BenchRecordSave)
#include "bench_recordsave.moc"
