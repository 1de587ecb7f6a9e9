#pragma once

#include <QString>

// What one attempt to open the register found. The storage layer never asks
// the user: the start-up reads this and asks, then tries again as the answer
// says (see Database::open() and the steps beside it).
struct OpenResult
{
    enum State {
        // The database object exists and the register takes writes.
        Opened,
        // The database object exists; the register (or its folder) takes
        // no writes.
        ReadOnly,
        // The database object exists, but its connection could not be
        // opened (error says why); nothing of the file was changed.
        NotConnected,
        // Another copy of the program or another program holds the file.
        Busy,
        // The file is no register of this program or fails the structure
        // check; empty tells whether it holds no bytes at all.
        Damaged,
        // The place cannot be opened, locked or read (error says why): that
        // says nothing about the file, which stays as it is.
        CannotOpen,
        // No register, but beside it lies other, the newest file a
        // cut-short restore or replacement left.
        Leftover,
        // The damaged register could not be renamed to other; it is left
        // as it was.
        NotSetAside,
        // The leftover other could not be put in the register's place; it
        // is left as it was.
        LeftoverNotTaken,
    };

    State state = CannotOpen;
    // The register's file.
    QString path;
    // SQLite's own words on what stood in the way (NotConnected, Busy,
    // Damaged, CannotOpen).
    QString error;
    // The leftover (Leftover, LeftoverNotTaken) or the name the damaged
    // register was to take (NotSetAside).
    QString other;
    bool empty = false;

    // Whether the database object exists after the attempt.
    bool hasInstance() const
    {
        return state == Opened || state == ReadOnly || state == NotConnected;
    }
};
