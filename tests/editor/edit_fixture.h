#pragma once
// A record shown in a record grid model over the seeded rules, with the edit
// state and operations, for the tests of ApplyFieldEdit and SetFieldValue.
#include "editor/cell_edit_state.h"
#include "editor/field_edits.h"
#include "editor/record_grid.h"
#include "platform/rule_tree.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace edits_test {

struct FieldSpec {
    const char* tag;
    const char* indicators;
    const char* content;
};

// One record shown in a grid model, with the edit state and operations.
class EditFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
    }

    void Open(const QString& marc, std::initializer_list<FieldSpec> fields) {
        record = colfield();
        record.marctype = marc;
        for (const FieldSpec& f : fields)
            record.append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators), QString::fromUtf8(f.content),
                          marc, QStringLiteral("nothing"));
        ShowAgain();
    }

    // A fresh model over the same record (as after a reset and ShowRecord).
    void ShowAgain() {
        RecordGridContext ctx;
        ctx.record = &record;
        ctx.marcType = record.marctype;
        grid = std::make_unique<RecordGrid>(ctx);
        grid->ShowRecord(-1);
        state = CellEditState();
        state.Ms_marcstring = record.marctype;
        state.n_marcformat = record.marctype == QLatin1String("usmarc") ? 0 : 1;
        edits = std::make_unique<FieldEdits>(*grid, state);
    }

    // The n-th field node (1-based) with this tag.
    GridNode* FieldNode(const QString& tag, int n = 1) {
        return grid->NodeByKey(grid->GetTagNodeKey(tag, n));
    }
    GridNode* SubNode(GridNode* fieldNode, const QString& code) {
        for (GridNode* c : fieldNode->children)
            if (ConvertSubfieldKey(-1, c->Tag) == code) return c;
        return nullptr;
    }
    int RowOf(const GridNode* node) { return grid->FindNodeRow(node->Key()); }
    void Click(GridNode* node) { MakeNodeCurrent(*grid, node); }

    QString Tags() const {
        QStringList t;
        for (int i = 1; i <= record.count(); ++i) t << record.Item(i).id;
        return t.join(QLatin1Char(','));
    }
    // The same, the field the last add made marked with "*".
    QString TagsMarked() const {
        QStringList t;
        for (int i = 1; i <= record.count(); ++i)
            t << record.Item(i).id + (&record.Item(i) == state.fieldAdded ? QStringLiteral("*") : QString());
        return t.join(QLatin1Char(','));
    }
    QString Dump(const colfield& r) const {
        QStringList t;
        for (int i = 1; i <= r.count(); ++i)
            t << r.Item(i).id + QLatin1Char('[') + r.Item(i).indicator + QLatin1Char(']') + r.Item(i).content;
        return t.join(QLatin1Char('\n'));
    }
    const field* FieldWith(const QString& tag, int n = 1) const {
        for (int i = 1; i <= record.count(); ++i)
            if (record.Item(i).id == tag && --n == 0) return &record.Item(i);
        return nullptr;
    }

    // What an add-field command does before the edit: a row and node for the
    // new tag, after (or, with before true, in place of) the given node.
    GridNode* PlaceNewFieldNode(const QString& tag, GridNode* besideNode, bool before) {
        GridNode* root = grid->Root();
        int index = static_cast<int>(root->children.size());
        int row = -1;
        if (besideNode) {
            index = besideNode->IndexInParent() + (before ? 0 : 1);
            row = RowOf(besideNode) + (before ? 0 : 1 + static_cast<int>(besideNode->children.size()));
        }
        const int k = grid->NextNodeNumber();
        row = grid->AddItem(GridRowKind::Field, QString(), row);
        // Not bound yet: the row shows what the add command typed into it.
        grid->SetTextMatrix(row, 2, tag);
        grid->SetTextMatrix(row, 3, QStringLiteral("__"));
        grid->SetRowData(row, k);
        return grid->AddNode(root, index, tag, tag, QStringLiteral("add"));
    }

    colfield record;
    std::unique_ptr<RecordGrid> grid;
    CellEditState state;
    std::unique_ptr<FieldEdits> edits;
};

}  // namespace edits_test

using edits_test::EditFixture;
