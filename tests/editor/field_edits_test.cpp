// ApplyFieldEdit over the record grid model and the seeded rules: where a new
// field lands (the occurrence rule), its indicators, edits that reach fields
// and subfields through the tree's binding (so a hidden $7 is never hit), the
// authority heading hand-back, calls with nothing or a subfield current, and
// the subfield modes.
#include "edit_fixture.h"
#include "grid_edit_support.h"

namespace {

// ---------------------------------------------------------------------------
// New fields: place and indicators

TEST_F(EditFixture, NewFieldTakesThePlaceTheCurrentNodeGives) {
    struct Case {
        const char* what;
        const char* tag;
        const char* after;  // node the new one follows; "" = the root is current
        const char* expected;
    };
    const Case cases[] = {
        {"246 after 245 goes before 260", "246", "245", "100,245,246*,260,300"},
        {"246 with the root current follows the last 2xx", "246", "", "100,245,260,246*,300"},
        {"035 after the first 035 goes before the second", "035", "035", "035,035*,035,100,245,260,300"},
        {"340 after 100 goes before the first 3xx", "340", "100", "100,245,260,340*,300"},
        {"650 after 260 follows the last field of a lower block", "650", "260", "100,245,260,300,650*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (QString::fromUtf8(c.tag) == QLatin1String("035"))
            Open(QStringLiteral("usmarc"), {{"035", "  ", "|a(A)1"}, {"035", "  ", "|a(B)2"}, {"100", "1 ", "|aX"},
                                            {"245", "10", "|aT"}, {"260", "  ", "|aP"}, {"300", "  ", "|a1 v."}});
        else
            Open(QStringLiteral("usmarc"),
                 {{"100", "1 ", "|aX"}, {"245", "10", "|aT"}, {"260", "  ", "|aP"}, {"300", "  ", "|a1 v."}});
        const QString tag = QString::fromUtf8(c.tag);
        GridNode* after = *c.after ? FieldNode(QString::fromUtf8(c.after)) : nullptr;
        GridNode* node = PlaceNewFieldNode(tag, after, false);
        Click(after ? node : grid->Root());
        state.str_pendingind = QStringLiteral("  ");
        state.str_pendingcontent = QStringLiteral("|aNew   ");
        edits->ApplyFieldEdit(QStringLiteral("add"), tag, 2, 0, nullptr, 0);
        EXPECT_EQ(TagsMarked(), QString::fromUtf8(c.expected));
        ASSERT_NE(state.fieldAdded, nullptr);
        EXPECT_EQ(state.fieldAdded->id, tag);
        EXPECT_EQ(state.fieldAdded->content, QStringLiteral("|aNew"));  // trailing blanks go
        // The placed node, current, now shows the new field: its row reads it.
        if (after) {
            EXPECT_EQ(node->boundField, state.fieldAdded);
            EXPECT_EQ(grid->TextMatrix(RowOf(node), 5), QStringLiteral("|aNew"));
        }
    }
}

TEST_F(EditFixture, NewFieldIndicatorsComeFromThePendingTextOrTheRule) {
    struct Case {
        const char* tag;
        const char* pending;
        const char* expected;
    };
    const Case cases[] = {
        {"001", "10", ""},      // 001 never has indicators
        {"246", "1", "1 "},     // one character: the other position blank
        {"246", "1_", "1 "},    // "_" stands for a blank
        {"005", "1", ""},       // a field without subfields: none
        {"246", "", "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " '" + c.pending + "'");
        Open(QStringLiteral("usmarc"), {{"100", "1 ", "|aX"}, {"245", "10", "|aT"}});
        Click(grid->Root());
        state.str_pendingind = QString::fromUtf8(c.pending);
        state.str_pendingcontent = QStringLiteral("x");
        edits->ApplyFieldEdit(QStringLiteral("add"), QString::fromUtf8(c.tag), 2, 0, nullptr, 0);
        const field* f = FieldWith(QString::fromUtf8(c.tag));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->indicator, QString::fromUtf8(c.expected));
    }
}

// ---------------------------------------------------------------------------
// The binding: edits reach the object the row shows

TEST_F(EditFixture, UpdatingASubfieldBesideAHiddenLinkKeepsTheLink) {
    Open(QStringLiteral("usmarc"), {{"100", "1 ", "|aAuthor"}, {"245", "10", "|aTitle"},
                                    {"700", "1 ", "|aSmith|7ba|eed."}});
    // Rows $a and $e only: the $7 link has no row.
    GridNode* f700 = FieldNode(QStringLiteral("700"));
    ASSERT_EQ(f700->children.size(), 2u);
    const auto updateE = [&](const QString& text) {
        GridNode* e = SubNode(FieldNode(QStringLiteral("700")), QStringLiteral("|e"));
        ASSERT_NE(e, nullptr);
        Click(e);
        TypeIntoCell(*grid, RowOf(e), 5, text);
        edits->ApplyFieldEdit(QStringLiteral("update"), QStringLiteral("|e"), 3,
                              RowOf(FieldNode(QStringLiteral("700"))), nullptr, 0);
    };

    updateE(QStringLiteral(" editor. "));
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->content, QStringLiteral("|aSmith|7ba|eeditor."));
    // The field's row reads the field, as the grid is drawn (a $7 that is
    // not the last subfield stays in sight).
    EXPECT_EQ(grid->TextMatrix(RowOf(f700), 5), QStringLiteral("|aSmith|7ba|eeditor."));

    // Fields put before it by program move every row and node below.
    Click(FieldNode(QStringLiteral("700")));
    edits->SetFieldValue(QStringLiteral("650"), QString(), QStringLiteral("|aCats"), QStringLiteral("addnewfield"), 1,
                         FieldNode(QStringLiteral("700"))->Key(), QStringLiteral(" 0"));
    Click(FieldNode(QStringLiteral("245")));
    edits->SetFieldValue(QStringLiteral("500"), QString(), QStringLiteral("|aNote"), QStringLiteral("addnewfield"), 1,
                         FieldNode(QStringLiteral("245"))->Key(), QStringLiteral("  "));
    EXPECT_EQ(Tags(), QStringLiteral("100,245,500,650,700"));
    updateE(QStringLiteral("ill."));
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->content, QStringLiteral("|aSmith|7ba|eill."));
    EXPECT_EQ(FieldWith(QStringLiteral("650"))->content, QStringLiteral("|aCats"));

    // Shown afresh, the rows bind again.
    ShowAgain();
    updateE(QStringLiteral("trl."));
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->content, QStringLiteral("|aSmith|7ba|etrl."));
    grid->ShowRecord(-1);
    updateE(QStringLiteral("comp."));
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->content, QStringLiteral("|aSmith|7ba|ecomp."));

    // A field-level update keeps the nodes bound to their subfields.
    GridNode* e = SubNode(FieldNode(QStringLiteral("700")), QStringLiteral("|e"));
    Click(FieldNode(QStringLiteral("700")));
    TypeIntoCell(*grid, grid->n_editrow, 5, QStringLiteral("|aSmith|7ba|ecomp.|4aut"));
    edits->ApplyFieldEdit(QStringLiteral("update"), QStringLiteral("700"), 2, 0, nullptr, 0);
    EXPECT_EQ(grid->GetSubfieldPosition(e, QStringLiteral("|e")), 3);
}

TEST_F(EditFixture, DeletingTheCurrentSubfieldRemovesItsOwnObject) {
    Open(QStringLiteral("usmarc"), {{"245", "10", "|aTitle"}, {"700", "1 ", "|aSmith|7ba|eed."}});
    GridNode* f700 = FieldNode(QStringLiteral("700"));
    Click(SubNode(f700, QStringLiteral("|e")));
    edits->ApplyFieldEdit(QStringLiteral("delete"), QStringLiteral("|e"), 3, RowOf(f700), nullptr, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->content, QStringLiteral("|aSmith|7ba"));
    EXPECT_EQ(state.n_deletedsubpos, 3);
    // The field's row reads the field as the grid is drawn: the trailing
    // link is out of sight, the record keeps it.
    EXPECT_EQ(grid->TextMatrix(RowOf(f700), 5), QStringLiteral("|aSmith"));
    // The node lost its subfield: a second delete through it removes nothing.
    edits->ApplyFieldEdit(QStringLiteral("delete"), QStringLiteral("|e"), 3, RowOf(f700), nullptr, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->content, QStringLiteral("|aSmith|7ba"));
}

TEST_F(EditFixture, AuthorityHeadingLandsInTheRememberedField) {
    Open(QStringLiteral("usmarc"), {{"245", "10", "|aTitle"}, {"700", "1 ", "|aFirst"}, {"700", "1 ", "|aSecond"}});
    GridNode* second = FieldNode(QStringLiteral("700"), 2);
    state.node_authority = second;
    Click(second);
    state.str_authoritycontent = QStringLiteral("|aSecond, Heading|7n123");
    edits->ApplyFieldEdit(QStringLiteral("update"), QStringLiteral("700"), 2, 0, nullptr, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("700"), 1)->content, QStringLiteral("|aFirst"));
    EXPECT_EQ(FieldWith(QStringLiteral("700"), 2)->content, QStringLiteral("|aSecond, Heading|7n123"));
    EXPECT_EQ(state.n_foundfield, 3);
    EXPECT_EQ(state.str_pendingind, QStringLiteral("1 "));

    // The remembered node wins even when another field is current.
    Click(FieldNode(QStringLiteral("700"), 1));
    state.str_authoritycontent = QStringLiteral("|aSecond, Again");
    edits->ApplyFieldEdit(QStringLiteral("update"), QStringLiteral("700"), 2, 0, nullptr, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("700"), 1)->content, QStringLiteral("|aFirst"));
    EXPECT_EQ(FieldWith(QStringLiteral("700"), 2)->content, QStringLiteral("|aSecond, Again"));

    // A remembered node that went with a rebuild is not used: the current
    // field takes the heading.
    grid->ShowRecord(-1);
    Click(FieldNode(QStringLiteral("700"), 1));
    state.str_authoritycontent = QStringLiteral("|aFirst, Heading");
    edits->ApplyFieldEdit(QStringLiteral("update"), QStringLiteral("700"), 2, 0, nullptr, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("700"), 1)->content, QStringLiteral("|aFirst, Heading"));
    EXPECT_EQ(FieldWith(QStringLiteral("700"), 2)->content, QStringLiteral("|aSecond, Again"));
    EXPECT_EQ(state.n_foundfield, 2);
}

TEST_F(EditFixture, NothingCurrentChangesNothingAndASubfieldCurrentMeansItsField) {
    Open(QStringLiteral("usmarc"), {{"100", "1 ", "|aX"}, {"245", "10", "|aT|bsub"}, {"260", "  ", "|aP"}});
    const QString before = Dump(record);
    const QString modes[] = {QStringLiteral("add"),    QStringLiteral("update"), QStringLiteral("updateflag"),
                             QStringLiteral("delete"), QStringLiteral("paste"),  QStringLiteral("pasteall")};
    FieldClipboard clip{QStringLiteral("10"), QStringLiteral("|aClip"), {{QString(), QStringLiteral("500"),
                                                                          QStringLiteral("__"), QString(),
                                                                          QStringLiteral("|aRow")}}};
    state.clipboard = &clip;
    for (int kind : {0, -1}) {
        // Kind 0 after a reset; -1: no node at all.
        grid->n_rowkind = kind == 0 ? 0 : 2;
        grid->node_current = kind == 0 ? FieldNode(QStringLiteral("245")) : nullptr;
        for (const QString& m : modes) {
            SCOPED_TRACE(m.toStdString());
            state.str_pendingcontent = QStringLiteral("|aNew");
            edits->ApplyFieldEdit(m, QStringLiteral("245"), 2, 0, nullptr, 0);
            edits->ApplyFieldEdit(m, QStringLiteral("|b"), 3, 3, nullptr, 1);
            EXPECT_EQ(Dump(record), before);
        }
        state.n_foundfield = 7;
        edits->ApplyFieldEdit(QStringLiteral("find"), QStringLiteral("245"), 2, 0, nullptr, 0);
        EXPECT_EQ(state.n_foundfield, -1);
    }

    // With $b of 245 current, field-level calls act on 245.
    GridNode* b = SubNode(FieldNode(QStringLiteral("245")), QStringLiteral("|b"));
    Click(b);
    edits->ApplyFieldEdit(QStringLiteral("find"), QStringLiteral("245"), 2, 0, nullptr, 0);
    EXPECT_EQ(state.n_foundfield, 2);
    // The indicators come from the field's row, where a commit puts them.
    TypeIntoCell(*grid, RowOf(FieldNode(QStringLiteral("245"))), 3, QStringLiteral("_0"));
    edits->ApplyFieldEdit(QStringLiteral("updateflag"), QStringLiteral("245"), 2, 0, nullptr, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("245"))->indicator, QStringLiteral(" 0"));
    edits->ApplyFieldEdit(QStringLiteral("delete"), QStringLiteral("245"), 2, 0, nullptr, 0);
    EXPECT_EQ(Tags(), QStringLiteral("100,260"));
}

TEST_F(EditFixture, FieldUpdateKeepsIndicatorsAndTrimsByTheRule) {
    Open(QStringLiteral("cnmarc"), {{"100", "  ", "|a20260101d2026    em y0chiy50      ea   "},
                                    {"200", "1 ", "|aOld"}});
    struct Case {
        const char* tag;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"100", "|a20260102d2026    em y0chiy50      ea   ", "|a20260102d2026    em y0chiy50      ea   "},
        {"200", "  |aNew title   ", "|aNew title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        GridNode* node = FieldNode(QString::fromUtf8(c.tag));
        Click(node);
        TypeIntoCell(*grid, RowOf(node), 3, QStringLiteral("9_"));  // indicators changed in the grid
        TypeIntoCell(*grid, RowOf(node), 5, QString::fromUtf8(c.text));
        const QString storedInd = FieldWith(QString::fromUtf8(c.tag))->indicator;
        edits->ApplyFieldEdit(QStringLiteral("update"), QString::fromUtf8(c.tag), 2, 0, nullptr, 0);
        const field* f = FieldWith(QString::fromUtf8(c.tag));
        EXPECT_EQ(f->content, QString::fromUtf8(c.expected));
        EXPECT_EQ(f->indicator, storedInd);
        EXPECT_EQ(state.str_pendingind, storedInd);
        EXPECT_EQ(state.str_pendingcontent, QString::fromUtf8(c.expected));
        ASSERT_TRUE(f->subfields.has_value());
        EXPECT_EQ(f->subfields->Item(1).subid, QStringLiteral("|a"));
    }
}

// ---------------------------------------------------------------------------
// Subfield modes

TEST_F(EditFixture, NewSubfieldGoesBeforeTheCurrentSubfieldOrLast) {
    Open(QStringLiteral("usmarc"), {{"245", "10", "|aTitle|cBy"}, {"700", "1 ", "|aSmith|7ba|eed."}});
    // A subfield current: a new $b row stands directly above it.
    GridNode* f245 = FieldNode(QStringLiteral("245"));
    GridNode* c = SubNode(f245, QStringLiteral("|c"));
    Click(c);
    int row = grid->AddItem(GridRowKind::Subfield, QString(), RowOf(c));
    grid->SetTextMatrix(row, 4, QStringLiteral("|b"));
    grid->SetTextMatrix(row, 5, QStringLiteral("sub  "));
    grid->SetRowData(row, grid->NextNodeNumber());
    edits->ApplyFieldEdit(QStringLiteral("add"), QStringLiteral("|b"), 3, RowOf(f245), nullptr, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("245"))->content, QStringLiteral("|aTitle|bsub|cBy"));
    EXPECT_EQ(grid->TextMatrix(RowOf(f245), 5), QStringLiteral("|aTitle|bsub|cBy"));
    ASSERT_NE(state.subfieldAdded, nullptr);
    EXPECT_EQ(state.subfieldAdded->subid, QStringLiteral("|b"));

    // The field current: the new $4 is the last subfield, after the hidden $7
    // links too; the row shows the content as the grid draws it (a $7 that
    // is not the last subfield in sight).
    GridNode* f700 = FieldNode(QStringLiteral("700"));
    Click(f700);
    row = RowOf(f700) + 1 + static_cast<int>(f700->children.size());
    row = grid->AddItem(GridRowKind::Subfield, QString(), row);
    grid->SetTextMatrix(row, 4, QStringLiteral("|4"));
    grid->SetTextMatrix(row, 5, QStringLiteral("aut"));
    grid->SetRowData(row, grid->NextNodeNumber());
    edits->ApplyFieldEdit(QStringLiteral("add"), QStringLiteral("|4"), 3, RowOf(f700), nullptr, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->content, QStringLiteral("|aSmith|7ba|eed.|4aut"));
    EXPECT_EQ(grid->TextMatrix(RowOf(f700), 5), QStringLiteral("|aSmith|7ba|eed.|4aut"));
}

TEST_F(EditFixture, CodeChangeKeepsTheSubfieldsPlace) {
    Open(QStringLiteral("usmarc"), {{"700", "1 ", "|aSmith|7ba|eed.|4aut"}});
    GridNode* f700 = FieldNode(QStringLiteral("700"));
    GridNode* e = SubNode(f700, QStringLiteral("|e"));
    Click(e);
    edits->ApplyFieldEdit(QStringLiteral("delete"), QStringLiteral("|e"), 3, RowOf(f700), nullptr, 0);
    grid->SetTextMatrix(RowOf(e), 4, QStringLiteral("|c"));
    state.flag_keepsubpos = -1;
    edits->ApplyFieldEdit(QStringLiteral("add"), QStringLiteral("|c"), 3, RowOf(f700), nullptr, 0);
    state.flag_keepsubpos = 0;
    EXPECT_EQ(FieldWith(QStringLiteral("700"))->content, QStringLiteral("|aSmith|7ba|ced.|4aut"));
    // The row's node is bound to the subfield that took its place.
    EXPECT_EQ(e->boundSubfield, state.subfieldAdded);
    EXPECT_EQ(grid->GetSubfieldPosition(e, QStringLiteral("|c")), 3);
}

TEST_F(EditFixture, DeletingTheOnlySubfieldLeavesAnEmptyContent) {
    Open(QStringLiteral("usmarc"), {{"245", "10", "|aTitle"}, {"500", "  ", "|aNote"}});
    GridNode* f500 = FieldNode(QStringLiteral("500"));
    Click(SubNode(f500, QStringLiteral("|a")));
    edits->ApplyFieldEdit(QStringLiteral("delete"), QStringLiteral("|a"), 3, RowOf(f500), nullptr, 0);
    const field* f = FieldWith(QStringLiteral("500"));
    EXPECT_EQ(f->content, QString());
    ASSERT_TRUE(f->subfields.has_value());
    EXPECT_EQ(f->subfields->count(), 1);
    EXPECT_EQ(grid->TextMatrix(RowOf(f500), 5), QString());
}

TEST_F(EditFixture, RelatedAndPastedSubfields) {
    Open(QStringLiteral("usmarc"), {{"245", "10", "|aTitle"}, {"920", "  ", "|aOLD|bshelf"}});
    GridNode* f920 = FieldNode(QStringLiteral("920"));
    GridNode* f245 = FieldNode(QStringLiteral("245"));
    Click(f245);  // another field current: the node argument decides
    grid->SetCursor(RowOf(f245), 5);
    TypeIntoCell(*grid, RowOf(f245), 5, QStringLiteral("NEW  "));
    edits->ApplyFieldEdit(QStringLiteral("updaterelate"), QStringLiteral("|a"), 3, RowOf(f920), f920, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("920"))->content, QStringLiteral("|aNEW|bshelf"));
    edits->ApplyFieldEdit(QStringLiteral("addrelate"), QStringLiteral("|c"), 3, RowOf(f920), f920, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("920"))->content, QStringLiteral("|aNEW|bshelf|cNEW"));
    EXPECT_EQ(FieldWith(QStringLiteral("245"))->content, QStringLiteral("|aTitle"));

    // Paste before the current subfield; the open content editor shows the
    // pasted data (another row is current).
    FieldClipboard clip;
    clip.str_clipcontent = QStringLiteral("pasted");
    state.clipboard = &clip;
    GridNode* b = SubNode(f920, QStringLiteral("|b"));
    Click(b);
    edits->ApplyFieldEdit(QStringLiteral("paste"), QStringLiteral("|x"), 3, RowOf(f920), nullptr, 0);
    EXPECT_EQ(FieldWith(QStringLiteral("920"))->content, QStringLiteral("|aNEW|xpasted|bshelf|cNEW"));
    EXPECT_EQ(grid->EditText, QStringLiteral("pasted"));
}

TEST_F(EditFixture, EditsChangeOnlyTheRecordTheModelShows) {
    Open(QStringLiteral("usmarc"), {{"100", "1 ", "|aX"}, {"245", "10", "|aTitle"}, {"700", "1 ", "|aSmith|eed."}});
    const colfield orig = record;    // the record as opened
    const colfield server = record;  // the record as the server holds it
    const QString dump = Dump(orig);
    GridNode* f700 = FieldNode(QStringLiteral("700"));
    Click(SubNode(f700, QStringLiteral("|e")));
    TypeIntoCell(*grid, grid->n_currow, 5, QStringLiteral("ill."));
    grid->SetCursor(grid->n_currow, 5);
    edits->ApplyFieldEdit(QStringLiteral("update"), QStringLiteral("|e"), 3, RowOf(f700), nullptr, 0);
    Click(f700);
    edits->ApplyFieldEdit(QStringLiteral("delete"), QStringLiteral("700"), 2, 0, nullptr, 0);
    Click(grid->Root());
    edits->SetFieldValue(QStringLiteral("500"), QString(), QStringLiteral("|aNote"), QStringLiteral("addnewfield"), 1,
                         grid->Root()->Key(), QStringLiteral("  "));
    EXPECT_EQ(Tags(), QStringLiteral("100,245,500"));
    EXPECT_EQ(Dump(orig), dump);
    EXPECT_EQ(Dump(server), dump);
}

}  // namespace
