#pragma once

#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include <cerrno>

// Why a write to file failed. A write cut short (no space left, the file too
// large) leaves Qt's file device without a text of its own, and it then says
// only "Unknown error"; the system's cause, errno as the failing write left
// it, is named instead.
inline QString writeFailure(const QFileDevice &file, int cause)
{
    const QString said = file.errorString();
    if (cause != 0 && (said.isEmpty() || said == QIODevice::tr("Unknown error")))
        return qt_error_string(cause);
    return said;
}

// Finishes a file written whole through QSaveFile. commit() alone renames the
// file into place even when the last flush of the device's write buffer
// (16 KiB) fails, as it does on a full disk: a small file would replace the
// old one empty or cut, and the save would count as done. The buffer is
// flushed and checked first; on any failure the new file is dropped, the old
// one stays as it was, and error (when given) says why.
inline bool commitSaveFile(QSaveFile &file, QString *error = nullptr)
{
    errno = 0;
    if (!file.flush()) {
        const int cause = errno;
        if (error)
            *error = writeFailure(file, cause);
        file.cancelWriting();
        file.commit(); // removes the cancelled file
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Writes bytes as the whole of the file at path, by commitSaveFile(): the old
// file stays unless the new one reached the disk whole.
inline bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int cause = errno;
        if (error)
            *error = writeFailure(file, cause);
        return false; // the unfinished file goes with the object
    }
    return commitSaveFile(file, error);
}
