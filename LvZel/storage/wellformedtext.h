#pragma once

#include <QString>
#include <QVariant>

// Text as it may be stored: every unpaired UTF-16 surrogate becomes U+FFFD.
// SQLite turns Qt's UTF-16 into UTF-8 itself, and there a lone high
// surrogate swallows the code unit after it and a lone low one gives bytes
// that are not UTF-8. A pasted or decoded lone surrogate is no character
// the user could mean, so the replacement loses nothing they typed.
//
// Returns the text itself (no copy) when it has none; *replaced, when
// given, is set to how many were replaced.
QString wellFormedText(const QString &text, int *replaced = nullptr);

// The same for a value that is a string; any other value as it is.
QVariant wellFormedValue(const QVariant &value);
