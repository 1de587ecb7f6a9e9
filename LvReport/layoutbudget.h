#pragma once

#include "lvreport_global.h"

#include <QtGlobal>

#include <algorithm>

class AbstractField;
class QPaintDevice;
class ReportPage;

// What one pass over a page's fields may lay out: fields, table cells,
// characters of text and the modules of QR symbols. Each field is bounded on
// its own (a table has at most 255 x 255 cells, a text 100,000 characters, a
// QR symbol 177 x 177 modules), but a template may hold many such fields,
// and a page of them would take minutes to lay out. A pass ends when a field
// at or before the last one is laid out again, or when another device or
// page offset is painted; the next pass starts afresh. A real page uses a
// small part of it.
class LVREPORT_EXPORT LayoutBudget
{
public:
    // About 60 rows of 30 columns on a page, several times over.
    static constexpr int maxCells = 10000;
    // Two fields of the longest text a field may carry.
    static constexpr qint64 maxCharacters = 200000;
    // A blank of many boxes has a few hundred fields; even those that are
    // drawn empty cost a pass their layout.
    static constexpr int maxFields = 2000;
    // Ten QR symbols of the largest size (a blank carries one or two): the
    // cost of encoding a text and of drawing its modules one by one, above
    // all into a PDF, grows with the modules.
    static constexpr qint64 maxQrModules = 10 * 177 * 177;

    // Called as field begins its part of the pass over page; false once the
    // pass has laid out maxFields fields: this one is left out.
    bool enter(const ReportPage &page, const AbstractField *field,
        const QPaintDevice *device = nullptr, double offset = 0);
    // Whether a further QR symbol may be encoded and drawn: false once the
    // symbols before it have spent the modules. The symbol that crosses the
    // bound is still drawn, so a pass ends within one symbol of it.
    bool qrSymbolAllowed();
    // The modules (side squared) of a symbol that was drawn.
    void takeQrModules(qint64 modules) { m_qrModules += std::max<qint64>(0, modules); }
    // One more cell; false once the cells are spent.
    bool takeCell();
    // How many of wanted characters may still be laid out (and are taken).
    int takeCharacters(int wanted);

    bool cellsSpent() const { return m_cells >= maxCells; }
    int cellsTaken() const { return std::min(m_cells, maxCells); }
    qint64 charactersTaken() const { return m_characters; }
    bool fieldsSpent() const { return m_fields >= maxFields; }
    int fieldsTaken() const { return std::min(m_fields, maxFields); }
    bool qrModulesSpent() const { return m_qrModules >= maxQrModules; }
    qint64 qrModulesTaken() const { return m_qrModules; }

private:
    int m_cells = 0;
    qint64 m_characters = 0;
    int m_fields = 0;
    qint64 m_qrModules = 0;
    bool m_qrSpentLogged = false;
    int m_lastIndex = -1;
    const QPaintDevice *m_device = nullptr;
    double m_offset = 0;
};
