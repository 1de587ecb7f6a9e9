#pragma once

#include <QJsonObject>
#include <QPixmap>

class QObject;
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
    // A new page (QObject parent as given) holding the template.
    ReportPage *newPage(QObject *parent) const;

private:
    QJsonObject m_json; // without the pictures
    QPixmap m_background;
    QPixmap m_background2;
    bool m_empty = true;
};
