#pragma once

#include <QString>

// The templates the program ships (resource folder ":/reports/"), one per
// blank-form kind, named "<templateName>.lvrpt".
QString factoryTemplatePath(const QString &templateName);

// Puts the shipped templates into a data directory: "default_reports" gets
// the current factory copy of every template (the restore source), and
// "reports" gets each template it lacks; a template already in "reports" is
// never overwritten. Folders are created as needed. Returns false when a
// file could not be written (the reason is logged).
bool installFactoryTemplates(const QString &dataDir);
