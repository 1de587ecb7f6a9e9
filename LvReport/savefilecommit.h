#pragma once

#include <QSaveFile>
#include <QString>

// Finishes a file written whole through QSaveFile. commit() alone renames the
// file into place even when the last flush of the device's write buffer
// (16 KiB) fails, as it does on a full disk: a small file would replace the
// old one empty or cut, and the save would count as done. The buffer is
// flushed and checked first; on any failure the new file is dropped, the old
// one stays as it was, and error (when given) says why.
inline bool commitSaveFile(QSaveFile &file, QString *error = nullptr)
{
    if (!file.flush()) {
        if (error)
            *error = file.errorString();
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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        return false; // the unfinished file goes with the object
    }
    return commitSaveFile(file, error);
}
