#pragma once

#include <QDateTime>
#include <QString>

// Where the program keeps its files. Plain functions, no state.
class DataPaths
{
public:
    DataPaths() = delete;

    // The organisation that names the settings and data folders.
    static QString organizationName();
    // The program's name as its files carry it: the settings folder, the
    // register "<name>.db", its ".bak" copies and the settings group. The
    // product identity takes its name from here.
    static QString applicationName();

    // Folder of the user-scope INI settings file of the organisation and
    // application (on Linux $XDG_CONFIG_HOME/<organization>).
    static QString settingsDirectory(const QString &organization, const QString &application);

    // Default data directory when the user has not chosen one. On Windows
    // the folder of the all-users INI settings; elsewhere that folder is
    // writable only by root, so the user's data location is used instead
    // ($XDG_DATA_HOME/<organization>, normally ~/.local/share/<organization>).
    static QString defaultDataDirectory(const QString &organization, const QString &application);

    // dir + "/" + product + when as "_hh-mm_dd-MM-yyyy" + ".bak"; when that
    // name is taken, "_2", "_3", ... before ".bak" until one is free.
    static QString timestampedBackupPath(
        const QString &dir, const QString &product, const QDateTime &when);

    // Whether two paths name the same existing file (links followed).
    static bool isSameFile(const QString &a, const QString &b);

    // The note in the default data directory that names the folder the
    // data went to when the user chose another one: a settings file that
    // lost "dataPath" (emptied on a full disk) would otherwise send the next
    // start to the default folder as if it were the first.
    static QString relocationNotePath(const QString &defaultDir);
    // The folder the note names, absolute; empty without a note or when it
    // names the default folder itself.
    static QString relocatedDataFolder(const QString &defaultDir);
    // Makes the note name folder (the default folder itself: no note), written
    // whole or not at all. False with the reason in *error.
    static bool writeRelocationNote(
        const QString &defaultDir, const QString &folder, QString *error = nullptr);

    // Creates a missing folder (and its missing parents, as usual) whose
    // last level only its owner may enter (0700), whatever the umask. An
    // existing folder is left as it is. True when the folder exists after.
    static bool makePrivateDirectory(const QString &path);
    // Creates a missing file empty and readable and writable by its owner
    // only (0600), whatever the umask. An existing file is left as it is
    // (its mode may be an administrator's choice). True when the file
    // exists after.
    static bool createPrivateFile(const QString &path);
};
