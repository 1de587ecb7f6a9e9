#pragma once

#include <QString>
#include <QVariant>

// A setting the program depends on (the data folder above all), written so
// that the file is known to hold it before anything acts on it. QSettings
// cannot tell: on a full disk its last buffered write fails unreported and
// the file, shared with other programs' groups, is left empty or cut while
// status() says NoError.
class SettingsFile
{
public:
    SettingsFile() = delete;

    // Sets key (a "group/name" path) to value in the INI file at path (an
    // invalid value removes the key), keeping every other group and key.
    // The new text is made and checked on a scratch copy, the file is
    // replaced whole only once that text is on the disk, and then read back
    // and compared. On failure the file is as it was and error says why;
    // nothing stays pending in any settings object.
    static bool writeValue(
        const QString &path, const QString &key, const QVariant &value, QString *error = nullptr);
};
