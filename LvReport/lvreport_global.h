/*
 * Exports the library's symbols while it is built and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(LVREPORT_LIBRARY)
#define LVREPORT_EXPORT Q_DECL_EXPORT
#else
#define LVREPORT_EXPORT Q_DECL_IMPORT
#endif
