#pragma once

#include <QObject>

// Announces on the GUI thread that the one spell checker, loaded on a
// worker thread at start-up, has arrived (startSpellCheckerLoad()): the
// forms opened while it was loading check their fields then. One object
// for the process, never deleted.
class SpellCheckerReady : public QObject
{
    Q_OBJECT
public:
    static SpellCheckerReady *instance();

signals:
    void ready();

private:
    SpellCheckerReady() = default;
};
