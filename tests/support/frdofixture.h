/*
 * Fills the database with records for a test and reads the resulting workbook back as JSON. The
 * insert helpers go through lvtest::insertRow, and a shared zelId ties the ZelFrdo and ZelDetails
 * rows together. After the code under test has written a workbook, readBack() runs the Python
 * script on it and gives one object per sheet, from which cell() takes single values.
 */
#pragma once

// Records for the FRDO export and the control draft, and their sheets read
// back with openpyxl (values and styles), shared by the tests of both.

#include "filechooser.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QVariantMap>
#include <QtDebug>

#include <functional>

namespace frdotest {

// Reads a workbook back with openpyxl: per sheet its name, merged ranges,
// every cell with a value (text, type, font, alignment, borders), custom row
// heights and custom column widths.
inline const char *const DumpScript = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            b = c.border
            cells[c.coordinate] = {
                'v': c.value if isinstance(c.value, str) else repr(c.value),
                't': c.data_type, 'size': c.font.sz, 'bold': bool(c.font.b),
                'wrap': bool(c.alignment.wrap_text),
                'h': c.alignment.horizontal, 'va': c.alignment.vertical,
                'border': [b.left.style, b.right.style, b.top.style, b.bottom.style]}
    out.append({'name': ws.title,
                'merged': sorted(str(r) for r in ws.merged_cells.ranges),
                'cells': cells,
                'heights': {str(k): d.height for k, d in ws.row_dimensions.items()
                            if d.height is not None},
                'widths': [[d.min, d.max, d.width] for k, d in ws.column_dimensions.items()
                           if d.customWidth],
                'maxRow': ws.max_row})
sys.stdout.write(json.dumps(out, ensure_ascii=True))
)PY";

// The path becomes the script's sys.argv[1], and the JSON comes back on standard output. A failed
// run is only logged here: output that does not parse gives an empty array, so a test should check
// the number of sheets before it looks at cells.
inline QJsonArray readBack(const QString &path)
{
    QByteArray out, err;
    const int rc = lvtest::runPython(QString::fromUtf8(DumpScript), {path}, &out, &err);
    if (rc != 0)
        qWarning() << "openpyxl failed" << rc << err;
    return QJsonDocument::fromJson(out).array();
}

// Gives an empty string for a cell without a value, since the script leaves those out. Numbers
// arrive as their Python repr, so the number 17 and the text "17" both read as "17"; the "t" field
// tells them apart.
inline QString cell(const QJsonObject &sheet, const QString &ref)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(ref).toObject()
        .value(QStringLiteral("v")).toString();
}

// Starts from a complete set of defaults, so a test names just the values it cares about.
inline int insertRecord(const QVariantMap &values)
{
    QVariantMap v{{"isTemplate", 0}, {"isExcellent", 0}, {"classNumber", "11"},
                  {"classLetter", "А"}, {"issueDate", "2021-06-25"}, {"birthDate", "2003-04-05"},
                  {"finishYear", "2021"}, {"regNumber", "17"}};
    // Inserting an existing key replaces its value: {"regNumber", "18"} changes that one and keeps
    // the other seven defaults. Keys not among the defaults are added.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        v.insert(it.key(), it.value());
    return lvtest::insertRow(QStringLiteral("ZelDocuments"), v);
}

inline void insertFrdo(int zelId, const QVariantMap &values)
{
    QVariantMap v = values;
    // Set after the copy, so the argument wins over a zelId in values.
    v.insert(QStringLiteral("zelId"), zelId);
    lvtest::insertRow(QStringLiteral("ZelFrdo"), v);
}

inline void insertSubject(int zelId, const QString &name, const QString &rate)
{
    lvtest::insertRow(QStringLiteral("ZelDetails"),
                      {{QStringLiteral("zelId"), zelId}, {QStringLiteral("name"), name},
                       {QStringLiteral("rate"), rate}});
}

using lvtest::chooseFile;

} // namespace frdotest
