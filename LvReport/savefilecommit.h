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
