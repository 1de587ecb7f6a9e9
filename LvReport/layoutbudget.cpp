/*
 * Counts what one pass over a page has laid out and refuses more once a bound is reached. enter()
 * opens a field's part and decides whether a new pass has begun; the cell, character and QR checks
 * then draw on the counters it last reset, so a field calls enter() before it asks for the rest.
 */
#include "layoutbudget.h"

#include "lvlog.h"
#include "reportpage.h"

#include <algorithm>

bool LayoutBudget::enter(
    const ReportPage &page, const AbstractField *field, const QPaintDevice *device, double offset)
{
    // A pass walks the fields in order: the fields after the last one are
    // looked at first (the canvas skips those it does not show).
    auto *wanted = const_cast<AbstractField *>(field);
    // After field 4 the search starts at 5 and meets the next field at once, where a search from 0
    // would walk the list again for each field.
    int index = page.fields.indexOf(wanted, m_lastIndex + 1);
    if (index < 0)
        index = page.fields.indexOf(wanted);
    if (index <= m_lastIndex || device != m_device || offset != m_offset) {
        m_cells = 0;
        m_characters = 0;
        m_fields = 0;
        m_qrModules = 0;
        m_qrSpentLogged = false;
    }
    m_lastIndex = index;
    m_device = device;
    m_offset = offset;
    if (m_fields >= maxFields) {
        if (m_fields == maxFields) {
            LV_LOG << "page lays out more than" << maxFields << "fields: the rest is left out";
            ++m_fields; // logged once a pass
        }
        return false;
    }
    ++m_fields;
    return true;
}

bool LayoutBudget::qrSymbolAllowed()
{
    if (m_qrModules < maxQrModules)
        return true;
    if (!m_qrSpentLogged) {
        LV_LOG << "page draws more than" << maxQrModules << "QR-code modules: the rest is left out";
        m_qrSpentLogged = true;
    }
    return false;
}

bool LayoutBudget::takeCell()
{
    if (m_cells >= maxCells) {
        if (m_cells == maxCells) {
            LV_LOG << "page lays out more than" << maxCells << "cells: the rest is left out";
            // Moves the counter from 10000 to 10001 as the mark that the message was logged;
            // cellsTaken() hides the extra one.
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
    // With 199,990 characters taken and 50 wanted, 10 are granted and the message is logged; later
    // calls find nothing left and stay silent.
    if (granted < wanted && left > 0)
        LV_LOG << "page lays out more than" << maxCharacters << "characters: the rest is left out";
    m_characters += granted;
    return granted;
}
