/*
 * Copies the templates built into the program's resources to a data directory on disk.
 * installFactoryTemplates walks the report registry and, for each kind, rewrites the factory copy
 * when its bytes differ and creates the user's copy when it is absent. A failure on one template
 * is logged and remembered in the result, and the loop goes on with the next.
 */
#include "factorytemplates.h"

#include "lvlog.h"
#include "reportinfo.h"
#include "savefilecommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// ok tells an unreadable file from an empty one, as both give an empty array.
QByteArray readAll(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QString error;
    if (!writeWholeFile(path, content, &error)) {
        LV_LOG << "cannot write template" << path << error;
        return false;
    }
    return true;
}

} // namespace

QString factoryTemplatePath(const QString &templateName)
{
    return QStringLiteral(":/reports/") + templateFileName(templateName);
}

bool installFactoryTemplates(const QString &dataDir)
{
    // Without this the loop could run over an empty registry, install nothing and still return
    // true.
    ReportList::init();
    const QString defaults = dataDir + QStringLiteral("/default_reports");
    const QString reports = dataDir + QStringLiteral("/reports");
    bool allWritten = QDir().mkpath(defaults) && QDir().mkpath(reports);
    if (!allWritten)
        LV_LOG << "cannot create the template folders in" << dataDir;

    for (const ReportInfo *info : qAsConst(ReportList::reports)) {
        const QString fileName = templateFileName(info->templateName);
        bool ok = false;
        const QByteArray shipped = readAll(factoryTemplatePath(info->templateName), &ok);
        if (!ok) {
            LV_LOG << "no shipped template" << fileName;
            allWritten = false;
            continue;
        }
        // The factory copy follows the program; a user's template is kept.
        const QString factoryCopy = defaults + QLatin1Char('/') + fileName;
        bool same = false;
        if (QFileInfo::exists(factoryCopy)) {
            bool readOk = false;
            // An unreadable copy comes back as an empty array, so readOk keeps it from counting as
            // equal; the left side of && runs first and has set it by then.
            same = readAll(factoryCopy, &readOk) == shipped && readOk;
        }
        if (!same && !writeFile(factoryCopy, shipped))
            allWritten = false;

        const QString userCopy = reports + QLatin1Char('/') + fileName;
        if (!QFileInfo::exists(userCopy) && !writeFile(userCopy, shipped))
            allWritten = false;
    }
    return allWritten;
}
