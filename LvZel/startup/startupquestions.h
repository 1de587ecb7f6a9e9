#pragma once

#include <QString>

class QWidget;

// What the program asks and tells while it starts, above the storage layer,
// which only answers what it found: the register held by another program,
// damaged, out of reach, read-only or missing beside a leftover, a second
// copy of the program, a new version. The texts, buttons and defaults are
// the program's own; tests answer the boxes with the modal answerer.
class StartupQuestions
{
public:
    StartupQuestions() = delete;

    // Opens the register as the program starts: asks whenever the attempt
    // found something the user decides (retry a busy or unreachable file,
    // replace a damaged one, take a leftover) and tries again as answered.
    // True when the database object exists. False when the user chose to
    // exit or refused the replacement, or a file could not be moved; no
    // object exists then and the file is untouched.
    static bool openRegister(bool checkStructure = true);
    // Before anything is made in the data folder: when the settings name a
    // folder that is not there (a share not mounted, a relative path) or
    // lost the folder the data were moved to, asks whether to try again,
    // take the default folder (or the one the data went to) or exit. True
    // once a folder is settled; false when the user chose to exit. Nothing
    // is created until the user chose. openRegister() asks this first.
    static bool settleDataFolder();
    // Whether the last openRegister() ended because the register was held
    // by another process and the user chose to exit (the program then ends
    // with 2; any other refusal with 0).
    static bool leftBusy();
    // Whether the register takes no writes now (or is not connected at all).
    static bool registerReadOnly();
    // Tells the user that changes to the register will not be kept.
    static void tellReadOnly(QWidget *parent);

    // Tells the user why the program does not start a second time.
    static void tellAlreadyRunning(const QString &refusalText);

    // Compares and stores "last_started_version"; a user with a data
    // directory of their own who started another version before is told to
    // restore the default templates.
    static void checkLastStartedVersion();
};
