#pragma once

#include <QString>

// The text a spreadsheet program shows for a number cell, as far as a
// register's texts (blank, registration and order numbers) need it.
namespace NumberText {

// The general format: up to 15 significant digits, never an exponent, no
// ".0" behind a whole number ("5224000101", "12.5").
QString general(double value);

// Whether a number format code is one of zeros: "0" placeholders, with
// literal text before, between or after them (quoted, escaped with "\", or
// one of the characters a format shows as they are, such as "-" or a
// blank). One section only.
bool isZeroFormat(const QString &code);

// The text shown in a cell of format code: the number rounded to a whole one
// and padded with zeros to the placeholders of a format of zeros ("00000000000"
// shows 5224000101 as "05224000101"); under any other format, or the
// general one (an empty code), the general text.
QString shown(double value, const QString &code);

// The code of a built-in number format that shows no date ("0" for id 1,
// "@" for 49); empty for the general format and for ids without one.
QString builtInFormat(int id);

// code, or empty when it is the general format ("General" in any case).
QString withoutGeneral(const QString &code);

} // namespace NumberText
