/*
 * Works out the designer's opening size and dock widths by integer arithmetic alone.
 */
#include "designerlayout.h"

#include <algorithm>

namespace designerlayout {

FirstWindow firstWindow(const QSize &available)
{
    if (available.width() >= kFirstWidth && available.height() >= kFirstHeight)
        return { QSize(kFirstWidth, kFirstHeight), false };
    return { available, true };
}

DockWidths dockWidths(
    int windowWidth, int propertiesWanted, int minimum, int maximum, int separators)
{
    // The canvas half is rounded up: 1201 wide with 8 for separators leaves 1201 - 601 - 8 = 592.
    const int forDocks = std::max(0, windowWidth - (windowWidth + 1) / 2 - separators);
    DockWidths w;
    // The data dock's minimum is held back first: of 592, with limits 150 and 400, a wish for 420
    // gets 400 and data 192. Below twice the minimum both docks still get the minimum, at the
    // canvas's cost.
    w.properties = std::clamp(std::min(propertiesWanted, forDocks - minimum), minimum, maximum);
    w.data = std::clamp(forDocks - w.properties, minimum, maximum);
    return w;
}

} // namespace designerlayout
