/*
 * Changes one key of an INI file through three scratch files. The current bytes go into two of
 * them, QSettings edits one, and the edited bytes are copied to the third and compared key by key
 * with the untouched one. Only then does writeWholeFile() replace the real file, which is read
 * back and compared byte for byte. A failed step ends the call through fail().
 */
#include "settingsfile.h"

#include "savefilecommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool readAll(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

bool SettingsFile::writeValue(
    const QString &path, const QString &key, const QVariant &value, QString *error)
{
    QByteArray before;
    const bool existed = QFileInfo::exists(path);
    // A missing file is no failure: before stays empty, both copies start empty, and the result
    // holds just the new key.
    if (existed && !readAll(path, &before))
        return fail(error, QStringLiteral("cannot read %1").arg(path));

    // Every file name below is new, so no settings object of this process
    // shares a cached reading of it.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(error, scratch.errorString());
    const QString original = scratch.filePath(QStringLiteral("original.ini"));
    const QString edited = scratch.filePath(QStringLiteral("edited.ini"));
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    if (!writeAll(original, before) || !writeAll(edited, before))
        return fail(error, QStringLiteral("cannot write a scratch copy in %1").arg(scratch.path()));
    {
        QSettings settings(edited, QSettings::IniFormat);
        if (value.isValid())
            settings.setValue(key, value);
        else
            settings.remove(key);
        // Pushes the pending change out to the scratch file, so that the status is current and the
        // raw read below finds the edit.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return fail(
                error, QStringLiteral("cannot write a scratch copy in %1").arg(scratch.path()));
    }
    QByteArray after;
    // The bytes pass through a third name so that they are parsed anew, not taken from what
    // QSettings remembers of the edited file.
    if (!readAll(edited, &after) || !writeAll(check, after))
        return fail(
            error, QStringLiteral("cannot read the scratch copy in %1").arg(scratch.path()));

    // The new text must hold every key the file held, and the value.
    {
        const QSettings old(original, QSettings::IniFormat);
        const QSettings now(check, QSettings::IniFormat);
        QStringList expected = old.allKeys();
        // Taking the key out first keeps it from being listed twice: with a and b present, setting
        // b expects a, b and removing b expects a.
        expected.removeAll(key);
        if (value.isValid())
            expected << key;
        QStringList found = now.allKeys();
        expected.sort();
        found.sort();
        // Compared as text because an INI file gives its values back as strings: a stored 5
        // returns as "5".
        if (found != expected || now.value(key).toString() != value.toString())
            return fail(
                error, QStringLiteral("the scratch copy in %1 is not whole").arg(scratch.path()));
    }

    QString why;
    if (!writeWholeFile(path, after, &why))
        return fail(error, why);
    QByteArray onDisk;
    if (!readAll(path, &onDisk) || onDisk != after) {
        // Should the disk hold something else, the old text is put back as
        // far as it can be.
        if (existed)
            writeWholeFile(path, before);
        return fail(error, QStringLiteral("%1 does not read back as written").arg(path));
    }
    return true;
}
