// The shared widget helpers: date parsing, row swapping and sorting, window
// geometry, the Enter-key walk through a table, what's-this lookup, wrapped
// label text and the combo box of known column values.

#include "databasefixture.h"
#include "diskfile.h"
#include "filechooser.h"
#include "modalanswerer.h"
#include "testenvironment.h"

#include "database.h"
#include "modelrowswap.h"
#include "producttypeinfo.h"
#include "savefilepath.h"
#include "widgethelpers.h"
#include "writtendate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A model whose rows are (id, tag, key, value); columns 0 and 1 are the keys
// that swapping and sorting leave in place when firstColumn is 2.
std::unique_ptr<QStandardItemModel> makeModel(const QStringList &keys)
{
    auto model = std::make_unique<QStandardItemModel>(keys.size(), 4);
    for (int r = 0; r < keys.size(); ++r) {
        model->setData(model->index(r, 0), r);
        model->setData(model->index(r, 1), QStringLiteral("tag%1").arg(r));
        model->setData(model->index(r, 2), keys.at(r));
        model->setData(model->index(r, 3), QStringLiteral("v-") + keys.at(r));
    }
    return model;
}

QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, c).data().toString();
    return texts;
}

class OwnTableView : public QTableView
{
    Q_OBJECT
};

// Opens a combo box as the editor of column 3.
class ComboDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (index.column() != 3)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        combo->addItems({"4 (хорошо)", "5 (отлично)"});
        return combo;
    }
};

} // namespace

class TestWidgetHelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseDate_data();
    void parseDate();
    void swapModelRows_data();
    void swapModelRows();
    void sortModelRows_data();
    void sortModelRows();
    void geometryIsKeptPerWindow();
    void geometryWithoutStoredValue();
    void enterWalksThroughTable_data();
    void enterWalksThroughTable();
    void keyFilterLeavesOtherEvents();
    void comboEditorOpensItsList();
    void whatsThisClimbsParents();
    void wrappedText_data();
    void wrappedText();
    void comboGetsColumnValues();
    void saveNameAskedAboutAsWritten_data();
    void saveNameAskedAboutAsWritten();
};

void TestWidgetHelpers::initTestCase()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
}

void TestWidgetHelpers::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("serial 2 is the first day") << "2" << QDate(1900, 1, 1);
    QTest::newRow("serial 61 after the phantom leap day") << "61" << QDate(1900, 3, 1);
    QTest::newRow("serial 43831") << "43831" << QDate(2020, 1, 1);
    QTest::newRow("serial with blanks and sign") << " +43831 " << QDate(2020, 1, 1);
    QTest::newRow("negative serial") << "-1" << QDate(1899, 12, 29);
    QTest::newRow("dd-MM-yyyy") << "05-03-2019" << QDate(2019, 3, 5);
    QTest::newRow("dd/MM/yyyy") << "05/03/2019" << QDate(2019, 3, 5);
    QTest::newRow("dd.MM.yyyy") << "05.03.2019" << QDate(2019, 3, 5);
    QTest::newRow("yyyy-MM-dd") << "2019-03-05" << QDate(2019, 3, 5);
    QTest::newRow("yyyy.MM.dd") << "2019.03.05" << QDate(2019, 3, 5);
    QTest::newRow("yyyy/MM/dd") << "2019/03/05" << QDate(2019, 3, 5);
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("word") << "вчера" << QDate();
    QTest::newRow("fraction is no serial") << "43831.5" << QDate();
    QTest::newRow("beyond 32 bits") << "4294967296" << QDate();
    QTest::newRow("impossible day") << "31.02.2019" << QDate();
    QTest::newRow("text formats are not trimmed") << " 05.03.2019" << QDate();
    QTest::newRow("trailing time") << "05.03.2019 10:00" << QDate();
}

void TestWidgetHelpers::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(::parseDate(text), expected);
}

void TestWidgetHelpers::swapModelRows_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<QStringList>("keys");    // column 2 afterwards
    QTest::addColumn<QStringList>("tags");    // column 1 afterwards
    const QStringList unchangedKeys{"a", "b", "c"};
    const QStringList unchangedTags{"tag0", "tag1", "tag2"};
    QTest::newRow("from column 2, keys stay") << 0 << 2 << 2 << QStringList{"c", "b", "a"}
                                              << unchangedTags;
    QTest::newRow("from column 1") << 0 << 1 << 1 << QStringList{"b", "a", "c"}
                                   << QStringList{"tag1", "tag0", "tag2"};
    QTest::newRow("same row") << 1 << 1 << 0 << unchangedKeys << unchangedTags;
    QTest::newRow("row equal to the count") << 0 << 3 << 0 << unchangedKeys << unchangedTags;
    QTest::newRow("negative row") << -1 << 1 << 0 << unchangedKeys << unchangedTags;
}

void TestWidgetHelpers::swapModelRows()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, firstColumn);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, tags);
    auto model = makeModel({"a", "b", "c"});
    ::swapModelRows(model.get(), a, b, firstColumn);
    QCOMPARE(column(*model, 2), keys);
    QCOMPARE(column(*model, 1), tags);
    QCOMPARE(column(*model, 0), QStringList({"0", "1", "2"}));
    // The value column moved with its key.
    for (int r = 0; r < 3; ++r)
        QCOMPARE(model->index(r, 3).data().toString(), QStringLiteral("v-") + keys.at(r));
}

void TestWidgetHelpers::sortModelRows_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("text ascending") << QStringList{"10", "9", "11"} << 0 << false
                                    << QStringList{"10", "11", "9"};
    QTest::newRow("text descending") << QStringList{"10", "9", "11"} << 1 << false
                                     << QStringList{"9", "11", "10"};
    QTest::newRow("numeric ascending") << QStringList{"10", "9", "11"} << 0 << true
                                       << QStringList{"9", "10", "11"};
    QTest::newRow("numeric descending") << QStringList{"10", "9", "11"} << 1 << true
                                        << QStringList{"11", "10", "9"};
    QTest::newRow("numeric ignores non-digits") << QStringList{"кл. 11", "9-А", "10б"} << 0 << true
                                                << QStringList{"9-А", "10б", "кл. 11"};
    QTest::newRow("minus sign dropped, equal keys stay") << QStringList{"-5", "5", "3"} << 0 << true
                                                         << QStringList{"3", "5", "-5"};
    QTest::newRow("no digits and overflow count as 0")
        << QStringList{"7", "99999999999", "нет"} << 0 << true
        << QStringList{"99999999999", "нет", "7"};
    QTest::newRow("text is case-sensitive") << QStringList{"b", "B", "a"} << 0 << false
                                            << QStringList{"B", "a", "b"};
    QTest::newRow("unknown order sorts nothing") << QStringList{"10", "9", "11"} << 2 << true
                                                 << QStringList{"10", "9", "11"};
}

void TestWidgetHelpers::sortModelRows()
{
    QFETCH(QStringList, keys);
    QFETCH(int, order);
    QFETCH(bool, numeric);
    QFETCH(QStringList, expected);
    auto model = makeModel(keys);
    ::sortModelRows(model.get(), 2, order, 2, numeric);
    QCOMPARE(column(*model, 2), expected);
    QCOMPARE(column(*model, 0), QStringList({"0", "1", "2"})); // keys left of firstColumn stay
    for (int r = 0; r < 3; ++r)
        QCOMPARE(model->index(r, 3).data().toString(), QStringLiteral("v-") + expected.at(r));
}

void TestWidgetHelpers::geometryIsKeptPerWindow()
{
    QDialog first;
    first.setObjectName(QStringLiteral("DocumentEditDialog"));
    first.setGeometry(120, 130, 420, 310);
    QDialog other;
    other.setObjectName(QStringLiteral("FrdoDialog"));
    other.setGeometry(10, 20, 200, 150);
    saveWindowGeometry(&first);
    saveWindowGeometry(&other);
    saveWindowGeometry(nullptr); // nothing happens

    QSettings *settings = Database::settings();
    settings->beginGroup(ProductTypeInfo::productName());
    QVERIFY(settings->contains(QStringLiteral("DocumentEditDialogGeometry")));
    QVERIFY(settings->contains(QStringLiteral("FrdoDialogGeometry")));
    settings->endGroup();

    QDialog reopened;
    reopened.setObjectName(QStringLiteral("DocumentEditDialog"));
    reopened.resize(100, 100);
    restoreWindowGeometry(&reopened);
    QCOMPARE(reopened.size(), QSize(420, 310));
    QCOMPARE(reopened.saveGeometry(), first.saveGeometry());
    restoreWindowGeometry(nullptr);

    // The stored value survives the store being written and read again.
    lvtest::DatabaseFixture::reset();
    QDialog afterRestart;
    afterRestart.setObjectName(QStringLiteral("FrdoDialog"));
    restoreWindowGeometry(&afterRestart);
    QCOMPARE(afterRestart.size(), QSize(200, 150));
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
}

void TestWidgetHelpers::geometryWithoutStoredValue()
{
    QDialog unnamed;
    unnamed.resize(333, 222);
    restoreWindowGeometry(&unnamed); // no key "Geometry" yet
    QCOMPARE(unnamed.size(), QSize(333, 222));
    saveWindowGeometry(&unnamed);
    QSettings *settings = Database::settings();
    settings->beginGroup(ProductTypeInfo::productName());
    QVERIFY(settings->contains(QStringLiteral("Geometry")));
    settings->endGroup();
}

void TestWidgetHelpers::enterWalksThroughTable_data()
{
    QTest::addColumn<QPoint>("from"); // (row, column) as (x, y)
    QTest::addColumn<QPoint>("to");
    QTest::newRow("next column") << QPoint(1, 2) << QPoint(1, 3);
    QTest::newRow("last column of a middle row") << QPoint(1, 3) << QPoint(2, 2);
    QTest::newRow("last cell wraps to the first row") << QPoint(2, 3) << QPoint(0, 2);
    QTest::newRow("key columns are walked too") << QPoint(0, 0) << QPoint(0, 1);
}

void TestWidgetHelpers::enterWalksThroughTable()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    auto model = makeModel({"a", "b", "c"});
    QTableView view;
    view.setModel(model.get());
    view.show();
    view.setCurrentIndex(model->index(from.x(), from.y()));
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        view.setCurrentIndex(model->index(from.x(), from.y()));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QVERIFY(tableEditKeyFilter(&view, &press));
        QCOMPARE(view.currentIndex().row(), to.x());
        QCOMPARE(view.currentIndex().column(), to.y());
        // The cell's editor is open on the target.
        const auto editors = view.viewport()->findChildren<QLineEdit *>();
        QCOMPARE(editors.size(), 1);
        QCOMPARE(editors.first()->text(), model->index(to.x(), to.y()).data().toString());
        view.closePersistentEditor(view.currentIndex());
        view.setCurrentIndex(QModelIndex()); // commits and closes the editor
        QTRY_VERIFY(view.viewport()->findChildren<QLineEdit *>().isEmpty());
    }
}

void TestWidgetHelpers::keyFilterLeavesOtherEvents()
{
    auto model = makeModel({"a", "b"});
    OwnTableView own;
    own.setModel(model.get());
    own.setCurrentIndex(model->index(0, 2));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QVERIFY(!tableEditKeyFilter(&own, &enter)); // a subclass with its own meta-object
    QCOMPARE(own.currentIndex(), model->index(0, 2));

    QTableView plain;
    plain.setModel(model.get());
    plain.setCurrentIndex(model->index(0, 2));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QVERIFY(!tableEditKeyFilter(&plain, &tab));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QVERIFY(!tableEditKeyFilter(&plain, &release));
    QCOMPARE(plain.currentIndex(), model->index(0, 2));
}

void TestWidgetHelpers::comboEditorOpensItsList()
{
    auto model = makeModel({"a", "b"});
    QTableView view;
    ComboDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(model.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(model->index(0, 2));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QVERIFY(tableEditKeyFilter(&view, &press));
    auto *combo = qobject_cast<QComboBox *>(view.indexWidget(model->index(0, 3)));
    QVERIFY(combo);
    QTRY_VERIFY(combo->view()->isVisible());
    combo->hidePopup();
}

void TestWidgetHelpers::whatsThisClimbsParents()
{
    QDialog dialog;
    dialog.setWhatsThis(QStringLiteral("Y"));
    auto *group = new QGroupBox(&dialog);
    group->setWhatsThis(QStringLiteral("X"));
    auto *edit = new QLineEdit(group);
    auto *own = new QLineEdit(group);
    own->setWhatsThis(QStringLiteral("own"));
    auto *plain = new QLineEdit(&dialog);
    QCOMPARE(effectiveWhatsThis(edit), QStringLiteral("X"));
    QCOMPARE(effectiveWhatsThis(own), QStringLiteral("own"));
    QCOMPARE(effectiveWhatsThis(plain), QStringLiteral("Y"));

    QWidget bare;
    auto *child = new QLabel(&bare);
    QCOMPARE(effectiveWhatsThis(child), QString());
    QCOMPARE(effectiveWhatsThis(nullptr), QString());
}

void TestWidgetHelpers::wrappedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("blank text") << "   " << QStringList();
    QTest::newRow("line feed always breaks") << "раз\nдва" << QStringList{"раз", "два"};
    QTest::newRow("two line feeds leave an empty line") << "раз\n\nдва"
                                                         << QStringList{"раз", "", "два"};
    QTest::newRow("double blanks collapse") << "раз  два" << QStringList{"раз два"};
    QTest::newRow("wide word stays alone")
        << "a Сверхдлинноесловокотороеневлезаетвстрокуникакимобразом b"
        << QStringList{"a", "Сверхдлинноесловокотороеневлезаетвстрокуникакимобразом", "b"};
}

void TestWidgetHelpers::wrappedText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QLabel label;
    label.resize(120, 40);
    setWrappedText(text, &label);
    QCOMPARE(label.width(), 120);
    if (lines.isEmpty()) {
        QVERIFY(label.text().isEmpty());
        QCOMPARE(label.height(), 5);
        return;
    }
    const QString joined = label.text();
    QStringList got = joined.split(QLatin1Char('\n'));
    QCOMPARE(got, lines);
    const QFontMetrics metrics(label.font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, 120, 800),
                                              Qt::AlignLeft | Qt::TextWordWrap, joined);
    QCOMPARE(label.height(), bounds.height() + 5);
}

void TestWidgetHelpers::comboGetsColumnValues()
{
    QSqlQuery q;
    for (const char *surname : {"Петров", "Иванов", " Иванов", "иванов ", "Петров", "Петров", ""}) {
        q.prepare(QStringLiteral("INSERT INTO ZelDocuments (fio1) VALUES (:f)"));
        q.bindValue(QStringLiteral(":f"), QString::fromUtf8(surname));
        QVERIFY(q.exec());
    }

    QComboBox combo;
    combo.setEditable(true);
    combo.addItem(QStringLiteral("есть"));
    combo.setEditText(QStringLiteral("набрано"));
    fillComboFromColumn(QStringLiteral("ZelDocuments"), QStringLiteral("fio1"), &combo, 0);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    QCOMPARE(items, QStringList({"есть", "Петров", "Иванов", "иванов"}));
    QVERIFY(combo.currentText().isEmpty());
    QCOMPARE(combo.completer()->caseSensitivity(), Qt::CaseSensitive);

    Database::dataSettings()->setValue(QStringLiteral("orderComboAlphabetically"), true);
    QComboBox alphabetical;
    fillComboFromColumn(QStringLiteral("ZelDocuments"), QStringLiteral("fio1"), &alphabetical, 2);
    QCOMPARE(alphabetical.count(), 2);
    QVERIFY(alphabetical.itemText(0).toLower() == QStringLiteral("иванов"));
    QVERIFY(alphabetical.itemText(1).toLower() == QStringLiteral("иванов"));
    Database::dataSettings()->remove(QStringLiteral("orderComboAlphabetically"));

    fillComboFromColumn(QStringLiteral("ZelDocuments"), QStringLiteral("fio1"), nullptr, 0);
}

// The name a save dialog gives back is the name written: the suffix is
// added and the replace question asked by the program, about that name, and
// the dialog itself neither adds nor asks (a desktop's own dialog would ask
// about the name before the suffix, or not at all).
void TestWidgetHelpers::saveNameAskedAboutAsWritten_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing"); // empty: nothing there
    QTest::addColumn<int>("answer"); // to the replace question; NoButton: none expected
    QTest::addColumn<QString>("result"); // empty: nothing to be written

    const int none = QMessageBox::NoButton;
    QTest::newRow("new name gets the suffix") << "копия"
                                              << "" << none << "копия.db";
    QTest::newRow("name without suffix, file kept") << "копия"
                                                    << "копия.db" << int(QMessageBox::No) << "";
    QTest::newRow("name without suffix, file replaced")
        << "копия"
        << "копия.db" << int(QMessageBox::Yes) << "копия.db";
    QTest::newRow("name with suffix, file kept") << "копия.db"
                                                 << "копия.db" << int(QMessageBox::No) << "";
    QTest::newRow("name with a dot of its own, file kept")
        << "Выпуск 11.А"
        << "Выпуск 11.А.db" << int(QMessageBox::No) << "";
    QTest::newRow("a file of the bare name is not the one written")
        << "копия"
        << "копия" << none << "копия.db";
}

void TestWidgetHelpers::saveNameAskedAboutAsWritten()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(int, answer);
    QFETCH(QString, result);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    if (!existing.isEmpty()) {
        QFile f(folder.filePath(existing));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }

    bool dialogAddsOrAsks = true;
    ModalAnswerer answerer;
    answerer.expectDialog(
        [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            dialogAddsOrAsks = !dialog->defaultSuffix().isEmpty()
                || !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            lvtest::chooseFile(typed)(w);
        },
        "QFileDialog");
    const QString target = folder.filePath(withFileSuffix(typed, QStringLiteral("db")));
    if (answer != QMessageBox::NoButton)
        answerer.expectMessageBox(QMessageBox::StandardButton(answer),
            QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
                .arg(QDir::toNativeSeparators(target)));
    const QString chosen = askSaveFilePath(nullptr, QStringLiteral("Save file"),
        folder.filePath(QStringLiteral("предложено.db")), QStringLiteral("Database files (*.db)"),
        QStringLiteral("db"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(!dialogAddsOrAsks);
    QCOMPARE(chosen, result.isEmpty() ? QString() : folder.filePath(result));
    if (answer != QMessageBox::NoButton) {
        // Enter alone must not replace a file.
        QCOMPARE(answerer.seen().last().defaultButton, QMessageBox::No);
        QCOMPARE(answerer.seen().last().title, QStringLiteral("Save file"));
    }
    if (!existing.isEmpty())
        QCOMPARE(lvtest::fileBytes(folder.filePath(existing)), QByteArray("old"));
}

LV_TEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"
