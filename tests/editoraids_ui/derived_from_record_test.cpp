// Fields the program builds from other fields take the record's own text,
// never what the grid shows of it: a TAB shows as "⇥" and the non-sort
// marks U+0088/U+0089 as "⦃" "⦄", and a field whose data holds the signs
// themselves, a data bar or a real broken bar looks alike.  Each
// derivation is reached as the cataloguer reaches it (keys in the grid, a
// toolbar key, Ctrl+P), on data of each kind, and the record is saved and
// read back.
#include "aids_window_fixture.h"

#include "aids/isbn_prefix.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>

#include <functional>

namespace {

using celltest::FieldSpec;

// The non-sort marks of a CNMARC record around "The", a TAB before the
// Chinese title.
const QString kMarks = QStringLiteral("\u0088The\u0089 Story of the Stone\t红楼梦");
// The signs that show them, as real characters of the data.
const QString kSigns = QStringLiteral("⦃The⦄ Story of the Stone⇥红楼梦");
// A bar in the data (CNMARC fill, shown "¦") and a real broken bar.
const QString kBars = QStringLiteral("A|B¦C红楼梦");

// Characters a test message can show.
std::string Visible(const QString& s) {
    QString out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) out += QStringLiteral("<%1>").arg(int(u), 2, 16, QLatin1Char('0'));
        else out += c;
    }
    return out.toStdString();
}

class DerivedFromRecord : public EditorAidsFixture {
protected:
    // Opens a CNMARC record of `fields`, whose subfields then get the data
    // `data` (tag, code, data), which a subfield parse could not give them
    // (a bar inside the data).
    Formbm* OpenWith(const std::vector<FieldSpec>& fields,
                     const std::vector<std::tuple<QString, QString, QString>>& data) {
        colfield record;
        record.marctype = QStringLiteral("cnmarc");
        for (const FieldSpec& f : fields)
            record.append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators), QString::fromUtf8(f.content),
                          record.marctype, QStringLiteral("nothing"));
        for (const auto& [tag, code, value] : data) {
            for (int i = 1; i <= record.count(); ++i) {
                field& f = record.Item(i);
                if (f.id != tag || !f.subfields) continue;
                for (int j = 1; j <= f.subfields->count(); ++j)
                    if (f.subfields->Item(j).subid == code) f.subfields->Item(j).subcontent = value;
                f.content = f.contentrefresh();
                break;
            }
        }
        EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), "cnmarc");
        request.forEditing = true;
        w = OpenEditorWindow(request);
        if (!w) return nullptr;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->showMaximized();
        w->state.flag_spansubfields = -1;
        w->fg3->setFocus();
        QApplication::processEvents();
        return w;
    }

    // The data of every subfield `code` of every field `tag`, in record order.
    static QStringList DataOf(const colfield& r, const QString& tag, const QString& code) {
        QStringList out;
        for (int i = 1; i <= r.count(); ++i) {
            const field& f = r.Item(i);
            if (f.id != tag || !f.subfields) continue;
            for (int j = 1; j <= f.subfields->count(); ++j)
                if (f.subfields->Item(j).subid == code) out << f.subfields->Item(j).subcontent;
        }
        return out;
    }
    QStringList DataOf(const QString& tag, const QString& code) {
        return DataOf(w->state.Mcolfield_allRecord, tag, code);
    }

    // The record saved with 另存为 (UTF-8, .csf) and read back.
    colfield SavedAndReadBack(ScriptedPrompts& prompts) {
        const QString path = m_dir.filePath(QStringLiteral("derived%1.csf").arg(++m_saves));
        prompts.answerText(path);
        w->RunCommand(QStringLiteral("mnusaveas1"));
        QApplication::processEvents();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QStringList asked;
            for (const AskedPrompt& a : prompts.asked()) asked << a.text + " [" + a.extra + "]";
            ADD_FAILURE() << "not saved: " << path.toStdString() << " " << asked.join(" / ").toStdString();
            return {};
        }
        Iso2709ReadResult read;
        colfield back = ParseIso2709Record(QStringLiteral("utf-8"), QStringLiteral("cnmarc"), 0, file.readAll(), &read);
        EXPECT_TRUE(read.whole()) << read.errorText.toStdString();
        return back;
    }

    // Opens the content cell of `row` with its caret at the end (or at the
    // start) and types `text`.
    void TypeInto(int row, const QString& text, Qt::Key where = Qt::Key_End) {
        ClickCell(row, 5);
        ASSERT_TRUE(qobject_cast<QLineEdit*>(C()->EditorWidget())) << row;
        Key(where);
        Type(text);
    }
    void ClickToolKey(const QString& key) {
        QAction* a = w->ToolButton(key);
        ASSERT_TRUE(a) << key.toStdString();
        QWidget* button = w->Toolbar1->widgetForAction(a);
        ASSERT_TRUE(button && button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    void CloseWindow() {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
        QApplication::processEvents();
        w = nullptr;
    }

    QTemporaryDir m_dir;
    int m_saves = 0;
};

// The cataloguer's own steps: 200 $a holding the marks and a TAB becomes
// $f (its code cell, "f", Enter), then "u" is typed at its end and Enter
// stores it.  The 701 made from it holds the marks and the TAB as 200 $f
// does, in the record and in the saved file; before, it held the signs
// that show them.
TEST_F(DerivedFromRecord, TitleRecodedAsResponsibilityGivesItsEntryTheRecordedText) {
    ASSERT_TRUE(OpenWith({{"001", "", "012345678"}, {"200", "1 ", "|ax"}}, {{"200", "|a", kMarks}}));
    ScopedScriptedPrompts prompts;
    ClickCell(Row("200", "|a"), 4);
    Type("f");
    Key(Qt::Key_Return);
    Key(Qt::Key_End);
    Type("u");
    Key(Qt::Key_Return);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
    ASSERT_EQ(DataOf("200", "|f"), QStringList{kMarks + "u"});
    EXPECT_EQ(DataOf("701", "|a"), QStringList{kMarks + "u"}) << Visible(DataOf("701", "|a").join(" / "));
    // The grid shows it as it shows 200 $f.
    EXPECT_EQ(G().TextMatrix(Row("701", "|a"), 5), G().TextMatrix(Row("200", "|f"), 5));
    const colfield back = SavedAndReadBack(prompts);
    EXPECT_EQ(DataOf(back, "701", "|a"), QStringList{kMarks + "u"}) << Visible(DataOf(back, "701", "|a").join(" / "));
}

// The added entries 701 (from 200 $f) and 702 (from 200 $g), made when the
// statement is committed in its cell ("u" typed at its end, Enter) and by
// the toolbar key 全部自动生成关联字段: each piece as the record holds it.
// A TAB at a piece's end is data and stays; only blanks go.
TEST_F(DerivedFromRecord, AddedEntriesTakeTheStatementAsRecorded) {
    struct Case {
        QString statement;
        QStringList pieces;  // the entries made from it, as it stands
    };
    const Case cases[] = {
        {kMarks, {kMarks}},
        {kSigns, {kSigns}},
        {kBars, {kBars}},
        {QStringLiteral("张三\t， 李四 ,\u0088王\u0089五"),
         {QStringLiteral("张三\t"), QStringLiteral("李四"), QStringLiteral("\u0088王\u0089五")}},
    };
    struct Way {
        const char* name;
        bool typed;  // "u" typed at the statement's end and committed
    };
    const Way ways[] = {{"commit of the cell", true}, {"createrelative", false}};
    for (const Way& way : ways) {
        for (const char* code : {"|f", "|g"}) {
            const QString entryTag = QString::fromLatin1(code) == "|f" ? QStringLiteral("701") : QStringLiteral("702");
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(way.name) + " " + code + " " + Visible(c.statement));
                ASSERT_TRUE(OpenWith({{"001", "", "012345678"}, {"200", "1 ", "|a题名|fx|gx"}},
                                     {{"200", code, c.statement}}));
                ScopedScriptedPrompts prompts;
                QStringList expected = c.pieces;
                if (way.typed) {
                    TypeInto(Row("200", code), QStringLiteral("u"));
                    Key(Qt::Key_Return);
                    expected.last() += "u";
                } else {
                    ClickToolKey(QStringLiteral("createrelative"));
                }
                EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
                EXPECT_EQ(DataOf(entryTag, "|a"), expected) << Visible(DataOf(entryTag, "|a").join(" / "));
                const colfield back = SavedAndReadBack(prompts);
                EXPECT_EQ(DataOf(back, entryTag, "|a"), expected) << Visible(DataOf(back, entryTag, "|a").join(" / "));
                CloseWindow();
            }
        }
    }
}

// The pinyin subfield of 200 $a when $a is committed ("u" typed at its
// start, Enter), and of 200 $a and 701 $a by Ctrl+P on the grid (生成所有
// 拼音): the romanised Chinese among the other characters as the record
// holds them.
TEST_F(DerivedFromRecord, PinyinTakesTheSubfieldAsRecorded) {
    struct Case {
        QString title;
        QString pinyin;
    };
    const Case cases[] = {
        {kMarks, QStringLiteral("\u0088the\u0089 story of the stone\t hong lou meng")},
        {kSigns, QStringLiteral("⦃the⦄ story of the stone⇥ hong lou meng")},
        {kBars, QStringLiteral("a|b¦c hong lou meng")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Visible(c.title));
        // Committed in its cell.
        ASSERT_TRUE(OpenWith({{"001", "", "012345678"}, {"200", "1 ", "|ax"}}, {{"200", "|a", c.title}}));
        {
            ScopedScriptedPrompts prompts;
            TypeInto(Row("200", "|a"), QStringLiteral("u"), Qt::Key_Home);
            Key(Qt::Key_Return);
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
            EXPECT_EQ(DataOf("200", "|A"), QStringList{"u" + c.pinyin}) << Visible(DataOf("200", "|A").join(" / "));
            const colfield back = SavedAndReadBack(prompts);
            EXPECT_EQ(DataOf(back, "200", "|A"), QStringList{"u" + c.pinyin});
        }
        CloseWindow();

        // Ctrl+P: every "P" subfield of the record; a 701 $a loses its
        // final comma first.
        ASSERT_TRUE(OpenWith({{"001", "", "012345678"}, {"200", "1 ", "|ax"}, {"701", " 0", "|ax"}},
                             {{"200", "|a", c.title}, {"701", "|a", c.title + ","}}));
        {
            ScopedScriptedPrompts prompts;
            ClickCell(Row("001"), 1);
            Key(Qt::Key_P, Qt::ControlModifier);
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
            EXPECT_EQ(DataOf("200", "|A"), QStringList{c.pinyin}) << Visible(DataOf("200", "|A").join(" / "));
            EXPECT_EQ(DataOf("701", "|A"), QStringList{c.pinyin}) << Visible(DataOf("701", "|A").join(" / "));
            const colfield back = SavedAndReadBack(prompts);
            EXPECT_EQ(DataOf(back, "200", "|A"), QStringList{c.pinyin});
            EXPECT_EQ(DataOf(back, "701", "|A"), QStringList{c.pinyin});
        }
        CloseWindow();
    }
}

// Fields a command rebuilds from the field itself: the holdings field 920
// after its indicators are committed (its $a the own library code, $z
// emptied, its other subfields kept; 920 made a holdings field by its
// rule), and a field given a new tag in its tag cell.  What the field held
// besides stays as the record held it.
TEST_F(DerivedFromRecord, RebuiltFieldsKeepTheirOtherData) {
    SaveLibraryCode(QStringLiteral("100010"));
    // 920 made the holdings field of the rules (no default rule is).
    SaveSetting(AppState().str_appname, RuleSection(QStringLiteral("cnmarc"), QStringLiteral("920")),
                QStringLiteral("specialflag"), QStringLiteral("gc"));
    for (const QString& data : {kMarks, kSigns, kBars}) {
        SCOPED_TRACE(Visible(data));
        // 920: its indicators typed, Enter.
        ASSERT_TRUE(OpenWith({{"001", "", "1"}, {"200", "1 ", "|a题名"}, {"920", "  ", "|a110001|bx|z2"}},
                             {{"920", "|b", data}}));
        {
            ScopedScriptedPrompts prompts;
            ClickCell(Row("920"), 3);
            Key(Qt::Key_Home);
            Key(Qt::Key_Delete);
            Type(QStringLiteral("1"));
            Key(Qt::Key_Return);
            EXPECT_EQ(w->state.Mcolfield_allRecord.Item(3).indicator, "1 ");
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
            EXPECT_EQ(DataOf("920", "|a"), QStringList{"100010"});
            EXPECT_EQ(DataOf("920", "|b"), QStringList{data}) << Visible(DataOf("920", "|b").join(" / "));
            EXPECT_EQ(DataOf("920", "|z"), QStringList{QString()});
            const colfield back = SavedAndReadBack(prompts);
            EXPECT_EQ(DataOf(back, "920", "|b"), QStringList{data});
        }
        CloseWindow();

        // 701 retagged 702: its tag cell, "702", Enter.
        ASSERT_TRUE(OpenWith({{"001", "", "1"}, {"200", "1 ", "|a题名"}, {"701", " 0", "|ax|4著"}},
                             {{"701", "|a", data}}));
        {
            ScopedScriptedPrompts prompts;
            ClickCell(Row("701"), 2);
            Type(QStringLiteral("702"));
            Key(Qt::Key_Return);
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
            EXPECT_TRUE(DataOf("701", "|a").isEmpty());
            EXPECT_EQ(DataOf("702", "|a"), QStringList{data}) << Visible(DataOf("702", "|a").join(" / "));
            EXPECT_EQ(DataOf("702", "|4"), QStringList{QStringLiteral("著")});
            const colfield back = SavedAndReadBack(prompts);
            EXPECT_EQ(DataOf(back, "702", "|a"), QStringList{data});
        }
        CloseWindow();
    }
}

}  // namespace
