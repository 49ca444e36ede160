#pragma once
// A record grid over a small record, with the seeded rule trees, captions and
// colours of a fresh installation.
#include "aids/entry_date.h"
#include "editor/field_rules.h"
#include "editor/record_grid.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// Failed comparisons show texts and colours readably.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

struct FieldSpec {
    QString tag;
    QString indicators;  // two characters for a data field, empty for a control field
    QString content;     // display content ("|aTitle|bsub")
};

class RecordGridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
        LoadEditorCaptions();
        LoadColourSettings();
        SetEntryDateClock([] { return QDate(2026, 12, 12); });
    }
    void TearDown() override { SetEntryDateClock({}); }

    // The working record of the given format with these fields, in order.
    void MakeRecord(const QString& marc, const std::vector<FieldSpec>& fields) {
        record = colfield();
        record.marctype = marc;
        for (const FieldSpec& f : fields) record.append_field(BuildField(marc, f));
    }

    static field BuildField(const QString& marc, const FieldSpec& f) {
        colfield one;
        one.marctype = marc;
        one.append(f.tag, f.indicators, f.content, marc, QStringLiteral("nothing"));
        return one.Item(1);
    }

    // A grid over `record`, shown with ShowRecord (-1), with the editor's
    // separate-edit rule and entry-date stamp (on the fixed clock); the
    // stamp's calls are remembered.
    RecordGrid& Show(const QString& marc, const std::vector<FieldSpec>& fields, int language = 0) {
        MakeRecord(marc, fields);
        RecordGridContext ctx;
        ctx.record = &record;
        ctx.marcType = marc;
        ctx.language = language;
        ctx.colours = RecordGridColours::FromAppState();
        ctx.isSeparateEditField = [marc](const QString& tag) { return IsSeparateEditField(marc, tag); };
        ctx.stampEntryDate = [this, marc](colfield& rec, const QString& tag) {
            stampCalls << tag;
            return StampEntryDateInGrid(*grid, rec, marc, tag);
        };
        grid = std::make_unique<RecordGrid>(ctx);
        grid->ShowRecord(-1);
        return *grid;
    }

    // The row that shows node n.
    int RowOfNode(const GridNode* n) const { return grid->FindNodeRow(n->Key()); }

    // The n-th (1-based) field node with this tag.
    GridNode* FieldNode(const QString& tag, int n = 1) const { return grid->NodeByKey(grid->GetTagNodeKey(tag, n)); }

    colfield record;
    std::unique_ptr<RecordGrid> grid;
    QStringList stampCalls;
};
