// What the editor window derives about its record: format, language,
// material and subtype from a handed-over record or a file name; the code
// words; the caption suffix; the union-catalogue record test; the geometry
// rules; the command table.
#include "editorwindow/editor_form_state.h"
#include "editorwindow/editor_window_commands.h"
#include "editorwindow/editor_window_kind.h"
#include "editorwindow/editor_window_layout.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Builds a record with the leader first and then the given fields. Tags are compared as text, so
// "001" and "008" sort below "010" and get no indicators, while a tag such as "200" gets two
// blanks.
colfield Record(const QString& type, const QList<QPair<QString, QString>>& fields) {
    colfield rec;
    rec.marctype = type;
    rec.append("000", "", "00000nam  2200000   450 ", type, "nothing");
    for (const auto& f : fields) rec.append(f.first, f.first < "010" ? "" : "  ", f.second, type, "nothing");
    return rec;
}

TEST(EditorWindowKind, FileNamesGiveFormatLanguageMaterialSubtype) {
    struct Case {
        const char* file;
        int format, language, material, subm;
        const char* marc;
    };
    // The base name is read by position: two letters for the language, two for the material and
    // one digit for the subtype. The extension's first letter gives the format. So "usvm2.umu"
    // yields us = 1, vm = 4, subtype 2 and u = usmarc, format 0. Letters that match nothing fall
    // back: the language follows the format, and material and subtype become 0.
    const Case cases[] = {
        {"/home/u/module/usvm2.umu", 0, 1, 4, 2, "usmarc"},
        {"xxzz0.cml", 1, 0, 0, 0, "cnmarc"},             // language by the format, unknown material
        {"C:\\dir.x\\JPSE3.CMU", 1, 2, 1, 3, "cnmarc"},  // backslash path, upper case
        {"/t/rump.mmf", 2, 3, 3, 0, "mckmarc"},          // "mp" material, no subtype digit
        {"/t/cncf9.usl.txt", 0, 0, 5, 9, ""},            // "txt": no format letter, the format stays
        {"/m/usse1.umf", 0, 1, 1, 1, "usmarc"},
        {"/m/ab.csf", 1, 0, 0, 0, "cnmarc"},
    };
    for (const Case& c : cases) {
        EditorFormState st;
        // Starts from a material that no case expects. An unknown material must be written as 0,
        // and a value left over from an earlier record would show as 7.
        st.n_material = 7;
        DetectRecordKind(st, false, QString(), QString::fromUtf8(c.file));
        EXPECT_EQ(st.n_marcformat, c.format) << c.file;
        EXPECT_EQ(st.n_language, c.language) << c.file;
        EXPECT_EQ(st.n_material, c.material) << c.file;
        EXPECT_EQ(st.n_subm, c.subm) << c.file;
        EXPECT_EQ(st.Ms_marcstring, c.marc) << c.file;
    }
}

TEST(EditorWindowKind, UnknownExtensionAndEmptyNameKeepTheFormat) {
    EditorFormState st;
    st.Ms_marcstring = "usmarc";
    st.n_marcformat = 0;
    st.n_language = 3;
    DetectRecordKind(st, false, QString(), QString());
    EXPECT_EQ(st.n_language, 3);  // empty name: nothing changes
    // The letters zz name no language, so the old 3 is not kept but replaced by 1, the language
    // that goes with format 0. The subtype digit 1 is still read although the extension is
    // unknown.
    DetectRecordKind(st, false, QString(), "/x/zzbk1.xyz");
    EXPECT_EQ(st.Ms_marcstring, "usmarc");
    EXPECT_EQ(st.n_marcformat, 0);
    EXPECT_EQ(st.n_language, 1);  // fallback by the kept format
    EXPECT_EQ(st.n_subm, 1);
    // A name that is none of the program's own says no format, whatever its
    // letters (".mrc" is no "mckmarc" template, ".csv" no CNMARC record):
    // the format is asked for.
    for (const char* name : {"/x/records.mrc", "/x/list.csv", "/x/records.dat"}) {
        EditorFormState asked;
        // The last argument is the question put to the user when neither the name nor the state
        // gives a format. The state is new here, so its format word is still empty and the answer
        // is taken over.
        DetectRecordKind(asked, false, QString(), QString::fromLatin1(name), [] { return QStringLiteral("usmarc"); });
        EXPECT_EQ(asked.Ms_marcstring, "usmarc") << name;
        EXPECT_EQ(asked.n_marcformat, 0) << name;
    }
}

TEST(EditorWindowKind, HandedOverRecordsTakeTheLanguageFromTheControlNumber) {
    struct Case {
        const char* type;
        QList<QPair<QString, QString>> fields;
        int format, language;
    };
    // The control number's prefix is weighed together with the type. "VSK " with a blank gives
    // language 3 under usmarc, but under marc21, a type word that opens as format 1, the same
    // prefix gives 0. Within cnmarc, VSKS03 gives 2 and VSKS01 gives 0.
    const Case cases[] = {
        {"usmarc", {{"001", "VSK 04123"}}, 0, 3},
        {"usmarc", {{"001", "VSKB10999"}}, 0, 1},
        {"cnmarc", {{"001", "VSKS03777"}}, 1, 2},
        {"cnmarc", {{"001", "VSKS01777"}}, 1, 0},
        {"usmarc", {}, 0, 1},  // only the leader
        {"cnmarc", {}, 1, 0},
        // No prefix: the coded data decides.
        {"usmarc", {{"001", "ocm123"}, {"008", "850101s1985    ru            000 0 rus d"}}, 0, 3},
        // A Russian-database USMARC record keeps Russian whatever its 001 says.
        {"usmarc-rus", {{"001", "VSKB10999"}}, 0, 3},
        {"marc21", {{"001", "VSK 04"}}, 1, 0},
    };
    for (const Case& c : cases) {
        EditorFormState st;
        st.Mcolfield_allRecord = Record(c.type, c.fields);
        st.n_material = 5;
        st.n_subm = 2;
        // The file name would say cnmarc, material 0 and subtype 0. With the second argument true
        // it is ignored, so material 5 and subtype 2 must survive and the format comes from the
        // type word.
        DetectRecordKind(st, true, c.type, "/m/cnbk0.cmu");
        EXPECT_EQ(st.n_marcformat, c.format) << c.type;
        EXPECT_EQ(st.n_language, c.language) << c.type << c.fields.value(0).second.toStdString();
        EXPECT_EQ(st.n_material, 5);
        EXPECT_EQ(st.n_subm, 2);
    }
}

TEST(EditorWindowKind, CodeWords) {
    // Several numbers share a code: 0 and 6 are both BK. Numbers without an entry, such as 7 and
    // -1, fall back to BK too, so the function gives a usable code for them.
    const QPair<int, const char*> materials[] = {{0, "BK"},    {6, "BK"},    {1, "SE"},  {2, "MU"}, {3, "MP"},
                                                 {4, "VM"},    {5, "CF"},    {9, "RDABK"}, {10, "RDASE"},
                                                 {11, "IS"},   {7, "BK"},    {-1, "BK"}};
    for (const auto& m : materials) EXPECT_EQ(GetMaterialCode(m.first), m.second) << m.first;

    struct Lang {
        int language, formatBefore;
        const char* code;
        int formatAfter;
    };
    // Asking for the code also changes the state: n_marcformat is set to the format that goes with
    // the language. Languages 0 to 3 start with the wrong format to show this. Language 4 has no
    // code of its own and follows the format, so 1 gives cn, while 0 and 2 both give us and end at
    // format 0.
    const Lang langs[] = {{0, 0, "cn", 1}, {1, 1, "us", 0}, {2, 0, "jp", 1}, {3, 1, "ru", 0},
                          {4, 1, "cn", 1}, {4, 0, "us", 0}, {4, 2, "us", 0}};
    for (const Lang& l : langs) {
        EditorFormState st;
        st.n_language = l.language;
        st.n_marcformat = l.formatBefore;
        EXPECT_EQ(GetLanguageCode(st), l.code) << l.language << "/" << l.formatBefore;
        EXPECT_EQ(st.n_marcformat, l.formatAfter);
    }
    EXPECT_EQ(GetMarcFormatName(0), "usmarc");
    EXPECT_EQ(GetMarcFormatName(1), "cnmarc");
    EXPECT_EQ(GetMarcFormatName(2), "");
}

TEST(EditorWindowKind, CaptionKeepsOneSuffixBeforeTheSlot) {
    const QString fileCaption = QStringLiteral("编目窗体：");
    const QString first = CaptionWithKind(fileCaption, " BK-cnmarc");
    EXPECT_EQ(first, "编目窗体： BK-cnmarc");
    const QString slotted = first + "12";
    EXPECT_EQ(CaptionWithKind(slotted, " SE-usmarc"), "编目窗体： SE-usmarc12");
    // Swaps a long suffix for a shorter one. The whole old suffix has to go, as a match on the
    // last letters alone would leave "RDA" in the caption.
    EXPECT_EQ(CaptionWithKind(CaptionWithKind(slotted, " RDASE-usmarc"), " MP-cnmarc"), "编目窗体： MP-cnmarc12");
    // A caption with a slot but no suffix yet gets it before the slot.
    EXPECT_EQ(CaptionWithKind("编目窗体3", " BK-usmarc"), "编目窗体 BK-usmarc3");
}

TEST(EditorWindowKind, UnionCatalogueRecordNeedsHostUrlAndANamedDatabase) {
    SaveSetting("d3950urodir", "defaulthost1", "hostname", "union");
    SaveSetting("d3950urodir", "hosts\\union", "url", "union.example.org:210");
    SaveSetting("d3950urodir", "defaulthost1\\usdatabase", "databasename", "uc_west");
    SaveSetting("d3950urodir", "defaulthost1\\cndatabase", "databasename", "uc_cn");
    EXPECT_TRUE(IsUnionCatalogueRecord("union.example.org:210", "uc_west"));
    EXPECT_TRUE(IsUnionCatalogueRecord("union.example.org:210", "uc_cn"));
    EXPECT_FALSE(IsUnionCatalogueRecord("union.example.org:210", "other"));
    // A setting that was never saved reads as an empty text. Comparing an empty database name with
    // it would match, so an empty name has to be refused first.
    EXPECT_FALSE(IsUnionCatalogueRecord("union.example.org:210", ""));  // unset ru/jp names never match
    EXPECT_FALSE(IsUnionCatalogueRecord("elsewhere:210", "uc_west"));
}

TEST(EditorWindowLayout, PlacedSizeHonoursExclusiveBounds) {
    struct Case {
        QList<SettingPair> saved;
        int height, width;
    };
    // A height counts only between 4000 and 10000 and a width only between 5400 and 16000, with
    // the limits themselves left out. Each value falls back on its own, to 7600 or 11200.
    // Fractions are cut off, so 9999.7 becomes 9999, and the setting names match in either case.
    const Case cases[] = {
        {{}, 7600, 11200},
        {{{"height", "4000"}, {"width", "16000"}}, 7600, 11200},
        {{{"height", "10000"}, {"width", "5400"}}, 7600, 11200},
        {{{"height", "4001"}, {"width", "15999"}}, 4001, 15999},
        {{{"Height", "9999.7"}, {"WIDTH", "12000.2"}}, 9999, 12000},
        {{{"height", "abc"}, {"width", ""}}, 7600, 11200},
        {{{"width", "13000"}}, 7600, 13000},
    };
    for (const Case& c : cases) {
        const EditorWindowSize s = PlacedWindowSize(c.saved);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.width, c.width);
    }
    // The default width of 11200 lies below the minimum of 11800, so even a window without saved
    // settings is widened by this second step. The height of 7600 is already enough.
    const EditorWindowSize grown = AtLeastMinimumSize(PlacedWindowSize({}));
    EXPECT_EQ(grown.height, 7600);
    EXPECT_EQ(grown.width, 11800);
    const EditorWindowSize small = AtLeastMinimumSize({3000, 9000});
    EXPECT_EQ(small.height, 4000);
    EXPECT_EQ(small.width, 11800);
}

TEST(EditorWindowLayout, SplitterAndContentColumn) {
    // The tree keeps at least 1300 and leaves at least 1500 to its right, so 11800 gives at most
    // 10300. In a window of 2000 the two limits conflict, and 2000 - 1500 = 500 is used although
    // it is below 1300.
    EXPECT_EQ(SplitTreeWidth(200, 11800), 1300);
    EXPECT_EQ(SplitTreeWidth(11800, 11800), 10300);
    EXPECT_EQ(SplitTreeWidth(4000, 11800), 4000);
    EXPECT_EQ(SplitTreeWidth(200, 2000), 500);  // the right bound wins
    EXPECT_EQ(GridWidthBesideTree(1300, 60), 10040);
    const QList<int> cols = {300, 600, 600, 400, 400};  // 2300
    // The content column takes what the window leaves after the other columns (2300) and a margin
    // of 550. The result is used only when it is above 100: 2950 leaves exactly 100 and keeps the
    // old width of 5000, while 2951 leaves 101 and is taken.
    EXPECT_EQ(ContentColumnWidth(11800, cols, 5000), 11800 - 2300 - 550);
    EXPECT_EQ(ContentColumnWidth(2950, cols, 5000), 5000);  // 100 left: kept
    EXPECT_EQ(ContentColumnWidth(2951, cols, 5000), 101);
}

TEST(EditorWindowCommands, EveryKeyAndShortcutNamesACommandOfTheTable) {
    QSet<QString> menuIds;
    for (const EditorMenuItem& m : EditorMenuItems()) {
        EXPECT_FALSE(menuIds.contains(m.name)) << m.name.toStdString();
        menuIds.insert(m.name);
    }
    // Commands that only a key reaches, and the grid's popup commands.
    const QSet<QString> keyOnly = {"load", "savetodb", "USubmit", "addgc", "createpyzd", "special",
                                   "createrelative", "viewnotify", "ReportRecord", "DelRecord",
                                   "pop_addzd", "pop_addsubzd", "pop_delete", "ResubmitAsUpdate",
                                   "AuthorityLookup"};
    QSet<QString> keys;
    for (const EditorToolKey& k : EditorToolbarKeys()) {
        keys.insert(k.key);
        // A disabled key must carry no command at all, so it is checked for that and then skipped.
        // An empty command would fail the lookup below.
        if (k.disabled) {
            EXPECT_TRUE(k.command.isEmpty()) << k.key.toStdString();
            continue;
        }
        EXPECT_TRUE(menuIds.contains(k.command) || keyOnly.contains(k.command)) << k.key.toStdString();
    }
    // The sets are compared as a whole, so a key that is added, removed or renamed in the toolbar
    // has to be changed here as well.
    EXPECT_EQ(keys, (QSet<QString>{"load", "savetodb", "submit", "USubmit", "save", "reset", "login", "cut",
                                   "copy", "paste", "addzd", "addsubzd", "delete", "addgc", "createpyzd",
                                   "createallpy", "special", "specialall", "chgmodule", "setmoduledef",
                                   "replace", "createrelative", "corisbn", "checkdata", "viewnotify",
                                   "ReportRecord", "DelRecord"}));
    EXPECT_EQ(ToolbarCommand("save"), "mnusaveas1");
    EXPECT_EQ(ToolbarCommand("nosuchkey"), "");
    EXPECT_EQ(ToolbarCommand(""), "");

    // The letters are mixed on purpose, as 'd' must work like 'D'. B and E have no command and
    // must give an empty text.
    const QPair<char, const char*> ctrl[] = {{'A', "pop_addzd"}, {'d', "pop_delete"}, {'F', "ResubmitAsUpdate"},
                                             {'P', "mnupy"},     {'S', "mnusaveas1"}, {'T', "mnuSubmit"},
                                             {'Z', "pop_addsubzd"}, {'L', "AuthorityLookup"},
                                             {'B', ""},        {'E', ""}};
    for (const auto& c : ctrl) {
        // The second argument tells whether Ctrl is held alone. When it is false, a letter that
        // has a command still gives none.
        EXPECT_EQ(CtrlKeyCommand(QChar(c.first), true), c.second) << c.first;
        EXPECT_EQ(CtrlKeyCommand(QChar(c.first), false), "") << c.first;  // Ctrl+Shift and the like
        const QString cmd = CtrlKeyCommand(QChar(c.first), true);
        if (!cmd.isEmpty()) EXPECT_TRUE(menuIds.contains(cmd) || keyOnly.contains(cmd)) << c.first;
    }
}

}  // namespace
