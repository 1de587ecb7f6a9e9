/*
 * Copies the system's ru_RU word and affix files into the data directory, through copyFile() for
 * each file still missing. The affix file is taken from the folder where the word file was found,
 * and both must be there before the target folder is created. A failed copy ends the run, and a
 * later call goes on with what is still missing.
 */
#include "spelldictionary.h"

#include "lvlog.h"
#include "savefilecommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

bool copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        LV_LOG << "cannot read" << from << source.errorString();
        return false;
    }
    // Written whole or not at all: the checker would load a cut dictionary.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        LV_LOG << "cannot write" << to << target.errorString();
        return false;
    }
    while (!source.atEnd()) {
        // Copies in pieces of at most 1 MiB (1 << 20 bytes), so memory use does not grow with the
        // dictionary. An empty piece before the end of the source means a read error, and a short
        // write counts as a failure too.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            LV_LOG << "cannot copy" << from << "to" << to;
            target.cancelWriting();
            return false;
        }
    }
    QString error;
    if (!commitSaveFile(target, &error)) {
        LV_LOG << "cannot write" << to << error;
        return false;
    }
    return true;
}

} // namespace

bool installSpellDictionary(const QString &dataDir)
{
    const QString systemDic = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("hunspell/ru_RU.dic"));
    if (systemDic.isEmpty()) {
        LV_LOG << "no system spelling dictionary ru_RU";
        return false;
    }
    // Not located on its own: a second search could find the affix file of another installation,
    // whose flags need not fit this word list.
    const QString systemAff = QFileInfo(systemDic).path() + QStringLiteral("/ru_RU.aff");
    if (!QFileInfo(systemAff).isFile()) {
        LV_LOG << "no affix file beside" << systemDic;
        return false;
    }

    const QString dict = dataDir + QStringLiteral("/dict");
    if (!QDir().mkpath(dict)) {
        LV_LOG << "cannot create" << dict;
        return false;
    }
    // The affix file first: the word file's presence makes a checker, so it
    // never stands there without its affix file.
    bool ok = true;
    for (const QString &ext : { QStringLiteral(".aff"), QStringLiteral(".dic") }) {
        const QString target = dict + QStringLiteral("/ru_RU") + ext;
        if (QFileInfo::exists(target))
            continue;
        if (!copyFile(ext == QLatin1String(".aff") ? systemAff : systemDic, target)) {
            ok = false;
            // After a failed ".aff" the ".dic" must not be copied, or the word file would stand
            // there alone.
            break;
        }
    }
    return ok;
}
