#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class AboutDialog;
}

// The heading of the about box before it is wrapped: the product's title
// with version, its build, and the version of the report library.
QString aboutHeading();

// The about box: product title, version and build, the report library's
// version, the description, the history of changes and Qt's own about box.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    // The about box carries its own build number; the product's
    // title-version-build text carries another.
    static constexpr int buildNumber = 1271;

private:
    Ui::AboutDialog *form;
};
