#include "templatecache.h"

#include "reportpage.h"

TemplateCache::TemplateCache(ReportPage &page)
    : m_background(page.backgroundImage)
    , m_background2(page.backgroundImage2)
    , m_empty(false)
{
    // The pictures stay decoded (and shared) instead of going through PNG and
    // Base64 for every page.
    page.backgroundImage = QPixmap();
    page.backgroundImage2 = QPixmap();
    page.writeJson(m_json);
    page.backgroundImage = m_background;
    page.backgroundImage2 = m_background2;
}

ReportPage *TemplateCache::newPage(QObject *parent, QPrinter *printer) const
{
    auto *page = new ReportPage(parent, printer);
    page->readJson(m_json);
    page->backgroundImage = m_background;
    page->backgroundImage2 = m_background2;
    return page;
}
