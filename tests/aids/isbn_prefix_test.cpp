// The ISBN prefix key, the prefix lookup over the seeded reference database,
// the library code, the loan type and the authority host.
#include "aids/isbn_prefix.h"
#include "aids_fixture.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

namespace {

TEST(IsbnPrefixKey, CutByTheRangesAndOutsideThemByTheSecondCharacter) {
    struct Case {
        const char* isbn;
        const char* key;
    } cases[] = {
        {"978-7-111-23456-7", "7111"},
        {"978-7-5321-2345-6", "75321"},
        {"7-02-012345-6", "702"},
        {"978-7-5678-1234-5", "75678"},
        {"978-7-80000-123-4", "780000"},
        // China's 100-499 publishers have three digits, 900000-999999 six.
        {"978-7-456-12345-6", "7456"},
        {"978790000112X", "7900001"},
        {"978-7-900002-12-3", "7900002"},
        {"7-900001-12-X", "7900001"},
        {"978-0-306-40615-7", "0306"},
        {"979-10-90636-07-1", "1090636"},
        // Group 9799 has no ranges: the second character after 979 decides.
        {"979-9-4123-4567-8", "94123"},
        {"12345", ""},
        {"7-111-2", ""},
        // Letters where the digits stand, outside the ranges: no key.
        {"9X12345678", ""},
        {"st978-7-02-000220-1", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(IsbnPrefixKey(c.isbn), c.key) << c.isbn;
}

// Registers what the prefix dialog would: the row, and the hand-over.
class FakePrefixDialog : public IsbnPrefixDialogs {
public:
    QString place, publisher;
    QStringList prefixes;
    void RegisterIsbnPrefix(IsbnHandOver& hand) override {
        prefixes << hand.str_isbnpub;
        if (place.isEmpty()) {
            hand.str_isbnpub.clear();
            return;
        }
        ReferenceStore::Open()->AddIsbnPrefix({hand.str_isbnpub, place, publisher, {}, {}});
        hand.str_isbnpub = place + "||" + publisher;
        hand.str_cbd = place;
    }
};

class PrefixLookup : public AidsFixture {};

TEST_F(PrefixLookup, FoundMissingAndRegistered) {
    ScopedScriptedPrompts prompts;
    auto store = ReferenceStore::Open();
    FakePrefixDialog dialog;
    EXPECT_EQ(LookupIsbnPrefix("978-7-111-23456-7", *store, &dialog), "北京||机械工业出版社||110000");
    EXPECT_EQ(LookupIsbnPrefix("12345", *store, &dialog), "");
    EXPECT_EQ(LookupIsbnPrefix("9X12345678", *store, &dialog), "");
    EXPECT_EQ(prompts.messages(), (QStringList{"ISBN号输入有误", "ISBN号输入有误"}));

    prompts.clear();
    prompts.answer(vbNo);
    EXPECT_EQ(LookupIsbnPrefix("978-7-5678-1234-5", *store, &dialog), "");
    EXPECT_EQ(prompts.messages(), (QStringList{"没找到出版地和出版社,是否现在增加？"}));
    EXPECT_TRUE(dialog.prefixes.isEmpty());

    // Yes, and the dialog is cancelled.
    prompts.clear();
    prompts.answer(vbYes);
    EXPECT_EQ(LookupIsbnPrefix("978-7-5678-1234-5", *store, &dialog), "");
    EXPECT_EQ(dialog.prefixes, (QStringList{"75678"}));

    // Yes, and a place that Table_cbd lacks.
    prompts.clear();
    prompts.answer(vbYes);
    dialog.place = "无名城";
    dialog.publisher = "无名出版社";
    EXPECT_EQ(LookupIsbnPrefix("978-7-5678-1234-5", *store, &dialog), "无名城||无名出版社||");
    EXPECT_EQ(prompts.messages(), (QStringList{"没找到出版地和出版社,是否现在增加？", "没找到出版地代码"}));
    // Registered: found from now on without a question.
    prompts.clear();
    EXPECT_EQ(LookupIsbnPrefix("9787567800001", *store, &dialog), "无名城||无名出版社||");
    EXPECT_EQ(prompts.messages(), (QStringList{"没找到出版地代码"}));
}

TEST_F(PrefixLookup, SevenDigitPrefixesEachFindTheirPublisher) {
    ScopedScriptedPrompts prompts;
    auto store = ReferenceStore::Open();
    store->AddIsbnPrefix({"7900001", "北京", "第一音像出版社", {}, {}});
    store->AddIsbnPrefix({"7900002", "上海", "第二音像出版社", {}, {}});
    EXPECT_EQ(LookupIsbnPrefix("978-7-900001-12-3", *store, nullptr), "北京||第一音像出版社||110000");
    EXPECT_EQ(LookupIsbnPrefix("978-7-900002-12-3", *store, nullptr), "上海||第二音像出版社||310000");
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Without a dialog a missing prefix is answered as No.
    prompts.answer(vbYes);
    EXPECT_EQ(LookupIsbnPrefix("978-7-900003-12-3", *store, nullptr), "");
}

TEST_F(PrefixLookup, LibraryCodeLoanTypeAndAuthorityHost) {
    EXPECT_EQ(ReadLibraryCode(), "");
    SaveLibraryCode(" 100010 ");
    EXPECT_EQ(ReadLibraryCode(), "100010");
    EXPECT_EQ(ReadLoanType(), "1");
    SaveSetting(AppState().str_appname, "loadtype", "loadtype", "2");
    EXPECT_EQ(ReadLoanType(), "2");

    ScopedScriptedPrompts prompts;
    QString host = "old";
    EXPECT_EQ(ReadAuthorityHost(host), "utf-8");
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_TRUE(prompts.messages().isEmpty());
    DeleteSetting(kAppMain, "normhost");
    host = "old";
    EXPECT_EQ(ReadAuthorityHost(host), "False");
    EXPECT_EQ(host, "old");
    EXPECT_EQ(prompts.messages(), (QStringList{"配置表中无缺省主机信息。"}));
}

}  // namespace
