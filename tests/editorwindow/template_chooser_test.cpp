// The template chooser's lists, fall-backs, submission mode and results, and
// the template file names the results give.
#include "editorwindow/template_chooser.h"
#include "platform/message_tables.h"

#include <gtest/gtest.h>

namespace {

// The tests pick entries by these captions and compare whole lists with them, so each must match
// the chooser's own text character for character.
const QString kCn = "中文", kUs = "西文", kJp = "日文", kRu = "俄文";
const QString kBK = "图书(BK)", kSE = "连续出版物(SE)", kMU = "音乐资料(MU)", kMP = "地图(MP)", kIS = "集成性资源(IS)",
              kRdaBK = "RDA图书(RDABK)", kRdaSE = "RDA期刊(RDASE)", kCustom = "自定义模板";
// A serial subtype whose position depends on the language: 1 in the Chinese and Western lists, 0
// in the Japanese and Russian ones, where it stands alone.
const QString kYearbook = "纸本年鉴、丛刊等";

// The mode has to be in operateflag before Load runs, because Load sets up the lists and buttons
// according to it. An empty mode is the plain start.
TemplateChooser Loaded(const QString& mode = QString()) {
    TemplateChooser c;
    c.operateflag = mode;
    c.Load();
    return c;
}

TEST(TemplateChooser, PlainLoadOffersFourLanguagesAndStartsWithChineseBook) {
    TemplateChooser c = Loaded();
    EXPECT_EQ(c.languages.items, QStringList({kCn, kUs, kJp, kRu}));
    EXPECT_EQ(c.languages.currentText(), kCn);
    EXPECT_EQ(c.languageCaption, "语种");
    EXPECT_EQ(c.materials.items, QStringList({kBK, kSE, kMU, kMP, kCustom}));
    EXPECT_EQ(c.materials.currentText(), kBK);
    EXPECT_EQ(c.subtypes.items, QStringList({"纸本图书"}));
    EXPECT_EQ(c.subtypes.current, 0);
    EXPECT_FALSE(c.charsets.visible);
    // The list is hidden but still has a selection, and Ok passes that text on as trans_code.
    EXPECT_EQ(c.charsets.currentText(), "unicode(UCS-2)");
    EXPECT_TRUE(c.cancelVisible);
    EXPECT_FALSE(Loaded("chg").cancelVisible);
}

TEST(TemplateChooser, MaterialListFollowsTheLanguage) {
    const struct {
        QString language;
        QStringList materials;
    } cases[] = {
        {kCn, {kBK, kSE, kMU, kMP, kCustom}},
        {kUs, {kBK, kSE, kMU, kMP, kIS, kRdaBK, kRdaSE, kCustom}},
        {kJp, {kBK, kSE, kCustom}},
        {kRu, {kBK, kSE, kCustom}},
    };
    // A new chooser for each case, so that no selection carries over from the language before.
    for (const auto& t : cases) {
        TemplateChooser c = Loaded();
        ASSERT_TRUE(c.SelectLanguageText(t.language));
        EXPECT_EQ(c.materials.items, t.materials) << t.language.toStdString();
    }
}

// A material offered in both languages stays: maps go from Western to Chinese. One the new list
// lacks, such as the RDA serial, gives way to the book. The custom template is the exception: the
// Japanese list offers it too, yet the choice goes back to the book.
TEST(TemplateChooser, ChangingTheLanguageKeepsTheMaterialWhenOfferedElseFallsBackToBook) {
    const struct {
        QString from, material, to, expected;
    } cases[] = {
        {kUs, kMP, kCn, kMP},      {kUs, kRdaSE, kCn, kBK}, {kCn, kMU, kJp, kBK},
        {kCn, kSE, kRu, kSE},      {kCn, kCustom, kJp, kBK}, {kUs, kIS, kCn, kBK},
    };
    for (const auto& t : cases) {
        TemplateChooser c = Loaded("chg");
        ASSERT_TRUE(c.SelectLanguageText(t.from));
        ASSERT_TRUE(c.SelectMaterialText(t.material));
        ASSERT_TRUE(c.SelectLanguageText(t.to));
        EXPECT_EQ(c.materials.currentText(), t.expected)
            << t.from.toStdString() << " " << t.material.toStdString() << " -> " << t.to.toStdString();
        // The subtype list is the one of the material now selected.
        EXPECT_FALSE(c.subtypes.items.isEmpty() && t.expected != kCustom);
    }
}

// The yearbook subtype is kept by its text, not its position: it is entry 1 in the Western and
// Chinese lists and becomes entry 0 in the Japanese one.
TEST(TemplateChooser, SerialSubtypesByLanguageAndTheYearbookSubtypeSurvivesALanguageChange) {
    TemplateChooser c = Loaded();
    c.SelectLanguageText(kUs);
    c.SelectMaterialText(kSE);
    EXPECT_EQ(c.subtypes.items, QStringList({"纸本期刊、报纸", kYearbook, "电子期刊、报纸", "电子年鉴、丛刊等"}));
    EXPECT_EQ(c.subtypes.current, 0);
    ASSERT_TRUE(c.SelectSubtypeText(kYearbook));
    c.SelectLanguageText(kCn);
    EXPECT_EQ(c.subtypes.items, QStringList({"纸本期刊、报纸", kYearbook}));
    EXPECT_EQ(c.subtypes.currentText(), kYearbook);
    c.SelectLanguageText(kJp);
    EXPECT_EQ(c.subtypes.items, QStringList({kYearbook}));
    EXPECT_EQ(c.subtypes.current, 0);

    // Another subtype falls back to the first one.
    TemplateChooser d = Loaded();
    d.SelectLanguageText(kUs);
    d.SelectMaterialText(kSE);
    // Entry 2 of the Western list. The Chinese list has only two entries and not this text, so the
    // selection returns to entry 0.
    d.SelectSubtypeText("电子期刊、报纸");
    d.SelectLanguageText(kCn);
    EXPECT_EQ(d.subtypes.current, 0);

    // A custom template has no subtypes, so the position is -1, and that number also ends up in
    // the file name, as in cnbk-1.cmu.
    d.SelectMaterialText(kCustom);
    EXPECT_TRUE(d.subtypes.items.isEmpty());
    EXPECT_EQ(d.subtypes.current, -1);
}

// The name is built from language, material, subtype position and extension: a Western yearbook
// serial gives us + se + 1 + .umu. The material code is not the position in the list: in the
// Western list the RDA book is entry 5 with code 9, and the integrating resource is entry 4 with
// code 11. The custom template has code 6 and borrows the book's "bk".
TEST(TemplateChooser, ResultsNameTheTemplateFile) {
    const struct {
        QString language, material, subtype;
        int lan, materialCode, subm, format;
        QString file;
    } cases[] = {
        {kCn, kBK, "", 0, 0, 0, 1, "cnbk0.cmu"},
        {kUs, kSE, kYearbook, 1, 1, 1, 0, "usse1.umu"},
        {kUs, kRdaBK, "", 1, 9, 0, 0, "usrdabk0.umu"},
        {kUs, kRdaSE, "", 1, 10, 0, 0, "usrdase0.umu"},
        {kUs, kIS, "", 1, 11, 0, 0, "usis0.umu"},
        {kJp, kSE, "", 2, 1, 0, 1, "jpse0.cmu"},
        {kRu, kBK, "", 3, 0, 0, 0, "rubk0.umu"},
        {kCn, kMP, "", 0, 3, 0, 1, "cnmp0.cmu"},
        {kCn, kCustom, "", 0, 6, -1, 1, "cnbk-1.cmu"},
    };
    for (const auto& t : cases) {
        TemplateChooser c = Loaded("chg");
        c.SelectLanguageText(t.language);
        c.SelectMaterialText(t.material);
        // An empty subtype in the table keeps the one the material selected by itself, which is
        // the first, or none for the custom template.
        if (!t.subtype.isEmpty()) c.SelectSubtypeText(t.subtype);
        c.Ok();
        EXPECT_TRUE(c.operateflag.isEmpty());
        EXPECT_EQ(c.Trans_lan, t.lan);
        EXPECT_EQ(c.trans_material, t.materialCode);
        EXPECT_EQ(c.trans_subm, t.subm);
        EXPECT_EQ(c.trans_code, "unicode(UCS-2)");
        EXPECT_FALSE(c.IsCancelled());
        // The window's format before the choice does not matter for 0..3.
        const TemplateChoice choice = BuildTemplateName(c, "/home/x/", t.format == 1 ? 0 : 1);
        EXPECT_EQ(choice.str_template, "/home/x/module/" + t.file);
        // The call was given the opposite format, so a match shows that the language decided it: 1
        // for Chinese and Japanese, 0 for Western and Russian.
        EXPECT_EQ(choice.n_marcformat, t.format);
        EXPECT_EQ(choice.n_language, t.lan);
        EXPECT_EQ(choice.n_material, t.materialCode);
        EXPECT_EQ(choice.n_subm, t.subm);
    }
}

// Cancel stores language 4 and material 7, codes that no choice in the results table gives. With
// no character set the extension ends in g, where the unicode choice gives u.
TEST(TemplateChooser, CancelGivesTheCancelValuesAndAnUnchosenNameEndsInG) {
    TemplateChooser c = Loaded("chg");
    c.SelectLanguageText(kUs);
    c.Cancel();
    EXPECT_TRUE(c.IsCancelled());
    EXPECT_EQ(c.Trans_lan, 4);
    EXPECT_EQ(c.trans_material, 7);
    EXPECT_EQ(c.trans_subm, -1);
    EXPECT_TRUE(c.trans_code.isEmpty());
    EXPECT_TRUE(c.operateflag.isEmpty());

    // Members never set: zero values and no character set.
    TemplateChooser fresh;
    EXPECT_EQ(BuildTemplateName(fresh, "/p/", 1).str_template, "/p/module/cnbk0.cmg");
    // A language outside 0..3 keeps the window's format.
    EXPECT_EQ(BuildTemplateName(c, "/p/", 1).str_template, "/p/module/cnbk-1.cmg");
    // The same cancelled chooser with the other window format: 0 gives the prefix us and .umg, 1
    // gave cn and .cmg. Material 7 is named like a book, and the subtype -1 is written out as it
    // is.
    EXPECT_EQ(BuildTemplateName(c, "/p/", 0).str_template, "/p/module/usbk-1.umg");
}

// Chinese and Japanese share one format and Western and Russian the other, so a record is offered
// only the two databases of its own format.
TEST(TemplateChooser, SubmissionModeOffersTheTargetDatabasesOfTheRecordsFormat) {
    const struct {
        int lan;
        QStringList databases;
        QString selected;
    } cases[] = {
        {0, {"中文库", "日文库"}, "中文库"},
        {1, {"西文库", "俄文库"}, "西文库"},
        {2, {"中文库", "日文库"}, "日文库"},
        {3, {"西文库", "俄文库"}, "俄文库"},
    };
    for (const auto& t : cases) {
        TemplateChooser c;
        // The two digits after "sel" govern the language and material lists: both are locked here,
        // and both are open with "sel110".
        c.operateflag = "sel001";
        c.Trans_lan = t.lan;
        c.trans_material = 0;
        c.trans_subm = 0;
        c.Load();
        EXPECT_EQ(c.languageCaption, "提交数据库");
        EXPECT_EQ(c.languages.items, t.databases);
        EXPECT_EQ(c.languages.currentText(), t.selected);
        // This mode has one material list for all four languages. Japanese, for instance, gets
        // music and maps here, which its plain list lacks.
        EXPECT_EQ(c.materials.items, QStringList({kBK, kSE, kMU, kMP, kIS}));
        EXPECT_FALSE(c.languages.enabled);
        EXPECT_FALSE(c.materials.enabled);
        // The sixth character enables the character-set list, which stays
        // hidden: only the subtypes can be changed.
        EXPECT_TRUE(c.charsets.enabled);
        EXPECT_FALSE(c.charsets.visible);
        EXPECT_TRUE(c.subtypes.enabled);
        EXPECT_TRUE(c.charsets.items.isEmpty());
        c.Ok();
        // Japanese is entry 1 of its two databases but language 2, so Ok must turn the position
        // back into the language code and not return it directly.
        EXPECT_EQ(c.Trans_lan, t.lan);
        EXPECT_TRUE(c.trans_code.isEmpty());
    }
}

// With a code outside 0 to 3 the format is unknown, so no pair can be picked. All four databases
// appear in code order with none selected, and the materials stay empty until one is.
TEST(TemplateChooser, SubmissionModeWithAnUnknownLanguageOffersAllFourDatabases) {
    for (int lan : {-1, 4, 9}) {
        SCOPED_TRACE(lan);
        TemplateChooser c;
        c.operateflag = "sel100";
        c.Trans_lan = lan;
        c.trans_material = 1;
        c.trans_subm = 0;
        c.Load();
        EXPECT_EQ(c.languages.items, QStringList({"中文库", "西文库", "日文库", "俄文库"}));
        EXPECT_EQ(c.languages.current, -1);
        EXPECT_TRUE(c.materials.items.isEmpty());
        // The cataloguer's pick fills the lists; its position is the language.
        c.SelectLanguage(3);
        EXPECT_EQ(c.materials.items, QStringList({kBK, kSE, kMU, kMP, kIS}));
        c.Ok();
        EXPECT_EQ(c.Trans_lan, 3);
    }
}

// The preset trans_subm is a position in the subtype list of the preset language and material: 3
// is the fourth Western serial subtype.
TEST(TemplateChooser, SubmissionModePresetsMaterialAndSubtype) {
    TemplateChooser c;
    c.operateflag = "sel110";
    c.Trans_lan = 1;
    c.trans_material = 1;
    c.trans_subm = 3;
    c.Load();
    EXPECT_TRUE(c.languages.enabled);
    EXPECT_TRUE(c.materials.enabled);
    EXPECT_EQ(c.materials.currentText(), kSE);
    EXPECT_EQ(c.subtypes.currentText(), "电子年鉴、丛刊等");

    // Russian serials have one subtype; a position past it takes the first.
    TemplateChooser r;
    r.operateflag = "sel000";
    r.Trans_lan = 3;
    r.trans_material = 1;
    r.trans_subm = 5;
    r.Load();
    EXPECT_EQ(r.subtypes.items, QStringList({kYearbook}));
    EXPECT_EQ(r.subtypes.current, 0);
    r.Ok();
    EXPECT_EQ(r.Trans_lan, 3);
    EXPECT_EQ(r.trans_material, 1);
    // Ok returns the position really selected, 0, and not the 5 that was passed in.
    EXPECT_EQ(r.trans_subm, 0);

    // Material codes outside the list open as BK; IS is offered.
    TemplateChooser m;
    m.operateflag = "sel000";
    m.Trans_lan = 0;
    // Code 11 is found in the submission list even for a Chinese record, although the plain
    // Chinese list has no such entry. Code 10, the RDA serial, is missing from the submission list
    // and so opens as the book.
    m.trans_material = 11;
    m.Load();
    EXPECT_EQ(m.materials.currentText(), kIS);
    EXPECT_EQ(m.subtypes.items, QStringList({"集成性资源"}));
    m.trans_material = 10;
    m.operateflag = "sel000";
    m.Load();
    EXPECT_EQ(m.materials.currentText(), kBK);
}

// The languages group as they do for the format: Chinese and Japanese get the cm* extensions, the
// others um*. Language 4, the cancel value, gets um* here, while BuildTemplateName lets the
// window's format decide for it.
TEST(TemplateChooser, CustomTemplateFilterByLanguage) {
    LoadEditorMessages();
    for (int lan : {0, 2}) {
        const QString f = CustomTemplateFilter(lan);
        EXPECT_TRUE(f.contains("*.cmu") && f.contains("*.cml") && f.contains("*.cmf")) << f.toStdString();
        EXPECT_TRUE(f.contains("模板文件"));
        EXPECT_FALSE(f.contains("*.umu"));
    }
    for (int lan : {1, 3, 4}) {
        const QString f = CustomTemplateFilter(lan);
        EXPECT_TRUE(f.contains("*.umu") && f.contains("*.uml") && f.contains("*.umf")) << f.toStdString();
        EXPECT_FALSE(f.contains("*.cmu"));
    }
}

}  // namespace
