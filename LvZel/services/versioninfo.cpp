/*
 * Parses the update information, picks the version and link of one product and compares that
 * version with the installed one. Each way out returns a VersionCheck that carries a text: input
 * that cannot be used leaves isNewer false with one of three error texts, so the caller needs no
 * separate error path.
 */
#include "versioninfo.h"

#include "lvlog.h"

#include <QDomDocument>
#include <QStringList>

VersionCheck checkVersionInfo(
    const QByteArray &data, const QString &productName, int major, int minor, int patch)
{
    VersionCheck result;

    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(data, false, &message, &line, &column)) {
        LV_LOG << "Error: Parse error at line " << line << ", "
               << "column " << column << ": " << message << "Loading default config";
        // The number of full stops tells the causes apart.
        result.text = QStringLiteral("Что-то пошло не так.");
        return result;
    }

    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("lv-versions")) {
        LV_LOG << "Error: Not version info file";
        result.text = QStringLiteral("Что-то пошло не так...");
        return result;
    }

    QString versionText;
    QString link;
    // The search does not stop at the first match: with several entries of the same product, the
    // last value read for each field wins. If there is no entry, versionText stays empty and the
    // split below rejects it.
    for (QDomElement product = root.firstChildElement(); !product.isNull();
         product = product.nextSiblingElement()) {
        if (product.tagName() != productName)
            continue;
        for (QDomElement child = product.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            if (child.tagName() == QLatin1String("lastVersion"))
                versionText = child.text();
            else if (child.tagName() == QLatin1String("downloadLink"))
                link = child.text();
        }
    }

    // "1.2" gives two parts and an empty text gives one, so both are refused. "1..2" gives three,
    // because empty parts are kept, and its middle part reads as 0.
    const QStringList parts = versionText.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 3) {
        result.text = QStringLiteral("Что-то пошло не так..");
        return result;
    }

    // Each part keeps its low 8 bits; a part that is no number reads as 0.
    const quint8 newest[3] = { quint8(parts[0].toLongLong(nullptr, 10)),
        quint8(parts[1].toLongLong(nullptr, 10)), quint8(parts[2].toLongLong(nullptr, 10)) };
    const quint8 own[3] = { quint8(major), quint8(minor), quint8(patch) };
    bool newer = false;
    // The first part that differs decides, from major to patch: 2.0.1 is newer than 1.9.9 although
    // 0 is less than 9. Equal versions run through the loop and leave newer false.
    for (int i = 0; i < 3; ++i) {
        if (newest[i] != own[i]) {
            newer = newest[i] > own[i];
            break;
        }
    }

    result.isNewer = newer;
    result.text = newer ? link : QStringLiteral("Установлена последняя версия программы.");
    return result;
}
