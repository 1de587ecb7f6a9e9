#pragma once

// QApplication's constructor hands the whole C locale to the desktop's
// (setlocale(LC_ALL, "")). On a Russian desktop the C library then writes
// "0,75" for 0.75, and the spreadsheet library formats column widths,
// margins and row heights with it: workbooks whose XML no reader accepts.
// Puts the numeric category alone back to "C", so every number a C
// formatting function writes into a file has a dot; texts, character
// classes and the Russian formats the program shows are left as they are.
// Called right after the application object is made.
void resetNumericLocale();
