#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Sheet names made from free text, such as a pupil's full name.
//
// A workbook accepts a sheet name only when it is 1 to 31 characters long,
// holds none of  [ ] : * ? / \  , neither starts nor ends with an apostrophe
// and differs from every other sheet name of the workbook without regard to
// letter case (Cyrillic included; "History" is reserved). These functions
// turn any text into such a name.
namespace SheetName {

// Longest name a sheet may have.
constexpr int MaxLength = 31;

// Used when a text leaves nothing after cleaning.
QString fallbackName();

// The text as a valid name, uniqueness aside: forbidden and control
// characters become "_", blanks and apostrophes at both ends are dropped,
// runs of white space become one blank, the result is cut to MaxLength
// characters (never inside a surrogate pair). Never empty.
QString sanitized(const QString &text);

// The key under which two names count as the same sheet name.
QString key(const QString &name);

// Whether the workbook format accepts name as it is (uniqueness aside).
bool isValid(const QString &name);

// Hands out unique sheet names for one workbook. Names taken through
// reserve() (for example the first sheet "Sheet1") are never handed out.
class Registry
{
public:
    Registry() = default;
    explicit Registry(const QStringList &existing);

    // Marks an existing sheet name as taken.
    void reserve(const QString &name);
    bool isTaken(const QString &name) const;

    // sanitized(text), or when that is taken, the same name with " (2)",
    // " (3)" ... appended, the name shortened so that the whole stays within
    // MaxLength. The result is marked as taken.
    QString take(const QString &text);

private:
    QSet<QString> m_taken;
    QHash<QString, int> m_nextNumber; // by base key: the last number tried
};

// One-off form of Registry::take against a list of existing names.
QString unique(const QString &text, const QStringList &existing);

} // namespace SheetName
