#pragma once

#include "lvreport_global.h"

#include <QString>
#include <QtGlobal>

// The designer's move keys: W, A, S and D nudge the selected field. They act
// by their place on the keyboard, so that they work under any layout: by the
// native scan code where the platform gives one, else by the Latin letter or
// the Cyrillic letter that a Russian layout puts on the same key (Ц, Ф, Ы, В).
namespace movekey {

// The direction key moves the selected field in; Qt::NoArrow for any other
// key. key is QKeyEvent::key(), text its text, scanCode its native scan code
// (0 where the platform gives none).
LVREPORT_EXPORT Qt::ArrowType direction(int key, const QString &text, quint32 scanCode);

} // namespace movekey
