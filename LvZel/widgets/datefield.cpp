/*
 * Keeps a typed text and the last good date side by side. Each text change reaches
 * onTextChanged(), which parses it against the range, hands a good result to takeDate() and
 * refreshes the colour through updateLook(). setDate() goes round the parsing and gives its date
 * to takeDate() directly. The calendar ends in setDate() too, so dateChanged() is emitted from one
 * place.
 */
#include "datefield.h"

#include "datefieldvalidator.h"
#include "datetext.h"
#include "messagebox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QStyle>

namespace {

const QDate kEarliest(1900, 1, 1);
const QDate kLatest(2100, 12, 31);

} // namespace

DateField::DateField(QWidget *parent)
    : QLineEdit(parent)
    , m_minimum(kEarliest)
    , m_maximum(kLatest)
{
    setValidator(new DateFieldValidator(this));
    m_calendarAction = addAction(style()->standardIcon(QStyle::SP_ArrowDown), TrailingPosition);
    connect(m_calendarAction, &QAction::triggered, this, &DateField::showCalendar);
    connect(this, &QLineEdit::textChanged, this, &DateField::onTextChanged);
}

DateField::~DateField() = default;

void DateField::setDate(const QDate &date)
{
    // While the flag is set, onTextChanged() only records the text. Otherwise it would parse the
    // new text against the range, and a stored date outside it would be passed over.
    m_settingDate = true;
    setText(dateFieldText(date));
    m_settingDate = false;
    // An invalid date is taken as a plain QDate(), so blanking a field that is already blank emits
    // nothing.
    takeDate(date.isValid() ? date : QDate());
    updateLook();
}

void DateField::setMinimumDate(const QDate &date)
{
    // The newer bound wins and pushes the other along: with a maximum of 2026-12-31, a minimum of
    // 2030-01-01 moves the maximum to 2030-01-01 as well.
    m_minimum = qBound(kEarliest, date, kLatest);
    if (m_maximum < m_minimum)
        m_maximum = m_minimum;
    // The text is judged again, since the new range can make it good or wrong. If it is now wrong,
    // date() keeps its earlier value.
    onTextChanged(text());
}

void DateField::setMaximumDate(const QDate &date)
{
    m_maximum = qBound(kEarliest, date, kLatest);
    if (m_minimum > m_maximum)
        m_minimum = m_maximum;
    onTextChanged(text());
}

void DateField::setBlankAllowed(bool allowed)
{
    m_blankAllowed = allowed;
    // With an empty text, allowing blanks clears the last date here and emits dateChanged() if
    // there was one.
    onTextChanged(text());
}

bool DateField::isAcceptable(const QString &text) const
{
    const TypedDate typed = parseDateText(text, m_minimum, m_maximum);
    return typed.state == TypedDate::Valid || (typed.state == TypedDate::Blank && m_blankAllowed);
}

// Looks at the direct parent only; a field placed deeper inside a group box gets an empty caption.
QString DateField::caption() const
{
    const auto *box = qobject_cast<const QGroupBox *>(parentWidget());
    return box ? box->title() : QString();
}

bool DateField::acceptOrWarn(QWidget *parent)
{
    if (isAcceptable())
        return true;
    MessageBox::warning(
        parent, QStringLiteral("Внимание!"), QStringLiteral("Неверная дата: «%1».").arg(caption()));
    // The box has closed by now, so it cannot take the focus away again.
    setFocus(Qt::OtherFocusReason);
    return false;
}

QSize DateField::minimumSizeHint() const
{
    QSize hint = QLineEdit::minimumSizeHint();
    const QFontMetrics metrics(font());
    // A date is "dd.MM.yyyy": eight digits, each as wide as the widest one.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = qMax(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    const int text = 8 * digit
        + 2 * metrics.horizontalAdvance(QLatin1Char('.'))
        // the cursor after the last digit, and glyphs that reach past their
        // advance
        + 1 + qMax(0, -metrics.minLeftBearing()) + qMax(0, -metrics.minRightBearing());
    // QLineEdit's own hint is the width of 17 "x" plus the frame, the
    // margins and the place of the calendar button.
    const int around
        = QLineEdit::sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    // For example, a text of 63 pixels, an own hint of 142 and an "x" of 6 give 142 - 102 = 40
    // around it, so at least 103.
    hint.setWidth(qMax(hint.width(), text + around));
    return hint;
}

void DateField::setCalendarPopup(bool enable)
{
    // The action's visibility is the only record of this setting. showCalendar() asks for it, so
    // hiding the button turns off F4 and Alt+Down too.
    m_calendarAction->setVisible(enable);
}

bool DateField::calendarPopup() const
{
    return m_calendarAction->isVisible();
}

// Built on first use and owned by the field. A double click can report both clicked and activated;
// the second setDate() finds the same date and emits nothing.
QCalendarWidget *DateField::calendarWidget()
{
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        auto pick = [this](const QDate &date) {
            m_calendar->hide();
            setDate(date);
            setFocus(Qt::PopupFocusReason);
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
    }
    return m_calendar;
}

void DateField::showCalendar()
{
    if (!isEnabled() || isReadOnly() || !calendarPopup())
        return;
    QCalendarWidget *calendar = calendarWidget();
    // Set at each opening, because the bounds may have changed since the last one.
    calendar->setDateRange(m_minimum, m_maximum);
    // A blank field opens on today.
    const QDate shown = m_date.isValid() ? m_date : QDate::currentDate();
    calendar->setSelectedDate(shown);
    calendar->setCurrentPage(shown.year(), shown.month());
    calendar->adjustSize();
    // The pop-up is a window of its own, so it needs screen coordinates.
    calendar->move(mapToGlobal(rect().bottomLeft()));
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (event->key() == Qt::Key_F4 || altDown) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::focusInEvent(QFocusEvent *event)
{
    // A click into the field selects its date, so that typing replaces it
    // (Tab selects it anyway).
    m_selectOnPress = event->reason() == Qt::MouseFocusReason;
    QLineEdit::focusInEvent(event);
    updateLook();
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    m_selectOnPress = false;
    QLineEdit::focusOutEvent(event);
    updateLook();
}

// The base class places the cursor and drops any selection, so selectAll() has to follow it. Only
// the press that brought the focus selects; later clicks place the cursor as usual.
void DateField::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (m_selectOnPress) {
        m_selectOnPress = false;
        selectAll();
    }
}

void DateField::onTextChanged(const QString &text)
{
    // Recorded even during setDate(), because the validator compares the next edit with this text.
    m_textBefore = text;
    if (m_settingDate)
        return;
    const TypedDate typed = parseDateText(text, m_minimum, m_maximum);
    if (typed.state == TypedDate::Valid)
        takeDate(typed.date);
    else if (typed.state == TypedDate::Blank && m_blankAllowed)
        takeDate(QDate());
    updateLook();
}

void DateField::takeDate(const QDate &date)
{
    if (date == m_date)
        return;
    // Stored before the signal, so a slot that calls date() gets the new value.
    m_date = date;
    emit dateChanged(m_date);
}

void DateField::updateLook()
{
    // Wrong text shows red once the clerk has left the field; while typing
    // it is only unfinished.
    const bool wrong = !hasFocus() && !isAcceptable();
    QPalette shown = palette();
    const QColor text = wrong ? QColor(Qt::red) : QPalette().color(QPalette::Text);
    // Active and Inactive are set together, so testing one is enough; an unchanged colour skips
    // the palette update.
    if (shown.color(QPalette::Active, QPalette::Text) == text)
        return;
    shown.setColor(QPalette::Active, QPalette::Text, text);
    shown.setColor(QPalette::Inactive, QPalette::Text, text);
    setPalette(shown);
}
