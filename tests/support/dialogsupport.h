#pragma once

// Helpers shared by the tests of the program's dialogs: a parent window,
// showing a dialog past the modal answerer, finding its widgets, answering
// the print dialog, and reading the database file.

#include "database.h"
#include "modalanswerer.h"
#include "printdialog.h"
#include "reportlist.h"
#include "spellchecker.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>
#include <QTextCodec>
#include <QVariantMap>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace dialogtest {

// Runs sql (values bound by name) and returns every row as texts; NULL
// reads as "<null>" so that it is told apart from ''.
inline QList<QStringList> rows(const QString &sql, const QVariantMap &binds = QVariantMap())
{
    QList<QStringList> out;
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(sql);
    for (auto it = binds.constBegin(); it != binds.constEnd(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec()) {
        qWarning() << "test query failed" << q.lastError().text() << sql;
        return out;
    }
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < q.record().count(); ++c)
            row << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
        out << row;
    }
    return out;
}

inline QString value(const QString &sql, const QVariantMap &binds = QVariantMap())
{
    const QList<QStringList> all = rows(sql, binds);
    return all.isEmpty() || all.first().isEmpty() ? QString() : all.first().first();
}

inline bool exec(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database());
    if (q.exec(sql))
        return true;
    qWarning() << "test statement failed" << q.lastError().text() << sql;
    return false;
}

// Every write of the connection fails while this lives.
struct ReadOnlyDatabase
{
    ReadOnlyDatabase() { exec(QStringLiteral("PRAGMA query_only = 1")); }
    ~ReadOnlyDatabase() { exec(QStringLiteral("PRAGMA query_only = 0")); }
};

inline void deleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The named child widget of dialog; a missing one is logged, so that a
// renamed widget shows up in the test's output and not only as a crash.
template <typename T> T *child(QWidget *dialog, const char *name)
{
    T *w = dialog->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning() << "no widget" << name;
    return w;
}

// Before a test function: a shown parent window for the dialog under test
// and a new answerer for its boxes.
inline void startDialogTest(
    std::unique_ptr<QWidget> &parent, std::unique_ptr<ModalAnswerer> &answerer)
{
    parent.reset(new QWidget);
    parent->show();
    answerer.reset(new ModalAnswerer);
}

// After a test function: fails it when an expected box never showed, then
// deletes the dialog, whatever waits for deleteLater(), the answerer and the
// parent window.
inline void finishDialogTest(
    QWidget *dialog, std::unique_ptr<QWidget> &parent, std::unique_ptr<ModalAnswerer> &answerer)
{
    if (answerer)
        QVERIFY2(answerer->allAnswered(), qPrintable(answerer->report()));
    delete dialog;
    deleteLaterNow();
    answerer.reset();
    parent.reset();
}

// Shows an application-modal dialog, lets the answerer take it as the
// expected one, and makes it the active window (focus changes need that).
inline bool showDialog(QDialog *dialog, ModalAnswerer &answerer)
{
    answerer.expectDialog([](QWidget *) {}, dialog->metaObject()->className());
    dialog->show();
    if (!answerer.waitUntilAnswered())
        return false;
    dialog->activateWindow();
    return QTest::qWaitForWindowActive(dialog);
}

// Answers the print dialog as a user who picks a blank kind and its options.
inline void expectKindChosen(
    ModalAnswerer &answerer, ReportList::ReportType type, bool background, bool preview)
{
    answerer.expectDialog(
        [type, background, preview](QWidget *w) {
            auto *dialog = static_cast<PrintDialog *>(w);
            dialog->hide();
            emit dialog->reportTypeSelected(type, background, preview);
            dialog->close();
        },
        "PrintDialog");
}

// Chooses an item of a combo box as a user does: opens its list, moves to
// the item and presses Enter.
inline void chooseItem(QComboBox *combo, int index)
{
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    list->setCurrentIndex(list->model()->index(index, combo->modelColumn()));
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Offscreen, the closed pop-up leaves no active window behind.
    combo->window()->activateWindow();
    (void)QTest::qWaitForWindowActive(combo->window());
}

} // namespace dialogtest

namespace dialogtest {

// What a message box showed, once it was shown.
struct SeenBox : ModalAnswerer::Seen
{
    bool shown = false;
};

// Queues a message box answered with button and records what it showed.
inline std::shared_ptr<SeenBox> expectBox(
    ModalAnswerer &answerer, QMessageBox::StandardButton button)
{
    auto seen = std::make_shared<SeenBox>();
    answerer.expectDialog(
        [seen, button](QWidget *w) {
            static_cast<ModalAnswerer::Seen &>(*seen) = ModalAnswerer::describe(w);
            seen->shown = true;
            qobject_cast<QMessageBox *>(w)->button(button)->click();
        },
        "QMessageBox");
    return seen;
}

} // namespace dialogtest

namespace dialogtest {

// A spell checker over a dictionary of two words, "мама" and "рама", in the
// data directory.
inline bool makeSpellChecker()
{
    const QString dict = Database::dataPath() + QStringLiteral("/dict");
    QDir().mkpath(dict);
    QFile aff(dict + QStringLiteral("/ru_RU.aff"));
    QFile dic(dict + QStringLiteral("/ru_RU.dic"));
    if (!aff.open(QIODevice::WriteOnly) || !dic.open(QIODevice::WriteOnly))
        return false;
    aff.write("SET KOI8-R\n");
    dic.write(QTextCodec::codecForName("KOI8-R")->fromUnicode(QStringLiteral("2\nмама\nрама\n")));
    aff.close();
    dic.close();
    return initSpellChecker();
}

// Red pixels of the rendered line edit: the spell-check underline.
inline int redPixels(QLineEdit *lineEdit)
{
    const QImage image = lineEdit->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110 ? 1 : 0;
        }
    return count;
}

} // namespace dialogtest

namespace dialogtest {

// Types text one key press at a time, as a user would (QTest's own key
// clicks take Latin-1 only).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Replaces the field's text as a user does: Ctrl+A, then the new text typed,
// a line break as Return.
inline void retype(QWidget *field, const QString &text)
{
    QTest::keySequence(field, QKeySequence::SelectAll);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(field, Qt::Key_Return);
        typeText(field, lines.at(i));
    }
}

// Turns the mouse wheel over the middle of widget by notches (negative:
// towards the user), delivered as the window system delivers it: to the
// window, which hands it to the widget under the pointer; what that widget
// ignores goes on to its holders.
inline void turnWheel(QWidget *widget, int notches)
{
    QWidget *window = widget->window();
    const QPoint at = widget->rect().center();
    QWheelEvent wheel(QPointF(widget->mapTo(window, at)), QPointF(widget->mapToGlobal(at)),
        QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(window->windowHandle(), &wheel);
}

// Clicks a check box or radio button as a user does, on its indicator.
inline void tick(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
}

} // namespace dialogtest
