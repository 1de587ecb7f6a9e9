// What a date field makes of typed text: which edits it takes and in what
// form, and which texts stand for a date.

#include "testenvironment.h"

#include "datetext.h"

#include <QtTest>

// Checks date entry in two stages: editDateText decides on a single change to the field, and
// parseDateText decides whether the resulting text names a date within given bounds. Typing is
// replayed one key at a time, with the text of an accepted edit carried into the next, while the
// edits table checks single changes with the cursor anywhere. The date checks start from finished
// text and do not pass through the editor. No state is shared between the tests, so their order
// does not matter.
class TestDateText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its table by the _data suffix, and QFETCH finds columns by name
    // and type, so renaming a slot or column means changing both sides.
    void typing_data();
    void typing();
    void edits_data();
    void edits();
    void dates_data();
    void dates();
};

void TestDateText::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");

    QTest::newRow("dotted") << "05.06.2026"
                            << "05.06.2026";
    QTest::newRow("digits run on") << "05062026"
                                   << "05.06.2026";
    QTest::newRow("short day and month") << "5.6.2026"
                                         << "5.6.2026";
    QTest::newRow("keypad comma") << "5,6,2026"
                                  << "5.6.2026";
    // A separator after a full section, or a second one, skips nothing.
    QTest::newRow("separator after a full day") << "05.062026"
                                                << "05.06.2026";
    QTest::newRow("doubled separators") << "05..06..2026"
                                        << "05.06.2026";
    // With no day typed yet the dot is dropped, so typing cannot leave an empty first section.
    QTest::newRow("leading separator") << ".5.6.2026"
                                       << "5.6.2026";
    QTest::newRow("letters and blanks") << "a5 .Ж6.-2026x"
                                        << "5.6.2026";
    QTest::newRow("past the year") << "05.06.202677"
                                   << "05.06.2026";
    // The dot after 20 is dropped and the year goes on filling: 20, then 2026.
    QTest::newRow("separator in the year") << "05.06.20.26"
                                           << "05.06.2026";
}

void TestDateText::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    // Key by key at the end of the text, as a clerk types.
    QString text;
    for (const QChar key : keys) {
        const QString after = text + key;
        const DateEdit edit = editDateText(text, after, after.size());
        // A refused key leaves text as it was, so the next key is tried against the last accepted
        // state.
        if (!edit.accepted)
            continue;
        // Dots may be added along with a key, so the cursor is measured against the returned text,
        // not the one passed in.
        QCOMPARE(edit.cursor, edit.text.size());
        text = edit.text;
    }
    QCOMPARE(text, shown);
}

void TestDateText::edits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursorAfter");

    // Removing is taken as it stands, a separator too.
    QTest::newRow("backspace over a separator") << "05.06.2026"
                                                << "05.062026" << 5 << true << "05.062026" << 5;
    QTest::newRow("all deleted") << "15.03.2010"
                                 << "" << 0 << true << "" << 0;
    // Replacing: the text as if typed; the cursor stays after the input.
    QTest::newRow("selected day replaced") << "15.03.2010"
                                           << "0.03.2010" << 1 << true << "0.03.2010" << 1;
    QTest::newRow("month typed into a gap") << "05..2026"
                                            << "05.0.2026" << 4 << true << "05.0.2026" << 4;
    // The cursor moves from 8 to 10 because two dots were inserted before it.
    QTest::newRow("pasted digits") << ""
                                   << "05062026" << 8 << true << "05.06.2026" << 10;
    QTest::newRow("digit in a full day, mid text") << "15.03.2010"
                                                   << "151.03.2010" << 3 << false << "" << 0;
    QTest::newRow("separator into a gap") << "05.06.2026"
                                          << "05..06.2026" << 3 << false << "" << 0;
    QTest::newRow("pasted letters") << "15.03.2010"
                                    << "abc" << 3 << false << "" << 0;
}

void TestDateText::edits()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, cursor);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    QFETCH(int, cursorAfter);
    const DateEdit edit = editDateText(before, after, cursor);
    QCOMPARE(edit.accepted, accepted);
    // Text and cursor count only for an accepted edit; refused rows fill those columns with values
    // that are not compared.
    if (accepted) {
        QCOMPARE(edit.text, text);
        QCOMPARE(edit.cursor, cursorAfter);
    }
}

void TestDateText::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::addColumn<QDate>("date");

    // The column is declared int, and a row's values must match the column type exactly, hence the
    // conversions from the enum.
    const int valid = TypedDate::Valid;
    const int invalid = TypedDate::Invalid;
    QTest::newRow("blank") << "" << int(TypedDate::Blank) << QDate();
    QTest::newRow("dotted") << "05.06.2026" << valid << QDate(2026, 6, 5);
    QTest::newRow("short") << "5.6.2026" << valid << QDate(2026, 6, 5);
    QTest::newRow("digits only") << "05062026" << valid << QDate(2026, 6, 5);
    QTest::newRow("29 February of a leap year") << "29.02.2024" << valid << QDate(2024, 2, 29);
    // Both bounds belong to the range; the rows for 31.12.1899 and 01.01.2101 lie one day outside
    // it.
    QTest::newRow("first day") << "01.01.1900" << valid << QDate(1900, 1, 1);
    QTest::newRow("last day") << "31.12.2100" << valid << QDate(2100, 12, 31);
    QTest::newRow("29 February otherwise") << "29.02.2023" << invalid << QDate();
    QTest::newRow("31 February") << "31.02.2007" << invalid << QDate();
    QTest::newRow("month 13") << "05.13.2007" << invalid << QDate();
    QTest::newRow("day 0") << "00.06.2026" << invalid << QDate();
    QTest::newRow("no year") << "5.6" << invalid << QDate();
    QTest::newRow("year unfinished") << "5.6.202" << invalid << QDate();
    QTest::newRow("separator last") << "5.6." << invalid << QDate();
    QTest::newRow("before 1900") << "31.12.1899" << invalid << QDate();
    QTest::newRow("after 2100") << "01.01.2101" << invalid << QDate();
    // Without separators eight digits are needed: 05062026 is a date, while 5062026 is not read as
    // 5 June.
    QTest::newRow("seven digits") << "5062026" << invalid << QDate();
}

void TestDateText::dates()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QFETCH(QDate, date);
    const TypedDate typed = parseDateText(text, QDate(1900, 1, 1), QDate(2100, 12, 31));
    QCOMPARE(int(typed.state), state);
    // Compared for refused and blank texts too, which must give a null date.
    QCOMPARE(typed.date, date);
    // A narrower range refuses what lies outside it.
    if (typed.state == TypedDate::Valid) {
        // For 31.12.2100 the lower bound becomes 01.01.2101, past the upper one, and this empty
        // range must refuse the date as well.
        QCOMPARE(int(parseDateText(text, date.addDays(1), QDate(2100, 12, 31)).state),
            int(TypedDate::Invalid));
        // A range of one day still accepts that day.
        QCOMPARE(int(parseDateText(text, date, date).state), state);
    }
}

LV_TEST_MAIN(TestDateText)
#include "tst_datetext.moc"
