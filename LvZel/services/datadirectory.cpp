/*
 * Compares, probes and fills data directories, and puts factory templates back. copyDataFile()
 * does the actual writing, and restoreFactoryTemplates() calls it once for each template it finds.
 * Failures come back as return values and error texts, with log lines for the templates, so a
 * caller can decide what to tell the user.
 */
#include "datadirectory.h"

#include "datapaths.h"
#include "lvlog.h"
#include "producttypeinfo.h"
#include "savefilecommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QString defaultDataDirectory()
{
    return DataPaths::defaultDataDirectory(
        DataPaths::organizationName(), ProductTypeInfo::productName());
}

QStringList dataDirectoryFiles(const QStringList &templateFiles)
{
    QStringList files;
    for (const QString &fileName : templateFiles)
        files << QStringLiteral("reports/") + fileName;
    files << QStringLiteral("dict/ru_RU.aff") << QStringLiteral("dict/ru_RU.dic")
          << ProductTypeInfo::productName() + QStringLiteral(".db");
    return files;
}

bool isSameDirectory(const QString &a, const QString &b)
{
    // stat() answers for directories too, and follows links.
    if (DataPaths::isSameFile(a, b))
        return true;
    // Reached for paths that do not exist or are different directories. "/a/b/../c/" and "/a/c"
    // both clean to "/a/c" and so count as the same.
    return QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}

// Making a folder tests what the system really allows, including access lists and read-only
// mounts, which permission bits may not show. The probe's destructor removes the folder on return.
bool canWriteInDirectory(const QString &directory)
{
    QTemporaryDir probe(QDir(directory).filePath(QStringLiteral("Temp-XXXXXX")));
    return probe.isValid();
}

// The steps keep an order: write everything, flush to the system, sync to the disk, then commit.
// Syncing without the flush would miss bytes still held in the QSaveFile buffer.
bool copyDataFile(const QString &source, const QString &target, QString *error)
{
    if (DataPaths::isSameFile(source, target))
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    // Writes go to a temporary file until the commit, so an early return leaves the target
    // untouched.
    QSaveFile out(target);
    const bool replacing = QFileInfo::exists(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    // A new copy is as private as its source (the register is the owner's
    // alone); a file that is replaced keeps its own mode.
    if (!replacing)
        out.setPermissions(in.permissions());
    QByteArray chunk;
    while (!in.atEnd()) {
        // Reads up to 1 MiB at a time, which keeps memory use small for a large database; a file
        // of 2.5 MiB takes three rounds.
        chunk = in.read(1 << 20);
        // An empty chunk alone is no failure; the read error decides.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            if (error)
                *error = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            // A short write sets no error that commit() would see.
            if (error)
                *error = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
#ifdef Q_OS_UNIX
    // On the disk before a move removes the source.
    if (out.flush())
        ::fsync(out.handle());
#endif
    return commitSaveFile(out, error);
}

QStringList restoreFactoryTemplates(
    const QString &defaultDir, const QString &dataDir, const QStringList &templateFiles)
{
    const QDir factory(QDir(defaultDir).filePath(QStringLiteral("default_reports")));
    const QString reports = QDir(dataDir).filePath(QStringLiteral("reports"));
    // A failure here does not end the run: templates that then cannot be copied are named in the
    // returned list.
    if (!QDir().mkpath(reports))
        LV_LOG << "cannot create" << reports;

    QStringList notRestored;
    for (const QString &fileName : templateFiles) {
        const QString source = factory.filePath(fileName);
        if (!QFileInfo(source).isFile()) {
            LV_LOG << "no factory template" << source;
            notRestored << fileName;
            continue;
        }
        // Declared inside the loop, so that a logged reason belongs to this template and not to an
        // earlier one.
        QString error;
        if (!copyDataFile(source, QDir(reports).filePath(fileName), &error)) {
            LV_LOG << "cannot restore" << fileName << error;
            notRestored << fileName;
        }
    }
    return notRestored;
}
