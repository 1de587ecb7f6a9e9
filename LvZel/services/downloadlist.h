#pragma once

#include <QString>
#include <QStringList>

// The pictures the file downloader has written into the settings folder,
// listed in a file beside them, one name a line. Only pictures on this list
// are ever removed for a banner list that no longer names them: the folder
// is the organisation's, and its other programs keep files there too.

// The list's file in folder.
QString downloadListPath(const QString &folder);

// The names on the list; names no picture download may take are left out.
QStringList readDownloadList(const QString &folder);

// Replaces the list; false when it could not be written, and the old list
// then stays as it was.
bool writeDownloadList(const QString &folder, const QStringList &names);

// Puts a picture the downloader has just written on the list.
bool addToDownloadList(const QString &folder, const QString &name);
