#pragma once

#include <QDate>
#include <QLineEdit>

class QAction;
class QCalendarWidget;

// The field every date a user types into is entered in: "dd.MM.yyyy" typed
// as on paper ("05.06.2026", "05062026", "5.6.2026"), or picked from a
// calendar pop-up (the arrow button, F4 or Alt+Down). Tab leaves it like any
// other field. Clearing the whole text makes it blank where a blank is
// allowed.
//
// date() is the last good date: a text that is incomplete, names no day or
// lies outside the range never becomes a date; the field keeps that text
// and, once left, shows it red. Callers that store the date ask
// isAcceptable() first.
class DateField : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateField(QWidget *parent = nullptr);
    ~DateField() override;

    // The date shown; invalid when the field is blank.
    QDate date() const { return m_date; }
    // An invalid date blanks the field. A date is shown even outside the
    // range (a stored value is never changed); it then counts as wrong.
    void setDate(const QDate &date);

    QDate minimumDate() const { return m_minimum; }
    QDate maximumDate() const { return m_maximum; }
    // Never wider than 1900-01-01 .. 2100-12-31.
    void setMinimumDate(const QDate &date);
    void setMaximumDate(const QDate &date);

    // Whether an empty text is a value (no date) or wrong; off by default.
    void setBlankAllowed(bool allowed);
    bool isBlankAllowed() const { return m_blankAllowed; }

    // The text stands for a date in the range, or is a blank that is allowed.
    bool isAcceptable() const { return isAcceptable(text()); }
    // The same for a text the field may come to hold.
    bool isAcceptable(const QString &text) const;

    // The title of the group box that holds the field, naming it to the user.
    QString caption() const;

    // isAcceptable(); when not, a box over parent says "Неверная дата:
    // «caption»." and the focus goes back into the field. A date typed wrong
    // is never stored, nor turned into another one.
    bool acceptOrWarn(QWidget *parent);

    void setCalendarPopup(bool enable);
    bool calendarPopup() const;
    QCalendarWidget *calendarWidget();
    void showCalendar();

    // The text before the edit under way (for the validator).
    QString textBeforeEdit() const { return m_textBefore; }

    // Never narrower than the widest date beside the calendar button, in the
    // field's own font.
    QSize minimumSizeHint() const override;

signals:
    // The date changed, typed, picked or set; invalid for a blank.
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void onTextChanged(const QString &text);
    void takeDate(const QDate &date);
    void updateLook();

    QDate m_date;
    QDate m_minimum;
    QDate m_maximum;
    bool m_blankAllowed = false;
    bool m_settingDate = false;
    bool m_selectOnPress = false;
    QString m_textBefore;
    QAction *m_calendarAction = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
