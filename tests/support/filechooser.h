#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace lvtest {

// A ModalAnswerer handler for a file dialog: types path over the name it
// offers and presses Enter (a bare name lands in the folder the dialog
// shows), or rejects the dialog when path is empty. When proposed is
// given it receives the dialog's title, "|" and the file name it offered.
// Anything but a file dialog with a name field fails the test.
std::function<void(QWidget *)> chooseFile(const QString &path, QString *proposed = nullptr);

} // namespace lvtest
