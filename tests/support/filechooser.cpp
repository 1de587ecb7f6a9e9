#include "filechooser.h"

#include "dialogsupport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace lvtest {

std::function<void(QWidget *)> chooseFile(const QString &path, QString *proposed)
{
    return [path, proposed](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            // Closed so that the test fails instead of waiting on it.
            w->close();
            QFAIL("not a file dialog");
        }
        if (proposed)
            *proposed = dialog->windowTitle() + QLatin1Char('|')
                + QFileInfo(dialog->selectedFiles().value(0)).fileName();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // As a user answers it: the offered name typed over, then Enter.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            dialog->reject();
            QFAIL("the file dialog has no name field");
        }
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        dialogtest::typeText(name, path);
        QTest::keyClick(name, Qt::Key_Return);
    };
}

} // namespace lvtest
