#pragma once

#include <cstddef>

// Whether bytes are well-formed UTF-8 that every decoder on the export's
// way reads alike: no overlong form, no surrogate, nothing past U+10FFFF,
// and none of U+0000, U+FEFF, U+FFFE, U+FFFF (SQLite's own decoder turns the
// last two into U+FFFD, a byte-order mark may be dropped, a zero ends a C
// text). Such bytes equal QString::fromUtf8(bytes).toUtf8(), and the string
// SQLite makes of them is that same string.
bool isPlainUtf8(const char *bytes, size_t size);
