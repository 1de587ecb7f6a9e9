#pragma once

#include <QString>

// Whether a downloaded picture may be decoded at all: a gif, png or jpeg
// whose header gives no more than 4096 x 4096 pixels.
bool isAcceptablePicture(const QString &path);
