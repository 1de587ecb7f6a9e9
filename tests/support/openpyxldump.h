#pragma once

// Reads a written workbook back with openpyxl (tests/data/xlsx/dump_workbook.py)
// for the tests of the workbook writer and the exports.

#include "testenvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace xlsxdump {

// The whole dump; an empty object when openpyxl could not read the file
// (the reason in *error).
inline QJsonObject read(const QString &path, QString *error = nullptr)
{
    QFile script(lvtest::testData(QStringLiteral("xlsx/dump_workbook.py")));
    if (!script.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("dump_workbook.py missing");
        return QJsonObject();
    }
    QByteArray out, err;
    const int rc = lvtest::runPython(QString::fromUtf8(script.readAll()), {path}, &out, &err);
    if (rc != 0) {
        if (error)
            *error = QString::fromUtf8(err);
        return QJsonObject();
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &parseError);
    if (error && doc.isNull())
        *error = parseError.errorString();
    return doc.object();
}

// One sheet of a dump.
inline QJsonObject sheet(const QJsonObject &dump, const QString &name)
{
    return dump.value(QStringLiteral("data")).toObject().value(name).toObject();
}

inline QJsonObject cell(const QJsonObject &sheet, const QString &ref)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(ref).toObject();
}

inline QString text(const QJsonObject &sheet, const QString &ref)
{
    return cell(sheet, ref).value(QStringLiteral("value")).toVariant().toString();
}

// "A".."ZZ" of a 1-based column number.
inline QString columnName(int column)
{
    QString name;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        name.prepend(QChar('A' + rem));
        column = (column - 1) / 26;
    }
    return name;
}

inline QString ref(int row, int column)
{
    return columnName(column) + QString::number(row);
}

} // namespace xlsxdump
