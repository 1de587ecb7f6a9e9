#pragma once

#include <QString>

// The text a spreadsheet program shows for a number cell, as far as a
// register's texts (blank, registration and order numbers) need it.
namespace NumberText {

// The general format: up to 15 significant digits, never an exponent, no
// ".0" behind a whole number ("5224000101", "12.5").
QString general(double value);

// Whether value is a finite number still once rounded to the 15 significant
// digits a spreadsheet program keeps: the largest doubles
// (1.7976931348623157E+308) round past the largest one, and general() and
// shown() would give no number for them.
bool isFiniteShown(double value);

// Whether value is shown under code by a format of zeros: "0" placeholders,
// with literal text before, between or after them (quoted, escaped with
// "\", or one of the characters a format shows as they are, such as "-" or
// a blank). A code of several sections ("00000;-00000;\"ноль\"",
// "[<=999]000;00000") counts by the section the value falls in.
bool isZeroFormat(double value, const QString &code);

// The text shown in a cell of format code. The section the value falls in
// decides: positive;negative;zero, or the sections' own conditions. A
// section of zeros shows the number rounded to 15 significant digits and to
// a whole one, padded with zeros to its placeholders ("00000000000" shows
// 5224000101 as "05224000101"); a section of literal text alone shows that
// text; the negative section of a code without conditions shows the number
// without its sign. Under any other format, or the general one (an empty
// code), the general text.
QString shown(double value, const QString &code);

// The code of a built-in number format that shows no date ("0" for id 1,
// "@" for 49); empty for the general format and for ids without one.
QString builtInFormat(int id);

// code, or empty when it is the general format ("General" in any case).
QString withoutGeneral(const QString &code);

} // namespace NumberText
