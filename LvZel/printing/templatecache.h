#pragma once

#include <QJsonObject>
#include <QPixmap>

class QObject;
class QPrinter;
class ReportPage;

// A template loaded once and stamped onto fresh pages: the page set-up and
// fields as JSON, and the two background pictures already decoded. A batch
// print gives every record a page of its own without reading, parsing and
// decoding the template file again for each one.
class TemplateCache
{
public:
    TemplateCache() = default;
    // Takes the template as the loaded page holds it.
    explicit TemplateCache(ReportPage &loaded);

    bool isEmpty() const { return m_empty; }
    // A new page (QObject parent as given) holding the template; it prints
    // on printer when one is given (owned by the caller), else on its own.
    ReportPage *newPage(QObject *parent, QPrinter *printer = nullptr) const;

private:
    QJsonObject m_json; // without the pictures
    QPixmap m_background;
    QPixmap m_background2;
    bool m_empty = true;
};
