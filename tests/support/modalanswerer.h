#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <deque>

// Answers modal message boxes and dialogs that the code under test opens.
//
// Expectations are queued in the order the boxes are expected to appear;
// each one is used for the next modal widget that shows up. A modal widget
// that shows up with no expectation queued is recorded as unexpected and
// rejected at once, so a test never hangs on a box nobody answers.
//
//     ModalAnswerer answerer;
//     answerer.expectMessageBox(QMessageBox::Yes, "Продолжить");
//     codeUnderTest();
//     QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    // A modal widget as it was when handled, before it was answered; the
    // fields from text on are filled for a message box only.
    struct Seen {
        QString className;
        QString title;
        // For comparing only: the parent may be gone by the time a test looks.
        QWidget *parent = nullptr;
        QString text;
        QString informativeText;
        QString checkBoxText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        bool expected = false;
    };

    explicit ModalAnswerer(QObject *parent = nullptr);
    ~ModalAnswerer() override;

    // The next modal widget must be a message box (whose text contains
    // textPart, when given); it is answered with button. When checkBox is
    // true, its check box ("Больше не предупреждать") is ticked first.
    void expectMessageBox(QMessageBox::StandardButton button, const QString &textPart = QString(),
                          bool checkBox = false);

    // The next modal widget is handed to handler (for any dialog). When
    // className is given, the widget must inherit it.
    void expectDialog(const std::function<void(QWidget *)> &handler,
                      const char *className = nullptr);

    // What w shows now, as the record of a handled widget holds it.
    static Seen describe(QWidget *w);

    // Waits (running the event loop) until every expectation was used, or the
    // deadline passes. Returns whether all were used.
    bool waitUntilAnswered(int timeoutMs = 5000);

    // Every expectation used, nothing unexpected, no mismatch.
    bool allAnswered() const;
    int pendingCount() const { return int(m_expectations.size()); }
    QStringList unexpected() const;
    QStringList errors() const { return m_errors; }
    const QList<Seen> &seen() const { return m_seen; }
    QStringList seenTexts() const;
    // The last widget seen, or an empty record (no className) when none was.
    Seen lastSeen() const;
    // The first message box seen whose text contains textPart, or an empty
    // record (no className) when none did.
    Seen seenBox(const QString &textPart) const;
    // A readable summary for QVERIFY2.
    QString report() const;
    void clear();

private:
    void poll();
    void handle(QWidget *w);

    struct Expectation {
        std::function<void(QWidget *)> handler;
        QByteArray className;
        QString textPart;
        bool isMessageBox = false;
    };

    QTimer m_timer;
    std::deque<Expectation> m_expectations;
    QList<QPointer<QWidget>> m_handled;
    QList<Seen> m_seen;
    QStringList m_errors;
};
