#pragma once
// The record grid's refusal of a write into a cell that shows the record
// from anything but the edit of that cell (editor/grid_edit.h) is armed in
// every test program: such a write fails the test that made it
// (ArmGridEditRefusal, called by the test runner).  A test of the refusal
// itself gathers what is refused for the time it needs instead
// (GridEditFaults).  A test that stands for typing stages the typed text in
// the cell being edited (TypeIntoCell).
#include "editor/grid_edit.h"
#include "editor/record_grid.h"

#include <gtest/gtest.h>

#include <QList>

// Every refused write fails the running test.
inline void ArmGridEditRefusal() {
    SetGridEditFaultHandler([](const GridEditFault& fault) {
        if (fault.kind == GridEditFault::RefusedWrite) ADD_FAILURE() << fault.Describe().toStdString();
    });
}

// The faults the grids report while it lives, gathered instead of failing
// the test; the handler before it is put back after.
class GridEditFaults {
public:
    GridEditFaults()
        : m_before(SetGridEditFaultHandler([this](const GridEditFault& fault) { m_faults << fault; })) {}
    ~GridEditFaults() { SetGridEditFaultHandler(m_before); }
    GridEditFaults(const GridEditFaults&) = delete;
    GridEditFaults& operator=(const GridEditFaults&) = delete;
    const QList<GridEditFault>& faults() const { return m_faults; }
    QList<GridEditFault> of(GridEditFault::Kind kind) const {
        QList<GridEditFault> out;
        for (const GridEditFault& f : m_faults)
            if (f.kind == kind) out << f;
        return out;
    }

private:
    GridEditFaultHandler m_before;
    QList<GridEditFault> m_faults;
};

// The cell (row, col) becomes the one being edited and holds `text`, typed
// and not yet stored, as a cell editor leaves it before its commit.
inline void TypeIntoCell(RecordGrid& grid, int row, int col, const QString& text) {
    grid.SetEditCell(row, col);
    grid.SetTextMatrix(row, col, text);
}
