#pragma once

#include "lvreport_global.h"

#include <QtGlobal>

#include <algorithm>

class AbstractField;
class QPaintDevice;
class ReportPage;

// What one pass over a page's fields may lay out: table cells and
// characters of text. Each field is bounded on its own (a table has at most
// 255 x 255 cells, a text 100,000 characters), but a template may hold many
// such fields, and a page of them would take minutes to lay out. A pass
// ends when a field at or before the last one is laid out again, or when
// another device or page offset is painted; the next pass starts afresh.
// A real page uses a small part of it.
class LVREPORT_EXPORT LayoutBudget
{
public:
    // About 60 rows of 30 columns on a page, several times over.
    static constexpr int maxCells = 10000;
    // Two fields of the longest text a field may carry.
    static constexpr qint64 maxCharacters = 200000;

    // Called as field begins its part of the pass over page.
    void enter(const ReportPage &page, const AbstractField *field,
        const QPaintDevice *device = nullptr, double offset = 0);
    // One more cell; false once the cells are spent.
    bool takeCell();
    // How many of wanted characters may still be laid out (and are taken).
    int takeCharacters(int wanted);

    bool cellsSpent() const { return m_cells >= maxCells; }
    int cellsTaken() const { return std::min(m_cells, maxCells); }
    qint64 charactersTaken() const { return m_characters; }

private:
    int m_cells = 0;
    qint64 m_characters = 0;
    int m_lastIndex = -1;
    const QPaintDevice *m_device = nullptr;
    double m_offset = 0;
};
