#include "spellcheckerready.h"

SpellCheckerReady *SpellCheckerReady::instance()
{
    // Left to the process's end: a load finishing during shut-down may
    // still post to it.
    static auto *ready = new SpellCheckerReady;
    return ready;
}
