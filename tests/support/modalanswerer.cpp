/*
 * Watches for modal widgets with a timer, which keeps firing inside the event loop of a blocking
 * exec(), and answers them while the code under test waits. poll() finds a widget it has not met
 * before and schedules handle(), which takes the front expectation, records the widget in m_seen
 * and runs the expectation's handler. Expectations must therefore be queued before the code that
 * opens the boxes runs. Mismatches go to m_errors, and allAnswered() and report() sum up the
 * outcome.
 */
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

ModalAnswerer::ModalAnswerer(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(15);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::expectMessageBox(QMessageBox::StandardButton button, const QString &textPart,
                                     bool checkBox)
{
    Expectation e;
    e.isMessageBox = true;
    // handle() checks this class before it calls the handler, so the cast in the handler cannot
    // give null.
    e.className = "QMessageBox";
    e.textPart = textPart;
    e.handler = [button, checkBox](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (checkBox && box->checkBox())
            box->checkBox()->setChecked(true);
        // A box without this button gives null; it is then closed with the button's code as its
        // result.
        QAbstractButton *b = box->button(button);
        if (b)
            b->click();
        else
            box->done(button);
    };
    m_expectations.push_back(e);
}

void ModalAnswerer::expectDialog(const std::function<void(QWidget *)> &handler,
                                 const char *className)
{
    Expectation e;
    e.handler = handler;
    if (className)
        e.className = className;
    m_expectations.push_back(e);
}

bool ModalAnswerer::waitUntilAnswered(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!m_expectations.empty() && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return m_expectations.empty();
}

// An empty queue is not enough: a box of the wrong kind also uses up its expectation.
bool ModalAnswerer::allAnswered() const
{
    return m_expectations.empty() && m_errors.isEmpty() && unexpected().isEmpty();
}

QStringList ModalAnswerer::unexpected() const
{
    QStringList out;
    for (const Seen &s : m_seen)
        if (!s.expected)
            out << QStringLiteral("%1 [%2] %3").arg(s.className, s.title, s.text);
    return out;
}

QStringList ModalAnswerer::seenTexts() const
{
    QStringList out;
    for (const Seen &s : m_seen)
        out << s.text;
    return out;
}

ModalAnswerer::Seen ModalAnswerer::lastSeen() const
{
    return m_seen.isEmpty() ? Seen() : m_seen.last();
}

ModalAnswerer::Seen ModalAnswerer::seenBox(const QString &textPart) const
{
    for (const Seen &s : m_seen)
        if (s.className == QLatin1String("QMessageBox") && s.text.contains(textPart))
            return s;
    return Seen();
}

// Empty when nothing went wrong. A widget of the wrong class shows up twice, as unexpected and as
// an error.
QString ModalAnswerer::report() const
{
    QStringList lines;
    if (!m_expectations.empty())
        lines << QStringLiteral("%1 expected box(es) never appeared").arg(m_expectations.size());
    for (const QString &u : unexpected())
        lines << QStringLiteral("unexpected: ") + u;
    lines << m_errors;
    return lines.join(QLatin1Char('\n'));
}

// m_handled stays, so a widget still open from before is not answered a second time.
void ModalAnswerer::clear()
{
    m_expectations.clear();
    m_seen.clear();
    m_errors.clear();
}

void ModalAnswerer::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w) {
        // Some platforms report no active modal widget before the window is
        // activated: look for any visible modal top level as well.
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget *t : tops) {
            if (t->isVisible() && t->isModal()) {
                w = t;
                break;
            }
        }
    }
    if (!w)
        return;
    // The timer fires again while a box is still open, so each widget is taken once. A QPointer
    // turns null when its widget is deleted, so a new widget at the same address is not mistaken
    // for the old one.
    for (const QPointer<QWidget> &h : qAsConst(m_handled))
        if (h == w)
            return;
    m_handled << QPointer<QWidget>(w);
    // Answer from a fresh event-loop turn, never from inside the poll.
    QPointer<QWidget> guard(w);
    QTimer::singleShot(0, this, [this, guard] {
        // The widget may be gone by the time this runs.
        if (guard)
            handle(guard);
    });
}

ModalAnswerer::Seen ModalAnswerer::describe(QWidget *w)
{
    Seen s;
    s.className = QString::fromLatin1(w->metaObject()->className());
    s.title = w->windowTitle();
    s.parent = w->parentWidget();
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        s.text = box->text();
        s.informativeText = box->informativeText();
        if (box->checkBox())
            s.checkBoxText = box->checkBox()->text();
        s.icon = box->icon();
        s.buttons = box->standardButtons();
        s.defaultButton = box->standardButton(box->defaultButton());
    }
    return s;
}

void ModalAnswerer::handle(QWidget *w)
{
    // Taken before the answer, which may change the widget or destroy it.
    Seen s = describe(w);

    if (m_expectations.empty()) {
        m_seen << s;
        if (auto *dlg = qobject_cast<QDialog *>(w))
            dlg->reject();
        else
            w->close();
        return;
    }

    Expectation e = m_expectations.front();
    // Removed before the handler runs, so that a further box opened by the answer meets the next
    // expectation.
    m_expectations.pop_front();
    s.expected = true;
    if (!e.className.isEmpty() && !w->inherits(e.className.constData())) {
        m_errors << QStringLiteral("expected a %1, got %2 [%3] %4")
                        .arg(QString::fromLatin1(e.className), s.className, s.title, s.text);
        // The expectation is spent all the same, and the widget is rejected so the test does not
        // hang.
        s.expected = false;
        m_seen << s;
        if (auto *dlg = qobject_cast<QDialog *>(w))
            dlg->reject();
        else
            w->close();
        return;
    }
    // Wrong text is noted as an error, yet the box is still answered with the queued button and
    // counts as expected.
    if (e.isMessageBox && !e.textPart.isEmpty() && !s.text.contains(e.textPart)) {
        m_errors << QStringLiteral("expected a box with \"%1\", got \"%2\"").arg(e.textPart, s.text);
    }
    m_seen << s;
    // Comes last, as w may no longer exist after it.
    e.handler(w);
}
