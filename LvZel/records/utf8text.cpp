/*
 * Walks the bytes once from the front, taking each sequence's length from its lead byte, and
 * returns false at the first malformed or refused sequence.
 */
#include "utf8text.h"

bool isPlainUtf8(const char *bytes, size_t size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *end = s + size;
    while (s < end) {
        const unsigned char c = *s;
        if (c < 0x80) {
            if (c == 0)
                return false;
            ++s;
            continue;
        }
        const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
        // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            // The length is tested first, so s[1] is not read past the end.
            if (end - s < 2 || !continuation(s[1]))
                return false;
            s += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - s < 3 || !continuation(s[1]) || !continuation(s[2]))
                return false;
            const unsigned cp = ((c & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; EF BB BF gives
            // 0xFEFF.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFEFF || cp >= 0xFFFE)
                return false;
            s += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (end - s < 4 || !continuation(s[1]) || !continuation(s[2]) || !continuation(s[3]))
                return false;
            const unsigned cp = ((c & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6)
                | (s[3] & 0x3Fu);
            // F4 90 80 80 gives 0x110000, one past the limit.
            if (cp < 0x10000 || cp > 0x10FFFF)
                return false;
            s += 4;
        } else {
            return false; // a continuation byte, or a lead byte no valid form has
        }
    }
    // Empty input also ends here, as true.
    return true;
}
