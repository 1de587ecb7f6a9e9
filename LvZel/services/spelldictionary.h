#pragma once

#include <QString>

// Puts the system's Russian Hunspell dictionary ("hunspell/ru_RU.aff" and
// ".dic" in the system data folders) into "dict/" of a data directory, file
// by file where one is missing; a file already there is never overwritten.
// Returns false when there is no system dictionary or a file could not be
// written (the reason is logged).
bool installSpellDictionary(const QString &dataDir);
