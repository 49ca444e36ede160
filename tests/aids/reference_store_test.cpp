// The reference store's statements on the seeded reference database: bound
// values, escaped LIKE patterns, the first row winning, and writes that
// touch only the cataloguers' rows.
#include "aids/isbn_table.h"
#include "aids_fixture.h"
#include "platform/database.h"
#include "platform/user_prompts.h"

namespace {

// Checks ReferenceStore directly, then the IsbnTable model that works through it, on the database
// AidsFixture prepares. Rows the cataloguers added carry edit=1, and the tests add such rows
// beside delivered ones of the same name to see which are read and which are changed. In the table
// an opened cell stays pending: the next cell opened, a sort or SavePendingEdit hands over its
// text and stores it. The tests therefore read the result back through a store of their own as
// well as from the table.
class ReferenceStoreTest : public AidsFixture {
protected:
    int Count(const QString& sql, const QVariantList& params = {}) {
        // toInt gives 0 for a null or non-numeric result, so this suits COUNT queries.
        return ReferenceStore::Open()->database().Scalar(sql, params).toInt();
    }
};

TEST_F(ReferenceStoreTest, LookupsTakeTheFirstRow) {
    auto store = ReferenceStore::Open();
    ASSERT_TRUE(store->FindIsbnPrefix("7111"));
    EXPECT_EQ(store->FindIsbnPrefix("7111")->cbs, "机械工业出版社");
    // As a bound value this is just an unknown prefix; pasted into the SQL, the OR would match
    // every row.
    EXPECT_FALSE(store->FindIsbnPrefix("7111' OR '1'='1"));
    store->AddIsbnPrefix({"7111", "上海", "第二家", {}, {}});
    EXPECT_EQ(store->FindIsbnPrefix("7111")->cbs, "机械工业出版社");
    // 绵阳 is already in the data, so this adds a second row, whose code 999999 must not win below.
    store->AddPlace("四川省 ", "绵阳", "999999");
    EXPECT_EQ(store->FindPlace("绵阳")->cbdcode, "510700");
    EXPECT_TRUE(store->PlaceExists("绵阳", "四川省"));
    EXPECT_TRUE(store->PlaceExists("绵阳", "四川省 "));
    EXPECT_FALSE(store->PlaceExists("绵阳", "湖南省"));
    EXPECT_EQ(store->LibraryName("110001").value_or(""), "演示成员馆（北京）");
    EXPECT_FALSE(store->LibraryName("nope"));
    EXPECT_FALSE(store->ControlledVocabulary("336a").isEmpty());
    EXPECT_TRUE(store->ControlledVocabulary("999z").isEmpty());
    ASSERT_TRUE(store->FindPositionValues("100a0", "8"));
    EXPECT_FALSE(store->FindPositionValues("100a0", "8")->sel_value.isEmpty());
    EXPECT_FALSE(store->FindPositionValues("100a0", "8' OR '1'='1"));
}

TEST_F(ReferenceStoreTest, PlacesStartingWithTakeWildcardsLiterally) {
    auto store = ReferenceStore::Open();
    EXPECT_EQ(store->FirstPlaceStartingWith("绵").value_or(""), "绵阳");
    EXPECT_FALSE(store->FirstPlaceStartingWith("%"));
    EXPECT_FALSE(store->FirstPlaceStartingWith("_"));
    store->AddPlace("演示省", "50%_城", "999998");
    EXPECT_EQ(store->FirstPlaceStartingWith("50%").value_or(""), "50%_城");
    // Read as wildcards, "5_%" would match "50%_城", with the underscore standing for the 0.
    EXPECT_FALSE(store->FirstPlaceStartingWith("5_%"));
    const QStringList places = store->DistinctPlaces();
    EXPECT_EQ(places.first(), "北京");
    EXPECT_EQ(places.count("北京"), 1);
    // By code point the digit would sort first, yet the place added above comes last.
    EXPECT_EQ(places.last(), "50%_城");
}

TEST_F(ReferenceStoreTest, WindowWritesOnlyTheCataloguersRows) {
    auto store = ReferenceStore::Open();
    store->AddPlace("北京 ", "北京", "119999");  // a user place of the name of a delivered one
    store->UpdateUserPlaceColumn("北京", "province", "新省");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Table_cbd WHERE cbd='北京' AND province='北京市' AND edit<>1"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Table_cbd WHERE cbd='北京' AND province='新省' AND edit=1"), 1);
    store->AddIsbnPrefix({"7999", "北京", "甲", {}, {}});
    store->UpdateUserIsbnColumn("7999", "cbs", "Bob's Books");
    // 7111 has only a delivered row here, so the update changes nothing and raises no error.
    store->UpdateUserIsbnColumn("7111", "cbs", "not mine");
    EXPECT_EQ(store->FindIsbnPrefix("7999")->cbs, "Bob's Books");
    EXPECT_EQ(store->FindIsbnPrefix("7111")->cbs, "机械工业出版社");
    // A column name cannot be a bound value, so anything but an accepted name must throw before it
    // becomes part of the statement.
    EXPECT_ANY_THROW(store->UpdateUserIsbnColumn("7999", "cbs = 'x', isbn", "y"));
    // The edit column decides whose row it is, so callers may not write it.
    EXPECT_ANY_THROW(store->InsertUserPlace("x", "edit", "0"));
    store->DeleteUserIsbnPrefix("7111");
    EXPECT_TRUE(store->FindIsbnPrefix("7111"));
}

// The ISBN table window's model over the cataloguers' rows.
class IsbnTableTest : public AidsFixture {
protected:
    // The three ISBNs cover the kinds of place: 演示城 is only the cataloguers', 北京 has both a
    // delivered and a user row, 上海 is only delivered. The tests address them as rows 1 to 3, in
    // this order.
    void SetUp() override {
        AidsFixture::SetUp();
        auto store = ReferenceStore::Open();
        store->AddPlace("演示省", "演示城", "999999");
        store->AddPlace("北京 ", "北京", "119999");
        store->AddIsbnPrefix({"75678", "演示城", "演示出版社", "演示社", {}});
        store->AddIsbnPrefix({"7900001", "北京", "第一音像出版社", {}, {}});
        store->AddIsbnPrefix({"7399", "上海", "乙", {}, {}});
        table = std::make_unique<IsbnTable>(ReferenceStore::Open());
        table->Load();
    }
    int RowOf(const QString& isbn) const {
        // Row 0 holds the headings, so the search starts at 1; -1 means the ISBN is not listed.
        for (int r = 1; r < table->Rows(); ++r)
            if (table->Text(r, 1) == isbn) return r;
        return -1;
    }
    std::unique_ptr<IsbnTable> table;
};

TEST_F(IsbnTableTest, ListsTheCataloguersRowsWithTheirPlaces) {
    ASSERT_EQ(table->Rows(), 4);
    EXPECT_EQ(table->Text(0, 1), "ISBN号");
    EXPECT_EQ(table->Text(1, 1), "75678");
    EXPECT_EQ(table->Text(1, 6), "演示省");
    EXPECT_EQ(table->Text(1, 7), "999999");
    EXPECT_EQ(table->Text(2, 6), "北京市");  // the first row of the place, any edit value
    EXPECT_EQ(table->Text(3, 7), "310000");
}

TEST_F(IsbnTableTest, EditsSaveWhenTheNextCellOpensAndOnlyMineChange) {
    EXPECT_FALSE(table->BeginIsbnCellEdit(1, 1, ""));   // the ISBN never opens
    EXPECT_FALSE(table->BeginIsbnCellEdit(3, 6, ""));   // 上海 is a delivered place
    // 北京 also has a user row, so its province can be edited where that of 上海 cannot.
    ASSERT_TRUE(table->BeginIsbnCellEdit(2, 6, ""));
    ASSERT_TRUE(table->BeginIsbnCellEdit(2, 3, "河北省"));  // saves the province
    EXPECT_EQ(table->Text(2, 6), "河北省");
    auto store = ReferenceStore::Open();
    EXPECT_EQ(store->database().Scalar("SELECT province FROM Table_cbd WHERE cbd='北京' AND edit=1").toString(), "河北省");
    EXPECT_EQ(store->database().Scalar("SELECT province FROM Table_cbd WHERE cbd='北京' AND edit<>1").toString(), "北京市");
    // The text belongs to the cell opened before, row 2 column 3, and so becomes the publisher of
    // 7900001, not of row 1.
    ASSERT_TRUE(table->BeginIsbnCellEdit(1, 4, "Bob's Books"));
    EXPECT_EQ(store->FindIsbnPrefix("7900001")->cbs, "Bob's Books");
    table->SavePendingEdit("");  // an empty cell is stored as one blank
    EXPECT_EQ(store->FindIsbnPrefix("75678")->PUB_N, " ");
    EXPECT_EQ(table->pendingRow(), -1);
}

TEST_F(IsbnTableTest, SortsUpThenDownSavingThePendingEditFirst) {
    ASSERT_TRUE(table->BeginIsbnCellEdit(3, 3, ""));
    // The pending text must be stored before the rows move: 7399 goes from row 3 to row 1, and a
    // later save by row number would hit another ISBN.
    table->SortByColumn(1, "丙出版社");
    EXPECT_EQ(table->sortOrder(), 1);
    EXPECT_EQ(table->Text(1, 1), "7399");
    EXPECT_EQ(table->Text(1, 3), "丙出版社");
    EXPECT_EQ(ReferenceStore::Open()->FindIsbnPrefix("7399")->cbs, "丙出版社");
    EXPECT_EQ(table->pendingRow(), -1);
    table->SortByColumn(1, "");
    EXPECT_EQ(table->sortOrder(), 2);
    EXPECT_EQ(table->Text(1, 1), "7900001");
    table->SortByColumn(1, "");
    EXPECT_EQ(table->sortOrder(), 1);
    // The order was 1 already, so a mere toggle would give 2; a new column starts at 1 again.
    table->SortByColumn(3, "");
    EXPECT_EQ(table->sortOrder(), 1);
    EXPECT_EQ(table->sortColumn(), 3);
}

TEST_F(IsbnTableTest, DeletingTheLastIsbnOfMyPlaceAsks) {
    ScriptedPrompts prompts;
    // The answer is queued first because DeleteRow asks while it runs.
    prompts.answer(vbCancel);
    table->DeleteRow(RowOf("75678"), "", prompts);
    EXPECT_EQ(prompts.messages(), (QStringList{"已无ISBN与出版地演示城关联，是否将其删除?"}));
    // Cancel keeps only the place; the ISBN row is deleted whatever the answer.
    EXPECT_EQ(RowOf("75678"), -1);
    EXPECT_TRUE(ReferenceStore::Open()->IsUserPlace("演示城"));
    // A delivered place: nothing asked.
    prompts.clear();
    table->DeleteRow(RowOf("7399"), "", prompts);
    EXPECT_TRUE(prompts.messages().isEmpty());
    prompts.answer(vbOK);
    table->DeleteRow(RowOf("7900001"), "", prompts);
    EXPECT_EQ(prompts.messages(), (QStringList{"已无ISBN与出版地北京关联，是否将其删除?"}));
    EXPECT_FALSE(ReferenceStore::Open()->IsUserPlace("北京"));
    // OK removes the user row of 北京, and the delivered row is still found.
    EXPECT_TRUE(ReferenceStore::Open()->FindPlace("北京"));
    EXPECT_EQ(table->Rows(), 1);
}

}  // namespace
