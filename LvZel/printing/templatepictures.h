#pragma once

#include <QPixmap>
#include <QString>

class ReportPage;

// The background pictures of template files, decoded once for the run and
// shared by the print dialog's preview and every print of the kind: decoding
// two scanned pages is most of the time a template takes to load. They are
// kept while the file stays as it was (same size, modification and change
// time); a file written since is read again. The pictures of the templates
// used last are kept up to a bounded amount of memory (a 300-dpi A4 page
// alone takes about 33 MiB).
class TemplatePictures
{
public:
    TemplatePictures() = delete;

    // Reads the template file at path into page, a fresh page, as
    // ReportPage::loadFromFile() does. With withPictures the page gets the
    // file's background pictures, decoded now only when the file has not
    // been decoded as it is; without, it gets none.
    static bool load(ReportPage &page, const QString &path, bool withPictures = true);

    // The first background picture of the template at path; null when the
    // file cannot be read or has none.
    static QPixmap first(const QString &path);

    // Upper bound of the memory the kept pictures take.
    static constexpr int maxKiB = 160 * 1024;
};
