#pragma once

#include <QString>
#include <QStringList>

// Widget-free steps of changing the data directory and of restoring the
// factory templates; the preferences dialog asks the user between them.

// The data directory used when the user has chosen none (absolute).
QString defaultDataDirectory();

// The files that go along when the data directory is copied or moved,
// relative to it, in the order they are handled: the templates (their file
// names, as the printing side registers them: ReportList::templateFileNames()),
// the spell-check dictionary and the database. The data directory's own
// settings files stay where they are.
QStringList dataDirectoryFiles(const QStringList &templateFiles);

// Whether two absolute paths name one directory, however they are spelt
// (links, "." and "..", trailing separators). A path that does not exist is
// compared by its cleaned spelling.
bool isSameDirectory(const QString &a, const QString &b);

// Whether a new folder can be made in the directory. The probe is a fresh
// uniquely named folder, removed again, so no folder of the user is touched.
bool canWriteInDirectory(const QString &directory);

// Copies source to target. An existing target is replaced only once the
// complete copy exists beside it, so a failure leaves it as it was. When
// both name the same file nothing is done and the copy counts as done.
// On failure returns false with the reason in *error.
bool copyDataFile(const QString &source, const QString &target, QString *error = nullptr);

// Replaces the templates named by templateFiles (file names) in
// dataDir/reports by the factory copies in defaultDir/default_reports, each
// only once its new copy is complete. Returns the file names of the
// templates not restored (no factory copy, or the copy failed).
QStringList restoreFactoryTemplates(
    const QString &defaultDir, const QString &dataDir, const QStringList &templateFiles);
