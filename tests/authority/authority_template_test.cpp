// Authority templates: parsing, reading files, building a new record.
#include "authority_fixture.h"

#include "seed/seed_defaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Character 28 is the byte 0x1C that the template files below write as \x1C. It ends a record
// rather than standing between two.
const QChar kSep(28);

// Puts the separator after the last record too, because the parser does not read text that no
// separator closes.
QString Records(const QStringList& records) {
    QString text;
    for (const QString& r : records) text += r + kSep;
    return text;
}

}  // namespace

TEST_F(AuthorityFixture, TemplateTextParsing) {
    // An empty record is passed over, but a malformed one stops the reading and keeps the records
    // before it. In the line-break case the second record starts with "\r\n200", so its first part
    // is five characters long instead of three.
    struct Case {
        const char* name;
        QString text;
        QStringList tags;  // part 1 of the parsed records
    } cases[] = {
        {"two records", Records({"100,  ,|aAuthor1", "400,1 ,|aAuthor2"}), {"100", "400"}},
        {"text after the last separator is not read", Records({"100,  ,|a"}) + "200, 0,|a", {"100"}},
        {"no separator", "100,  ,|a", {}},
        {"empty records are skipped", Records({"100,  ,|a", "", "200, 0,|a"}), {"100", "200"}},
        {"a four-character tag ends the reading", Records({"100,  ,|a", "200, 0,|a", "2000, 0,|a", "400, 0,|a"}),
         {"100", "200"}},
        {"a four-character second part ends it", Records({"100,  ,|a", "200,0000,|a", "400, 0,|a"}), {"100"}},
        {"a bare tag ends it", Records({"100,  ,|a", "200", "400, 0,|a"}), {"100"}},
        {"one comma ends it", Records({"100,  ,|a", "200, 0", "400, 0,|a"}), {"100"}},
        {"a line break after a separator ends it", Records({"100,  ,|a"}) + "\r\n200, 0,|a" + kSep, {"100"}},
        {"a subfield record is held", Records({"200, 0,|a", "200,|a,鲁迅", ",|a,x"}), {"200", "200", ""}},
    };
    for (const Case& c : cases) {
        // A new editor for each case keeps the records of one parse out of the next.
        AuthorityEditor e;
        e.ParseTemplateText(c.text);
        QStringList tags;
        for (const TemplateRecord& t : e.col_template) tags << t.part1;
        EXPECT_EQ(tags, c.tags) << c.name;
    }
    // Part 3 keeps its commas; an empty text keeps what was parsed.
    AuthorityEditor e;
    // Only the first two commas split a record: "200", then " 0", then everything after them.
    e.ParseTemplateText(Records({"200, 0,|aA, B, C"}));
    ASSERT_EQ(e.col_template.size(), 1);
    EXPECT_EQ(e.col_template[0].part2, " 0");
    EXPECT_EQ(e.col_template[0].part3, "|aA, B, C");
    e.ParseTemplateText(QString());
    EXPECT_EQ(e.col_template.size(), 1);
    // A subfield record with an empty tag.
    e.ParseTemplateText(Records({",|a,x"}));
    // The record splits into an empty tag, "|a" and "x". A null second argument finds it although
    // its second part is "|a", so null does not narrow the search.
    EXPECT_TRUE(e.TemplateHasTag(QString(), QString()));
    EXPECT_TRUE(e.TemplateHasTag(QString(), "|a"));
    // The 200 record parsed earlier must no longer be found.
    EXPECT_FALSE(e.TemplateHasTag("200"));
}

TEST_F(AuthorityFixture, TemplateFilesInTheirEncodings) {
    QTemporaryDir dir;
    const QString text = Records({"200, 0,|a上海", "400, 0,|a"});
    // Builds the UTF-16 bytes low byte first, whatever the machine's own order: 上 (U+4E0A) becomes
    // 0A 4E.
    QByteArray utf16;
    for (QChar ch : text) {
        utf16.append(static_cast<char>(ch.unicode() & 0xFF));
        utf16.append(static_cast<char>(ch.unicode() >> 8));
    }
    // The extension, in either case, selects the decoding: .cmu and .umu are UTF-16, .cml is GBK,
    // where C9 CF BA A3 is 上海. The GBK literal is broken after \x1C because the hex escape would
    // otherwise take in the digits of 400.
    struct Case {
        const char* file;
        QByteArray bytes;
        QStringList tags;
    } cases[] = {
        {"a.cmu", QByteArray("\xFF\xFE", 2) + utf16, {"200", "400"}},
        {"b.CMU", QByteArray("\xFF\xFE", 2) + utf16, {"200", "400"}},
        // Without the byte-order mark nothing is skipped.
        {"c.umu", utf16, {"200", "400"}},
        {"d.cml", QByteArray("200, 0,|a\xC9\xCF\xBA\xA3\x1C" "400, 0,|a\x1C"), {"200", "400"}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closing flushes QFile's buffer, so the editor finds the whole file when it opens the
        // path itself.
        f.close();
        AuthorityEditor e;
        e.ReadTemplateFile(path);
        QStringList tags;
        for (const TemplateRecord& t : e.col_template) tags << t.part1;
        EXPECT_EQ(tags, c.tags) << c.file;
        ASSERT_FALSE(e.col_template.isEmpty());
        // The tags are plain ASCII and would survive a wrong GBK code page; the Chinese text shows
        // that the decoding was right.
        EXPECT_EQ(e.col_template[0].part3, "|a上海") << c.file;
    }

    ScopedScriptedPrompts prompts;
    AuthorityEditor e;
    e.ParseTemplateText(Records({"100,  ,|a"}));
    // A missing file is reported and leaves the parsed records in place, whereas the name without
    // an extension below is reported and empties them.
    e.ReadTemplateFile(dir.filePath("missing.cml"));
    EXPECT_EQ(prompts.messages(), QStringList({"没有模板文件"}));
    EXPECT_EQ(e.col_template.size(), 1);
    prompts.clear();
    e.ReadTemplateFile("nodot");
    EXPECT_EQ(prompts.messages(), QStringList({"文件格式不对"}));
    EXPECT_TRUE(e.col_template.isEmpty());
    prompts.clear();
    // "null" has no dot either, yet it must pass without the format message.
    e.ReadTemplateFile("null");
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(AuthorityFixture, NewRecordFromTheSeededDefaultTemplate) {
    SeedOptions o;
    o.passwordIterations = 1000;
    // The fixture's SetUp seeds only settings, so the template files have to be written here.
    SeedTemplates(o);
    const QString path = AppState().str_apppath + "module/cnbk.cml";
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    // Stored in the fixture's ed because grid(), GridTags() and the other helpers read through it.
    // This editor is made without a view.
    ed = std::make_unique<AuthorityEditor>();
    AuthorityEditor& e = *ed;
    e.LoadTemplate(path);
    EXPECT_EQ(e.str_gfmarc, "gfcnmarc");
    EXPECT_EQ(e.str_template, path);
    // The parsed records are used up once the new record is built.
    EXPECT_TRUE(e.col_template.isEmpty());
    EXPECT_EQ(GridTags(), QStringList({"000", "100", "152", "200", "400", "801", "810"}));
    EXPECT_EQ(TreeTags(), GridTags());
    EXPECT_EQ(RecordTags(), GridTags());
    // Rows with an empty column 4 are field rows, since subfield rows show their code there.
    // Column 6 holds the field's status.
    for (int r = 2; r < grid().Rows(); ++r)
        if (grid().TextMatrix(r, 4).isEmpty()) EXPECT_EQ(grid().TextMatrix(r, 6), "zd") << r;
    GridNode* upper = SubNode("200", "|A");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->Tag, "|A1");
    QStringList codes;
    for (const GridNode* n : FieldNode("200")->children) codes << n->text;
    EXPECT_EQ(codes, QStringList({"|a", "|A"}));
    // The |A row is hidden by zero height, not left out, so each node still has its row as
    // ExpectInStep requires.
    EXPECT_EQ(grid().RowHeight(RowOf(upper)), 0);
    EXPECT_EQ(RecordField("200")->indicator, " 0");
    ExpectInStep();
    // A new record has nothing to reset to.
    e.ResetRecord();
    EXPECT_EQ(e.col_record.count(), 0);
}

TEST_F(AuthorityFixture, TemplateBuildsInTemplateOrderWithStatuses) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.uml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The last record is a subfield record for 100 and must not add a second 100 field. The
    // literals are split so that \x1C does not absorb the digits after it.
    f.write(QByteArray("001,,\x1C" "100,  ,|aAuthor1\x1C" "400,1 ,|aAuthor2\x1C" "410,,|aBody\x1C" "100,|a,x\x1C"));
    f.close();
    ed = std::make_unique<AuthorityEditor>();
    ed->LoadTemplate(path);
    EXPECT_EQ(ed->str_gfmarc, "gfusmarc");
    EXPECT_EQ(GridTags(), QStringList({"001", "100", "400", "410"}));
    EXPECT_EQ(RecordTags(), GridTags());
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("001")), 6), "unmodify");
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("100")), 6), "zd");
    EXPECT_EQ(RecordField("001")->indicator, "");
    EXPECT_EQ(RecordField("400")->indicator, "1 ");
    // An empty second part becomes two blanks for 410, while 001 above keeps an empty indicator.
    EXPECT_EQ(RecordField("410")->indicator, "  ");
    // The first subfield's row lies directly below its field row, with the content in column 5 and
    // the |a code removed.
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("400")) + 1, 5), "Author2");
    ExpectInStep();

    // A template that yields nothing gives the leader pseudo-field alone.
    const QString empty = dir.filePath("e.cml");
    QFile g(empty);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("no records here");
    g.close();
    // Loading into the same editor also shows that the fields of the earlier template are
    // replaced.
    ed->LoadTemplate(empty);
    EXPECT_EQ(GridTags(), QStringList({"000"}));
    EXPECT_TRUE(ed->str_template.isEmpty());
}

TEST_F(AuthorityFixture, TagBlockCountsTheTree) {
    AuthorityEditor& e = Load({{"200", " 0", "|a1"}, {"400", " 0", "|a2"}, {"410", "01", "|a3"}});
    // The results are one more than the number of fields in the tag's block. 400 and 410 share a
    // block, giving 3; 200 is alone, giving 2; nothing begins with 0, giving 1.
    EXPECT_EQ(e.GetTagBlock("400"), 3);
    EXPECT_EQ(e.GetTagBlock("200"), 2);
    EXPECT_EQ(e.GetTagBlock("001"), 1);
    // Load destroys the previous editor, so e dangles from here on and the checks go through ed.
    Load({}, "cnmarc");
    EXPECT_EQ(ed->GetTagBlock("400"), 1);
    Load({{"010", "  ", "|a1"}, {"035", "  ", "|a2"}}, "usmarc");
    // In USMARC the first digit alone does not make the block: 010 is not counted with 035, so the
    // result is 2, and 040 finds no field and gives 1.
    EXPECT_EQ(ed->GetTagBlock("035"), 2);
    EXPECT_EQ(ed->GetTagBlock("040"), 1);
}
