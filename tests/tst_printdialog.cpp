/*
 * Tests a print dialog from the outside: each test builds a PrintDialog, drives its widgets, and
 * checks the emitted signal, the preview picture and the values left in the settings. Before each
 * test, init() prepares a fresh database and installs the templates; a test that needs stored
 * values writes them before building the dialog, which reads them while it is constructed. Parts
 * looks up the dialog's child widgets, and the dialog itself is held in a QPointer because closing
 * it makes it delete itself. That deletion is deferred, so tests flush it with deleteLaterNow()
 * before they check whether the dialog is gone or what it stored.
 */
#include "database.h"
#include "databasefixture.h"
#include "factorytemplates.h"
#include "modalanswerer.h"
#include "printdialog.h"
#include "producttypeinfo.h"
#include "reportinfo.h"
#include "reportpage.h"
#include "templatefile.h"
#include "testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

// The dialog's parts, found by their object names.
struct Parts {
    // Raw pointers to widgets owned by the dialog. They dangle once the dialog is deleted, so a
    // test must not touch its Parts after the flush that destroys the dialog.
    QListWidget *list = nullptr;
    QPlainTextEdit *description = nullptr;
    QCheckBox *background = nullptr;
    QCheckBox *previewBeforePrinting = nullptr;
    QCheckBox *preview = nullptr;
    QPushButton *print = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *plus = nullptr;
    QPushButton *minus = nullptr;
    QGraphicsView *view = nullptr;
    QGroupBox *listBox = nullptr;

    // findChild() matches both type and object name and returns null when nothing fits. The names
    // are plain strings the compiler can't check, so renaming a widget in the form means renaming
    // it here too.
    explicit Parts(QDialog *d)
        : list(d->findChild<QListWidget *>("listWidget"))
        , description(d->findChild<QPlainTextEdit *>("plainTextEdit"))
        , background(d->findChild<QCheckBox *>("checkBoxBackground"))
        , previewBeforePrinting(d->findChild<QCheckBox *>("checkBoxPreviewBeforePrinting"))
        , preview(d->findChild<QCheckBox *>("checkBoxPreview"))
        , print(d->findChild<QPushButton *>("pushButtonPrint"))
        , cancel(d->findChild<QPushButton *>("pushButtonCancel"))
        , plus(d->findChild<QPushButton *>("pushButtonScalePlus"))
        , minus(d->findChild<QPushButton *>("pushButtonScaleMinus"))
        , view(d->findChild<QGraphicsView *>("graphicsView"))
        , listBox(d->findChild<QGroupBox *>("groupBox_3"))
    {
    }

    // Returns the pixmap of the first pixmap item in the preview scene. The result is null both
    // when the scene has no such item and when the item holds an empty pixmap, so callers can't
    // tell these two cases apart.
    QPixmap picture() const
    {
        for (QGraphicsItem *item : view->scene()->items())
            if (auto *p = dynamic_cast<QGraphicsPixmapItem *>(item))
                return p->pixmap();
        return QPixmap();
    }
};

QSettings *settings()
{
    return Database::settings();
}

// The key starts with the product name, so the remembered row is kept per product. A missing key
// reads as 0, the same as a stored first row; -1 means the dialog closed with no row selected.
int storedRow()
{
    return settings()->value(ProductTypeInfo::productName() + QStringLiteral("/lastPrintedReport"),
                             0).toInt();
}

// The test functions run outside a running event loop, where objects passed to deleteLater() would
// stay alive. Sending the DeferredDelete events by hand destroys them at a known point, so a
// following check of the QPointer is meaningful.
void deleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestPrintDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshSettingsGiveTheDefaults();
    void storedRowAndCheckBoxesAreRestored();
    void rowOutsideTheListLeavesNoCurrentKind();
    void printEmitsTheChoiceAndRemembersTheRow();
    void doubleClickPrintsButKeepsTheRememberedRow();
    void pictureFollowsThePreviewSwitch();
    void zoomLimits();
    void missingTemplateShowsAnEmptyPicture();
    void changedTemplateIsReadAgain();
    void editorModeStaysOpenAndKeepsTheRow();
    void cancelWritesTheSettings();

private:
    // Becomes null by itself when the dialog is destroyed, which lets tests check for
    // self-deletion and lets cleanup() delete whatever is left.
    QPointer<PrintDialog> m_dialog;
};

// Runs once, before the first test. The product type set here also decides the product name used
// in the settings key for the remembered row.
void TestPrintDialog::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
}

// The database comes first because the templates are installed into its data path. If either step
// fails, QtTest records the failure and does not run the test function.
void TestPrintDialog::init()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    QVERIFY(installFactoryTemplates(Database::dataPath()));
}

// QtTest calls this even after a failed check has left a test early, so a dialog still open is
// removed here. If the dialog has already deleted itself, the pointer is null and the delete does
// nothing.
void TestPrintDialog::cleanup()
{
    delete m_dialog.data();
    deleteLaterNow();
}

void TestPrintDialog::freshSettingsGiveTheDefaults()
{
    m_dialog = new PrintDialog(nullptr);
    Parts ui(m_dialog);
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Печать"));
    QCOMPARE(m_dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(m_dialog->testAttribute(Qt::WA_DeleteOnClose));

    QCOMPARE(ui.list->count(), 8);
    // List rows follow the order of ReportList::reports, and each item carries its report type as
    // an int in UserRole. Other tests rely on this order when they select a row by number and
    // expect a certain type.
    for (int row = 0; row < 8; ++row) {
        const ReportInfo *info = ReportList::reports.at(row);
        QCOMPARE(ui.list->item(row)->text(), info->title);
        QCOMPARE(ui.list->item(row)->data(Qt::UserRole).toInt(), int(info->type));
    }
    QCOMPARE(ui.list->currentRow(), 0);
    QCOMPARE(ui.description->toPlainText(), ReportList::reports.at(0)->description);
    QVERIFY(ui.description->isReadOnly());
    QVERIFY(!ui.background->isChecked());
    QVERIFY(ui.previewBeforePrinting->isChecked());
    QVERIFY(!ui.preview->isChecked());
    // isHidden() is used because the dialog is never shown here: isVisible() would be false for
    // every child, whether or not the dialog had hidden it.
    QVERIFY(ui.view->isHidden());
    QVERIFY(ui.plus->isHidden());
    QVERIFY(ui.minus->isHidden());
    QVERIFY(ui.picture().isNull()); // nothing built while the preview is off
}

void TestPrintDialog::storedRowAndCheckBoxesAreRestored()
{
    settings()->setValue(QStringLiteral("PrintDialog/previewEnabled"), true);
    settings()->setValue(QStringLiteral("PrintDialog/PreviewBeforePrinting"), false);
    // Row 3 is the fourth entry, SecondaryCertificate. It differs from the default row 0, so the
    // checks below can't pass merely because the defaults were used.
    settings()->setValue(ProductTypeInfo::productName() + QStringLiteral("/lastPrintedReport"), 3);

    m_dialog = new PrintDialog(nullptr);
    Parts ui(m_dialog);
    QCOMPARE(ui.list->currentRow(), 3);
    QCOMPARE(ui.description->toPlainText(),
             ReportList::reportInfo(ReportList::SecondaryCertificate)->description);
    QVERIFY(ui.preview->isChecked());
    QVERIFY(!ui.previewBeforePrinting->isChecked());
    QVERIFY(!ui.background->isChecked()); // never stored
    QVERIFY(!ui.view->isHidden());
    QVERIFY(!ui.plus->isHidden());
    const QPixmap expected = templatePixmap(ReportList::SecondaryCertificate);
    QVERIFY(!expected.isNull());
    QCOMPARE(ui.picture().size(), expected.size());
    // The pixels are compared as images, after the sizes, so a picture of the right size but from
    // another template still fails.
    QCOMPARE(ui.picture().toImage(), expected.toImage());
}

void TestPrintDialog::rowOutsideTheListLeavesNoCurrentKind()
{
    // The list has rows 0 to 7, so 9 selects nothing.
    settings()->setValue(ProductTypeInfo::productName() + QStringLiteral("/lastPrintedReport"), 9);
    m_dialog = new PrintDialog(nullptr);
    Parts ui(m_dialog);
    QSignalSpy chosen(m_dialog.data(), &PrintDialog::reportTypeSelected);
    QVERIFY(!ui.list->currentItem());
    QVERIFY(ui.description->toPlainText().isEmpty());

    // With no current row, Print must neither emit nor close. The flush that follows would carry
    // out a pending deletion, so finding the dialog alive afterwards proves that none was
    // requested.
    QTest::mouseClick(ui.print, Qt::LeftButton);
    deleteLaterNow();
    QCOMPARE(chosen.count(), 0);
    QVERIFY(m_dialog);

    m_dialog->close(); // deletes itself and stores "no row"
    deleteLaterNow();
    QVERIFY(!m_dialog);
    QCOMPARE(storedRow(), -1);

    // The -1 stored by the first dialog must load as no selection too, not fall back to row 0.
    m_dialog = new PrintDialog(nullptr);
    QVERIFY(!Parts(m_dialog).list->currentItem());
}

void TestPrintDialog::printEmitsTheChoiceAndRemembersTheRow()
{
    m_dialog = new PrintDialog(nullptr);
    Parts ui(m_dialog);
    ui.list->setCurrentRow(5);
    ui.background->setChecked(true);
    ui.previewBeforePrinting->setChecked(false);
    QList<bool> enabledWhileHandling;
    // The slot runs directly inside the emit, so it sees the dialog's state at that moment. The
    // single false expected below means the dialog disables itself before it emits.
    connect(m_dialog.data(), &PrintDialog::reportTypeSelected, this,
            [&] { enabledWhileHandling << m_dialog->isEnabled(); });
    QSignalSpy chosen(m_dialog.data(), &PrintDialog::reportTypeSelected);

    QTest::mouseClick(ui.print, Qt::LeftButton);

    QCOMPARE(chosen.count(), 1);
    // The signal's arguments are the report type, the background choice and the
    // preview-before-printing choice, in that order. Background is set to true and preview to
    // false, so swapped arguments would be noticed.
    QCOMPARE(chosen.at(0).at(0).value<ReportList::ReportType>(), ReportList::SecondarySupplement);
    QCOMPARE(chosen.at(0).at(1).toBool(), true);
    QCOMPARE(chosen.at(0).at(2).toBool(), false);
    QCOMPARE(enabledWhileHandling, QList<bool>({false}));
    deleteLaterNow();
    QVERIFY(!m_dialog);
    QCOMPARE(storedRow(), 5);
    QCOMPARE(settings()->value(QStringLiteral("PrintDialog/PreviewBeforePrinting")).toBool(), false);
}

void TestPrintDialog::doubleClickPrintsButKeepsTheRememberedRow()
{
    settings()->setValue(ProductTypeInfo::productName() + QStringLiteral("/lastPrintedReport"), 2);
    m_dialog = new PrintDialog(nullptr);
    // This test needs a shown window, since it clicks at the position of row 6 inside the list's
    // viewport instead of setting the row directly.
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    Parts ui(m_dialog);
    QSignalSpy chosen(m_dialog.data(), &PrintDialog::reportTypeSelected);

    const QRect rect = ui.list->visualItemRect(ui.list->item(6));
    // The plain click makes row 6 current and must not print. Only the double click emits, which
    // is why exactly one signal is expected.
    QTest::mouseClick(ui.list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(ui.list->viewport(), Qt::LeftButton, {}, rect.center());

    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<ReportList::ReportType>(),
             ReportList::CorrectionalCertificate);
    QCOMPARE(chosen.at(0).at(2).toBool(), true); // the form's default
    deleteLaterNow();
    QVERIFY(!m_dialog);
    // Row 6 was printed, yet the remembered row is still 2: unlike the Print button, a double
    // click doesn't update it.
    QCOMPARE(storedRow(), 2);
}

void TestPrintDialog::pictureFollowsThePreviewSwitch()
{
    m_dialog = new PrintDialog(nullptr);
    Parts ui(m_dialog);
    ui.list->setCurrentRow(7);
    QCOMPARE(ui.description->toPlainText(),
             ReportList::reportInfo(ReportList::StudyReference)->description);
    QVERIFY(ui.picture().isNull());

    ui.preview->setChecked(true); // the current kind's picture at once
    QVERIFY(!ui.view->isHidden());
    QCOMPARE(ui.picture().toImage(), templatePixmap(ReportList::StudyReference).toImage());
    QVERIFY(ui.picture().height() > ui.picture().width()); // the portrait reference

    ui.list->setCurrentRow(0);
    QCOMPARE(ui.picture().toImage(), templatePixmap(ReportList::BasicCertificate).toImage());

    ui.preview->setChecked(false); // only the description follows now
    QVERIFY(ui.view->isHidden());
    // With the preview off, changing the row must not rebuild the picture. The scene therefore
    // still holds row 0's picture while the description already belongs to row 7.
    ui.list->setCurrentRow(7);
    QCOMPARE(ui.description->toPlainText(),
             ReportList::reportInfo(ReportList::StudyReference)->description);
    QCOMPARE(ui.picture().toImage(), templatePixmap(ReportList::BasicCertificate).toImage());
}

void TestPrintDialog::zoomLimits()
{
    settings()->setValue(QStringLiteral("PrintDialog/previewEnabled"), true);
    m_dialog = new PrintDialog(nullptr);
    Parts ui(m_dialog);
    QVERIFY(ui.plus->isEnabled());
    QVERIFY(ui.minus->isEnabled());
    QVERIFY(qFuzzyCompare(ui.view->transform().m11(), 1.0));

    // Each click scales by 1.2. Three clicks give 1.728 and leave the button enabled; the fourth
    // gives 1.2 to the power of 4, 2.0736, and disables it.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(ui.plus, Qt::LeftButton);
    QVERIFY(ui.plus->isEnabled());
    QTest::mouseClick(ui.plus, Qt::LeftButton); // 2.0736
    QVERIFY(!ui.plus->isEnabled());
    QVERIFY(qAbs(ui.view->transform().m11() - 2.0736) < 1e-9);
    // One step down, to 1.728, is enough to enable the plus button again.
    QTest::mouseClick(ui.minus, Qt::LeftButton);
    QVERIFY(ui.plus->isEnabled());
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(ui.minus, Qt::LeftButton); // back at 1.0

    // Starting from 1.0, five steps down divide by 1.2 five times and stay within the limit. The
    // sixth reaches it and disables only the minus button.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(ui.minus, Qt::LeftButton); // about 0.4019
    QVERIFY(ui.minus->isEnabled());
    QTest::mouseClick(ui.minus, Qt::LeftButton); // about 0.3349
    QVERIFY(!ui.minus->isEnabled());
    QVERIFY(ui.plus->isEnabled());
}

void TestPrintDialog::missingTemplateShowsAnEmptyPicture()
{
    QVERIFY(QFile::remove(templateFilePath(ReportList::BasicSupplement)));
    settings()->setValue(QStringLiteral("PrintDialog/previewEnabled"), true);
    ModalAnswerer answerer;
    m_dialog = new PrintDialog(nullptr);
    Parts ui(m_dialog);
    // Row 0 still has its template and shows a picture, so the empty one at row 2 comes from the
    // removed file and not from a preview that is switched off.
    QVERIFY(!ui.picture().isNull());
    ui.list->setCurrentRow(2);
    QVERIFY(ui.picture().isNull());
    QCOMPARE(ui.description->toPlainText(),
             ReportList::reportInfo(ReportList::BasicSupplement)->description);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestPrintDialog::changedTemplateIsReadAgain()
{
    // Pictures of kinds shown before are kept while the dialog is open, but
    // a template changed meanwhile (in the designer) shows as it is now.
    settings()->setValue(QStringLiteral("PrintDialog/previewEnabled"), true);
    m_dialog = new PrintDialog(nullptr);
    Parts ui(m_dialog);
    ui.list->setCurrentRow(0);
    const QImage before = ui.picture().toImage();
    QCOMPARE(before, templatePixmap(ReportList::BasicCertificate).toImage());
    // Selecting a row that is already current signals no change, so the test moves to row 7 and
    // back to make the dialog show row 0 again.
    ui.list->setCurrentRow(7);
    ui.list->setCurrentRow(0);
    QCOMPARE(ui.picture().toImage(), before);

    const QString path = templateFilePath(ReportList::BasicCertificate);
    {
        ReportPage page(nullptr);
        QVERIFY(page.loadFromFile(path));
        // The new background has the same size as the old picture, so a difference found below
        // lies in the content and not just in the dimensions.
        QImage changed(before.size(), QImage::Format_RGB32);
        changed.fill(Qt::darkBlue);
        page.backgroundImage = QPixmap::fromImage(changed);
        QVERIFY(page.saveToFile(path));
    }
    ui.list->setCurrentRow(7);
    ui.list->setCurrentRow(0);
    QVERIFY(ui.picture().toImage() != before);
    QCOMPARE(ui.picture().toImage(), templatePixmap(ReportList::BasicCertificate).toImage());
}

void TestPrintDialog::editorModeStaysOpenAndKeepsTheRow()
{
    settings()->setValue(ProductTypeInfo::productName() + QStringLiteral("/lastPrintedReport"), 1);
    m_dialog = new PrintDialog(nullptr);
    // Edit mode is switched on after construction, when the stored row has already been restored.
    m_dialog->setEditMode();
    Parts ui(m_dialog);
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Редактировать шаблон"));
    QCOMPARE(ui.print->text(), QStringLiteral("Редактировать"));
    QCOMPARE(ui.listBox->title(),
             QStringLiteral("Выберите шаблон, который нужно отредактировать:"));
    QVERIFY(ui.background->isHidden());
    QVERIFY(!ui.previewBeforePrinting->isHidden());
    QSignalSpy chosen(m_dialog.data(), &PrintDialog::reportTypeSelected);

    // Two choices in a row show that the button works repeatedly: each click emits the type of the
    // row current at that time, and the dialog stays open and enabled.
    ui.list->setCurrentRow(4);
    QTest::mouseClick(ui.print, Qt::LeftButton);
    ui.list->setCurrentRow(6);
    QTest::mouseClick(ui.print, Qt::LeftButton);
    deleteLaterNow();

    QVERIFY(m_dialog);
    QVERIFY(m_dialog->isEnabled());
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(0).at(0).value<ReportList::ReportType>(),
             ReportList::SecondaryCertificateHonours);
    QCOMPARE(chosen.at(1).at(0).value<ReportList::ReportType>(),
             ReportList::CorrectionalCertificate);

    m_dialog->close();
    deleteLaterNow();
    QVERIFY(!m_dialog);
    // Row 6 is current on closing, but choices made in edit mode don't count as prints, so the
    // stored 1 survives.
    QCOMPARE(storedRow(), 1);
}

void TestPrintDialog::cancelWritesTheSettings()
{
    m_dialog = new PrintDialog(nullptr);
    Parts ui(m_dialog);
    QSignalSpy chosen(m_dialog.data(), &PrintDialog::reportTypeSelected);
    ui.preview->setChecked(true);
    ui.previewBeforePrinting->setChecked(false);
    ui.list->setCurrentRow(4);
    QTest::mouseClick(ui.cancel, Qt::LeftButton);
    deleteLaterNow();
    QVERIFY(!m_dialog);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(settings()->value(QStringLiteral("PrintDialog/previewEnabled")).toBool(), true);
    QCOMPARE(settings()->value(QStringLiteral("PrintDialog/PreviewBeforePrinting")).toBool(), false);
    // Only the presence of the geometry is checked, as its bytes depend on the window system.
    QVERIFY(!settings()->value(QStringLiteral("PrintDialog/geometry")).toByteArray().isEmpty());
    QCOMPARE(storedRow(), 0); // Cancel is no print
}

// The test class is defined in a .cpp file, so the moc output for its Q_OBJECT macro has to be
// included below, after the class definition.
LV_TEST_MAIN(TestPrintDialog)
#include "tst_printdialog.moc"
