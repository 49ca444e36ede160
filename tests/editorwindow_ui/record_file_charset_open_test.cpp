// 打开记录 on record files whose names say nothing of their encoding (".dat",
// ".mrc", ".iso", as such files are named in the wild), chosen from an editor
// window's 文件 menu and from its toolbar, into a MARC 21 and into a CNMARC
// window: every field shows the text the file was
// written with, and 保存 writes that text, as yaz-marcdump reads the saved
// file.  The files are tests/data/charset_cases (make_fixtures.py; MARC-8
// written by Perl's MARC::Charset).
#include "record_files_support.h"
#include "../editor_ui/editor_input_support.h"

#include "raw_marc21.h"
#include "records/code_pages.h"
#include "shell/window_tables.h"

#include <QFile>
#include <QToolBar>

using namespace rftest;

namespace {

QByteArray Gbk(const QString& text) {
    QByteArray bytes;
    EXPECT_EQ(CodePageCodec::ForCodePage(936)->encode(text, bytes), -1);
    return bytes;
}

// A fixture file copied to the program's temp folder under `name`.
QString CopyFixture(const QString& fixture, const QString& name) {
    const QString path = AppState().str_apppath + "temp/" + name;
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/") + fixture, path)) << fixture.toStdString();
    return path;
}

// The content cell of the field row `tag` as the grid shows it.
QString ShownContent(const Formbm& w, const QString& tag) {
    const RecordGrid& g = w.state.grid;
    for (int r = 2; r < g.Rows(); ++r)
        if (g.TextMatrix(r, 2) == tag && g.TextMatrix(r, 4).isEmpty()) return g.TextMatrix(r, 5);
    return {};
}

// The lines of yaz-marcdump's reading of `path` in `charset`, composed.
QStringList YazLines(const QString& path, const QString& charset) {
    return MarcDump({"-f", charset, "-t", "utf-8", "-o", "line", path})
        .normalized(QString::NormalizationForm_C)
        .split('\n');
}

class RecordFileCharsetOpen : public RecordFilesWindow {
protected:
    enum class From { WindowMenu, WindowToolbar };

    // 打开记录 as the cataloguer chooses it; the file dialog answered with
    // `path`, the questions after it by `answers`.
    void ChooseOpen(From from, Formbm* window, ScriptedPrompts& prompts, const QString& path,
                    const QList<MsgResult>& answers) {
        prompts.answerText(path);
        for (MsgResult a : answers) prompts.answer(a);
        switch (from) {
        case From::WindowMenu:
            ASSERT_TRUE(window);
            ASSERT_TRUE(edinput::ChooseMenuItem(*frame, window->Menu("mnuFile"), "打开记录(&L)"));
            break;
        case From::WindowToolbar: {
            ASSERT_TRUE(window);
            QWidget* key = window->Toolbar1->widgetForAction(window->ToolButton("load"));
            ASSERT_TRUE(key);
            QTest::mouseClick(key, Qt::LeftButton);
            break;
        }
        }
        QApplication::processEvents();
    }

    // 保存 on the toolbar, the save dialog answered with `path`.
    static void Save(Formbm& w, const QString& path) {
        ScopedScriptedPrompts prompts;
        prompts.answerText(path);
        QWidget* key = w.Toolbar1->widgetForAction(w.ToolButton("save"));
        ASSERT_TRUE(key);
        QTest::mouseClick(key, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(prompts.messages(), QStringList{"保存到" + path}) << prompts.messages().join('|').toStdString();
    }
};

}  // namespace

TEST_F(RecordFileCharsetOpen, EachKindOfRecordShowsAndSavesItsOwnTextUnderANameThatSaysNothing) {
    const QString blank09 =
        "的记录头标（leader/09 为空格）说明是MARC-8编码，其内容却不是MARC-8而是UTF-8，已按UTF-8读出。";
    const struct {
        const char* fixture;
        bool usmarc;
        QList<MsgResult> charsetAnswers;  // after the format question
        const char* tag;
        QString shown;       // the field row's content as the grid shows it
        QString saved;       // its line in yaz-marcdump's reading of the saved file
        const char* ending;  // the saved file's
        bool notice;         // the note that a blank leader/09 was read as UTF-8
    } cases[] = {
        {"marc8-diacritics.mrc", true, {}, "245", "|aLe Cygne à l'étang", "245 13 $a Le Cygne à l'étang", "usf", false},
        {"marc8-diacritics.mrc", true, {}, "100", "|aDvořák, Antonín", "100 1  $a Dvořák, Antonín", "usf", false},
        {"utf8-blank09-latin.mrc", true, {}, "245", "|aCafé société / Müller", "245 10 $a Café société / Müller",
         "usf", true},
        {"unimarc-nsb.mrc", false, {}, "200", "|a⦃Le ⦄petit prince — récit|fSaint-Exupéry, Antoine de",
         "200 1  $a \u0088Le \u0089petit prince — récit $f Saint-Exupéry, Antoine de", "csf", false},
        {"unimarc-nsb-latin.mrc", false, {vbYes}, "200", "|a⦃Le ⦄petit prince / Saint-Exupéry",
         "200 1  $a \u0088Le \u0089petit prince / Saint-Exupéry", "csf", false},
        {"cnmarc-gbk.mrc", false, {}, "200", "|a红楼梦|f曹雪芹著", "200 1  $a 红楼梦 $f 曹雪芹著", "csl", false},
    };
    Formbm* first = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(first);
    int slot = 1;
    for (const auto& c : cases) {
        const struct {
            const char* ending;
            From from;
        } ways[] = {{".dat", From::WindowMenu}, {".mrc", From::WindowToolbar}, {".iso", From::WindowMenu}};
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(c.fixture) + " as " + way.ending + " field " + c.tag);
            const QString name = QStringLiteral("record") + QLatin1String(way.ending);
            const QString path = CopyFixture(QLatin1String(c.fixture), name);
            ScopedScriptedPrompts prompts;
            ChooseOpen(way.from, EditorWindowAt(slot), prompts, path,
                       QList<MsgResult>{c.usmarc ? vbYes : vbNo} + c.charsetAnswers);
            Formbm* w = EditorWindowAt(slot + 1);
            ASSERT_TRUE(w) << prompts.messages().join('|').toStdString();
            ++slot;
            QStringList expected{"是否是usmarc记录？"};
            if (!c.charsetAnswers.isEmpty())
                expected << "文件" + name + "的第1记录：文件名和记录都没有说明编码，其字节按UTF-8和GBK都能读出。"
                                           "是否按UTF-8读入该文件中这样的记录？";
            if (c.notice) expected << "文件 " + name + " 中的记录" + blank09;
            EXPECT_EQ(prompts.messages(), expected) << prompts.messages().join('|').toStdString();
            EXPECT_EQ(w->state.Ms_marcstring, c.usmarc ? "usmarc" : "cnmarc");
            EXPECT_EQ(ShownContent(*w, c.tag).normalized(QString::NormalizationForm_C), c.shown);

            const QString out = Temp(QStringLiteral("saved.") + QLatin1String(c.ending));
            QFile::remove(out);
            Save(*w, out);
            const QString readAs = QLatin1String(c.ending).endsWith('l') ? "GBK" : "utf-8";
            const QStringList lines = YazLines(out, readAs);
            EXPECT_TRUE(lines.contains(c.saved)) << lines.join(" / ").toStdString();
        }
    }
}

// 打开记录 on MARC 21 records in GBK under a blank leader/09, as Chinese
// systems exchange them, named ".mrc", ".iso" or ".dat": the fields show
// their Chinese text, with no word about the encoding, and 保存 writes that
// text, in GBK and in UTF-8 as yaz-marcdump reads it.  Where the bytes read
// as MARC-8 too, the window asks once which; No shows the GBK text, Yes the
// MARC-8 reading the leader declares.
TEST_F(RecordFileCharsetOpen, Marc21InGbkUnderABlankLeaderShowsAndSavesItsChineseText) {
    Formbm* first = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(first);
    int slot = 1;
    const struct {
        const char* ending;
        From from;
        const char* saved;  // the saved file's ending
    } ways[] = {{".mrc", From::WindowMenu, "usl"}, {".iso", From::WindowToolbar, "usf"}, {".dat", From::WindowMenu, "usf"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.ending);
        const QString name = QStringLiteral("rec") + QLatin1String(way.ending);
        const QString path = CopyFixture(QStringLiteral("marc21-gbk.mrc"), name);
        ScopedScriptedPrompts prompts;
        ChooseOpen(way.from, EditorWindowAt(slot), prompts, path, {vbYes});
        Formbm* w = EditorWindowAt(slot + 1);
        ASSERT_TRUE(w) << prompts.messages().join('|').toStdString();
        ++slot;
        EXPECT_EQ(prompts.messages(), QStringList{"是否是usmarc记录？"}) << prompts.messages().join('|').toStdString();
        EXPECT_EQ(ShownContent(*w, "100"), "|a鲁迅");
        EXPECT_EQ(ShownContent(*w, "245"), "|a呐喊 /|c鲁迅著");
        EXPECT_EQ(ShownContent(*w, "260"), "|a北京 :|b人民文学出版社,|c1973.");

        const QString out = Temp(QStringLiteral("saved.") + QLatin1String(way.saved));
        QFile::remove(out);
        Save(*w, out);
        const QStringList lines = YazLines(out, QLatin1String(way.saved).endsWith('l') ? "GBK" : "utf-8");
        for (const QString& line : {QStringLiteral("100 1  $a 鲁迅"), QStringLiteral("245 10 $a 呐喊 / $c 鲁迅著"),
                                    QStringLiteral("260    $a 北京 : $b 人民文学出版社, $c 1973.")})
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << ": " << lines.join(" / ").toStdString();
    }
    // Bytes that read both ways ("长江" is "đÞưƯ" in MARC-8).
    const QString question = "文件rec.mrc的第1记录：记录头标（leader/09 为空格）说明是MARC-8编码，文件名没有说明编码，"
                             "其字节按MARC-8和GBK都能读出。是否按MARC-8读入该文件中这样的记录？";
    for (const MsgResult answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer == vbNo ? "GBK" : "MARC-8");
        const QString path = CopyFixture(QStringLiteral("marc21-gbk-both.mrc"), QStringLiteral("rec.mrc"));
        ScopedScriptedPrompts prompts;
        ChooseOpen(From::WindowToolbar, EditorWindowAt(slot), prompts, path, {vbYes, answer});
        Formbm* w = EditorWindowAt(slot + 1);
        ASSERT_TRUE(w) << prompts.messages().join('|').toStdString();
        ++slot;
        EXPECT_EQ(prompts.messages(), (QStringList{"是否是usmarc记录？", question}))
            << prompts.messages().join('|').toStdString();
        EXPECT_EQ(ShownContent(*w, "245"), answer == vbNo ? QStringLiteral("|a长江") : QStringLiteral("|ađÞưƯ"));
    }
}

// 打开记录 on MARC 21 records in GBK under a blank leader/09 whose Chinese
// name or full-width punctuation happens to read whole as UTF-8 ("鲁迅" is
// "³Ѹ") or as MARC-8 ("《Hamlet》：" is "ŁœHamletŁʺĐð"): the window asks which,
// once; No shows the Chinese text, Yes the other reading, and a UTF-8 reading
// is told as the answer's, not as what the bytes must be.  European titles in
// UTF-8 and MARC-8 open without a question.
TEST_F(RecordFileCharsetOpen, GbkNamesThatReadAsUtf8OrMarc8AreAskedAboutOnceAndTheNoticeSaysWhatWasDecided) {
    const QString name = QStringLiteral("rec.mrc");
    const QString blank09 = "文件 " + name + " 中的记录的记录头标（leader/09 为空格）说明是MARC-8编码，";
    const QString asked = "文件" + name + "的第1记录：记录头标（leader/09 为空格）说明是MARC-8编码，文件名没有说明编码，";
    const QByteArray lyell = " ; translated by William A. Lyell.";
    const struct {
        const char* why;
        QByteArray field;  // 245 after its indicators
        QList<MsgResult> answers;  // after the format question
        QStringList messages;      // after the format question
        QString shown;             // 245's content cell
    } cases[] = {
        {"鲁迅, No", "\x1f" "aCall to arms /\x1f" "c" + Gbk("鲁迅") + lyell, {vbNo},
         {asked + "其字节按UTF-8和GBK都能读出。是否按UTF-8读入该文件中这样的记录？"},
         "|aCall to arms /|c鲁迅" + lyell},
        {"鲁迅, Yes", "\x1f" "aCall to arms /\x1f" "c" + Gbk("鲁迅") + lyell, {vbYes},
         {asked + "其字节按UTF-8和GBK都能读出。是否按UTF-8读入该文件中这样的记录？",
          blank09 + "其字节按UTF-8和GBK都能读出，已依您的选择按UTF-8读出。"},
         "|aCall to arms /|c³Ѹ" + lyell},
        {"《Hamlet》, No", "\x1f" "a" + Gbk("《Hamlet》：") + "\x1f" "bA tragedy", {vbNo},
         {asked + "其字节按MARC-8和GBK都能读出。是否按MARC-8读入该文件中这样的记录？"},
         "|a《Hamlet》：|bA tragedy"},
        {"《Hamlet》, Yes", "\x1f" "a" + Gbk("《Hamlet》：") + "\x1f" "bA tragedy", {vbYes},
         {asked + "其字节按MARC-8和GBK都能读出。是否按MARC-8读入该文件中这样的记录？"},
         "|aŁœHamletŁʺĐð|bA tragedy"},
        {"Russian in UTF-8", "\x1f" "aВойна и мир", {}, {blank09 + "其内容却不是MARC-8而是UTF-8，已按UTF-8读出。"},
         "|aВойна и мир"},
        {"Polish in MARC-8", "\x1f" "aG\xb1\xe2owny Urz\xf1" "ad Statystyczny", {}, {}, "|aGłówny Urząd Statystyczny"},
    };
    Formbm* first = Open(UsRecord(), "usmarc");
    ASSERT_TRUE(first);
    int slot = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = Temp(name);
        ASSERT_TRUE(WriteFileBytes(path, RawMarc21Record(' ', {{"001", "t1"}, {"245", "10" + c.field}})));
        ScopedScriptedPrompts prompts;
        ChooseOpen(slot % 2 ? From::WindowMenu : From::WindowToolbar, EditorWindowAt(slot), prompts, path,
                   QList<MsgResult>{vbYes} + c.answers);
        Formbm* w = EditorWindowAt(slot + 1);
        ASSERT_TRUE(w) << prompts.messages().join('|').toStdString();
        ++slot;
        EXPECT_EQ(prompts.messages(), QStringList{"是否是usmarc记录？"} + c.messages)
            << prompts.messages().join('|').toStdString();
        EXPECT_EQ(ShownContent(*w, "245").normalized(QString::NormalizationForm_C), c.shown);
    }
}
