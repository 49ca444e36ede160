#pragma once
// Small helpers the editing commands share (not part of their interface).
#include "editor/field_rules.h"
#include "editor/record_grid.h"
#include "platform/process_state.h"

#include <QString>

// The record grid as the repeat and indicator checks read it.
class RecordRuleGrid : public RuleGrid {
public:
    explicit RecordRuleGrid(RecordGrid& grid) : m_grid(grid) {}
    int Rows() const override { return m_grid.Rows(); }
    QString TextMatrix(int row, int col) const override { return m_grid.TextMatrix(row, col); }
    void SetTextMatrix(int row, int col, const QString& text) override { m_grid.SetTextMatrix(row, col, text); }
    int FindNodeRow(const QString& key) const override {
        const int r = m_grid.FindNodeRow(key);
        return r > 0 ? r : -1;
    }

private:
    RecordGrid& m_grid;
};


// A rule value read as a Boolean text ("True", "-1" and "1" are true).
inline bool IsTrueText(const QString& v) {
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("-1") ||
           v == QLatin1String("1");
}

// The link marker of a linked heading in this format; empty in formats
// without linked headings.
inline QString LinkMarker(const QString& marc) {
    if (marc == QLatin1String("usmarc")) return QStringLiteral("|0VSK  ");
    if (marc == QLatin1String("cnmarc")) return QStringLiteral("|3VSK  ");
    return {};
}
