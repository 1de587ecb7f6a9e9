/*
 * Keeps a plain UTF-8 list of downloaded picture names in a folder. Reading filters the lines,
 * writing replaces the whole file, and adding is a read followed by a write, so the file is the
 * only state.
 */
#include "downloadlist.h"

#include "lvlog.h"
#include "producttypeinfo.h"
#include "savefilecommit.h"
#include "weburl.h"

#include <QDir>
#include <QFile>

QString downloadListPath(const QString &folder)
{
    // Named after the program: another of the organisation's programs may
    // keep a list of its own there.
    return QDir(folder).filePath(ProductTypeInfo::productName() + QStringLiteral("-downloads.txt"));
}

QStringList readDownloadList(const QString &folder)
{
    QFile file(downloadListPath(folder));
    // A list that cannot be opened, such as before the first download, reads as empty.
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList names;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // Trimming also removes the carriage return of a file saved with Windows line ends.
        const QString name = QString::fromUtf8(line.trimmed());
        if (isAllowedDownloadName(name, DownloadKind::Picture) && !names.contains(name))
            names << name;
    }
    return names;
}

bool writeDownloadList(const QString &folder, const QStringList &names)
{
    QByteArray bytes;
    for (const QString &name : names)
        bytes += name.toUtf8() + '\n';
    QString error;
    if (!writeWholeFile(downloadListPath(folder), bytes, &error)) {
        LV_LOG << "cannot write the list of downloads" << downloadListPath(folder) << error;
        return false;
    }
    return true;
}

// A name already listed counts as success without a write. Otherwise the rewrite also drops lines
// that reading rejected.
bool addToDownloadList(const QString &folder, const QString &name)
{
    QStringList names = readDownloadList(folder);
    if (names.contains(name))
        return true;
    names << name;
    return writeDownloadList(folder, names);
}
