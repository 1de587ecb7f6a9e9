/*
 * Resolves a report type to its template's path through ReportInfo, and hands the picture over
 * only when that path passes isTemplateFile().
 */
#include "templatefile.h"

#include "database.h"
#include "lvlog.h"
#include "reportinfo.h"
#include "templatepictures.h"

#include <QFileInfo>

QString templateFilePath(ReportList::ReportType type)
{
    const ReportInfo *info = ReportList::reportInfo(type);
    if (!info)
        return QString();
    return Database::dataPath() + QStringLiteral("/reports/")
        + templateFileName(info->templateName);
}

bool isTemplateFile(const QString &path)
{
    const QFileInfo info(path);
    // QFileInfo follows symbolic links, so a link to a regular file counts, while a directory does
    // not.
    return !path.isEmpty() && info.exists() && info.isFile();
}

QPixmap templatePixmap(ReportList::ReportType type)
{
    const QString path = templateFilePath(type);
    if (!isTemplateFile(path)) {
        LV_LOG << "cant find report file" << path;
        return QPixmap();
    }
    return TemplatePictures::first(path);
}
