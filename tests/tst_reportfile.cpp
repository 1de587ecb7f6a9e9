// Template files: golden round trips, refused files, safe saving, pictures,
// counts and values read from outside, the binary form of fields.
#include "filesizelimit.h"
#include "qrfield.h"
#include "reportpage.h"
#include "savefilecommit.h"
#include "tablefield.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// An unreadable file and an empty one both come back as an empty array, so a comparison with empty
// content cannot tell the two apart.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Opening with WriteOnly truncates whatever was at the path. The byte count is compared with the
// whole size, so a short write gives false, while empty data succeeds as 0 == 0.
bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A PNG whose header claims a huge picture (the pixel data is missing).
QByteArray hugePngHeader()
{
    // A real 1 x 1 picture is encoded first, so the signature and the chunk layout come from the
    // PNG writer; only the two sizes and the checksum over them are patched afterwards.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    one.save(&b, "PNG");
    // IHDR data starts at byte 16: width and height, big-endian.
    auto put = [&png](int at, quint32 v) {
        // Most significant byte first: 60000 is 0x0000EA60, so the shifts by 24, 16, 8 and 0 store
        // 00 00 EA 60.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    // 60000 x 60000 is 3.6 billion pixels, about 13700 MiB at 4 bytes each, so decoding it could
    // not go unnoticed in the memory check of hugePictureRefusedBeforeDecoding.
    put(16, 60000);
    put(20, 60000);
    // Recompute the chunk's CRC-32 over type and data (bytes 12..28).
    quint32 crc = 0xffffffffu;
    // The range is the 4 bytes of the chunk type plus the 13 bytes of IHDR data, 17 in all; the
    // length field before them is not part of a PNG checksum.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        // One step per bit, lowest bit first. The subtraction turns that bit into a mask: 0 gives
        // no bits and leaves the shifted value alone, 1 gives all bits and mixes in the
        // polynomial.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The inverted result goes right behind the data, at byte 29. With the old checksum left in
    // place a reader would reject the header as corrupt, and the refusal would say nothing about
    // the picture's size.
    put(29, crc ^ 0xffffffffu);
    return png;
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here; a slot ending in _data fills the rows for the slot of the same name. Because the class is
// defined in a .cpp file, the generated .moc has to be included at the end.
class TestReportFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void goldenRoundTrip_data();
    void goldenRoundTrip();
    void readValuesOfCertificate();
    void oddValuesAreBounded();
    void refusedFilesLeavePageUnchanged_data();
    void refusedFilesLeavePageUnchanged();
    void emptyObjectIsEmptyTemplate();
    void missingFile();
    void failedSaveKeepsOldFile();
    void failedWriteNamesItsCause_data();
    void failedWriteNamesItsCause();
    void backgroundFromImageFile();
    void hugePictureRefusedBeforeDecoding();
    void defaultFontsSurviveLinux();
    void defaultFontReadOverPageFont_data();
    void defaultFontReadOverPageFont();
    void binaryFormOfFields();

private:
    // Shared by all the tests of one run and removed with the test object. Files stay in it from
    // one test to the next, so a test that counts directory entries needs a directory of its own.
    QTemporaryDir m_dir;
};

void TestReportFile::init()
{
    // Qt Test calls init() before each test function and each data row. A failure here skips the
    // test body, so the tests can build paths in m_dir without checking it again.
    QVERIFY(m_dir.isValid());
}

void TestReportFile::goldenRoundTrip_data()
{
    // Input and expected output are separate files, so an input may hold values that the writer
    // stores differently or leaves out.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("certificate") << "report/certificate.lvrpt" << "report/certificate.expected.lvrpt";
    QTest::newRow("odd values") << "report/odd-values.lvrpt" << "report/odd-values.expected.lvrpt";
}

void TestReportFile::goldenRoundTrip()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    ReportPage page;
    QVERIFY(page.loadFromFile(lvtest::testData(input)));
    const QString out = m_dir.filePath(QStringLiteral("out.lvrpt"));
    QVERIFY(page.saveToFile(out));
    const QByteArray written = readAll(out);
    // With the variable set, the expected file is overwritten with the current output and the
    // comparison below then holds by itself. Such a run records behaviour instead of testing it,
    // so the changed golden files have to be read before they are kept.
    if (qEnvironmentVariableIsSet("LV_UPDATE_GOLDEN"))
        QVERIFY(writeAll(lvtest::testData(expected), written));
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(readAll(lvtest::testData(expected))));

    // The written file reads back to the same file.
    ReportPage again;
    QVERIFY(again.loadFromFile(out));
    const QString out2 = m_dir.filePath(QStringLiteral("out2.lvrpt"));
    QVERIFY(again.saveToFile(out2));
    // Compared byte for byte with the first output, not with the input: a value that changes a
    // little on every load and save would show up here.
    QCOMPARE(readAll(out2), written);
}

void TestReportFile::readValuesOfCertificate()
{
    ReportPage page;
    QVERIFY(page.loadFromFile(lvtest::testData(QStringLiteral("report/certificate.lvrpt"))));
    QCOMPARE(page.pagesCount(), 2);
    // QCOMPARE leaves the function on failure, so this count also protects the indexing of
    // fields[0] to fields[4] below.
    QCOMPARE(page.fields.size(), 6);
    // Text fields first, then tables, then QR codes, each in file order.
    QList<int> types;
    for (AbstractField *f : qAsConst(page.fields)) {
        types << f->type();
        // Loading has to set the back pointer of each field; a field that uses the default font
        // gets it from its page.
        QCOMPARE(f->page, &page);
    }
    // The static_casts below rely on this order: 1 is a text field, 2 a table and 3 a QR code, so
    // indexes 0 to 3 are text and index 4 is the table.
    QCOMPARE(types, (QList<int>{1, 1, 1, 1, 2, 3}));

    auto *first = static_cast<TextField *>(page.fields[0]);
    QVERIFY(first->usesDefaultFont());
    QCOMPARE(first->getFont(), page.defaultFont);
    // 33 is Qt::AlignLeft (1) plus Qt::AlignTop (32).
    QCOMPARE(first->alignFlags, quint16(33));
    QCOMPARE(first->wrap, 3);
    auto *second = static_cast<TextField *>(page.fields[1]);
    QCOMPARE(second->font.family(), QStringLiteral("Arial"));
    QVERIFY(second->font.bold());
    QVERIFY(second->zOnEmpty);
    QCOMPARE(second->lineHeight, 6.5);
    auto *sizeless = static_cast<TextField *>(page.fields[2]);
    QCOMPARE(sizeless->width, 0.0); // not the 20 x 6 of a new field
    QCOMPARE(sizeless->height, 0.0);
    auto *notAnObject = static_cast<TextField *>(page.fields[3]);
    QCOMPARE(notAnObject->id, QString());

    // Only columnsAlign is filled up to the 3 columns; there is one stored width and there are two
    // header names. Code that walks the columns must therefore expect these lists to be shorter
    // than columnCount.
    auto *table = static_cast<TableField *>(page.fields[4]);
    QCOMPARE(table->columnCount, quint8(3));
    QCOMPARE(table->columnsAlign, (QVector<quint8>{1, 0, 0})); // padded
    QCOMPARE(table->columnsWidth, QVector<double>{70});        // kept as stored
    QCOMPARE(table->headerNames.size(), 2);
    QCOMPARE(table->splitX, (QVector<double>{150, 0}));
    QCOMPARE(table->maxSplitHeight, QVector<double>{60.5});

    QCOMPARE(page.backgroundImage.size(), QSize(3, 2));
    QCOMPARE(page.backgroundImage.toImage().pixelColor(2, 0), QColor(0, 0, 255));
    QCOMPARE(page.backgroundImage2.toImage().pixelColor(1, 0), QColor(200, 100, 50));
    QVERIFY(!page.printBackgroundImage);
}

void TestReportFile::oddValuesAreBounded()
{
    ReportPage page;
    QVERIFY(page.loadFromFile(lvtest::testData(QStringLiteral("report/odd-values.lvrpt"))));
    QCOMPARE(page.pagesCount(), ReportPage::maxPagesCount);
    // Kept for writing back, never given to the printer.
    QCOMPARE(page.pageSize(), 999);
    QCOMPARE(page.orientation(), 7);
    // The printer stays on landscape A4 although the page reports size 999 and orientation 7, so
    // the stored numbers and the printer's layout can differ and must not be taken for each other.
    QCOMPARE(page.printer()->pageLayout().pageSize().id(), QPageSize::A4);
    QCOMPARE(page.printer()->pageLayout().orientation(), QPageLayout::Landscape);
    QVERIFY(page.backgroundImage.isNull());
    QVERIFY(!page.printBackgroundImage);

    // value() gives a null pointer for an index past the end where operator[] would not, so a
    // field that was not loaded fails the next check instead of crashing.
    auto *text = static_cast<TextField *>(page.fields.value(0));
    QVERIFY(text);
    QCOMPARE(text->x, 0.0);
    QCOMPARE(text->id, QString());
    QCOMPARE(text->alignFlags, quint16(0));
    QCOMPARE(text->wrap, 0);
    QVERIFY(!text->wordWrap);

    auto *table = static_cast<TableField *>(page.fields.value(1));
    QVERIFY(table);
    // 300 - 256 = 44: the count wraps and is not capped, unlike the page count above.
    QCOMPARE(table->columnCount, quint8(44));     // 300 in 8 bits
    QCOMPARE(table->previewRowCount, quint8(1));  // 257 in 8 bits
    QCOMPARE(table->splitsCount, 0);
    QCOMPARE(table->columnsWidth, (QVector<double>{1, 0, 3.5}));
    QCOMPARE(table->columnsAlign.size(), 44);
    QCOMPARE(table->columnsAlign[0], quint8(44));
    // Laying out and painting 44 columns from lists of 3 entries is safe.
    page.setReportVariable(QStringLiteral("x"), 1);
    table->calculateGeometry();
    QCOMPARE(table->effectiveColumnsWidth().size(), 44);
    // 1 + 0 + 3.5 = 4.5, so the 41 columns without a stored width add nothing to the table, even
    // though effectiveColumnsWidth() has an entry for each of them.
    QCOMPARE(table->width, 4.5);
}

void TestReportFile::refusedFilesLeavePageUnchanged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("plain text") << QByteArray("Это не шаблон\n");
    // This row and the next are valid JSON with a root that is not an object, so a successful
    // parse alone is not enough for a file to be accepted.
    QTest::newRow("array") << QByteArray("[{\"textFields\": []}]");
    QTest::newRow("string") << QByteArray("\"text\"");
    QTest::newRow("truncated object") << QByteArray("{\"textFields\": [");
    QTest::newRow("empty file") << QByteArray();
}

void TestReportFile::refusedFilesLeavePageUnchanged()
{
    QFETCH(QByteArray, content);
    ReportPage page;
    QVERIFY(page.loadFromFile(lvtest::testData(QStringLiteral("report/certificate.lvrpt"))));
    // Portrait (0) differs from the landscape of a new page. A refused load that had already reset
    // the page would be seen in the orientation check below.
    page.setOrientation(QPrinter::Portrait);
    const QString path = m_dir.filePath(QStringLiteral("bad.lvrpt"));
    QVERIFY(writeAll(path, content));
    QVERIFY(!page.loadFromFile(path));
    QCOMPARE(page.fields.size(), 6);
    QCOMPARE(page.orientation(), 0);
    QCOMPARE(page.pagesCount(), 2);
    QCOMPARE(readAll(path), content); // the file is untouched
}

void TestReportFile::emptyObjectIsEmptyTemplate()
{
    ReportPage page;
    QVERIFY(page.loadFromFile(lvtest::testData(QStringLiteral("report/certificate.lvrpt"))));
    const QFont font = page.defaultFont;
    const QString path = m_dir.filePath(QStringLiteral("empty.lvrpt"));
    QVERIFY(writeAll(path, "{}"));
    // An object without keys still replaces the field list with an empty one, but the picture of
    // the earlier template stays, and the page count and default font read the same as before.
    // Loading over a used page is thus not the same as starting from a new one.
    QVERIFY(page.loadFromFile(path));
    QVERIFY(page.fields.isEmpty());
    QCOMPARE(page.pagesCount(), 2);
    QCOMPARE(page.orientation(), 1);
    QCOMPARE(page.defaultFont, font);
    QVERIFY(!page.backgroundImage.isNull());

    // A page without pictures writes neither picture key.
    ReportPage fresh;
    QJsonObject json;
    // Picture keys are left out when there is no picture, while qrFields is written even when the
    // page has no fields.
    fresh.writeJson(json);
    QVERIFY(!json.contains(QStringLiteral("backgroundImage")));
    QVERIFY(!json.contains(QStringLiteral("backgroundImage2")));
    QCOMPARE(json.value(QStringLiteral("textFields")).toArray().size(), 0);
    QVERIFY(json.contains(QStringLiteral("qrFields")));
}

void TestReportFile::missingFile()
{
    ReportPage page;
    // Expected messages have to be registered before the call that emits them, and a registered
    // message that never arrives fails the test. Each failure here gives two: a general warning
    // and a debug line about the template. Loading and saving share the warning text.
    QTest::ignoreMessage(QtWarningMsg, "Couldn't open save file.");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("cannot open template")));
    QVERIFY(!page.loadFromFile(m_dir.filePath(QStringLiteral("missing.lvrpt"))));
    QTest::ignoreMessage(QtWarningMsg, "Couldn't open save file.");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("cannot write template")));
    QVERIFY(!page.saveToFile(m_dir.filePath(QStringLiteral("no/such/folder/x.lvrpt"))));
}

void TestReportFile::failedSaveKeepsOldFile()
{
    // A file-size limit makes the write fail half-way (as a full disk would).
    ReportPage page;
    QVERIFY(page.loadFromFile(lvtest::testData(QStringLiteral("report/certificate.lvrpt"))));
    // Random pixels hardly compress: 90000 pixels of 3 colour bytes are about 270000 bytes, far
    // beyond the 8192 allowed below. A plain picture could shrink enough to fit, and the save
    // would succeed. The fixed seed gives the same picture on each run.
    QImage big(300, 300, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, random.generate() | 0xff000000u);
    page.backgroundImage = QPixmap::fromImage(big);

    // A directory of its own, because the entry count at the end must see only keep.lvrpt and
    // whatever the failed save left beside it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.lvrpt"));
    const QByteArray old = readAll(lvtest::testData(QStringLiteral("report/certificate.lvrpt")));
    QVERIFY(writeAll(path, old));

    bool saved1 = true;
    {
        // The limit lives only in this block, so the result is carried out in saved1 and checked
        // after the block has ended.
        const lvtest::FileSizeLimit full(8192);
        QVERIFY(full.isSet());
        saved1 = page.saveToFile(path);
    }

    QVERIFY(!saved1);
    QCOMPARE(readAll(path), old);
    // Hidden files are listed as well, so a temporary file with a dotted name would also raise the
    // count above 1.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no leftovers
}

// A write cut short by the disk says why (the log shows this text), not
// "Unknown error", and the old file stays.
void TestReportFile::failedWriteNamesItsCause_data()
{
    QTest::addColumn<bool>("whole"); // writeWholeFile, else own writes and commitSaveFile
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("room");
    // Past the device's write buffer: the write itself fails half-way.
    QTest::newRow("large file, whole") << true << 100000 << 8192;
    // Within the buffer: only the last flush reaches the disk.
    QTest::newRow("small file, whole") << true << 1000 << 100;
    QTest::newRow("small file, committed") << false << 1000 << 100;
    QTest::newRow("large file, committed") << false << 100000 << 8192;
}

void TestReportFile::failedWriteNamesItsCause()
{
    QFETCH(bool, whole);
    QFETCH(int, bytes);
    QFETCH(int, room);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.bin"));
    QVERIFY(writeAll(path, "old"));
    const QByteArray content(bytes, 'x');

    QString error;
    bool written = true;
    {
        const lvtest::FileSizeLimit full { rlim_t(room) };
        QVERIFY(full.isSet());
        if (whole) {
            written = writeWholeFile(path, content, &error);
        } else {
            QSaveFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The results of the single writes are not looked at. With 100000 bytes there are 200
            // chunks and the limit is hit part-way, so commitSaveFile has to report an error that
            // happened before it was called; with 1000 bytes there are two chunks and the error
            // comes only at the end.
            for (int at = 0; at < content.size(); at += 500)
                file.write(content.mid(at, 500));
            written = commitSaveFile(file, &error);
        }
    }
    QVERIFY(!written);
    // EFBIG is the system error for a write past the file-size limit. The text must be that of the
    // write that failed, not of a later step such as the commit.
    QCOMPARE(error, qt_error_string(EFBIG));
    QCOMPARE(readAll(path), QByteArray("old"));
}

void TestReportFile::backgroundFromImageFile()
{
    const QString png = m_dir.filePath(QStringLiteral("blank.png"));
    QImage img(100, 70, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    QVERIFY(img.save(png));

    ReportPage page;
    // A file that cannot be read gives false and leaves the background null.
    QVERIFY(!page.setBackgroundImage(m_dir.filePath(QStringLiteral("none.png"))));
    QVERIFY(page.backgroundImage.isNull());
    QVERIFY(page.setBackgroundImage(png));
    QVERIFY(page.setBackgroundImage2(png));
    const QSize paper = page.printer()->paperRect(QPrinter::DevicePixel).size().toSize();
    // The picture file is 100 x 70 pixels, yet the stored background has the size of the sheet, so
    // the conversion happens when the picture is set and the template carries the larger picture.
    QCOMPARE(page.backgroundImage.size(), paper); // landscape A4 at 96 dpi
    // 297 mm / 25.4 x 96 is about 1122.5, so one pixel of tolerance covers rounding either way.
    QVERIFY(qAbs(paper.width() - 1123) <= 1);

    const QString path = m_dir.filePath(QStringLiteral("pictures.lvrpt"));
    QVERIFY(page.saveToFile(path));
    ReportPage loaded;
    QVERIFY(loaded.loadFromFile(path));
    QCOMPARE(loaded.backgroundImage.size(), paper);
    // QImage counts pictures of different formats as unequal, and a pixmap read back from a file
    // may use another format than the one it was saved from. Converting both sides leaves only the
    // pixels to compare.
    QCOMPARE(loaded.backgroundImage.toImage().convertToFormat(QImage::Format_RGB32),
             page.backgroundImage.toImage().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(loaded.pixmap().toImage().pixelColor(500, 300), QColor(10, 200, 30));
    QVERIFY(!loaded.backgroundImage2.isNull());
}

void TestReportFile::hugePictureRefusedBeforeDecoding()
{
    const QByteArray png = hugePngHeader();
    const QString path = m_dir.filePath(QStringLiteral("huge.png"));
    QVERIFY(writeAll(path, png));
    ReportPage page;
    // A peak never goes down, so memory that was taken and freed again inside the calls still
    // shows in the difference.
    const double before = lvtest::peakRssMiB();
    QVERIFY(!page.setBackgroundImage(path));
    // Pictures arrive in two ways, from an image file and as base64 text inside a template, and
    // both have to refuse the size.
    QVERIFY(page.pixmapFromJsonVal(QJsonValue(QString::fromLatin1(png.toBase64()))).isNull());
    QVERIFY(lvtest::peakRssMiB() - before < 100);
}

void TestReportFile::defaultFontsSurviveLinux()
{
    ReportPage page;
    auto *plain = new TextField;      // default font as built
    auto *marked = new TextField;     // the marker the templates carry
    QVERIFY(marked->font.fromString(QString::fromLatin1(AbstractField::defaultFontMarker())));
    auto *own = new TextField;
    own->font = QFont(QStringLiteral("Arial"), 11);
    for (TextField *f : {plain, marked, own}) {
        // Fields added by hand need the back pointer as well as the list entry; in a loaded
        // template the reader sets it.
        f->page = &page;
        page.fields << f;
    }
    page.defaultFont = QFont(QStringLiteral("Liberation Serif"), 13);
    QJsonObject json;
    page.writeJson(json);
    const QJsonArray texts = json.value(QStringLiteral("textFields")).toArray();
    // A missing font key is how a template says "use the page's font". Both the untouched font and
    // the marker count as that, so neither is written; only an explicitly chosen font is.
    QVERIFY(!texts[0].toObject().contains(QStringLiteral("font")));
    QVERIFY(!texts[1].toObject().contains(QStringLiteral("font")));
    QCOMPARE(texts[2].toObject().value(QStringLiteral("font")).toString(), own->font.toString());
    QVERIFY(!texts[0].toObject().contains(QStringLiteral("zOnEmpty")));

    ReportPage loaded;
    loaded.readJson(json);
    QCOMPARE(loaded.defaultFont, page.defaultFont);
    // The first two fields follow the page's 13 point font because getFont() resolves it through
    // the page, while the third keeps Arial 11.
    QCOMPARE(loaded.fields[0]->getFont(), page.defaultFont);
    QCOMPARE(loaded.fields[1]->getFont(), page.defaultFont);
    QCOMPARE(loaded.fields[2]->getFont(), own->font);
}

void TestReportFile::defaultFontReadOverPageFont_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");

    // This is the ten-part form of QFont::toString() in Qt 5: the second part is the point size,
    // -1 means no pixel size, and the weight 75 is bold.
    QTest::newRow("full text form") << "Arial,11,-1,5,75,0,0,0,0,0" << "Arial" << 11.0 << true;
    // 14 is the size of the page's own font, as in the last row; the text gives no size, so it
    // remains.
    QTest::newRow("family only keeps size") << "Arial" << "Arial" << 14.0 << false;
    QTest::newRow("family and size") << "Arial,20" << "Arial" << 20.0 << false;
    // Three parts match neither the short form nor the full one, so nothing is taken over, not
    // even the first part as a family.
    QTest::newRow("not a font keeps the font") << "a,b,c" << "Times New Roman" << 14.0 << false;
}

// "defaultFont" is read over the page's own font: what the text leaves out
// stays as it was.
void TestReportFile::defaultFontReadOverPageFont()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    ReportPage page;
    QJsonObject json;
    json.insert(QStringLiteral("defaultFont"), text);
    page.readJson(json);
    QCOMPARE(page.defaultFont.family(), family);
    QCOMPARE(page.defaultFont.pointSizeF(), points);
    QCOMPARE(page.defaultFont.bold(), bold);
}

void TestReportFile::binaryFormOfFields()
{
    TableField table;
    table.x = 1.5;
    table.y = 2;
    table.width = 30;
    table.height = 40;
    table.wrap = 9;
    table.wordWrap = true;
    table.alignFlags = Qt::AlignRight | Qt::AlignBottom;
    table.font = QFont(QStringLiteral("Arial"), 9);
    table.headerIsVisible = false;
    table.columnCount = 2;
    table.previewRowCount = 3;
    table.columnsWidth = {10, 20};
    table.headerNames = {QStringLiteral("А"), QStringLiteral("Б")};
    table.columnIds = {QStringLiteral("$D{m.a}"), QStringLiteral("$D{m.b}")};
    table.mModelName = QStringLiteral("m");
    table.drawBorders = false;
    table.zOnEmpty = true;

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        table.writeDataToStream(out);
    }
    TableField copy;
    copy.splitsCount = 4; // not in the binary form: kept
    {
        QDataStream in(bytes);
        copy.readDataFromStream(in);
        QCOMPARE(in.status(), QDataStream::Ok);
        // Reading has to use up exactly the bytes that were written. The stream carries no field
        // names, so a value added or moved on one side only would shift everything after it.
        QVERIFY(in.atEnd());
    }
    QCOMPARE(copy.x, 1.5);
    QCOMPARE(copy.wrap, 9);
    QCOMPARE(copy.alignFlags, table.alignFlags);
    QCOMPARE(copy.font, table.font);
    QCOMPARE(copy.previewRowCount, quint8(3));
    QCOMPARE(copy.columnsWidth, table.columnsWidth);
    QCOMPARE(copy.headerNames, table.headerNames);
    QCOMPARE(copy.columnIds, table.columnIds);
    QCOMPARE(copy.mModelName, QStringLiteral("m"));
    QVERIFY(!copy.drawBorders);
    // The source had zOnEmpty set to true, so false here shows that the binary form does not carry
    // it; a copy made this way loses the setting.
    QVERIFY(!copy.zOnEmpty);
    QCOMPARE(copy.splitsCount, 4);
    // The source never set any alignments; the copy gets one 0 for each of its 2 columns, which
    // keeps the list in step with columnCount.
    QCOMPARE(copy.columnsAlign, (QVector<quint8>{0, 0}));

    TextField text;
    text.id = QStringLiteral("$V{x}");
    text.indent = 3;
    QByteArray tb;
    {
        QDataStream out(&tb, QIODevice::WriteOnly);
        text.writeDataToStream(out);
    }
    TextField text2;
    {
        QDataStream in(tb);
        text2.readDataFromStream(in);
    }
    QCOMPARE(text2.id, text.id);
    // The indent of 3 is not carried either and the copy has 0, whereas the id survives.
    QCOMPARE(text2.indent, 0.0);
}

LV_TEST_MAIN(TestReportFile)
#include "tst_reportfile.moc"
