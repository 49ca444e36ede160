#pragma once
// A record shown in a record grid model, with the edit state and the aids'
// view of the window, over the seeded settings and the seeded reference and
// pinyin databases.
#include "aids/isbn_prefix.h"
#include "aids/pinyin.h"
#include "aids/reference_store.h"
#include "editor/field_edits.h"
#include "editor/record_grid.h"
#include "editoraids/editor_aids_window.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct Spec {
    const char* tag;
    const char* indicators;
    const char* content;
};

// Answers every question with a scripted reading (the first when none is
// left) and records the questions.
class ScriptedChooser : public PinyinChooser {
public:
    QStringList answers;
    QList<PinyinQuestion> asked;
    QString ChoosePinyin(const PinyinQuestion& q) override {
        asked << q;
        return answers.isEmpty() ? q.readings.first() : answers.takeFirst();
    }
};

// Registers what frmISBN would: a place of its own and the prefix row.
class FakePrefixDialog : public IsbnPrefixDialogs {
public:
    QStringList prefixes;
    bool cancel = false;
    void RegisterIsbnPrefix(IsbnHandOver& hand) override {
        prefixes << hand.str_isbnpub;
        if (cancel) {
            hand.str_isbnpub.clear();
            return;
        }
        auto store = ReferenceStore::Open();
        if (!store->PlaceExists("演示城", "演示省")) store->AddPlace("演示省", "演示城", "999999");
        store->AddIsbnPrefix({hand.str_isbnpub, "演示城", "演示出版社", {}, {}});
        hand.str_isbnpub = "演示城||演示出版社";
        hand.str_cbd = "演示城";
    }
};

class AidsGridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
        SeedDatabases(o);
    }

    void Open(const QString& marc, std::initializer_list<Spec> fields) {
        record = colfield();
        record.marctype = marc;
        for (const Spec& f : fields)
            record.append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators), QString::fromUtf8(f.content), marc,
                          QStringLiteral("nothing"));
        RecordGridContext ctx;
        ctx.record = &record;
        ctx.marcType = marc;
        grid = std::make_unique<RecordGrid>(ctx);
        grid->ShowRecord(-1);
        state = FieldEditState();
        window = std::make_unique<EditorAidsWindow>(EditorAidsWindow{*grid, state});
        window->chooser = &chooser;
        window->isbnDialogs = &dialogs;
        window->focusGrid = [this] { ++focusCount; };
    }

    GridNode* FieldNode(const QString& tag, int n = 1) { return grid->NodeByKey(grid->GetTagNodeKey(tag, n)); }
    GridNode* SubNode(GridNode* fieldNode, const QString& code, int n = 1) {
        for (GridNode* c : fieldNode->children)
            if (c->text == code && --n == 0) return c;
        return nullptr;
    }
    int RowOf(const GridNode* node) { return grid->FindNodeRow(node->Key()); }
    void Click(GridNode* node) { MakeNodeCurrent(*grid, node); }

    // The record as "tag ind content" lines; indicators with "_" for blanks.
    QStringList Fields() const {
        QStringList out;
        for (int i = 1; i <= record.count(); ++i) {
            const field& f = record.Item(i);
            QString ind = f.indicator;
            ind.replace(' ', '_');
            out << f.id + (ind.isEmpty() ? QString() : " " + ind) + " " + f.contentrefresh();
        }
        return out;
    }
    // The field rows of the grid as "tag content", in grid order.
    QStringList FieldRows() const {
        QStringList out;
        for (int r = 2; r < grid->Rows(); ++r)
            if (!grid->TextMatrix(r, 2).isEmpty()) out << grid->TextMatrix(r, 2) + " " + grid->TextMatrix(r, 5);
        return out;
    }
    // The subfield rows under a field node as "code data".
    QStringList SubRows(GridNode* fieldNode) {
        QStringList out;
        for (int r = RowOf(fieldNode) + 1; r < grid->Rows() && grid->TextMatrix(r, 2).isEmpty(); ++r)
            out << grid->TextMatrix(r, 4) + grid->TextMatrix(r, 5);
        return out;
    }
    QStringList NodeTexts(GridNode* fieldNode) {
        QStringList out;
        for (GridNode* c : fieldNode->children) out << c->text;
        return out;
    }

    colfield record;
    std::unique_ptr<RecordGrid> grid;
    FieldEditState state;
    std::unique_ptr<EditorAidsWindow> window;
    ScriptedChooser chooser;
    FakePrefixDialog dialogs;
    int focusCount = 0;
};
