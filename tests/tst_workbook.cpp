// The workbook writer, read back by openpyxl and by our own reader.

#include "openpyxldump.h"
#include "testenvironment.h"
#include "workbook.h"
#include "workbookreader.h"
#include "zippart.h"

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

// Writes small workbooks with Workbook, saves them to a temporary directory and checks what comes
// back through openpyxl (the xlsxdump helpers), through WorkbookReader, or as raw parts of the zip
// file. The in-memory mode is the reference: the streaming tests run the same calls on it and on a
// streaming workbook, then compare the two results. Streaming hands rows on as it advances and
// SheetStreaming hands on whole sheets, so what may still be changed depends on the mode, and
// refused calls are tested as closely as accepted ones. Tests and data rows do not depend on each
// other's order.
class TestWorkbook : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and deleted with the object. The tests use file names of their own,
    // while the rows of one data-driven test save over the same file.
    QTemporaryDir m_dir;

private slots:
    // Sheet1 exists and is current without any addSheet(), and a workbook without a single cell
    // can still be saved.
    void newWorkbookHasSheet1()
    {
        Workbook wb;
        QCOMPARE(wb.sheetNames(), QStringList{QStringLiteral("Sheet1")});
        QCOMPARE(wb.currentSheetName(), QStringLiteral("Sheet1"));
        const QString path = m_dir.filePath(QStringLiteral("empty.xlsx"));
        QVERIFY2(wb.saveAs(path), qPrintable(wb.errorString()));
        QString error;
        // A failed read gives an empty object and puts the reason in error, hence the isEmpty()
        // check before anything is looked up.
        const QJsonObject dump = xlsxdump::read(path, &error);
        QVERIFY2(!dump.isEmpty(), qPrintable(error));
        QCOMPARE(dump.value("sheets").toArray().toVariantList(), QVariantList{QStringLiteral("Sheet1")});
    }

    // Each row describes one of the cells A1 to E1 that formatsReadBack() writes, so a format
    // changed there has to be changed here too.
    void formatsReadBack_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("font");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("border");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("h");
        QTest::addColumn<QString>("v");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("format");

        // A cell written without a format: this row fixes the default font and size that the other
        // formats start from.
        QTest::newRow("default") << "A1" << "Calibri" << 11.0 << false << false << false << "" << "" << 0 << "General";
        // "@" is the number format for text, which text() asks for. Cells without it stay
        // "General".
        QTest::newRow("header") << "B1" << "Times New Roman" << 9.0 << false << true << true << "center"
                                << "center" << 0 << "@";
        QTest::newRow("bold right") << "C1" << "Calibri" << 11.0 << true << true << false << "right" << ""
                                    << 0 << "@";
        // Setting only the size keeps the default font name, and rotate(90) is stored as the plain
        // angle.
        QTest::newRow("rotated 8 pt") << "D1" << "Calibri" << 8.0 << false << true << true << "" << "center"
                                      << 90 << "General";
        QTest::newRow("top left") << "E1" << "Calibri" << 18.0 << false << false << true << "left" << "top"
                                  << 0 << "General";
    }

    // The complete workbook is written and saved again for each row, and then the one cell the row
    // names is examined.
    void formatsReadBack()
    {
        QFETCH(QString, ref);
        QFETCH(QString, font);
        QFETCH(double, size);
        QFETCH(bool, bold);
        QFETCH(bool, border);
        QFETCH(bool, wrap);
        QFETCH(QString, h);
        QFETCH(QString, v);
        QFETCH(int, rotation);
        QFETCH(QString, format);

        Workbook wb;
        wb.write(1, 1, QStringLiteral("обычный"));
        wb.write(1, 2, QStringLiteral("Заголовок"),
                 CellFormat().font(QStringLiteral("Times New Roman"), 9).border().wrapped()
                     .align(CellFormat::HAlignCenter, CellFormat::VAlignCenter).text());
        wb.write(1, 3, QStringLiteral("жирный"),
                 CellFormat().setBold().border().align(CellFormat::HAlignRight).text());
        wb.write(1, 4, QStringLiteral("повёрнутый"),
                 CellFormat().size(8).border().wrapped().valign(CellFormat::VAlignCenter).rotate(90));
        wb.write(1, 5, QStringLiteral("вверху"),
                 CellFormat().size(18).wrapped().align(CellFormat::HAlignLeft, CellFormat::VAlignTop));
        const QString path = m_dir.filePath(QStringLiteral("formats.xlsx"));
        QVERIFY2(wb.saveAs(path), qPrintable(wb.errorString()));

        QString error;
        const QJsonObject sheet = xlsxdump::sheet(xlsxdump::read(path, &error), QStringLiteral("Sheet1"));
        QVERIFY2(!sheet.isEmpty(), qPrintable(error));
        const QJsonObject c = xlsxdump::cell(sheet, ref);
        QCOMPARE(c.value("font").toString(), font);
        QCOMPARE(c.value("size").toDouble(), size);
        QCOMPARE(c.value("bold").toBool(), bold);
        // The sides are compared one by one: "thin" where the row asks for a border, otherwise
        // nothing.
        const QJsonArray b = c.value("border").toArray();
        for (const QJsonValue side : b)
            QCOMPARE(side.toString(), border ? QStringLiteral("thin") : QString());
        QCOMPARE(c.value("wrap").toBool(), wrap);
        // An alignment that was not set reads as a null string, and QString treats null and empty
        // as equal, so "" in the rows matches.
        QCOMPARE(c.value("h").toString(), h);
        QCOMPARE(c.value("v").toString(), v);
        QCOMPARE(c.value("rotation").toInt(), rotation);
        QCOMPARE(c.value("format").toString(), format);
        // Holds for the cells in "General" format as well: what makes a cell text is how it was
        // written, not its number format.
        QCOMPARE(c.value("type").toString(), QStringLiteral("str"));
    }

    // Formats are told apart by value. Here 200 cells use an equal format, half through the object
    // f and half through one built anew each time, and it is counted once. Were each object
    // counted, the number would grow with the rows.
    void oneFormatObjectPerDistinctFormat()
    {
        Workbook wb;
        const CellFormat f = CellFormat().border().text();
        for (int r = 1; r <= 100; ++r) {
            wb.write(r, 1, QString::number(r), f);
            wb.write(r, 2, QString::number(r), CellFormat().border().text());
        }
        wb.write(1, 3, QStringLiteral("x"), CellFormat().setBold());
        QCOMPARE(wb.formatCount(), 3); // the default, f, bold
    }

    void columnWidthsAreOneRunPerColumn()
    {
        // The full export sets 1..11 to 16, then 8 to 8, then pairs: the file
        // must hold each column once.
        Workbook wb;
        // Later calls win column by column. Columns 1 to 11 start at 16; then 8 becomes 8 and 3 to
        // 7 become 12, which leaves 16 in 1, 2 and 9 to 11.
        wb.setColumnWidth(1, 11, 16);
        wb.setColumnWidth(8, 8);
        wb.setColumnWidth(14, 14);
        wb.setColumnWidth(15, 8);
        wb.setColumnWidth(16, 14);
        wb.setColumnWidth(17, 8);
        // Comes after higher columns were set and cuts into the middle of the first run, so the
        // order of the calls must not matter for the runs in the file.
        wb.setColumnWidth(3, 7, 12);
        wb.write(1, 1, QStringLiteral("x"));
        QCOMPARE(wb.columnWidth(8), 8.0);
        // Column 12 lies between the ranges that were set, and -1 reports that it has no width of
        // its own.
        QCOMPARE(wb.columnWidth(12), -1.0);
        const QString path = m_dir.filePath(QStringLiteral("widths.xlsx"));
        QVERIFY2(wb.saveAs(path), qPrintable(wb.errorString()));

        QString error;
        const QJsonObject sheet = xlsxdump::sheet(xlsxdump::read(path, &error), QStringLiteral("Sheet1"));
        QVERIFY2(!sheet.isEmpty(), qPrintable(error));
        QMap<int, double> perColumn;
        // Each run is first column, last column, width. Spreading the runs over single columns
        // exposes an overlap, because a column covered twice is already in the map.
        for (const QJsonValue run : sheet.value("cols").toArray()) {
            const QJsonArray r = run.toArray();
            for (int c = r.at(0).toInt(); c <= r.at(1).toInt(); ++c) {
                QVERIFY2(!perColumn.contains(c), qPrintable(QStringLiteral("column %1 twice").arg(c)));
                perColumn.insert(c, r.at(2).toDouble());
            }
        }
        const QMap<int, double> expected{{1, 16}, {2, 16}, {3, 12}, {4, 12}, {5, 12}, {6, 12},
                                         {7, 12}, {8, 8},  {9, 16}, {10, 16}, {11, 16},
                                         {14, 14}, {15, 8}, {16, 14}, {17, 8}};
        // The keys are compared first: this catches widths given to columns 12 or 13, and it makes
        // sure value() below does not return a default 0 for a missing column.
        QCOMPARE(perColumn.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // The library stores the width with its padding (16 as 16.7109375).
            const double stored = perColumn.value(it.key());
            // The padding is less than one unit, so 16 may be stored as anything from 16 up to but
            // not including 17.
            QVERIFY2(stored >= it.value() && stored < it.value() + 1,
                     qPrintable(QStringLiteral("column %1: %2").arg(it.key()).arg(stored)));
        }
    }

    void mergesAndRowHeights()
    {
        Workbook wb;
        const CellFormat rotated = CellFormat().rotate(90).size(8).wrapped().border();
        // Covers A2:A21. The text belongs to the top left cell, while the format goes to the cells
        // of the whole range.
        QVERIFY(wb.mergeCells(2, 1, 21, 1, rotated, QStringLiteral("Наименование")));
        // Rows 5 and 6 of column A already belong to the first merge. The refusal must leave that
        // merge as it was, which the list read back below confirms.
        QVERIFY(!wb.mergeCells(5, 1, 6, 2)); // overlaps the first merge
        QVERIFY(!wb.mergeCells(3, 3, 3, 3)); // a single cell
        // Row 1 only touches the merge that starts in row 2, so this is no overlap. No text is
        // given; the write that follows supplies it.
        QVERIFY(wb.mergeCells(1, 1, 1, 9));
        wb.write(1, 1, QStringLiteral("поверх")); // written into the merged cell
        QVERIFY(wb.setRowHeight(1, 70));
        QVERIFY(wb.setRowHeight(3, 20.5));
        const QString path = m_dir.filePath(QStringLiteral("merges.xlsx"));
        QVERIFY2(wb.saveAs(path), qPrintable(wb.errorString()));

        QString error;
        const QJsonObject sheet = xlsxdump::sheet(xlsxdump::read(path, &error), QStringLiteral("Sheet1"));
        QVERIFY2(!sheet.isEmpty(), qPrintable(error));
        // Only the two accepted merges appear, with A1:I1 first although it was asked for second.
        QCOMPARE(sheet.value("merged").toArray().toVariantList(),
                 QVariantList({QStringLiteral("A1:I1"), QStringLiteral("A2:A21")}));
        QCOMPARE(xlsxdump::text(sheet, "A2"), QStringLiteral("Наименование"));
        QCOMPARE(xlsxdump::cell(sheet, "A2").value("rotation").toInt(), 90);
        // A21 is the last cell of the merge and holds no text. It still needs its border, or the
        // frame around the merged area would be incomplete.
        QCOMPARE(xlsxdump::cell(sheet, "A21").value("border").toArray().at(3).toString(), QStringLiteral("thin"));
        QCOMPARE(xlsxdump::text(sheet, "A1"), QStringLiteral("поверх"));
        QCOMPARE(sheet.value("heights").toObject().value("1").toDouble(), 70.0);
        QCOMPARE(sheet.value("heights").toObject().value("3").toDouble(), 20.5);
    }

    // The names are tried on a workbook that already holds "Sheet1" and "Иванов", which the two
    // duplicate rows depend on.
    void sheetNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Иванов Иван Иванович" << true;
        // 31 characters is the longest name the format allows; the next row is one over.
        QTest::newRow("31 characters") << QString(31, QLatin1Char('x')) << true;
        QTest::newRow("32 characters") << QString(32, QLatin1Char('x')) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("brackets") << "[a]" << false;
        QTest::newRow("question mark") << "a?" << false;
        // Only the position makes an apostrophe invalid: the row below has one inside the name and
        // is accepted.
        QTest::newRow("apostrophe at start") << "'a" << false;
        QTest::newRow("apostrophe inside") << "д'Артаньян" << true;
        QTest::newRow("Latin case duplicate") << "sheet1" << false;
        // Duplicates "Иванов" apart from case, so the comparison has to fold Cyrillic letters too,
        // not just the Latin ones of the row above.
        QTest::newRow("Cyrillic case duplicate") << "ИВАНОВ" << false;
        // The reserved name is refused in lower case as well.
        QTest::newRow("reserved History") << "history" << false;
    }

    void sheetNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        Workbook wb;
        QVERIFY(wb.addSheet(QStringLiteral("Иванов")));
        // addSheet() makes the new sheet current, so Sheet1 is chosen again. The last check can
        // then tell that a refused name leaves the current sheet alone, while an accepted one
        // becomes current.
        QVERIFY(wb.selectSheet(QStringLiteral("Sheet1")));
        QCOMPARE(wb.addSheet(name), valid);
        QCOMPARE(wb.sheetCount(), valid ? 3 : 2);
        QCOMPARE(wb.currentSheetName(), valid ? name : QStringLiteral("Sheet1"));
    }

    // Cells and widths go to the current sheet only: what is written after addSheet() must not
    // show up on Sheet1.
    void sheetsKeepTheirOwnCells()
    {
        Workbook wb;
        wb.write(1, 1, QStringLiteral("титул"));
        QVERIFY(wb.addSheet(QStringLiteral("Петров")));
        wb.write(1, 2, QStringLiteral("Петров Пётр"));
        wb.setColumnWidth(2, 30);
        const QString path = m_dir.filePath(QStringLiteral("sheets.xlsx"));
        QVERIFY2(wb.saveAs(path), qPrintable(wb.errorString()));
        QString error;
        const QJsonObject dump = xlsxdump::read(path, &error);
        QVERIFY2(!dump.isEmpty(), qPrintable(error));
        QCOMPARE(xlsxdump::text(xlsxdump::sheet(dump, "Sheet1"), "A1"), QStringLiteral("титул"));
        QVERIFY(xlsxdump::text(xlsxdump::sheet(dump, "Sheet1"), "B1").isEmpty());
        QCOMPARE(xlsxdump::text(xlsxdump::sheet(dump, "Петров"), "B1"), QStringLiteral("Петров Пётр"));
        QVERIFY(xlsxdump::sheet(dump, "Sheet1").value("cols").toArray().isEmpty());
    }

    // A streaming workbook writes what the same calls give in memory: the
    // same texts, formats, widths, heights and merges (texts inline instead
    // of shared; escapes are checked below).
    void streamingWritesTheSameSheet()
    {
        const CellFormat header = CellFormat()
                                      .font(QStringLiteral("Times New Roman"), 9)
                                      .border()
                                      .wrapped()
                                      .align(CellFormat::HAlignCenter, CellFormat::VAlignCenter)
                                      .text();
        const CellFormat body = CellFormat().border().align(CellFormat::HAlignLeft).text();
        // One function fills both workbooks, so the calls cannot drift apart. A QVERIFY that fails
        // inside it leaves only the lambda, not the test.
        const auto fill = [&](Workbook &wb) {
            wb.setColumnWidth(1, 4);
            wb.setColumnWidth(2, 10, 20);
            wb.setRowHeight(1, 70);
            for (int c = 1; c <= 12; ++c)
                wb.write(1, c, QStringLiteral("Заголовок %1").arg(c), header);
            // Given after the cells of row 1. Columns 1 to 11 end up at 16 and nothing remains of
            // the 4 and the 20, so a stream has to accept new widths once writing has begun.
            wb.setColumnWidth(1, 11, 16); // replaces the earlier widths
            // Row 1 is still the current one; the height has to be kept until row 3 is written.
            wb.setRowHeight(3, 40); // before its row is reached
            for (int r = 2; r <= 300; ++r) {
                // Column 3 comes before 1 and 2. Within the current row the order is free, because
                // the row is handed on only when a later one begins.
                wb.write(r, 3, QStringLiteral("в конце %1").arg(r), body); // out of column order
                wb.write(r, 1, QStringLiteral("Фамилия%1").arg(r), body);
                // Rows 7, 14 and so on up to 294 get a null text with a format; both modes have to
                // treat it alike. The other texts carry leading spaces and the characters XML must
                // escape.
                wb.write(r, 2, r % 7 ? QStringLiteral("  и < & \" ' >") : QString(), body);
                wb.write(r, 1, QStringLiteral("Замена%1").arg(r), body); // the later text wins
                if (r % 50 == 0)
                    wb.setRowHeight(r, 20); // after its cells
            }
            // Row 301 lies just past the last written row and the merge stays within it, which is
            // what a stream can accept.
            QVERIFY(wb.mergeCells(301, 1, 301, 4, header, QStringLiteral("итог")));
            QVERIFY(wb.addSheet(QStringLiteral("Второй")));
            wb.write(2, 2, QStringLiteral("на втором листе"), body);
        };
        Workbook inMemory;
        fill(inMemory);
        Workbook streaming(Workbook::Streaming);
        fill(streaming);
        const QString a = m_dir.filePath(QStringLiteral("memory.xlsx"));
        const QString b = m_dir.filePath(QStringLiteral("streamed.xlsx"));
        QVERIFY2(inMemory.saveAs(a), qPrintable(inMemory.errorString()));
        QVERIFY2(streaming.saveAs(b), qPrintable(streaming.errorString()));
        QString error;
        const QJsonObject dumpA = xlsxdump::read(a, &error);
        QVERIFY2(!dumpA.isEmpty(), qPrintable(error));
        const QJsonObject dumpB = xlsxdump::read(b, &error);
        QVERIFY2(!dumpB.isEmpty(), qPrintable(error));
        const QJsonObject first = xlsxdump::sheet(dumpB, QStringLiteral("Sheet1"));
        // Fixed values are checked as well as the two dumps against each other, since equal dumps
        // alone would not show a mistake common to both modes.
        QCOMPARE(xlsxdump::text(first, QStringLiteral("A2")), QStringLiteral("Замена2"));
        QCOMPARE(xlsxdump::text(first, QStringLiteral("B2")), QStringLiteral("  и < & \" ' >"));
        QCOMPARE(dumpB, dumpA);

        // Our reader has to cope with inline texts too, where the in-memory file uses shared ones.
        WorkbookReader reader;
        QVERIFY2(reader.open(b), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(300, 3).text, QStringLiteral("в конце 300"));
        QCOMPARE(reader.cell(2, 2).text, QStringLiteral("  и < & \" ' >"));
    }

    // Large enough that the rows reach the library in many batches: a format
    // first used, a height, a merge and a sheet added in the middle of the
    // stream land where they were asked for. A workbook given up with rows
    // still pending goes away without saving.
    void streamingKeepsOrderAcrossBatches()
    {
        // The late format is first used at row 1701, when earlier rows may already have been
        // handed on, so a new format has to be registered in the middle of the stream.
        const CellFormat body = CellFormat().border().text();
        const CellFormat late = CellFormat().setBold().align(CellFormat::HAlignRight);
        const auto fill = [&](Workbook &wb) {
            for (int r = 1; r <= 3000; ++r) {
                for (int c = 1; c <= 5; ++c)
                    wb.write(r, c, QStringLiteral("%1:%2").arg(r).arg(c),
                        r > 1700 && c == 2 ? late : body);
                // Both calls are for row 2223, the one after the current row. The merge covers F
                // to H and is made before that row's cells A to E are written, so the row starts
                // out of column order.
                if (r == 2222) {
                    QVERIFY(wb.setRowHeight(r + 1, 33));
                    QVERIFY(wb.mergeCells(r + 1, 6, r + 1, 8, late, QStringLiteral("слияние")));
                }
            }
            QVERIFY(wb.addSheet(QStringLiteral("Второй")));
            for (int r = 1; r <= 1500; ++r)
                wb.write(r, 1, QString::number(r), r % 2 ? body : late);
            // This mode lets an earlier sheet be chosen again after another one has received rows,
            // and its column widths can still be set then.
            QVERIFY(wb.selectSheet(QStringLiteral("Sheet1")));
            wb.setColumnWidth(2, 30);
        };
        Workbook inMemory;
        fill(inMemory);
        Workbook streaming(Workbook::Streaming);
        fill(streaming);
        const QString a = m_dir.filePath(QStringLiteral("batches-memory.xlsx"));
        const QString b = m_dir.filePath(QStringLiteral("batches-streamed.xlsx"));
        QVERIFY2(inMemory.saveAs(a), qPrintable(inMemory.errorString()));
        QVERIFY2(streaming.saveAs(b), qPrintable(streaming.errorString()));
        QString error;
        const QJsonObject dumpA = xlsxdump::read(a, &error);
        QVERIFY2(!dumpA.isEmpty(), qPrintable(error));
        const QJsonObject dumpB = xlsxdump::read(b, &error);
        QVERIFY2(!dumpB.isEmpty(), qPrintable(error));
        // E3000 and A1500 are the last cells of their sheets. They would be missing if the final,
        // partly filled batch were not written out by the save.
        QCOMPARE(xlsxdump::text(
                     xlsxdump::sheet(dumpB, QStringLiteral("Sheet1")), QStringLiteral("E3000")),
            QStringLiteral("3000:5"));
        QCOMPARE(xlsxdump::text(
                     xlsxdump::sheet(dumpB, QStringLiteral("Второй")), QStringLiteral("A1500")),
            QStringLiteral("1500"));
        QCOMPARE(dumpB, dumpA);

        {
            // 20,000 cells are written and saveAs() is never called: leaving the block runs the
            // destructor with rows pending, and it has to finish without a crash or a hang.
            Workbook abandoned(Workbook::Streaming);
            for (int r = 1; r <= 5000; ++r)
                for (int c = 1; c <= 4; ++c)
                    abandoned.write(r, c, QStringLiteral("x"), body);
        }
    }

    // What a stream cannot take back is refused, and the sheet stays sound.
    void streamingRefusesWhatIsBehindIt()
    {
        Workbook wb(Workbook::Streaming);
        QVERIFY(wb.write(5, 2, QStringLiteral("пять")));
        // Row 5 is still the current row, so its cells can be read back and changed.
        QCOMPARE(wb.cellText(5, 2), QStringLiteral("пять"));
        // Row 4 was skipped when row 5 began. It counts as passed even though nothing was written
        // to it.
        QVERIFY(!wb.write(4, 1, QStringLiteral("четыре")));
        QVERIFY(!wb.setRowHeight(4, 30));
        // Both rows lie ahead, yet a stream takes merges within a single row only. The write to
        // row 6 that follows shows the refusal did not use that row up.
        QVERIFY(!wb.mergeCells(6, 1, 7, 2)); // over two rows
        QVERIFY(wb.write(6, 1, QStringLiteral("шесть")));
        // Starting row 6 handed row 5 on, so its text can no longer be looked up here, although it
        // is in the saved file.
        QVERIFY(!wb.hasCell(5, 2)); // gone on to the file
        QCOMPARE(wb.lastRow(), 6);
        const QString path = m_dir.filePath(QStringLiteral("refused.xlsx"));
        QVERIFY2(wb.saveAs(path), qPrintable(wb.errorString()));
        QVERIFY(!wb.saveAs(path)); // finished with the first save
        QVERIFY(!wb.errorString().isEmpty());
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        // Just B5 and A6: the refused calls left nothing behind.
        QCOMPARE(reader.cellCount(), 2);
        QCOMPARE(reader.cell(6, 1).text, QStringLiteral("шесть"));
    }

    // A workbook streamed sheet by sheet writes the very file the same calls
    // give in memory, part for part: a format first used on a later sheet,
    // a text shared across sheets, merges over several rows, heights, widths
    // and escaped texts included.
    void sheetStreamingWritesTheSameFile()
    {
        // The title format is used from the first sheet on, the late one from sheet 21 of the
        // loop. Formats must be numbered alike in both modes, or the styles part and the cells
        // that refer to it would differ.
        const CellFormat title = CellFormat().wrapped().size(18);
        const CellFormat late = CellFormat().setBold().align(CellFormat::HAlignRight);
        const auto fill = [&](Workbook &wb) {
            wb.write(1, 1, QStringLiteral("Заголовок"), title);
            // Merged after A1 was written and without a text of its own, so the title already
            // there has to survive.
            QVERIFY(wb.mergeCells(1, 1, 40, 9));
            for (int s = 1; s <= 30; ++s) {
                QVERIFY(wb.addSheet(QStringLiteral("Лист %1").arg(s)));
                wb.setColumnWidth(2, 4, 12.5);
                wb.setRowHeight(6, 54);
                // Rows run from 9 down to 1 and column 7 comes before column 1. Row streaming
                // would refuse this; here the newest sheet is held whole, so any order works until
                // the next addSheet().
                for (int r = 9; r >= 1; --r) { // rows and columns out of order
                    // r % 3 gives just three texts, repeated on each sheet. They must share
                    // entries in the string table even after earlier sheets have been handed on.
                    wb.write(r, 7, QStringLiteral("оценка %1").arg(r % 3));
                    // Covers A to F and is made before the row's text, which then goes into the
                    // merged cell. G stays outside.
                    QVERIFY(wb.mergeCells(r, 1, r, 6));
                    wb.write(r, 1, QStringLiteral("лист %1, строка %2").arg(s).arg(r));
                }
                // Replaces the text of row 1, the last one the loop wrote. The replaced text must
                // affect both files in the same way, since the shared strings part is compared
                // byte for byte.
                wb.write(1, 1, QStringLiteral("общий текст")); // replaces the first
                // Three rows high, which row streaming does not allow. The text combines an escape
                // pattern with XML specials.
                QVERIFY(wb.mergeCells(
                    10, 1, 12, 9, CellFormat().wrapped(), QStringLiteral("код _x0041_ & <b>")));
                if (s > 20)
                    wb.write(13, 2, QStringLiteral("поздний формат"), late);
                // The merge down to row 12 sets the last row on the first 20 sheets: 13 - 1 = 12.
                // From sheet 21 on the late cell makes it 13.
                QCOMPARE(wb.lastRow(), 13 - (s <= 20 ? 1 : 0));
                QCOMPARE(wb.cellText(1, 1), QStringLiteral("общий текст"));
            }
        };
        Workbook inMemory;
        fill(inMemory);
        Workbook streamed(Workbook::SheetStreaming);
        fill(streamed);
        QCOMPARE(streamed.sheetNames(), inMemory.sheetNames());
        QCOMPARE(streamed.formatCount(), inMemory.formatCount());

        const QString a = m_dir.filePath(QStringLiteral("sheets-memory.xlsx"));
        const QString b = m_dir.filePath(QStringLiteral("sheets-streamed.xlsx"));
        QVERIFY2(inMemory.saveAs(a), qPrintable(inMemory.errorString()));
        QVERIFY2(streamed.saveAs(b), qPrintable(streamed.errorString()));
        QList<QByteArray> parts { "xl/workbook.xml", "xl/styles.xml", "xl/sharedStrings.xml",
            "[Content_Types].xml", "xl/_rels/workbook.xml.rels" };
        // Sheet1 and the 30 added sheets make 31 worksheet parts.
        for (int i = 1; i <= 31; ++i)
            parts << "xl/worksheets/sheet" + QByteArray::number(i) + ".xml";
        for (const QByteArray &part : parts) {
            // A part missing from both files would compare as equal, so an empty result fails
            // before the comparison.
            const QByteArray expected = lvtest::zipPart(a, part.constData());
            QVERIFY2(!expected.isEmpty(), part.constData());
            // Compared with == inside QVERIFY2 so that a failure names the part.
            QVERIFY2(lvtest::zipPart(b, part.constData()) == expected, part.constData());
        }
        QString error;
        const QJsonObject dumpA = xlsxdump::read(a, &error);
        QVERIFY2(!dumpA.isEmpty(), qPrintable(error));
        const QJsonObject dumpB = xlsxdump::read(b, &error);
        QVERIFY2(!dumpB.isEmpty(), qPrintable(error));
        QCOMPARE(dumpB, dumpA);
    }

    // A sheet handed on to the library can no longer be chosen; the newest
    // sheet can. A save refused before anything is written can be given
    // again; after a save, one that failed included, the workbook is done.
    void sheetStreamingKeepsOnlyTheNewestSheet()
    {
        // addSheet() is the point at which the previous sheet is handed on; until then Sheet1
        // could still be changed.
        Workbook wb(Workbook::SheetStreaming);
        wb.write(1, 1, QStringLiteral("первый"));
        QVERIFY(wb.addSheet(QStringLiteral("Второй")));
        // Differs from the existing name in case only. The name has to be checked before anything
        // is handed on, so the current sheet can still be written to in the next line.
        QVERIFY(!wb.addSheet(QStringLiteral("второй"))); // a refused name hands nothing on
        wb.write(2, 2, QStringLiteral("второй"));
        QVERIFY(!wb.selectSheet(QStringLiteral("Sheet1")));
        // Choosing the sheet that is already current succeeds and keeps its cells.
        QVERIFY(wb.selectSheet(QStringLiteral("Второй")));
        QCOMPARE(wb.currentSheetName(), QStringLiteral("Второй"));
        QCOMPARE(wb.cellText(2, 2), QStringLiteral("второй"));
        // The names of sheets already handed on are still known.
        QCOMPARE(
            wb.sheetNames(), QStringList({ QStringLiteral("Sheet1"), QStringLiteral("Второй") }));

        // An empty path is turned down before any writing starts, so this attempt does not use the
        // workbook up. The second workbook below proves it by saving after the same refusal.
        QVERIFY(!wb.saveAs(QString()));
        QVERIFY(!wb.errorString().isEmpty());
        const QString missing = m_dir.filePath(QStringLiteral("no such folder/sheets.xlsx"));
        // The folder does not exist, so this attempt fails while saving. That ends the workbook:
        // the next call has a usable path and is refused all the same, without creating a file.
        QVERIFY(!wb.saveAs(missing));
        QVERIFY(!wb.errorString().isEmpty());
        QVERIFY(!QFile::exists(missing));
        QVERIFY(!wb.saveAs(m_dir.filePath(QStringLiteral("after-failure.xlsx"))));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("after-failure.xlsx"))));

        Workbook again(Workbook::SheetStreaming);
        again.write(1, 1, QStringLiteral("первый"));
        QVERIFY(again.addSheet(QStringLiteral("Второй")));
        again.write(2, 2, QStringLiteral("второй"));
        QVERIFY(!again.saveAs(QString()));
        const QString path = m_dir.filePath(QStringLiteral("sheets-once.xlsx"));
        QVERIFY2(again.saveAs(path), qPrintable(again.errorString()));
        // A successful save finishes the workbook too, even for the same path.
        QVERIFY(!again.saveAs(path));
        QVERIFY(!again.errorString().isEmpty());
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QCOMPARE(reader.sheetNames(), again.sheetNames());
        QCOMPARE(
            reader.cell(1, 1).text, QStringLiteral("первый")); // the active sheet, handed on first

        // A cell over the format's limit of 32,767 characters on a sheet
        // handed on early still fails the save.
        Workbook big(Workbook::SheetStreaming);
        big.write(1, 1, QString(40000, QLatin1Char('x')));
        // The sheet with the overlong cell is handed on here and the call still succeeds. The
        // failure has to be remembered until saveAs(), the first place where it is reported.
        QVERIFY(big.addSheet(QStringLiteral("Второй")));
        QVERIFY(!big.saveAs(m_dir.filePath(QStringLiteral("sheets-big.xlsx"))));
        QVERIFY(!big.errorString().isEmpty());
    }

    void ownReaderReadsSharedStrings()
    {
        Workbook wb;
        wb.write(1, 1, QStringLiteral(" с пробелами "));
        // Digits written as text must stay text, not turn into a number on the way back.
        wb.write(1, 3, QStringLiteral("2021"));
        // A2 has the same text as A1, including the outer spaces. A1 is replaced further down, and
        // that must not change what A2 shows.
        wb.write(2, 1, QStringLiteral(" с пробелами ")); // shared with A1
        wb.write(1, 2, QString()); // an empty text is no cell
        wb.write(1, 1, QStringLiteral("заменено"));
        wb.write(3, 1, QStringLiteral("A & B <c> \"d\" 'e'"));
        const QString path = m_dir.filePath(QStringLiteral("shared.xlsx"));
        QVERIFY2(wb.saveAs(path), qPrintable(wb.errorString()));
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(1, 1).text, QStringLiteral("заменено"));
        QCOMPARE(reader.cell(2, 1).text, QStringLiteral(" с пробелами "));
        QCOMPARE(reader.cell(1, 3).type, WorkbookCell::Text);
        QCOMPARE(reader.cell(1, 3).text, QStringLiteral("2021"));
        QVERIFY(!reader.hasCell(1, 2));
        QCOMPARE(reader.cell(3, 1).text, QStringLiteral("A & B <c> \"d\" 'e'"));
    }

    // Characters XML cannot carry travel as "_xHHHH_"; a text that holds such
    // a pattern itself must come back as typed, and a character XML forbids
    // outright must not make the whole file unreadable.
    void escapedCharactersRoundTrip_data()
    {
        // The writer's escaping is seen from two sides: our reader decodes it, while the third
        // column holds what openpyxl makes of the same file.
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("openpyxl"); // what openpyxl shows
        // Only the carriage return is escaped; the line feed after it is kept as it is.
        QTest::newRow("carriage return") << QStringLiteral("строка\r\nвторая")
                                         << QStringLiteral("строка\r\nвторая")
                                         << QStringLiteral("строка_x000D_\nвторая");
        QTest::newRow("vertical tab") << QStringLiteral("а\vб") << QStringLiteral("а\vб")
                                      << QStringLiteral("а_x000B_б");
        // The text itself looks like an escape. Written unprotected, "_x0041_" would come back as
        // "A". The second pattern has a capital X and a lower-case digit, and has to come back as
        // typed too.
        QTest::newRow("pattern typed as text") << QStringLiteral("код _x0041_ и _X00e9_")
                                               << QStringLiteral("код _x0041_ и _X00e9_")
                                               << QStringLiteral("код _x0041_ и _X00e9_");
        // Two digits, letters that are not hexadecimal, and a pattern broken off: none of these is
        // an escape, so they need no protection.
        QTest::newRow("no pattern") << QStringLiteral("_x12_ _xZZZZ_ _x")
                                    << QStringLiteral("_x12_ _xZZZZ_ _x")
                                    << QStringLiteral("_x12_ _xZZZZ_ _x");
        // The one row whose text does not survive: U+FFFE is not allowed in XML in any form and is
        // replaced by U+FFFD.
        QTest::newRow("noncharacter") << QString(QStringLiteral("а") + QChar(0xFFFE) + QStringLiteral("б"))
                                      << QString(QStringLiteral("а") + QChar(QChar::ReplacementCharacter) + QStringLiteral("б"))
                                      << QString(QStringLiteral("а") + QChar(QChar::ReplacementCharacter) + QStringLiteral("б"));
    }

    void escapedCharactersRoundTrip()
    {
        QFETCH(QString, written);
        QFETCH(QString, readBack);
        QFETCH(QString, openpyxl);
        Workbook wb;
        wb.write(1, 1, written);
        const QString path = m_dir.filePath(QStringLiteral("escapes.xlsx"));
        QVERIFY2(wb.saveAs(path), qPrintable(wb.errorString()));
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(1, 1).text, readBack);
        QString error;
        const QJsonObject dump = xlsxdump::read(path, &error);
        QVERIFY2(!dump.isEmpty(), qPrintable(error));
        QCOMPARE(xlsxdump::text(xlsxdump::sheet(dump, QStringLiteral("Sheet1")), QStringLiteral("A1")),
                 openpyxl);

        // Streamed, the text is written inline (which openpyxl does not
        // decode, unlike spreadsheet programs); the import reads it the same.
        Workbook streamed(Workbook::Streaming);
        streamed.write(1, 1, written);
        const QString inlinePath = m_dir.filePath(QStringLiteral("escapes-inline.xlsx"));
        QVERIFY2(streamed.saveAs(inlinePath), qPrintable(streamed.errorString()));
        // The same reader is opened a second time and has to answer for the new file, not for the
        // one it held before.
        QVERIFY2(reader.open(inlinePath), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(1, 1).text, readBack);
    }

    // A streamed text is encoded where it is queued: characters of every
    // encoded length, and those that need the escaping path, read back as a
    // workbook kept in memory gives them.
    void streamedTextsReadBackAsInMemory_data()
    {
        // The rows are chosen by the length of their UTF-8 encoding and by whether they need more
        // than plain copying.
        QTest::addColumn<QString>("written");
        QTest::newRow("ASCII") << QStringLiteral("Grade 5, room 12");
        QTest::newRow("two-byte letters") << QStringLiteral("Щёлоков Ёж");
        QTest::newRow("three-byte signs") << QStringLiteral("№ 5 € ✓ 漢字");
        // U+D7FF and U+E000 are the direct neighbours of the surrogate range, and U+FFFD is the
        // last character before the two that XML forbids. A range check off by one would damage
        // one of them.
        QTest::newRow("beside the surrogates")
            << QString(QChar(0xD7FF)) + QChar(0xE000) + QChar(0xFFFD);
        // These characters take two UTF-16 units each and have to be joined into one sequence of
        // four bytes.
        QTest::newRow("outside the basic plane") << QStringLiteral("музыка 😀 𝄞");
        // Half a surrogate pair has no valid UTF-8 form. The test asks only that both modes turn
        // it into the same thing.
        QTest::newRow("lone surrogate")
            << QStringLiteral("а") + QChar(0xD800) + QStringLiteral("б");
        QTest::newRow("underscore") << QStringLiteral("a_b _x0041_");
        // Gives an empty string that is not null, unlike QString().
        QTest::newRow("empty") << QString(QLatin1String(""));
    }

    // The text stands between two fixed ones, so an encoding that wrote too many or too few bytes
    // would also damage its neighbour, which is checked too.
    void streamedTextsReadBackAsInMemory()
    {
        QFETCH(QString, written);
        Workbook inMemory;
        Workbook streamed(Workbook::Streaming);
        for (Workbook *wb : { &inMemory, &streamed }) {
            wb->write(1, 1, QStringLiteral("до"));
            wb->write(1, 2, written);
            wb->write(1, 3, QStringLiteral("после"));
        }
        const QString a = m_dir.filePath(QStringLiteral("texts-memory.xlsx"));
        const QString b = m_dir.filePath(QStringLiteral("texts-streamed.xlsx"));
        QVERIFY2(inMemory.saveAs(a), qPrintable(inMemory.errorString()));
        QVERIFY2(streamed.saveAs(b), qPrintable(streamed.errorString()));
        WorkbookReader reader;
        QVERIFY2(reader.open(a), qPrintable(reader.errorString()));
        // What the in-memory workbook gives back is the measure for the streamed one. It must
        // itself equal the text written, except for the lone surrogate, which cannot be stored as
        // it is.
        const QString expected = reader.cell(1, 2).text;
        QVERIFY2(reader.open(b), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(1, 2).text, expected);
        QCOMPARE(reader.cell(1, 3).text, QStringLiteral("после"));
        if (!written.contains(QChar(0xD800)))
            QCOMPARE(expected, written);
    }

    // Texts handed over as UTF-8 bytes give a streamed sheet exactly the
    // bytes their strings give it: plain ones pass as they stand, the rest
    // (escapes, characters XML cannot carry, malformed bytes) take the
    // string's way. A cell given as bytes is replaced by a later write and
    // replaces an earlier one, and reads back as its string.
    void utf8TextsAsTheirStrings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << QByteArray("Grade 5, room 12");
        QTest::newRow("two-byte letters") << QByteArray("Щёлоков Ёж");
        QTest::newRow("three-byte signs") << QByteArray("№ 5 € ✓ 漢字");
        // The last four bytes are U+10FFFF, the highest code point there is. The row "past
        // U+10FFFF" begins one further on.
        QTest::newRow("four-byte characters") << QByteArray("музыка 😀 𝄞 \xf4\x8f\xbf\xbf");
        QTest::newRow("XML specials") << QByteArray("<a & \"b\" 'c'>");
        // The literal is split because a hex escape takes in all the hex digits that follow:
        // "\x01b" would be the single byte 0x1b instead of 0x01 and a letter.
        QTest::newRow("control characters") << QByteArray("a\x01"
                                                          "b\tc\nd\x1f");
        QTest::newRow("escape pattern") << QByteArray("a_x0041_b");
        QTest::newRow("lone underscore") << QByteArray("_");
        QTest::newRow("U+FFFE") << QByteArray("a\xef\xbf\xbe"
                                              "b");
        QTest::newRow("U+FFFF") << QByteArray("\xef\xbf\xbf");
        // QString::fromUtf8() drops a leading byte-order mark, so the bytes must not simply be
        // copied even though they are valid UTF-8.
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf"
                                                       "abc");
        // 0xff occurs nowhere in UTF-8, and 0xc3 at the end announces a second byte that never
        // comes.
        QTest::newRow("bad byte") << QByteArray("\xff"
                                                "A\xc3");
        QTest::newRow("stray continuation") << QByteArray("a\x80\xbf");
        // Two bytes that would decode to "/", which has to be encoded in one. Such overlong forms
        // are malformed.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
        // The two halves of a surrogate pair, each encoded as three bytes. UTF-8 forbids this, and
        // they must not be joined into one character.
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80\xed\xb0\x80");
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        // The first two of the three bytes of the euro sign.
        QTest::newRow("cut short") << QByteArray("\xe2\x82");
        // The length is given because the constructor would otherwise stop at the zero byte.
        QTest::newRow("zero inside") << QByteArray("a\0b", 3);
        QTest::newRow("empty") << QByteArray("");
    }

    void utf8TextsAsTheirStrings()
    {
        QFETCH(QByteArray, bytes);
        // Sets the expected text for all cases, malformed ones included: whatever Qt makes of the
        // bytes is what the writer has to store. The size is passed along so that a zero byte does
        // not end the text.
        const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
        const CellFormat bold = CellFormat().setBold();
        Workbook viaBytes(Workbook::Streaming);
        Workbook viaStrings(Workbook::Streaming);
        for (int row = 1; row <= 3; ++row) {
            // viaBytes takes detours that viaStrings does not: column 4 goes from string to bytes,
            // column 5 from bytes to string, and column 3 is written last. Equal files therefore
            // show that overwritten cells leave no trace.
            viaBytes.write(row, 1, QStringLiteral("до"));
            QVERIFY(viaBytes.writeUtf8(row, 2, bytes.constData(), bytes.size(), bold));
            viaBytes.write(row, 4, QStringLiteral("прежде"));
            viaBytes.writeUtf8(row, 4, bytes.constData(), bytes.size());
            viaBytes.writeUtf8(row, 5, bytes.constData(), bytes.size());
            viaBytes.write(row, 5, QStringLiteral("позже"));
            viaBytes.writeUtf8(row, 3, bytes.constData(), bytes.size()); // out of column order
            // The row is still current here, so its cells can be read back, already decoded.
            QCOMPARE(viaBytes.cellText(row, 2), text);
            QCOMPARE(viaBytes.cellText(row, 4), text);
            QCOMPARE(viaBytes.cellText(row, 5), QStringLiteral("позже"));

            viaStrings.write(row, 1, QStringLiteral("до"));
            viaStrings.write(row, 2, text, bold);
            viaStrings.write(row, 4, text);
            viaStrings.write(row, 5, QStringLiteral("позже"));
            viaStrings.write(row, 3, text);
        }
        // The stream stands at row 3, so row 2 is closed to bytes as it is to strings. The refused
        // call must not alter the sheet, which the comparison below covers.
        QVERIFY(!viaBytes.writeUtf8(2, 1, bytes.constData(), bytes.size())); // behind the stream
        const QString a = m_dir.filePath(QStringLiteral("utf8-bytes.xlsx"));
        const QString b = m_dir.filePath(QStringLiteral("utf8-strings.xlsx"));
        QVERIFY2(viaBytes.saveAs(a), qPrintable(viaBytes.errorString()));
        QVERIFY2(viaStrings.saveAs(b), qPrintable(viaStrings.errorString()));
        const QByteArray sheet = lvtest::zipPart(a, "xl/worksheets/sheet1.xml");
        // Makes sure the part was really read: two empty results would pass the comparison that
        // follows.
        QVERIFY(sheet.contains("позже"));
        QCOMPARE(sheet, lvtest::zipPart(b, "xl/worksheets/sheet1.xml"));
        // The same cells have to end up with the same styles, so the bold format must be
        // registered identically by both calls.
        QCOMPARE(lvtest::zipPart(a, "xl/styles.xml"), lvtest::zipPart(b, "xl/styles.xml"));

        // A workbook in memory keeps the string.
        Workbook inMemory;
        QVERIFY(inMemory.writeUtf8(1, 1, bytes.constData(), bytes.size()));
        QCOMPARE(inMemory.cellText(1, 1), text);
    }

    // Rows and columns count from 1, and MaxRow and MaxColumn are the last valid positions. The
    // attempts just outside these limits return false and leave the workbook without rows.
    void positionsOutsideTheSheetAreRefused()
    {
        Workbook wb;
        QVERIFY(!wb.write(0, 1, QStringLiteral("x")));
        QVERIFY(!wb.write(1, 0, QStringLiteral("x")));
        QVERIFY(!wb.write(1, Workbook::MaxColumn + 1, QStringLiteral("x")));
        QVERIFY(!wb.setColumnWidth(0, 5));
        QVERIFY(!wb.setRowHeight(Workbook::MaxRow + 1, 5));
        QCOMPARE(wb.lastRow(), 0);
    }

    // The rows cover the two modes that sheetStreamingKeepsOnlyTheNewestSheet() does not. The mode
    // travels as int to fit the column type.
    void failedSaveIsReported_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("in memory") << int(Workbook::InMemory);
        QTest::newRow("streaming") << int(Workbook::Streaming);
    }

    void failedSaveIsReported()
    {
        QFETCH(int, mode);
        Workbook wb { Workbook::Mode(mode) };
        wb.write(1, 1, QStringLiteral("x"));
        // No path at all is refused first; the attempt into a missing folder follows on the same
        // workbook, and it must leave both a message and no file.
        QVERIFY(!wb.saveAs(QString()));
        QVERIFY(!wb.saveAs(m_dir.filePath(QStringLiteral("no such folder/out.xlsx"))));
        QVERIFY(!wb.errorString().isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("no such folder/out.xlsx"))));
        // A cell over the format's limit of 32,767 characters.
        Workbook big { Workbook::Mode(mode) };
        // 40,000 characters are well over the limit. Both modes have to report this at the save
        // rather than produce a file with the text cut off.
        big.write(1, 1, QString(40000, QLatin1Char('x')));
        QVERIFY(!big.saveAs(m_dir.filePath(QStringLiteral("big.xlsx"))));
        QVERIFY(!big.errorString().isEmpty());
    }
};

// As the test class is defined in this .cpp, the .moc include must follow it; without it the
// Q_OBJECT class lacks its meta-object and does not link.
LV_TEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
