#pragma once

// Long work on the GUI thread (import, exports, batch printing, backup,
// restore, a register refresh): shows the wait cursor for as long as the
// object lives, on every exit path. With repaint, the window is repainted
// first, so a dialog or box that just closed is not left painted over the
// register while the work runs; user input stays queued meanwhile.
class BusyCursor
{
public:
    explicit BusyCursor(bool repaint = true);
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    // Whether some BusyCursor is active now.
    static bool isActive();

private:
    bool m_set = false;
};

// A box raised during long work shows the normal pointer while it is open.
class NormalCursorScope
{
public:
    NormalCursorScope();
    ~NormalCursorScope();
    NormalCursorScope(const NormalCursorScope &) = delete;
    NormalCursorScope &operator=(const NormalCursorScope &) = delete;

private:
    bool m_set = false;
};
