#include "layoutbudget.h"

#include "lvlog.h"
#include "reportpage.h"

#include <algorithm>

void LayoutBudget::enter(
    const ReportPage &page, const AbstractField *field, const QPaintDevice *device, double offset)
{
    // A pass walks the fields in order: the next one is looked at first.
    int index = m_lastIndex + 1;
    if (page.fields.value(index) != field)
        index = page.fields.indexOf(const_cast<AbstractField *>(field));
    if (index <= m_lastIndex || device != m_device || offset != m_offset) {
        m_cells = 0;
        m_characters = 0;
    }
    m_lastIndex = index;
    m_device = device;
    m_offset = offset;
}

bool LayoutBudget::takeCell()
{
    if (m_cells >= maxCells) {
        if (m_cells == maxCells) {
            LV_LOG << "page lays out more than" << maxCells << "cells: the rest is left out";
            ++m_cells; // logged once a pass
        }
        return false;
    }
    ++m_cells;
    return true;
}

int LayoutBudget::takeCharacters(int wanted)
{
    const qint64 left = std::max<qint64>(0, maxCharacters - m_characters);
    const int granted = int(std::min<qint64>(std::max(0, wanted), left));
    if (granted < wanted && left > 0)
        LV_LOG << "page lays out more than" << maxCharacters << "characters: the rest is left out";
    m_characters += granted;
    return granted;
}
