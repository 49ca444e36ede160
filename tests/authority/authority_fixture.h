#pragma once
// An authority editor over a small handed-over record, with the seeded rule
// trees, captions and colours of a fresh installation.
#include "authority/authority_editor.h"
#include "authority_test_view.h"
#include "editor/field_clipboard.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

struct AuthField {
    QString tag;
    QString indicators;
    QString content;
};

class AuthorityFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
        LoadEditorCaptions();
        LoadColourSettings();
        ResetEditorClipboard();
    }

    // The heading of a person as the union catalogue's authority file holds it.
    static std::vector<AuthField> LuXun() {
        return {{"000", "", "00000nz  2200000   450 "},
                {"001", "", "CAL n2001000001"},
                {"100", "  ", "|a20011111acHIS"},
                {"200", " 0", "|a鲁迅|f1881-1936"},
                {"400", " 0", "|a周树人|c作家"},
                {"810", "  ", "|a中国人名大辞典"}};
    }

    // The editor over the record, its view `window` (none: the fixture's
    // AuthorityTestView, `view`).
    AuthorityEditor& Load(const std::vector<AuthField>& fields, const QString& marcType = QStringLiteral("cnmarc"),
                          RecordGridColours colours = RecordGridColours::FromAppState(),
                          AuthorityTestView* window = nullptr) {
        colfield handed;
        handed.marctype = marcType;
        for (const AuthField& f : fields)
            handed.append(f.tag, f.indicators, f.content, marcType, QStringLiteral("nothing"));
        ed.reset();
        if (!window) {
            // Every view the test made stays while the test runs: an editor
            // the test moved away keeps its own.
            views.push_back(std::make_unique<AuthorityTestView>());
            view = views.back().get();
            window = view;
        }
        ed = std::make_unique<AuthorityEditor>(window, colours);
        window->ed = ed.get();
        ed->LoadRecord(&handed, marcType);
        return *ed;
    }

    // The grid's click on a row, as the window forwards it.
    void ClickRow(int row) {
        grid().SetCursor(row, grid().Col());
        ed->GridClick(true);
    }
    // The tree's click on a node.
    void ClickNode(GridNode* node) { ed->editing().tvwdb_NodeClick(node); }
    // A key on the grid.
    void GridKey(int keyCode, int shift = 0) { ed->events().KeyDown(keyCode, shift); }

    RecordGrid& grid() { return ed->grid(); }

    // Tags of the field rows, top to bottom.
    QStringList GridTags() {
        QStringList tags;
        for (int r = 2; r < grid().Rows(); ++r)
            if (!grid().TextMatrix(r, 2).isEmpty()) tags << grid().TextMatrix(r, 2);
        return tags;
    }
    QStringList TreeTags() {
        QStringList tags;
        for (const GridNode* n : grid().Root()->children) tags << n->Tag;
        return tags;
    }
    QStringList RecordTags() {
        QStringList tags;
        for (int i = 1; i <= ed->col_record.count(); ++i) tags << ed->col_record.Item(i).id;
        return tags;
    }
    // The n-th field node with this tag.
    GridNode* FieldNode(const QString& tag, int n = 1) {
        for (GridNode* node : grid().Root()->children)
            if (node->Tag == tag && --n == 0) return node;
        return nullptr;
    }
    GridNode* SubNode(const QString& tag, const QString& code) {
        GridNode* f = FieldNode(tag);
        if (!f) return nullptr;
        for (GridNode* c : f->children)
            if (c->text == code) return c;
        return nullptr;
    }
    int RowOf(const GridNode* n) { return grid().FindNodeRow(n->Key()); }
    const field* RecordField(const QString& tag) {
        for (int i = 1; i <= ed->col_record.count(); ++i)
            if (ed->col_record.Item(i).id == tag) return &ed->col_record.Item(i);
        return nullptr;
    }

    // Every row shows its node, every node has its row, and every bound
    // record object is in the working record.
    void ExpectInStep() {
        for (int r = 2; r < grid().Rows(); ++r) {
            const GridNode* n = grid().NodeOfRow(r);
            ASSERT_NE(n, nullptr) << "row " << r;
            if (n->Tag.startsWith(QLatin1Char('|'))) {
                EXPECT_EQ(grid().TextMatrix(r, 4), n->text) << "row " << r;
                ASSERT_NE(n->boundSubfield, nullptr);
                EXPECT_EQ(n->boundSubfield->subid, n->text);
                EXPECT_EQ(n->boundSubfield->subcontent, grid().TextMatrix(r, 5));
            } else {
                EXPECT_EQ(grid().TextMatrix(r, 2), n->Tag) << "row " << r;
                ASSERT_NE(n->boundField, nullptr);
                EXPECT_EQ(n->boundField->id, n->Tag);
                EXPECT_GT(grid().RecordIndexOf(n->boundField), 0) << "row " << r;
            }
        }
        EXPECT_EQ(static_cast<size_t>(grid().Rows()), grid().Nodes().size() + 1);
    }

    std::vector<std::unique_ptr<AuthorityTestView>> views;
    AuthorityTestView* view = nullptr;  // the view of the editor Load made last
    std::unique_ptr<AuthorityEditor> ed;
};
