#include "movekey.h"

namespace movekey {

namespace {

struct MoveKey
{
    Qt::ArrowType direction;
    int latin; // Qt key code
    char16_t cyrillic; // upper case, as QKeyEvent::key() gives it
    quint32 scanCode; // the platform's native code of the key's place
};

// Native scan codes: the PC set on Windows; elsewhere the X keycodes that
// XCB and Wayland report (evdev codes plus 8).
#ifdef Q_OS_WIN
constexpr quint32 kW = 0x11, kA = 0x1e, kS = 0x1f, kD = 0x20;
#else
constexpr quint32 kW = 25, kA = 38, kS = 39, kD = 40;
#endif

constexpr MoveKey kKeys[] = {
    { Qt::UpArrow, Qt::Key_W, u'Ц', kW },
    { Qt::LeftArrow, Qt::Key_A, u'Ф', kA },
    { Qt::DownArrow, Qt::Key_S, u'Ы', kS },
    { Qt::RightArrow, Qt::Key_D, u'В', kD },
};

} // namespace

Qt::ArrowType direction(int key, const QString &text, quint32 scanCode)
{
    for (const MoveKey &k : kKeys) {
        // The key's place decides wherever it is known: under a layout that
        // puts other letters there, the same keys still move the field.
        if (scanCode != 0) {
            if (scanCode == k.scanCode)
                return k.direction;
            continue;
        }
        if (key == k.latin || key == int(k.cyrillic))
            return k.direction;
        if (text.size() == 1 && text.at(0).toUpper() == QChar(k.cyrillic))
            return k.direction;
    }
    return Qt::NoArrow;
}

} // namespace movekey
