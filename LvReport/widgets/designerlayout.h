#pragma once

#include "lvreport_global.h"

#include <QSize>

// How the designer window opens when no layout of the user's is stored:
// the window's size and how its width is shared between the canvas and the
// two docks. Plain arithmetic, apart from the widgets.
namespace designerlayout {

// Smallest comfortable first window.
constexpr int kFirstWidth = 1200;
constexpr int kFirstHeight = 800;

// The first window's size on a screen area of available size: 1200 x 800
// where it fits, else the whole area, shown maximised.
struct FirstWindow
{
    QSize size;
    bool maximised = false;
};
LVREPORT_EXPORT FirstWindow firstWindow(const QSize &available);

// The widths of the properties and the data dock in a window windowWidth
// wide: the canvas keeps at least half of it (less the separators); the
// properties dock gets the width it asks for first, the data dock the rest,
// each within [minimum, maximum].
struct DockWidths
{
    int properties = 0;
    int data = 0;
};
LVREPORT_EXPORT DockWidths dockWidths(
    int windowWidth, int propertiesWanted, int minimum, int maximum, int separators);

} // namespace designerlayout
