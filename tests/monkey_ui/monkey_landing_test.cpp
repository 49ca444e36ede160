// The random-input check's account of where typing lands, of what a record
// may hold and of what a window saved (common/editor_monkey.h,
// common/monkey_landing.h): each kind of disagreement planted once and
// reported, and what the program does by design left unreported.
#include "monkey_fixture.h"

#include "editor/field_clipboard.h"
#include "editor/ui/record_grid_control.h"
#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/check_report_panel.h"
#include "editorwindow/record_files.h"
#include "localdb/record_store.h"
#include "platform/user_prompts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <QTreeWidget>
#include <QMenu>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <set>

namespace {

// ---- What a commit makes of an editor's text.

// The text a commit stores, character for character: what the cataloguer
// did not touch as the record held it, what was typed as it looks (a "¦"
// typed into data a data bar).  Where the typing could stand on either side
// of a character like it, either way is taken.
TEST(EditorMonkeyCheck, TypedTextMapsBackAsTheRecordHeldIt) {
    struct Row {
        const char* what;
        QString held;
        QString shown;  // empty: as the cell shows `held`
        QString typed;
        bool dataBars;
        std::set<QString> stored;
    };
    const Row rows[] = {
        {"a TAB the record held, shown by its sign", QStringLiteral("a\tb"), {}, QStringLiteral("a\u21E5bx"), true,
         {QStringLiteral("a\tbx")}},
        {"the sign typed is a real sign", QStringLiteral("ab"), {}, QStringLiteral("a\u21E5b"), true, {QStringLiteral("a\u21E5b")}},
        {"a real sign the record held, untouched", QStringLiteral("a\u21E5b"), {}, QStringLiteral("xa\u21E5b"), true,
         {QStringLiteral("xa\u21E5b")}},
        {"the non-sort marks of a MARC-8 record", QStringLiteral("\u0098The\u009C end"), {}, QStringLiteral("\u27EAThe\u27EB ends"),
         true, {QStringLiteral("\u0098The\u009C ends")}},
        {"the non-sort marks of a CNMARC record, one deleted", QStringLiteral("\u0088The\u0089 end"), {},
         QStringLiteral("\u2983The end"), true, {QStringLiteral("\u0088The end")}},
        {"a data bar untouched", QStringLiteral("a|b"), {}, QStringLiteral("xa\u00A6b"), true, {QStringLiteral("xa|b")}},
        {"a real broken bar untouched", QStringLiteral("a\u00A6b"), {}, QStringLiteral("a\u00A6bx"), true, {QStringLiteral("a\u00A6bx")}},
        {"a broken bar typed is a data bar", QStringLiteral("ab"), {}, QStringLiteral("a\u00A6b"), true, {QStringLiteral("a|b")}},
        {"a broken bar typed into a CNMARC link is itself", QStringLiteral("ab"), {}, QStringLiteral("a\u00A6b"), false,
         {QStringLiteral("a\u00A6b")}},
        {"a sign typed beside the TAB it stands for: either is the typed one", QStringLiteral("a\tb"), {},
         QStringLiteral("a\u21E5\u21E5b"), true, {QStringLiteral("a\t\u21E5b"), QStringLiteral("a\u21E5\tb")}},
        {"a cell that showed less than the record: every character as typed", QStringLiteral("a|7x"), QStringLiteral("a"),
         QStringLiteral("a\u21E5"), true, {QStringLiteral("a\u21E5")}},
        {"everything typed anew", QStringLiteral("a\tb"), {}, QStringLiteral("zz"), true, {QStringLiteral("zz")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        bool aligned = false;
        const QString shown = r.shown.isNull() ? monkey::ShownData(r.held, r.dataBars) : r.shown;
        std::set<QString> ways;
        for (const monkey::MappedText& m : monkey::RecordCharacters(r.typed, r.held, shown, r.dataBars, &aligned)) ways.insert(m.text);
        EXPECT_EQ(ways, r.stored);
        EXPECT_EQ(aligned, r.shown.isNull());
    }

    // A field row's text in subfields: a typed bar or one the record held
    // as a subfield's bar starts a subfield; a broken bar is data.
    struct Split {
        const char* what;
        QString held, typed;
        std::optional<std::vector<monkey::TypedSubfield>> subfields;
    };
    using Subs = std::vector<monkey::TypedSubfield>;
    const Split splits[] = {
        {"text added to the last subfield", QStringLiteral("|aab|cd"), QStringLiteral("|aab|cdx"),
         Subs{{QStringLiteral("|a"), QStringLiteral("ab")}, {QStringLiteral("|c"), QStringLiteral("dx")}}},
        {"a data bar untouched, a subfield typed", QStringLiteral("|aa|b"), QStringLiteral("|aa\u00A6b|ez"),
         Subs{{QStringLiteral("|a"), QStringLiteral("a|b")}, {QStringLiteral("|e"), QStringLiteral("z")}}},
        {"a TAB untouched", QStringLiteral("|aa\tb"), QStringLiteral("|aa\u21E5bc"), Subs{{QStringLiteral("|a"), QStringLiteral("a\tbc")}}},
        {"no bar before the text", QStringLiteral("|ab"), QStringLiteral("ab"), std::nullopt},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.what);
        // The held content as a field row shows it: its subfields' bars, a
        // "|" in data as the broken bar.
        QString shown = s.held;
        if (s.held == QLatin1String("|aa|b")) shown = QStringLiteral("|aa\u00A6b");
        shown.replace(QLatin1Char('\t'), QChar(0x21E5));
        bool aligned = false;
        QString held = s.held;
        const std::vector<monkey::MappedText> ways = monkey::RecordCharacters(s.typed, held, shown, true, &aligned);
        ASSERT_TRUE(aligned);
        EXPECT_EQ(monkey::SplitSubfields(ways.front(), s.typed), s.subfields);
    }
}

// A change an editor reported is placed where the caret it left says, the
// selection it stood at going where the change reaches into it, inside the
// span a text box's document reported: never where the caret stood before
// (the rule the editors themselves once followed), so that text that came
// in before the caret (an input method's text replacing what precedes it,
// a drop where the mouse let go) goes where it went, beside a character
// that looks the same.  A span an input method's event named as the change
// itself is the change, where the texts bear it out.  Texts and a caret
// that agree on no single change (the program set the text) are not placed.
TEST(EditorMonkeyCheck, AChangeIsPlacedWhereTheCaretItLeftSays) {
    const QString mark = QStringLiteral("\u0098"), sign = QStringLiteral("\u27EA");
    struct Row {
        const char* what;
        QString record;  // what each character shown stands for (shown: each as its sign)
        int selStart, selLength;
        monkey::ReportedChange change;
        const char* stands;  // what each character stands for after it; null: not placed
    };
    const Row rows[] = {
        {"a letter typed at the end", QStringLiteral("ab"), -1, 0, {QStringLiteral("abc"), 3}, "ab" "c"},
        {"a sign typed before the mark it looks like", mark + QStringLiteral("T"), -1, 0, {sign + sign + QStringLiteral("T"), 1},
         "\u27EA\u0098T"},
        {"a sign typed after the mark", mark + QStringLiteral("T"), -1, 0, {sign + sign + QStringLiteral("T"), 2}, "\u0098\u27EAT"},
        {"Backspace taking the mark behind a sign", sign + mark + QStringLiteral("T"), -1, 0, {sign + QStringLiteral("T"), 1},
         "\u27EAT"},
        {"Backspace taking the sign before the mark", sign + mark + QStringLiteral("T"), -1, 0, {sign + QStringLiteral("T"), 0},
         "\u0098T"},
        {"Delete at the caret", QStringLiteral("abc"), -1, 0, {QStringLiteral("ac"), 1}, "ac"},
        {"the mark selected and a sign typed over it", mark + QStringLiteral("T"), 0, 1, {sign + QStringLiteral("T"), 1},
         "\u27EAT"},
        {"an input method's text replacing the character before the caret", QStringLiteral("abcde"), -1, 0,
         {QStringLiteral("abcXYe"), 5}, "abcXYe"},
        {"a drop at the start, the caret at the end before it", mark + QStringLiteral("T"), -1, 0,
         {sign + sign + QStringLiteral("T"), 1}, "\u27EA\u0098T"},
        {"a document's span of the whole block", mark + QStringLiteral("T"), -1, 0, {sign + sign + QStringLiteral("T"), 1, 0, 3, 4},
         "\u27EA\u0098T"},
        {"a span that does not hold the change", QStringLiteral("abcd"), -1, 0, {QStringLiteral("abXcd"), 3, 3, 1, 1}, nullptr},
        {"a text the program set, the caret where it was", QStringLiteral("abcd"), -1, 0, {QStringLiteral("wxyz"), 2}, nullptr},
        // An input method's event names the characters it replaces: a TAB
        // replaced by an arrow and a letter is gone, though the arrow
        // looks like it; a text box's non-sort marks replaced by signs too.
        {"an input method's arrow and letter in place of the TAB the event names", QStringLiteral("x\t"), -1, 0,
         {QStringLiteral("x\u21E5T"), 3, -1, 0, 0, false, 1, 1, 2}, "x\u21E5T"},
        {"an input method's signs in place of the marks the event names", QStringLiteral("\u0088a\u0089b"), -1, 0,
         {QStringLiteral("\u2983c\u2984b"), 3, 0, 4, 4, true, 0, 3, 3}, "\u2983c\u2984b"},
        {"a named span the texts do not bear out is placed by the caret", QStringLiteral("x\t"), -1, 0,
         {QStringLiteral("x\u21E5T"), 3, -1, 0, 0, false, 0, 1, 1}, "x\tT"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        monkey::FollowedText f = monkey::FollowedText::FromRecord(monkey::ShownData(r.record, true), r.record);
        const bool placed = monkey::FollowReportedChange(f, r.change, r.selStart, r.selLength);
        if (!r.stands) {
            EXPECT_FALSE(placed);
            continue;
        }
        ASSERT_TRUE(placed);
        EXPECT_EQ(f.record.toStdString(), QString::fromUtf8(r.stands).toStdString());
        EXPECT_EQ(f.shown.toStdString(), r.change.after.toStdString());
    }
}

// ---- What a record may hold.

class EditorMonkeyRecordHolds : public MonkeyWindowFixture {};

// One leader, first; a tag the rules make non-repeatable once, any other
// as often as it comes; by each rule tree the windows read.
TEST_F(EditorMonkeyRecordHolds, OneLeaderFirstAndEachNonRepeatableTagOnce) {
    struct Row {
        const char* what;
        const char* caseName;
        std::function<void(colfield&)> change;
        const char* reported;  // a pattern; empty: nothing reported
    };
    const auto add = [](const char* tag, const char* content) {
        return [tag, content](colfield& r) {
            r.append(QString::fromLatin1(tag), QStringLiteral("  "), QString::fromUtf8(content), r.marctype, QStringLiteral("nothing"));
        };
    };
    const Row rows[] = {
        {"a MARC 21 record as it stands", "BibliographicMarc21", [](colfield&) {}, ""},
        {"a second leader", "BibliographicMarc21", add("000", "cam a ax"), "the record holds a second leader"},
        {"a second 245", "BibliographicMarc21", add("245", "|aAnother title"), "the record holds field 245 twice"},
        {"a second 650, which repeats", "BibliographicMarc21", add("650", "|aBoys"), ""},
        {"a second 200 in CNMARC", "BibliographicCnmarc", add("200", "|a书名"), "the record holds field 200 twice"},
        {"a second 606 in CNMARC, which repeats", "BibliographicCnmarc", add("606", "|a小说"), ""},
        {"a second heading in a MARC 21 authority record", "AuthorityMarc21", add("100", "|aSomeone"), "the record holds field 100 twice"},
        {"a second see-from tracing in a CNMARC authority record", "AuthorityCnmarc", add("400", "|a某人"), ""},
        {"the leader after another field", "BibliographicMarc21",
         [](colfield& r) {
             r.Item(1).id = QStringLiteral("001");
             r.Item(2).id = QStringLiteral("000");
         },
         "the record holds its leader as its 2th field"},
        {"no leader", "BibliographicCnmarc", [](colfield& r) { r.Delete(1); }, "the record holds no leader"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const monkey::Case* c = CaseNamed(r.caseName);
        ASSERT_TRUE(c);
        colfield record = *monkey::CaseRecord(*c);
        r.change(record);
        const QString rules = c->authority ? QStringLiteral("gf") + QString::fromLatin1(c->marc) : QString::fromLatin1(c->marc);
        const QString fault = monkey::RecordHoldsFault(record, rules);
        if (*r.reported) EXPECT_TRUE(fault.startsWith(QString::fromUtf8(r.reported))) << fault.toStdString();
        else EXPECT_EQ(fault.toStdString(), "");
    }
}

// ---- Where typing lands.

// Does `plant` once, when `key` comes to the window (QEvent::KeyPress:
// before the window handles it; QEvent::KeyRelease: after it handled the
// press).  `plant` answers whether the key is taken from the window.
class KeyHook : public QObject {
public:
    KeyHook(Qt::Key key, QEvent::Type when, std::function<bool()> plant) : m_key(key), m_when(when), m_plant(std::move(plant)) {
        qApp->installEventFilter(this);
    }
    ~KeyHook() override { qApp->removeEventFilter(this); }
    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (m_done || event->type() != m_when || static_cast<QKeyEvent*>(event)->key() != m_key) return false;
        m_done = true;
        return m_plant();
    }

private:
    Qt::Key m_key;
    QEvent::Type m_when;
    std::function<bool()> m_plant;
    bool m_done = false;
};

monkey::Event KeyEvent(Qt::Key key, const char* name, Qt::KeyboardModifiers mods = {}) {
    monkey::Event e;
    e.kind = monkey::Event::Key;
    e.key = key;
    e.mods = mods;
    e.text = QString::fromLatin1(name);
    return e;
}

// A key of the window's toolbar ("cut", "copy" ...).
monkey::Event ToolKeyEvent(const char* key) {
    monkey::Event e;
    e.kind = monkey::Event::ToolKey;
    e.text = QString::fromLatin1(key);
    return e;
}

monkey::Event GridClick(int row, int col, int clicks = 1) {
    monkey::Event e;
    e.kind = monkey::Event::GridClick;
    e.row = row;
    e.col = col;
    e.clicks = clicks;
    return e;
}

monkey::Event TreeClick(const char* line) {
    monkey::Event e;
    e.kind = monkey::Event::TreeClick;
    e.text = QString::fromUtf8(line);
    return e;
}

// The content of the record's first field of `tag`; "(none)" without one.
QString FirstContent(const colfield& record, const QString& tag) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == tag) return record.Item(i).content;
    return QStringLiteral("(none)");
}

// The window whose subfield's data is typed into: the case, the field and
// which of its subfields.
struct LandingWindow {
    const char* caseName;
    const char* tag;
    int subfield;  // from 0
    bool planted;  // the planted commits too (else the ones the program makes)
};
constexpr LandingWindow kLandingWindows[] = {
    {"BibliographicCnmarc", "210", 1, true},       {"BibliographicMarc21", "260", 1, true},
    {"AuthorityCnmarc", "400", 1, true},           {"AuthorityMarc21", "400", 1, true},
    // A TAB and the non-sort marks of a CNMARC record (and the pinyin
    // subfield a commit of 200 $a makes); data holding a bar.
    {"BibliographicCnmarcSigns", "200", 0, false}, {"BibliographicCnmarcSigns", "215", 0, false},
    {"BibliographicMarc21Signs", "245", 0, false}, {"AuthorityCnmarcSigns", "200", 0, false},
};

// The open editor given the text its cell showed before the typing, so
// that the edit's end stores nothing (a key hook's plant).
void DropTyping(const monkey::Target& t) {
    const QString shown = t.model().RecordCellText(*t.model().NodeOfRow(t.model().EditorRow()), 5);
    if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        line->setText(shown);
        t.model().EditText = shown;
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) {
        plain->setPlainText(shown);
    } else {
        ADD_FAILURE() << "no editor has the focus";
    }
}

class EditorMonkeyLanding : public MonkeyWindowFixture, public testing::WithParamInterface<size_t> {};
class EditorMonkeyCodeList : public MonkeyWindowFixture {};

// "xy" typed at the end of a subfield's data through the keys, the edit
// ended by Enter, Tab, a click on another row or a command that commits it
// first (Ctrl+S): the subfield holds its data and "xy", and the check is
// quiet.  Planted commits that store the typing otherwise, elsewhere or not
// at all, change another field or another part of the field, or store
// what Esc gave up, are reported.
TEST_P(EditorMonkeyLanding, TypingLandsInTheCellItWasTypedInto) {
    const LandingWindow& lw = kLandingWindows[GetParam()];
    struct Ending {
        const char* what;
        std::function<monkey::Event(int otherRow)> event;
        // The planted commit: the key it hooks, when, and what it does
        // (given the window, the field and the subfield edited).
        Qt::Key hookKey = Qt::Key_unknown;
        QEvent::Type hookWhen = QEvent::KeyPress;
        std::function<bool(const monkey::Target&, field&, subfield&)> plant;
        const char* reported = "";  // a pattern; empty: quiet, the typing stored
        bool dropped = false;       // quiet, the record holding what it held
    };
    const auto enter = [](int) { return KeyEvent(Qt::Key_Return, "Enter"); };
    const auto esc = [](int) { return KeyEvent(Qt::Key_Escape, "Esc"); };
    // An ending the program makes, nothing planted.
    const auto quiet = [](const char* what, std::function<monkey::Event(int)> event) {
        return Ending{what, std::move(event), Qt::Key_unknown, QEvent::KeyPress, {}, ""};
    };
    std::vector<Ending> endings = {
        quiet("Enter", enter),
        quiet("a click on another row", [](int other) { return GridClick(other, 1); }),
    };
    // The bibliographic grid's editor ends its edit on Tab too, and before
    // a command of the window (Ctrl+S, 保存); the authority window's text
    // editor keeps its own keys.
    if (!CaseNamed(lw.caseName)->authority) {
        endings.push_back(quiet("Tab", [](int) { return KeyEvent(Qt::Key_Tab, "Tab"); }));
        endings.push_back(quiet("Ctrl+S, which commits first", [](int) { return KeyEvent(Qt::Key_S, "Ctrl+S", Qt::ControlModifier); }));
    }
    if (lw.planted) {
        const std::vector<Ending> planted = {
            {"the typing stored into another field as well", enter, Qt::Key_Return, QEvent::KeyPress,
             [](const monkey::Target& t, field&, subfield&) {
                 t.record().Item(2).content += QStringLiteral("xy");
                 return false;
             },
             "^field 001 .* changed to .*no edit was under way in it -- after \"[^\"]*Enter[^\"]*\""},
            {"a field added by the commit", enter, Qt::Key_Return, QEvent::KeyPress,
             [](const monkey::Target& t, field&, subfield&) {
                 colfield& r = t.record();
                 r.append(QStringLiteral("999"), QStringLiteral("  "), QStringLiteral("|axy"), r.marctype, QStringLiteral("nothing"));
                 return false;
             },
             "^field 999 .* was added -- after "},
            {"another subfield of the field changed by the commit", enter, Qt::Key_Return, QEvent::KeyPress,
             [](const monkey::Target&, field& f, subfield& s) {
                 subfield& other = &f.subfields->Item(1) == &s ? f.subfields->Item(2) : f.subfields->Item(1);
                 other.subcontent += QStringLiteral("xy");
                 f.content = f.contentrefresh();
                 return false;
             },
             "^field \\d{3} .* became .* beyond the \\|\\w edited -- after "},
            {"the typing stored short of its last letter", enter, Qt::Key_Return, QEvent::KeyRelease,
             [](const monkey::Target&, field& f, subfield& s) {
                 s.subcontent.chop(1);
                 f.content = f.contentrefresh();
                 return false;
             },
             "^\"[^\"]*xy\" typed into \\d{3} \\|\\w's data is stored as \"[^\"]*x\" .* -- after "},
            {"the typing dropped as the edit ends", enter, Qt::Key_Return, QEvent::KeyPress,
             [](const monkey::Target& t, field& f, subfield& s) {
                 // The editor given the text the cell showed before.
                 const QString shown = t.model().RecordCellText(*t.model().NodeOfRow(t.model().EditorRow()), 5);
                 EXPECT_EQ(shown, s.subcontent) << f.id.toStdString();
                 if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
                     line->setText(shown);
                     t.model().EditText = shown;
                 }
                 else if (auto* plain = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) plain->setPlainText(shown);
                 else ADD_FAILURE() << "no editor has the focus";
                 return false;
             },
             "^\"[^\"]*xy\" typed into \\d{3} \\|\\w's data was not stored, the edit ended.* -- after "},
            {"Esc storing what it gave up", esc, Qt::Key_Escape, QEvent::KeyPress,
             [](const monkey::Target&, field& f, subfield& s) {
                 s.subcontent += QStringLiteral("xy");
                 f.content = f.contentrefresh();
                 return false;
             },
             "^Esc left the edit of \\d{3} \\|\\w's data, and the record holds .* -- after .*Esc"},
            // A box explains typing dropped only when it is the refusal of
            // that typing: another (a save's word) does not.
            {"the typing dropped as the edit ends, with a save's box", enter, Qt::Key_Return, QEvent::KeyPress,
             [](const monkey::Target& t, field&, subfield&) {
                 DropTyping(t);
                 MsgBox(QStringLiteral("保存到客户端临时库成功"), vbOKOnly, ProductTitle());
                 return false;
             },
             "^\"[^\"]*xy\" typed into \\d{3} \\|\\w's data was not stored, the edit ended.* -- after "},
            {"the typing dropped as the edit ends, with the refusal of control characters", enter, Qt::Key_Return,
             QEvent::KeyPress,
             [](const monkey::Target& t, field&, subfield&) {
                 DropTyping(t);
                 MsgBox(kControlCharactersRefused, vbOKOnly, ProductTitle());
                 return false;
             },
             "", true},
        };
        endings.insert(endings.end(), planted.begin(), planted.end());
    } else {
        endings.push_back(quiet("Esc, giving the edit up", esc));
    }
    for (const Ending& ending : endings) {
        SCOPED_TRACE(std::string(lw.caseName) + " " + lw.tag + ": " + ending.what);
        std::unique_ptr<MDIMainForm> frame;
        const std::optional<monkey::Target> opened = OpenAlone(lw.caseName, &frame);
        ASSERT_TRUE(opened);
        const monkey::Target t = *opened;
        RecordGrid& g = t.model();
        GridNode* fieldNode = g.NodeByKey(g.GetTagNodeKey(QString::fromLatin1(lw.tag), 1));
        ASSERT_TRUE(fieldNode && int(fieldNode->children.size()) > lw.subfield);
        GridNode* subNode = fieldNode->children[size_t(lw.subfield)];
        field& f = *fieldNode->boundField;
        subfield& s = *subNode->boundSubfield;
        const QString was = s.subcontent;
        const int subRow = g.FindNodeRow(subNode->Key());
        const int otherRow = g.FindNodeRow(g.Root()->children.front()->Key());
        // The field's subfield rows shown, as the fold switch shows them;
        // the data cell clicked, End, "xy", then the ending.
        for (const GridNode* n : fieldNode->children) g.SetRowHeight(g.FindNodeRow(n->Key()), -1);
        QApplication::processEvents();
        // The window laid out in its maximised frame, as large as a
        // cataloguer's, the data cell in sight.
        auto* view = qobject_cast<RecordGridView*>(t.grid);
        ASSERT_TRUE(view);
        frame->resize(1280, 800);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->viewport()->rect().contains(view->visualRect(view->GridIndex(subRow, 5)).center()); },
                                    kWaitLimitMs));
        std::vector<monkey::Event> events;
        events.push_back(GridClick(subRow, 5, t.authority ? 2 : 1));
        events.push_back(KeyEvent(Qt::Key_End, "End"));
        events.push_back(KeyEvent(Qt::Key_X, "x"));
        events.push_back(KeyEvent(Qt::Key_Y, "y"));
        events.push_back(ending.event(otherRow));
        std::optional<KeyHook> hook;
        if (ending.plant) hook.emplace(ending.hookKey, ending.hookWhen, [&] { return ending.plant(t, f, s); });
        monkey::Run run({t}, 1, RunFolder());
        const monkey::Report report = run.Replay(events);
        if (hook) EXPECT_TRUE(hook->done()) << "the planted commit never ran";
        if (!*ending.reported) {
            EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
            EXPECT_EQ(report.events, int(events.size())) << report.Describe().toStdString();
            const QString held = s.subcontent;
            if (ending.dropped || ending.event(0).key == Qt::Key_Escape) EXPECT_EQ(held.toStdString(), was.toStdString());
            else EXPECT_EQ(held.toStdString(), (was + QStringLiteral("xy")).toStdString());
            continue;
        }
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(ending.reported)).match(report.fault).hasMatch())
            << report.fault.toStdString();
        EXPECT_EQ(report.events, int(events.size())) << "reported after the ending, not before";
    }
}

// A sign typed right before the control character it shows for (a real
// "⟪" before a MARC-8 non-sort mark, shown "⟪⟪" once typed): the typing
// comparison takes where the key acted, as the run followed the editor,
// not whichever alignment of the two look-alike characters would make the
// stored text right.  The commit the program makes (the sign, then the
// mark) is quiet; a planted commit that stores the mark first, the sign
// after it, is reported, as is one that drops the mark and keeps two signs.
// Before, the comparison accepted either order and stayed quiet.
class EditorMonkeyFollowed : public MonkeyWindowFixture {};

TEST_F(EditorMonkeyFollowed, TheTypingComparisonTakesWhereTheKeyActed) {
    struct Ending {
        const char* what;
        std::function<void(subfield&)> plant;  // after the commit; none: the program's
        const char* reported;                   // a pattern; empty: quiet
    };
    const QString sign = QStringLiteral("\u27EA"), mark = QStringLiteral("\u0098");
    const Ending endings[] = {
        {"the program's commit", {}, ""},
        {"the mark stored first", [&](subfield& s) { s.subcontent.replace(0, 2, mark + sign); },
         "^\"⟪⟪The⟫[^\"]*\" typed into 245 \\|a's data is stored as .* -- after \"[^\"]*Enter"},
        {"two signs and no mark", [&](subfield& s) { s.subcontent.replace(0, 2, sign + sign); },
         "^\"⟪⟪The⟫[^\"]*\" typed into 245 \\|a's data is stored as .* -- after \"[^\"]*Enter"},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        std::unique_ptr<MDIMainForm> frame;
        const std::optional<monkey::Target> opened = OpenAlone("BibliographicMarc21Signs", &frame);
        ASSERT_TRUE(opened);
        const monkey::Target t = *opened;
        RecordGrid& g = t.model();
        GridNode* fieldNode = g.NodeByKey(g.GetTagNodeKey(QStringLiteral("245"), 1));
        ASSERT_TRUE(fieldNode && !fieldNode->children.empty());
        GridNode* subNode = fieldNode->children.front();
        subfield& s = *subNode->boundSubfield;
        ASSERT_TRUE(s.subcontent.startsWith(mark));
        const int subRow = g.FindNodeRow(subNode->Key());
        for (const GridNode* n : fieldNode->children) g.SetRowHeight(g.FindNodeRow(n->Key()), -1);
        frame->resize(1280, 800);
        auto* view = qobject_cast<RecordGridView*>(t.grid);
        ASSERT_TRUE(view);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->viewport()->rect().contains(view->visualRect(view->GridIndex(subRow, 5)).center()); },
                                    kWaitLimitMs));
        monkey::Event typed;
        typed.kind = monkey::Event::InputMethod;
        typed.text = sign;
        const std::vector<monkey::Event> events = {GridClick(subRow, 5), KeyEvent(Qt::Key_Home, "Home"), typed,
                                                   KeyEvent(Qt::Key_Return, "Enter")};
        const QString was = s.subcontent;
        std::optional<KeyHook> hook;
        if (ending.plant)
            hook.emplace(Qt::Key_Return, QEvent::KeyRelease, [&] {
                ending.plant(s);
                fieldNode->boundField->content = fieldNode->boundField->contentrefresh();
                return false;
            });
        monkey::Run run({t}, 1, RunFolder());
        const monkey::Report report = run.Replay(events);
        if (hook) EXPECT_TRUE(hook->done()) << "the planted commit never ran";
        if (!*ending.reported) {
            EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
            EXPECT_EQ(s.subcontent.toStdString(), (sign + was).toStdString()) << "the sign typed before the mark";
            continue;
        }
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(ending.reported)).match(report.fault).hasMatch())
            << report.fault.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EditorMonkeyLanding, testing::Range(size_t(0), std::size(kLandingWindows)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             const LandingWindow& w = kLandingWindows[info.param];
                             return std::string(w.caseName) + "_" + w.tag;
                         });

// The authority window's code list over 400 $d's code cell, its last code
// chosen with End: Up takes it, as Enter and Tab do; a click on another
// row leaves the list and gives the choice up, as the window's list is
// made to.  The check is quiet on both.  A planted Up that drops the code
// is reported.
TEST_F(EditorMonkeyCodeList, OnlyAClickAwayGivesTheAuthorityCodeListsChoiceUp) {
    struct Ending {
        const char* what;
        bool click;        // a click on the leader's row; else Up
        bool plantDrop;    // the code put back as Up is handled
        const char* code;  // 400's second code afterwards
        const char* reported;
    } endings[] = {
        {"Up", false, false, "z", ""},
        {"a click on another row", true, false, "d", ""},
        {"Up dropping the code", false, true, "d",
         "^\"\\|z\" typed into 400 \\|d's code was not stored, the edit ended.* -- after .*Up"},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        std::unique_ptr<MDIMainForm> frame;
        const std::optional<monkey::Target> opened = OpenAlone("AuthorityMarc21", &frame);
        ASSERT_TRUE(opened);
        const monkey::Target t = *opened;
        RecordGrid& g = t.model();
        GridNode* f400 = g.NodeByKey(g.GetTagNodeKey(QStringLiteral("400"), 1));
        ASSERT_TRUE(f400 && f400->children.size() >= 2);
        GridNode* dNode = f400->children[1];
        subfield& d = *dNode->boundSubfield;
        ASSERT_EQ(d.subid, "|d");
        const int dRow = g.FindNodeRow(dNode->Key());
        for (const GridNode* n : f400->children) g.SetRowHeight(g.FindNodeRow(n->Key()), -1);
        frame->resize(1280, 800);
        QApplication::processEvents();
        std::vector<monkey::Event> events;
        events.push_back(GridClick(dRow, 4, 2));
        events.push_back(KeyEvent(Qt::Key_End, "End"));
        events.push_back(ending.click ? GridClick(g.FindNodeRow(g.Root()->children.front()->Key()), 1)
                                      : KeyEvent(Qt::Key_Up, "Up"));
        std::optional<KeyHook> hook;
        if (ending.plantDrop)
            hook.emplace(Qt::Key_Up, QEvent::KeyRelease, [&] {
                d.subid = QStringLiteral("|d");
                f400->boundField->content = f400->boundField->contentrefresh();
                return false;
            });
        monkey::Run run({t}, 1, RunFolder());
        const monkey::Report report = run.Replay(events);
        if (hook) EXPECT_TRUE(hook->done()) << "the planted drop never ran";
        EXPECT_EQ(d.subid, QStringLiteral("|") + QLatin1String(ending.code));
        if (!*ending.reported) {
            EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
            EXPECT_EQ(report.events, int(events.size())) << report.Describe().toStdString();
            continue;
        }
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(ending.reported)).match(report.fault).hasMatch())
            << report.fault.toStdString();
        EXPECT_EQ(report.events, int(events.size())) << "reported after the ending, not before";
    }
}

// The authority window's code list over 100 $a's code cell, dropped down by
// a click on the cell and left up (the run's answerer had not fired yet when
// the next input came), its items lying over the cell.  The events a run
// kept then: a click on that cell, which a key needed, and Tab.  The list
// is answered first, as after every event: the click lands on the cell,
// not on the item the list shows there, and Tab takes no code, so 100 keeps
// $a and the check is quiet.  Before, the click chose the item under it and
// Tab stored that code, which the check reported as typed nowhere.
TEST_F(EditorMonkeyCodeList, AListLeftDroppedDownIsAnsweredBeforeTheNextInput) {
    std::unique_ptr<MDIMainForm> frame;
    const std::optional<monkey::Target> opened = OpenAlone("AuthorityMarc21", &frame);
    ASSERT_TRUE(opened);
    const monkey::Target t = *opened;
    auto* w = qobject_cast<Formgf*>(t.window);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->editor->flag_gridedit, -1) << "the grid layout";
    RecordGrid& g = t.model();
    GridNode* f100 = g.NodeByKey(g.GetTagNodeKey(QStringLiteral("100"), 1));
    ASSERT_TRUE(f100 && !f100->children.empty());
    GridNode* aNode = f100->children.front();
    subfield& a = *aNode->boundSubfield;
    ASSERT_EQ(a.subid, "|a");
    const QString data = a.subcontent;
    const int aRow = g.FindNodeRow(aNode->Key());
    for (const GridNode* n : f100->children) g.SetRowHeight(g.FindNodeRow(n->Key()), -1);
    frame->resize(1280, 800);
    auto* view = qobject_cast<RecordGridView*>(t.grid);
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->viewport()->rect().contains(view->visualRect(view->GridIndex(aRow, 4)).center()); },
                                kWaitLimitMs));
    const QPoint centre = view->visualRect(view->GridIndex(aRow, 4)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QApplication::processEvents();
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_TRUE(list && list == w->Combo1->view()->window()) << "the code list dropped down";
    // An item of the list, another code than $a's, lies where the cell is.
    const QPoint at = view->viewport()->mapToGlobal(centre);
    ASSERT_TRUE(list->geometry().contains(at));
    const QModelIndex under = w->Combo1->view()->indexAt(w->Combo1->view()->viewport()->mapFromGlobal(at));
    ASSERT_TRUE(under.isValid());
    ASSERT_NE(under.data().toString(), "|a");

    monkey::Event click = GridClick(aRow, 4);
    click.keyNext = true;
    monkey::Run run({t}, 1, RunFolder());
    const monkey::Report report = run.Replay({click, KeyEvent(Qt::Key_Tab, "Tab")});
    EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
    EXPECT_EQ(report.events, 2) << report.Describe().toStdString();
    EXPECT_EQ(a.subid.toStdString(), "|a") << "the item the list showed under the click: " << under.data().toString().toStdString();
    EXPECT_EQ(a.subcontent.toStdString(), data.toStdString());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// ---- What a command changed.

class EditorMonkeyCommand : public MonkeyWindowFixture {
protected:
    // The events that type "xy" at the end of the data of the `subfield`-th
    // subfield (from 0) of the first field `tag` of the window: its rows
    // shown, the data cell clicked (double-clicked in the authority
    // window), End, x, y.  Empty when the cell is not there to click.
    static std::vector<monkey::Event> TypeAtTheEnd(const monkey::Target& t, MDIMainForm& frame, const char* tag, int subfield) {
        RecordGrid& g = t.model();
        GridNode* fieldNode = g.NodeByKey(g.GetTagNodeKey(QString::fromLatin1(tag), 1));
        if (!fieldNode || int(fieldNode->children.size()) <= subfield) return {};
        const int subRow = g.FindNodeRow(fieldNode->children[size_t(subfield)]->Key());
        for (const GridNode* n : fieldNode->children) g.SetRowHeight(g.FindNodeRow(n->Key()), -1);
        frame.resize(1280, 800);
        auto* view = qobject_cast<RecordGridView*>(t.grid);
        if (!view || !QTest::qWaitFor([&] { return view->viewport()->rect().contains(view->visualRect(view->GridIndex(subRow, 5)).center()); },
                                      kWaitLimitMs))
            return {};
        return {GridClick(subRow, 5, t.authority ? 2 : 1), KeyEvent(Qt::Key_End, "End"), KeyEvent(Qt::Key_X, "x"),
                KeyEvent(Qt::Key_Y, "y")};
    }
    static field* FieldTagged(colfield& r, const char* tag) {
        for (int i = 1; i <= r.count(); ++i)
            if (r.Item(i).id == QLatin1String(tag)) return &r.Item(i);
        return nullptr;
    }
};

// "xy" typed into a subfield's data, then a command from the toolbar or
// the menu, which ends the edit and does its own work: the check is quiet
// over what the command does (the pinyin subfields 生成所有拼音 adds, the
// subfield 删除 takes away).  Planted as the command's action ends, a field
// the command does not reach that changed or a field it does not add is
// reported, with the command named: 001 changed by 生成拼音子字段 run on
// 260, a subfield of 200 other than its pinyin changed by 生成所有拼音, a
// field 生成所有拼音 added, 670 changed by 删除 on 400 $d.
TEST_F(EditorMonkeyCommand, ACommandChangesOnlyWhatItReaches) {
    struct Row {
        const char* what;
        const char* caseName;
        const char* tag;  // the field typed into, and which of its subfields (from 0)
        int subfield;
        monkey::Event::Kind kind;  // ToolKey or MenuItem
        const char* command;       // the toolbar key or menu item
        std::function<void(colfield&)> plant;  // after the command; none: nothing planted
        const char* reported;                  // a pattern; empty: quiet
        std::function<bool(colfield&)> done;   // quiet: what shows the command did its work
    };
    // The data of the field's subfield `code` changed.
    const auto changeData = [](const char* tag, const char* code) {
        return [tag, code](colfield& r) {
            field* f = FieldTagged(r, tag);
            ASSERT_TRUE(f && f->subfields);
            for (int i = 1; i <= f->subfields->count(); ++i)
                if (f->subfields->Item(i).subid == QLatin1String(code)) f->subfields->Item(i).subcontent += QStringLiteral("9");
            f->content = f->contentrefresh();
        };
    };
    const Row rows[] = {
        {"生成拼音子字段 that changes 001 as well", "BibliographicMarc21", "260", 1, monkey::Event::ToolKey, "createpyzd",
         [](colfield& r) {
             field* f = FieldTagged(r, "001");
             ASSERT_TRUE(f);
             f->content += QStringLiteral("9");
         },
         "^field 001 .* changed to .*, which neither the edit under way nor the command createpyzd reaches -- after "
         "\"[^\"]*createpyzd", {}},
        {"生成所有拼音", "BibliographicCnmarc", "210", 1, monkey::Event::ToolKey, "createallpy", {}, "",
         [](colfield& r) {
             const field* title = FieldTagged(r, "200");
             return title && title->content.contains(QLatin1String("|A"));
         }},
        {"生成所有拼音 that changes 200 $f as well", "BibliographicCnmarc", "210", 1, monkey::Event::ToolKey, "createallpy",
         changeData("200", "|f"), "^field 200 .* changed to .*, which neither the edit under way nor the command mnupy reaches", {}},
        {"生成所有拼音 that adds a field", "BibliographicCnmarc", "210", 1, monkey::Event::ToolKey, "createallpy",
         [](colfield& r) {
             r.append(QStringLiteral("999"), QStringLiteral("  "), QStringLiteral("|ax"), r.marctype, QStringLiteral("nothing"));
         },
         "^field 999 .* was added, which neither the edit under way nor the command mnupy reaches", {}},
        {"删除 in the authority window", "AuthorityMarc21", "400", 1, monkey::Event::MenuItem, "mnuEditDelete", {}, "",
         [](colfield& r) {
             const field* see = FieldTagged(r, "400");
             return see && !see->content.contains(QLatin1String("|d"));
         }},
        {"删除 that changes 670 as well", "AuthorityMarc21", "400", 1, monkey::Event::MenuItem, "mnuEditDelete",
         changeData("670", "|a"), "^field 670 .* changed to .*, which neither the edit under way nor the command mnuEditDelete reaches", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::unique_ptr<MDIMainForm> frame;
        const std::optional<monkey::Target> opened = OpenAlone(r.caseName, &frame);
        ASSERT_TRUE(opened);
        const monkey::Target t = *opened;
        std::vector<monkey::Event> events = TypeAtTheEnd(t, *frame, r.tag, r.subfield);
        ASSERT_FALSE(events.empty());
        monkey::Event command;
        command.kind = r.kind;
        command.text = QString::fromLatin1(r.command);
        events.push_back(command);
        // The plant runs once the window has run the command.
        QAction* action = r.kind == monkey::Event::ToolKey ? t.window->ToolButton(command.text) : t.window->MenuItem(command.text);
        ASSERT_TRUE(action);
        bool planted = false;
        QMetaObject::Connection after;
        if (r.plant)
            after = QObject::connect(action, &QAction::triggered, [&] {
                if (planted) return;
                planted = true;
                r.plant(t.record());
            });
        monkey::Run run({t}, 1, RunFolder());
        const monkey::Report report = run.Replay(events);
        QObject::disconnect(after);
        EXPECT_EQ(report.events, int(events.size())) << report.Describe().toStdString();
        if (!*r.reported) {
            EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
            EXPECT_TRUE(r.done(t.record())) << "the command did not do its work";
            continue;
        }
        EXPECT_TRUE(planted) << "the command never ran";
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(r.reported)).match(report.fault).hasMatch()) << report.fault.toStdString();
    }
}

// ---- What a window saved.

class EditorMonkeySaved : public MonkeyWindowFixture {
protected:
    // 保存 through the window to `name` in the run's folder.
    static void Save(const monkey::Target& t, const QString& name) {
        ScriptedPrompts answers;
        answers.answerText(RunFolder() + QLatin1Char('/') + name);
        UserPrompts* previous = SetPrompts(&answers);
        t.window->RunCommand(QStringLiteral("mnusaveas1"));
        SetPrompts(previous);
    }
    // The record in the local database's encoding, for a row.
    static LocalRecordRow RowOf(const colfield& record) {
        LocalRecordRow row;
        Iso2709WriteResult written;
        row.editid = QStringLiteral("1");
        row.editmarc = EncodeIso2709Record(QStringLiteral("utf-8"), record.marctype, record, &written);
        row.language = QStringLiteral("utf-8");
        row.marctype = record.marctype;
        return row;
    }
    // The case's window alone in a frame of the fixture's, and its
    // bibliographic window (null: the window did not open, or is none).
    Formbm* OpenBibliographic(const char* caseName) {
        const std::optional<monkey::Target> opened = OpenAlone(caseName, &m_frame);
        if (!opened) return nullptr;
        m_target = *opened;
        return qobject_cast<Formbm*>(m_target->window);
    }
    void TearDown() override {
        m_target.reset();
        m_frame.reset();
        MonkeyWindowFixture::TearDown();
    }
    std::unique_ptr<MDIMainForm> m_frame;
    std::optional<monkey::Target> m_target;

    // The field's first subfield given the data `data` (its content made
    // anew from its subfields).
    static void SetFirstData(field& f, const QString& data) {
        f.subfields->Item(1).subcontent = data;
        f.content = f.contentrefresh();
    }

    // The content of the open record's first field of `tag` ("(none)").
    std::string Content(const char* tag) const {
        return FirstContent(m_target->record(), QString::fromLatin1(tag)).toStdString();
    }

    // 001 cut, then 010 $d's code cell clicked, Up (to 010 $a's data), "g" and
    // the command: the run's report.  Committing the typing rewrites 102 and 210
    // from the ISBN and leaves 210 the current field.
    monkey::Report TypeInto010aThen(const monkey::Target& t, const monkey::Event& command) {
        const std::vector<monkey::Event> events = {
            TreeClick("001"), ToolKeyEvent("cut"), KeyEvent(Qt::Key_Right, "Right"), TreeClick("|d"), GridClick(5, 4),
            KeyEvent(Qt::Key_Up, "Up"), KeyEvent(Qt::Key_G, "g"), command,
        };
        monkey::Run run({t}, 1100066, RunFolder(), monkey::Mix::Wide);
        monkey::Report report = run.Replay(events);
        EXPECT_EQ(report.events, int(events.size()));
        return report;
    }
};

// A save that writes the same bytes again over the window's file is a
// save: a record that differs from the last saved one only where the file
// does not show it (a blank after a field's last subfield) is what the
// window then saved.  A window that says it saved what no file or row
// holds, one that takes a record it holds as saved for edited, and a row of
// another record written over are reported.
TEST_F(EditorMonkeySaved, WritesAreCountedAndTheWindowsWordIsChecked) {
    Formbm* w = OpenBibliographic("BibliographicMarc21");
    ASSERT_TRUE(w);
    const monkey::Target t = *m_target;
    // A row of another record, there before the run.
    ASSERT_TRUE(AppState().db_local);
    LocalRecordStore store(*AppState().db_local);
    colfield other = *monkey::CaseRecord(*CaseNamed("BibliographicMarc21Signs"));
    const int otherRow = store.AddRecord(RowOf(other));
    monkey::Run run({t}, 1, RunFolder());
    ASSERT_EQ(run.Check().toStdString(), "");
    colfield& rec = t.record();
    field& note = rec.Item(rec.count() - 1);
    ASSERT_EQ(note.id, QStringLiteral("500"));

    // Saved, then a blank after 500's content, which the file does not
    // hold, and saved again: the same bytes, a save all the same.
    Save(t, QStringLiteral("same.usl"));
    ASSERT_TRUE(QFileInfo::exists(RunFolder() + QStringLiteral("/same.usl")));
    EXPECT_EQ(run.Check().toStdString(), "");
    QFile file(RunFolder() + QStringLiteral("/same.usl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    note.content += QLatin1Char(' ');
    EXPECT_EQ(run.Check().toStdString(), "") << "an edit the window knows of";
    Save(t, QStringLiteral("same.usl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first) << "the file holds what it held";
    file.close();
    EXPECT_EQ(run.Check().toStdString(), "");
    EXPECT_FALSE(WorkingCopyEdited(w->state));

    // The window says it saved an edit that nothing holds.
    const QString wasNote = note.content;
    SetFirstData(note, note.subfields->Item(1).subcontent + QLatin1Char('x'));
    NoteRecordSaved(w->state);
    EXPECT_TRUE(run.Check().startsWith(QLatin1String("the window takes its record for saved, and no file or row"))) << run.Check().toStdString();
    note.content = wasNote;
    note.subfields->Item(1).subcontent.chop(1);
    NoteRecordSaved(w->state);
    EXPECT_EQ(run.Check().toStdString(), "") << "the file holds what the window says it saved";

    // The window takes the record it saved for edited (its word of the
    // save forgotten for an older record's).
    const std::optional<colfield> saved = w->state.col_savedrecord;
    w->state.col_savedrecord = other;
    EXPECT_TRUE(run.Check().startsWith(QLatin1String("the window takes its record for edited"))) << run.Check().toStdString();
    w->state.col_savedrecord = saved;
    EXPECT_EQ(run.Check().toStdString(), "");

    // The window's record stored over another record's row; then in a row
    // of its own, which it may store over again.
    ASSERT_TRUE(store.UpdateOwnRecord(QStringLiteral("1"), otherRow, RowOf(rec).editmarc, QStringLiteral("utf-8"), 0, {}, {}));
    EXPECT_TRUE(run.Check().startsWith(QStringLiteral("the local database's row %1 held another record, and it was written over").arg(otherRow)))
        << run.Check().toStdString();
    const int own = store.AddRecord(RowOf(rec));
    EXPECT_EQ(run.Check().toStdString(), "") << "a new row of the window's record";
    w->state.n_recordid = own;
    EXPECT_EQ(run.Check().toStdString(), "");
    SetFirstData(note, note.subfields->Item(1).subcontent + QLatin1Char('z'));
    ASSERT_TRUE(store.UpdateOwnRecord(QStringLiteral("1"), own, RowOf(rec).editmarc, QStringLiteral("utf-8"), 0, {}, {}));
    NoteRecordSaved(w->state);
    EXPECT_EQ(run.Check().toStdString(), "") << "the window's own row";
}

// A window that holds, field for field, the record it opened with, and has
// saved nothing since, has nothing to lose: it takes its record for
// unedited, whatever the check last took for saved (here the check began
// on an edit the window then gave back, as 添加馆藏 and 剪切 of the added
// field give it back).
TEST_F(EditorMonkeySaved, TheRecordTheWindowOpenedWithIsNoEdit) {
    Formbm* w = OpenBibliographic("BibliographicCnmarc");
    ASSERT_TRUE(w);
    const monkey::Target t = *m_target;
    colfield& rec = t.record();
    field& note = rec.Item(rec.count());
    ASSERT_EQ(note.id, QStringLiteral("701"));
    const QString was = note.subfields->Item(1).subcontent;
    SetFirstData(note, note.subfields->Item(1).subcontent + QLatin1Char('x'));
    monkey::Run run({t}, 1, RunFolder());
    SetFirstData(note, was);
    ASSERT_FALSE(WorkingCopyEdited(w->state));
    EXPECT_EQ(run.Check().toStdString(), "");
    // Edited again, the window knows it.
    SetFirstData(note, note.subfields->Item(1).subcontent + QLatin1Char('y'));
    ASSERT_TRUE(WorkingCopyEdited(w->state));
    EXPECT_EQ(run.Check().toStdString(), "") << "an edit the window knows of";
}

// A popup's item is chosen once the popup is up in front, as a person
// chooses it: 增加子字段 from the tree's popup leaves a row waiting for its
// code, and the record as it was.
TEST_F(EditorMonkeySaved, APopupIsAnsweredOnceItIsUp) {
    ASSERT_TRUE(OpenBibliographic("BibliographicCnmarc"));
    const monkey::Target t = *m_target;
    const monkey::RecordState before = monkey::RecordStateOf(t.record());
    monkey::Event unfold;
    unfold.kind = monkey::Event::TreeClick;
    unfold.text = QStringLiteral("210");
    unfold.clicks = 2;
    monkey::Event popup;
    popup.kind = monkey::Event::TreePopup;
    popup.text = QStringLiteral("200");
    // The answers: no Esc (99 of 100), then the second item, 增加子字段.
    popup.answers = {99, 1};
    monkey::Run run({t}, 1, RunFolder());
    const monkey::Report report = run.Replay({unfold, popup});
    EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
    ASSERT_EQ(report.popupItems, 1);
    EXPECT_NE(t.waitingRow(), 0) << "no row waits for its code";
    const monkey::RecordState after = monkey::RecordStateOf(t.record());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i].SameAs(before[i])) << after[i].Describe().toStdString();
}


// 增加子字段 on 200 leaves a row waiting for its code; the cataloguer goes
// to 010 through the tree, Tab and Down into its first subfield, Enter on
// the code, types into $a's data and presses Ctrl+D there.  Committing the
// typing first brings the waiting row back into 200, and the delete is
// still of the row the cataloguer stood on: 010 $a goes, and 210 stays
// (it went before, and the cursor ended on 215).
TEST_F(EditorMonkeySaved, CtrlDAfterAnAddLeftWaitingDeletesTheRowChosen) {
    Formbm* w = OpenBibliographic("BibliographicCnmarc");
    ASSERT_TRUE(w);
    const std::string f210 = Content("210");
    ASSERT_EQ(w->state.grid.TextMatrix(7, 2), "200");
    monkey::Event tree = TreeClick("010");
    tree.clicks = 2;
    const std::vector<monkey::Event> events = {
        GridClick(7, 1),
        KeyEvent(Qt::Key_Z, "Ctrl+Z", Qt::ControlModifier),
        tree,
        KeyEvent(Qt::Key_Tab, "Tab"),
        KeyEvent(Qt::Key_Down, "Down"),
        KeyEvent(Qt::Key_Return, "Enter"),
        KeyEvent(Qt::Key_E, "e"),
        KeyEvent(Qt::Key_D, "Ctrl+D", Qt::ControlModifier),
    };
    monkey::Run run({*m_target}, 940012, RunFolder(), monkey::Mix::Narrow);
    const monkey::Report report = run.Replay(events);
    EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
    EXPECT_EQ(report.events, int(events.size()));
    EXPECT_EQ(Content("210"), f210);
    EXPECT_EQ(Content("010"), "|dCNY35.00");
}

// 剪切 from the toolbar after those steps: the typing is committed and 010
// $a is cut, nothing else.  Before, the cut took 210 with its subfields.
TEST_F(EditorMonkeySaved, CutAfterTypingCutsTheRowChosen) {
    Formbm* w = OpenBibliographic("BibliographicCnmarc");
    ASSERT_TRUE(w);
    const std::string f210 = Content("210");
    ASSERT_NE(f210, "(none)");
    const monkey::Report report = TypeInto010aThen(*m_target, ToolKeyEvent("cut"));
    EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
    EXPECT_EQ(Content("210"), f210);
    EXPECT_EQ(Content("010"), "|dCNY35.00");
}

// 编辑 › 复制 after the same steps: the typing is committed and 010 $a is
// what the clipboard holds.  Before, the copy took 210 whole.
TEST_F(EditorMonkeySaved, CopyAfterTypingCopiesTheRowChosen) {
    Formbm* w = OpenBibliographic("BibliographicCnmarc");
    ASSERT_TRUE(w);
    ResetEditorClipboard();
    monkey::Event copy;
    copy.kind = monkey::Event::MenuItem;
    copy.text = QStringLiteral("mnuEditCopy");
    const monkey::Report report = TypeInto010aThen(*m_target, copy);
    EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
    const SharedFieldClipboard& clip = EditorClipboard();
    EXPECT_EQ(clip.Kind(), 2);
    EXPECT_EQ(clip.str_cliptag.toStdString(), "010");
    EXPECT_EQ(clip.str_clipcode.toStdString(), "|a");
    EXPECT_TRUE(clip.str_clipcontent.endsWith(QLatin1Char('g'))) << clip.str_clipcontent.toStdString();
}

// A command that takes away the rows being typed into derives nothing from
// the typing, so no field is left holding text the record no longer holds.
// Ctrl+D gives the typing up with the row.  剪切 stores it first, so the
// clipboard holds what was typed, but that commit adds no 701 and no pinyin
// for the row the cut then takes away.  (Before, 200 $f typed into and
// deleted or cut left a new 701 with text the record no longer held; a code
// changed to "f" did the same; 200 $a typed into left its pinyin behind.)
TEST_F(EditorMonkeySaved, TakingAwayTheRowTypedIntoDerivesNothingFromTheTyping) {
    struct Step {
        const char* what;
        int row;  // typed into: 200 $a 8, $f 9
        int col;  // typed into: 4 the code, 5 the data
        std::vector<std::pair<Qt::Key, const char*>> keys;  // typed
        const char* left200;  // 200 after the delete or the cut
        const char* clipCode;  // the code the cut puts on the clipboard
        const char* clipEnd;  // how the clipboard's content ends after the cut
    };
    const Step steps[] = {
        // A second name after a comma: a commit would derive a 701 for it.
        {"typing in 200 $f's data", 9, 5, {{Qt::Key_Comma, ","}, {Qt::Key_G, "g"}}, "|a红楼梦", "|f", ",g"},
        {"200 $a's code typed to f", 8, 4, {{Qt::Key_F, "f"}}, "|f曹雪芹著", "|f", "红楼梦"},
        // A commit would add 200 $A, the pinyin of $a.
        {"typing in 200 $a's data", 8, 5, {{Qt::Key_X, "x"}}, "|f曹雪芹著", "|a", "x"},
    };
    struct Command {
        const char* what;
        monkey::Event event;
        bool cut;
    };
    const Command commands[] = {
        {"Ctrl+D", KeyEvent(Qt::Key_D, "Ctrl+D", Qt::ControlModifier), false},
        {"toolbar cut", ToolKeyEvent("cut"), true},
    };
    for (const Command& command : commands) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(command.what) + " after " + step.what);
            m_target.reset();
            m_frame.reset();
            ResetEditorClipboard();
            Formbm* w = OpenBibliographic("BibliographicCnmarc");
            ASSERT_TRUE(w);
            ASSERT_EQ(w->state.grid.TextMatrix(8, 4), "|a");
            ASSERT_EQ(w->state.grid.TextMatrix(9, 4), "|f");
            const monkey::Target t = *m_target;
            const colfield& record = t.record();
            const auto content = [&](const QString& tag) { return FirstContent(record, tag); };
            const QString f701 = content(QStringLiteral("701"));
            const int fields = record.count();
            // 200 $f's code cell clicked (its list closed with Esc), then
            // the cell typed into reached with the arrows (the data cells lie
            // partly outside the grid's view).
            std::vector<monkey::Event> events = {
                TreeClick("200"), KeyEvent(Qt::Key_Right, "Right"), TreeClick("|f"), GridClick(9, 4),
                KeyEvent(Qt::Key_Escape, "Esc"),
            };
            if (step.row == 8) {
                // Up opens 200 $a's code list: the code is typed into it, or
                // the list closed and the data cell reached.
                events.push_back(KeyEvent(Qt::Key_Up, "Up"));
                if (step.col == 5) events.push_back(KeyEvent(Qt::Key_Escape, "Esc"));
            }
            if (step.col == 5) events.push_back(KeyEvent(Qt::Key_Right, "Right"));
            for (const auto& [key, name] : step.keys) events.push_back(KeyEvent(key, name));
            events.push_back(command.event);
            monkey::Run run({t}, 1120010, RunFolder(), monkey::Mix::Wide);
            const monkey::Report report = run.Replay(events);
            EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
            EXPECT_EQ(report.events, int(events.size())) << report.Describe().toStdString();
            EXPECT_EQ(content(QStringLiteral("200")).toStdString(), step.left200);
            EXPECT_EQ(record.count(), fields);
            EXPECT_EQ(content(QStringLiteral("701")).toStdString(), f701.toStdString());
            if (!command.cut) continue;
            const SharedFieldClipboard& clip = EditorClipboard();
            EXPECT_EQ(clip.Kind(), 2);
            EXPECT_EQ(clip.str_cliptag.toStdString(), "200");
            EXPECT_EQ(clip.str_clipcode.toStdString(), step.clipCode);
            EXPECT_TRUE(clip.str_clipcontent.endsWith(QString::fromUtf8(step.clipEnd)))
                << clip.str_clipcontent.toStdString();
        }
    }
}

// ---- The check's excuses, each narrowed to what its command, key or box
// names.

// Does `plant` once, at the `nth` (from 1) `key` to come to the window
// (QEvent::KeyPress: before the window handles it; KeyRelease: after).
// `plant` answers whether the key is taken from the window.
class NthKeyHook : public QObject {
public:
    NthKeyHook(Qt::Key key, QEvent::Type when, int nth, std::function<bool()> plant)
        : m_key(key), m_when(when), m_left(nth), m_plant(std::move(plant)) {
        qApp->installEventFilter(this);
    }
    ~NthKeyHook() override { qApp->removeEventFilter(this); }
    bool done() const { return m_left == 0; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (m_left == 0 || event->type() != m_when || static_cast<QKeyEvent*>(event)->key() != m_key || --m_left > 0) return false;
        return m_plant();
    }

private:
    Qt::Key m_key;
    QEvent::Type m_when;
    int m_left;
    std::function<bool()> m_plant;
};

class EditorMonkeyExcuse : public EditorMonkeyCommand {
protected:
    // The grid row of the `subfield`-th subfield (from 0) of the first
    // field `tag`, its rows shown and its data cell in sight (0: not there).
    static int DataRow(const monkey::Target& t, MDIMainForm& frame, const char* tag, int subfield) {
        RecordGrid& g = t.model();
        GridNode* fieldNode = g.NodeByKey(g.GetTagNodeKey(QString::fromLatin1(tag), 1));
        if (!fieldNode || int(fieldNode->children.size()) <= subfield) return 0;
        const int row = g.FindNodeRow(fieldNode->children[size_t(subfield)]->Key());
        for (const GridNode* n : fieldNode->children) g.SetRowHeight(g.FindNodeRow(n->Key()), -1);
        return InSight(t, frame, row);
    }
    // The grid row of the first field `tag`, its content cell in sight (0:
    // not there).
    static int FieldRow(const monkey::Target& t, MDIMainForm& frame, const char* tag) {
        RecordGrid& g = t.model();
        GridNode* fieldNode = g.NodeByKey(g.GetTagNodeKey(QString::fromLatin1(tag), 1));
        return fieldNode ? InSight(t, frame, g.FindNodeRow(fieldNode->Key())) : 0;
    }
    // `row`, once its content cell is in sight in the frame at its full
    // size (0: never).
    static int InSight(const monkey::Target& t, MDIMainForm& frame, int row) {
        frame.resize(1280, 800);
        auto* view = qobject_cast<RecordGridView*>(t.grid);
        if (!view || !QTest::qWaitFor([&] { return view->viewport()->rect().contains(view->visualRect(view->GridIndex(row, 5)).center()); },
                                      kWaitLimitMs))
            return 0;
        return row;
    }
    static subfield* SubfieldOf(colfield& r, const char* tag, int k) {
        field* f = FieldTagged(r, tag);
        return f && f->subfields && f->subfields->count() > k ? &f->subfields->Item(k + 1) : nullptr;
    }
    // The subfield's data set, its field's content made anew.
    static void SetData(colfield& r, const char* tag, int k, const QString& data) {
        subfield* s = SubfieldOf(r, tag, k);
        ASSERT_TRUE(s);
        s->subcontent = data;
        field* f = FieldTagged(r, tag);
        f->content = f->contentrefresh();
    }
};

// Each excuse the check made, planted in the program's behaviour (through
// a hook on the window's keys, or by acting on the window behind the
// check's back): the check before reported none of these, the narrowed
// check reports each (rows with a pattern), and stays quiet where the
// program does what it should (rows without).
//   - typing that a command ends (生成所有拼音 by Ctrl+P) is compared with
//     what the command's commit stored, and the command check looks at
//     the edited field beyond the subfield typed into; a field's whole
//     content typed is compared beside the pinyin the command makes, so
//     that its commit's refusal excuses it and a drop unsaid does not;
//   - a derived field ("A" subfield 200 $f) switches no check off: another
//     field changed is reported, and the 701 it derives holds a part of
//     200 $f as the record holds it;
//   - a key the grid hands to its open editor while it keeps the focus
//     (Backspace taking the non-sort mark behind a sign that looks like
//     it) is followed where the editor acted;
//   - a paste from the open editor's own right-click menu is typing;
//   - an editor moved to another cell that shows the same text is filled
//     anew from that cell's record;
//   - a refusal excuses the text it refused, not a correction typed after
//     it that is then lost;
//   - a popup the program keeps putting back over the window is reported;
//   - a waiting subfield row adds to its own field only, and a waiting
//     field row a field of the tag typed only;
//   - an input method's text that goes in before the caret is placed
//     where the caret it left says, not where the caret stood; in a text
//     box, which keeps its caret where it stood, before what stayed the
//     same on both sides of it;
//   - a heading's content typed as nothing but a link subfield, which the
//     commit drops (the heading not linked), leaves a data field with no
//     subfield, which is compared subfield by subfield, not as a control
//     field's data: only the link subfield may go.
TEST_F(EditorMonkeyExcuse, EachExcuseIsNarrowedToWhatItNames) {
    struct Row {
        const char* what;
        const char* caseName;
        // The events, given the window and its frame; sets up the plant
        // (its hooks kept in `hooks`).  Empty events: the row could not be set up.
        std::function<std::vector<monkey::Event>(const monkey::Target&, MDIMainForm&, std::vector<std::unique_ptr<QObject>>& hooks)> setUp;
        const char* reported;  // a pattern; empty: quiet
    };
    const QString sign = QStringLiteral("\u27EA"), mark = QStringLiteral("\u0098");
    // A key hook, kept.
    const auto hook = [](std::vector<std::unique_ptr<QObject>>& hooks, Qt::Key key, QEvent::Type when, int nth,
                         std::function<bool()> plant) { hooks.push_back(std::make_unique<NthKeyHook>(key, when, nth, std::move(plant))); };
    const auto key = [](Qt::Key k, const char* name, Qt::KeyboardModifiers mods = {}) { return KeyEvent(k, name, mods); };
    // "xy" typed at the end of a subfield's data, then `ending`.
    const auto typed = [](const monkey::Target& t, MDIMainForm& frame, const char* tag, int k, std::vector<monkey::Event> ending) {
        std::vector<monkey::Event> events = TypeAtTheEnd(t, frame, tag, k);
        if (events.empty()) return events;
        events.insert(events.end(), ending.begin(), ending.end());
        return events;
    };
    // 245 $a of the MARC 21 record with signs: the editor open on it, the
    // caret at its start (before the non-sort mark it begins with).
    const auto atTitleStart = [](const monkey::Target& t, MDIMainForm& frame) -> std::vector<monkey::Event> {
        const int row = DataRow(t, frame, "245", 0);
        if (!row) return {};
        return {GridClick(row, 5), KeyEvent(Qt::Key_Home, "Home")};
    };
    // A field's whole content typed over by an input method's `text`
    // (from its start, replacing all it showed), then Enter.
    const auto wholeContent = [](const monkey::Target& t, MDIMainForm& frame, const char* tag, const QString& text) {
        const int row = FieldRow(t, frame, tag);
        if (!row) return std::vector<monkey::Event>{};
        monkey::Event typed;
        typed.kind = monkey::Event::InputMethod;
        typed.text = text;
        typed.row = 0;
        typed.col = 1000;
        return std::vector<monkey::Event>{GridClick(row, 5), KeyEvent(Qt::Key_Home, "Home"), typed, KeyEvent(Qt::Key_Return, "Enter")};
    };
    // The planted commit of 245 $a: the mark stored before the sign typed
    // in front of it.
    const auto markFirst = [&](const monkey::Target& t) {
        subfield* s = SubfieldOf(t.record(), "245", 0);
        if (s && s->subcontent.startsWith(sign + mark)) SetData(t.record(), "245", 0, mark + sign + s->subcontent.mid(2));
        return false;
    };
    // 200 $a of the CNMARC authority record with signs ("⦃鲁⦄迅⇥": the
    // non-sort marks and a tab) open in the text editor over the grid, the
    // caret at its end; the input method puts "⟪书名⟫" in place of the
    // closing mark, three characters before the caret, and the editor keeps
    // its caret after the tab; Enter.
    const auto imBeforeTheTab = [](const monkey::Target& t, MDIMainForm& frame) -> std::vector<monkey::Event> {
        const int row = DataRow(t, frame, "200", 0);
        if (!row) return {};
        monkey::Event commit;
        commit.kind = monkey::Event::InputMethod;
        commit.text = QStringLiteral("⟪书名⟫");
        commit.row = -3;
        commit.col = 1;
        return {GridClick(row, 5, 2), KeyEvent(Qt::Key_End, "End"), commit, KeyEvent(Qt::Key_Return, "Enter")};
    };
    // 650 $a's code made "|?", which the code list does not offer, and the
    // grid shown anew; its code cell clicked (the list opens on its first
    // letter), then `then`, then a click on the leader's row.
    const auto unofferedCode = [](const monkey::Target& t, MDIMainForm& frame, std::vector<monkey::Event> then) {
        subfield* s = SubfieldOf(t.record(), "650", 0);
        if (!s) return std::vector<monkey::Event>{};
        s->subid = QStringLiteral("|?");
        field* f = FieldTagged(t.record(), "650");
        f->content = f->contentrefresh();
        t.model().ShowRecord(0);
        const int row = DataRow(t, frame, "650", 0);
        const int leader = FieldRow(t, frame, "000");
        if (!row || !leader) return std::vector<monkey::Event>{};
        std::vector<monkey::Event> events = {GridClick(row, 4)};
        events.insert(events.end(), then.begin(), then.end());
        events.push_back(GridClick(leader, 1));
        return events;
    };
    // 100 given a second subfield, "|j4Cb", and made the current field;
    // the data check's report list shown inside the grid, with the focus;
    // Ctrl+E there.  The list passes the key on to the grid, which edits
    // 100's coded data: its dialog answered as it opens, 100 is one $a.
    const auto ctrlEInTheCheckList = [](const monkey::Target& t) -> std::vector<monkey::Event> {
        auto* w = dynamic_cast<Formbm*>(t.window);
        field* f = FieldTagged(t.record(), "100");
        if (!w || !f || !f->subfields) {
            ADD_FAILURE() << "no bibliographic window, or no 100 with subfields";
            return {};
        }
        f->subfields->append(QStringLiteral("|j"), QStringLiteral("4Cb"));
        f->content = f->contentrefresh();
        RecordGrid& g = t.model();
        g.ShowRecord(0);
        w->ClickNode(g.NodeByKey(g.GetTagNodeKey(QStringLiteral("100"), 1)));
        QTreeWidget* list = CheckReportList(*w);
        w->picJian->show();
        w->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(w->window(), kWaitLimitMs)) {
            ADD_FAILURE() << "the window is not active";
            return {};
        }
        list->setFocus(Qt::MouseFocusReason);
        if (!QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }, kWaitLimitMs)) {
            ADD_FAILURE() << "the list has no focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none")
                          << " visible " << list->isVisible();
            return {};
        }
        return {KeyEvent(Qt::Key_E, "Ctrl+E", Qt::ControlModifier)};
    };
    const Row rows[] = {
        {"a code list opened on a letter nobody picked, the subfield's code not among its letters, left by a click",
         "BibliographicMarc21",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>&) { return unofferedCode(t, frame, {}); },
         ""},
        {"the same with that letter picked by its key, the pick planted to be dropped", "BibliographicMarc21",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_A, QEvent::KeyRelease, 1, [&t] {
                 RecordGrid& g = t.model();
                 g.SetCellEditMark(g.EditorRow(), 4, 0);
                 g.Edit().changed = 0;
                 return false;
             });
             return unofferedCode(t, frame, {key(Qt::Key_A, "a")});
         },
         "^\"a\" typed into 650 \\|\\?'s code was not stored, the edit ended"},
        {"Ctrl+P ends the typing, which the commit stores", "BibliographicCnmarc",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>&) {
             return typed(t, frame, "210", 1, {key(Qt::Key_P, "Ctrl+P", Qt::ControlModifier)});
         },
         ""},
        {"Ctrl+P ends the typing, which the commit drops", "BibliographicCnmarc",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_P, QEvent::KeyPress, 1, [&t] {
                 DropTyping(t);
                 return false;
             });
             return typed(t, frame, "210", 1, {key(Qt::Key_P, "Ctrl+P", Qt::ControlModifier)});
         },
         "^\"[^\"]*xy\" typed into 210 \\|c's data was not stored, the edit ended.* -- after \"[^\"]*Ctrl\\+P"},
        {"Ctrl+P changing the edited field's other subfield", "BibliographicCnmarc",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_P, QEvent::KeyRelease, 1, [&t] {
                 SetData(t.record(), "210", 0, QStringLiteral("北京9"));
                 return false;
             });
             return typed(t, frame, "210", 1, {key(Qt::Key_P, "Ctrl+P", Qt::ControlModifier)});
         },
         "^field 210 .* became .* beyond the \\|c edited, which neither the edit under way nor the command mnupy reaches"},
        {"a field's whole content typed without its leading bar, refused as Ctrl+P commits it, then its pinyin made",
         "BibliographicCnmarc",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>&) {
             const int row = FieldRow(t, frame, "701");
             if (!row) return std::vector<monkey::Event>{};
             monkey::Event name;
             name.kind = monkey::Event::InputMethod;
             name.text = QStringLiteral("文芹");
             return std::vector<monkey::Event>{GridClick(row, 5), key(Qt::Key_Home, "Home"), name,
                                               key(Qt::Key_P, "Ctrl+P", Qt::ControlModifier)};
         },
         ""},
        {"a field's whole content typed, which Ctrl+P's commit drops unsaid before its pinyin is made", "BibliographicCnmarc",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_P, QEvent::KeyPress, 1, [&t] {
                 DropTyping(t);
                 return false;
             });
             const int row = FieldRow(t, frame, "701");
             if (!row) return std::vector<monkey::Event>{};
             return std::vector<monkey::Event>{GridClick(row, 5), key(Qt::Key_End, "End"), key(Qt::Key_X, "x"), key(Qt::Key_Y, "y"),
                                               key(Qt::Key_P, "Ctrl+P", Qt::ControlModifier)};
         },
         "^\"[^\"]*xy\" typed into 701's content was not stored, the edit ended.* -- after \"[^\"]*Ctrl\\+P"},
        {"an input method's text in place of the mark before the caret, in the authority window's text editor, the tab after it kept",
         "AuthorityCnmarcSigns",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>&) {
             return imBeforeTheTab(t, frame);
         },
         ""},
        {"the same, the tab after it planted to be stored as its sign", "AuthorityCnmarcSigns",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&t] {
                 subfield* s = SubfieldOf(t.record(), "200", 0);
                 if (s && s->subcontent.endsWith(QLatin1Char('\t'))) SetData(t.record(), "200", 0, s->subcontent.chopped(1) + QStringLiteral("\u21E5"));
                 return false;
             });
             return imBeforeTheTab(t, frame);
         },
         "^\"⦃鲁⟪书名⟫迅⇥\" typed into 200 \\|a's data is stored as .* -- after \"[^\"]*Enter"},
        {"200 $f committed, which derives, and 001 changed by the commit", "BibliographicCnmarc",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&t] {
                 FieldTagged(t.record(), "001")->content += QStringLiteral("9");
                 return false;
             });
             return typed(t, frame, "200", 1, {key(Qt::Key_Return, "Enter")});
         },
         "^field 001 .* changed to .*, and no edit was under way in it -- after \"[^\"]*Enter"},
        {"200 $f committed with a second name, its 701 derived from the look of the cell", "BibliographicCnmarcSigns",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             // The 701 the commit adds for "鲁迅" planted to hold signs.
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&t] {
                 colfield& r = t.record();
                 for (int i = 1; i <= r.count(); ++i) {
                     field& f = r.Item(i);
                     if (f.id != QLatin1String("701") || !f.subfields || f.subfields->Item(1).subcontent != QStringLiteral("鲁迅")) continue;
                     f.subfields->Item(1).subcontent = QStringLiteral("\u2983鲁\u2984迅");
                     f.content = f.contentrefresh();
                 }
                 return false;
             });
             const int row = DataRow(t, frame, "200", 1);
             if (!row) return std::vector<monkey::Event>{};
             monkey::Event name;
             name.kind = monkey::Event::InputMethod;
             name.text = QStringLiteral("，鲁迅");
             return std::vector<monkey::Event>{GridClick(row, 5), key(Qt::Key_End, "End"), name, key(Qt::Key_Return, "Enter")};
         },
         "^field 701 .* derived from 200 \\|f holds \"⦃鲁⦄迅\", which the record's \"[^\"]*\" does not"},
        {"the mark deleted behind a sign typed before it, through the grid, which keeps the focus", "BibliographicMarc21Signs",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             // A sign typed before the mark, the caret after both; the grid
             // takes the focus back while its editor stays open, and gets
             // Backspace, which it hands to the editor: the mark goes, the
             // sign stays.  The planted commit keeps the mark instead.
             hook(hooks, Qt::Key_Right, QEvent::KeyRelease, 1, [&t] {
                 t.grid->setFocus();
                 return false;
             });
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&t, mark] {
                 subfield* s = SubfieldOf(t.record(), "245", 0);
                 if (s) SetData(t.record(), "245", 0, mark + s->subcontent.mid(1));
                 return false;
             });
             std::vector<monkey::Event> events = atTitleStart(t, frame);
             monkey::Event commit;
             commit.kind = monkey::Event::InputMethod;
             commit.text = sign;
             events.push_back(commit);
             events.push_back(key(Qt::Key_Right, "Right"));
             events.push_back(key(Qt::Key_Backspace, "Backspace"));
             events.push_back(key(Qt::Key_Return, "Enter"));
             return events;
         },
         "^\"⟪The⟫[^\"]*\" typed into 245 \\|a's data was not stored, the edit ended.* -- after \"[^\"]*Enter"},
        {"a sign pasted before the mark from the editor's own menu", "BibliographicMarc21Signs",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             QApplication::clipboard()->setText(sign);
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&, &t = t] { return markFirst(t); });
             std::vector<monkey::Event> events = atTitleStart(t, frame);
             if (events.empty()) return events;
             // A right click on the open editor; its menu: not Esc, the
             // first item enabled (粘贴: nothing to undo, cut or copy).
             monkey::Event menu = GridClick(events.front().row, 5, -1);
             menu.answers = {99, 0};
             events.push_back(menu);
             events.push_back(key(Qt::Key_Return, "Enter"));
             return events;
         },
         "^\"⟪⟪The⟫[^\"]*\" typed into 245 \\|a's data is stored as .* -- after \"[^\"]*Enter"},
        {"the editor moved to a cell that shows the same text, which stands for signs", "BibliographicMarc21Signs",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             // 246 $a holds, as real signs, what 245 $a shows.
             colfield& r = t.record();
             const QString title = SubfieldOf(r, "245", 0)->subcontent;
             SetData(r, "246", 0, monkey::ShownData(title, true));
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&t, title] {
                 // Stored as the control characters of the other cell.
                 SetData(t.record(), "246", 0, title + QStringLiteral("x"));
                 return false;
             });
             const int titleRow = DataRow(t, frame, "245", 0), otherRow = DataRow(t, frame, "246", 0);
             if (!titleRow || !otherRow) return std::vector<monkey::Event>{};
             return std::vector<monkey::Event>{GridClick(titleRow, 5), GridClick(otherRow, 5), key(Qt::Key_End, "End"),
                                               key(Qt::Key_X, "x"), key(Qt::Key_Return, "Enter")};
         },
         "^\"⟪The⟫[^\"]*x\" typed into 246 \\|a's data is stored as .* -- after \"[^\"]*Enter"},
        {"a correction typed after a refusal, then lost", "BibliographicMarc21",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             // Enter refused (the editor keeps "xy" for its correction),
             // "z" typed, then Tab ends the edit storing nothing.
             hook(hooks, Qt::Key_Return, QEvent::KeyPress, 1, [] {
                 MsgBox(kControlCharactersRefused, vbOKOnly, ProductTitle());
                 return true;
             });
             hook(hooks, Qt::Key_Tab, QEvent::KeyPress, 1, [&t] {
                 DropTyping(t);
                 return false;
             });
             return typed(t, frame, "260", 1, {key(Qt::Key_Return, "Enter"), key(Qt::Key_Z, "z"), key(Qt::Key_Tab, "Tab")});
         },
         "^\"[^\"]*xyz\" typed into 260 \\|b's data was not stored, the edit ended.* -- after \"[^\"]*Tab"},
        {"a popup the program keeps putting back", "BibliographicMarc21",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_End, QEvent::KeyRelease, 1, [&t] {
                 auto* list = new QMenu(t.window);
                 list->setObjectName(QStringLiteral("plantedList"));
                 list->addAction(QStringLiteral("x"));
                 const QPoint at = t.grid->mapToGlobal(QPoint(40, 40));
                 auto shown = std::make_shared<int>(0);
                 QObject::connect(list, &QMenu::aboutToHide, list, [list, at, shown] {
                     if (++*shown < 30) QTimer::singleShot(0, list, [list, at] { list->popup(at); });
                 });
                 list->popup(at);
                 return false;
             });
             const int row = DataRow(t, frame, "260", 1);
             if (!row) return std::vector<monkey::Event>{};
             return std::vector<monkey::Event>{GridClick(row, 5), key(Qt::Key_End, "End"), key(Qt::Key_X, "x")};
         },
         "^a popup \\(QMenu plantedList\\) is left up over the window once the event's own were answered -- after "},
        {"a waiting subfield row's code stored, 001 changed as well", "BibliographicCnmarc",
         [&](const monkey::Target& t, MDIMainForm&, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&t] {
                 FieldTagged(t.record(), "001")->content += QStringLiteral("9");
                 return false;
             });
             // 210 unfolded (a double click on its line), then 增加子字段 from
             // 200's line in the tree (not Esc, its second item).
             monkey::Event unfold;
             unfold.kind = monkey::Event::TreeClick;
             unfold.text = QStringLiteral("210");
             unfold.clicks = 2;
             monkey::Event popup;
             popup.kind = monkey::Event::TreePopup;
             popup.text = QStringLiteral("200");
             popup.answers = {99, 1};
             return std::vector<monkey::Event>{unfold, popup, key(Qt::Key_Z, "z"), key(Qt::Key_Return, "Enter")};
         },
         "^field 001 .* changed to .*, and no edit was under way in it -- after \"[^\"]*Enter"},
        {"a waiting field row's tag stored as another", "BibliographicCnmarc",
         [&](const monkey::Target& t, MDIMainForm&, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&t] {
                 RecordGrid& g = t.model();
                 for (GridNode* n : g.Root()->children)
                     if (n->boundField && n->boundField->id == QLatin1String("300")) {
                         n->boundField->id = QStringLiteral("310");
                         g.SetNodeText(n, QStringLiteral("310"), QStringLiteral("310"));
                     }
                 return false;
             });
             // 增加字段 from 200's line in the tree (its first item), "300".
             monkey::Event popup;
             popup.kind = monkey::Event::TreePopup;
             popup.text = QStringLiteral("200");
             popup.answers = {99, 0};
             return std::vector<monkey::Event>{popup, key(Qt::Key_3, "3"), key(Qt::Key_0, "0"), key(Qt::Key_0, "0"),
                                               key(Qt::Key_Return, "Enter")};
         },
         "^field 310 .* was added -- after \"[^\"]*Enter"},
        {"an input method's sign put in before the caret, stored after the mark", "BibliographicMarc21Signs",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&, &t = t] { return markFirst(t); });
             std::vector<monkey::Event> events = atTitleStart(t, frame);
             if (events.empty()) return events;
             // The caret after the mark; the text goes in one character before it.
             events.push_back(key(Qt::Key_Right, "Right"));
             monkey::Event commit;
             commit.kind = monkey::Event::InputMethod;
             commit.text = sign;
             commit.row = -1;
             commit.col = 0;
             events.push_back(commit);
             events.push_back(key(Qt::Key_Return, "Enter"));
             return events;
         },
         "^\"⟪⟪The⟫[^\"]*\" typed into 245 \\|a's data is stored as .* -- after \"[^\"]*Enter"},
        {"a heading's whole content typed as an empty $0, which the commit drops, the heading not being linked",
         "BibliographicMarc21",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>&) {
             return wholeContent(t, frame, "100", QStringLiteral("|0"));
         },
         ""},
        {"a heading's whole content typed as an empty $a, which the commit drops unsaid", "BibliographicMarc21",
         [&](const monkey::Target& t, MDIMainForm& frame, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_Return, QEvent::KeyRelease, 1, [&t] {
                 field* f = FieldTagged(t.record(), "100");
                 if (f && f->subfields)
                     while (f->subfields->count() > 0) f->subfields->Delete(1, true);
                 if (f) f->content = f->contentrefresh();
                 return false;
             });
             return wholeContent(t, frame, "100", QStringLiteral("|a"));
         },
         "^\"\\|a\" typed into 100's content is stored as \"\" .* -- after \"[^\"]*Enter"},
        {"Ctrl+E in the data check's list, which the grid runs: 100 made one $a", "BibliographicCnmarcSigns",
         [&](const monkey::Target& t, MDIMainForm&, std::vector<std::unique_ptr<QObject>>&) { return ctrlEInTheCheckList(t); },
         ""},
        {"the same with 200 changed as the coded-data editor ends", "BibliographicCnmarcSigns",
         [&](const monkey::Target& t, MDIMainForm&, std::vector<std::unique_ptr<QObject>>& hooks) {
             hook(hooks, Qt::Key_E, QEvent::KeyRelease, 1, [&t] {
                 SetData(t.record(), "200", 0, QStringLiteral("改"));
                 return false;
             });
             return ctrlEInTheCheckList(t);
         },
         "^field 200 .*which neither the edit under way nor the command pop_edit reaches"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::unique_ptr<MDIMainForm> frame;
        const std::optional<monkey::Target> opened = OpenAlone(r.caseName, &frame);
        ASSERT_TRUE(opened);
        const monkey::Target t = *opened;
        std::vector<std::unique_ptr<QObject>> hooks;
        const std::vector<monkey::Event> events = r.setUp(t, *frame, hooks);
        ASSERT_FALSE(events.empty()) << "the cells to click are not in sight";
        monkey::Run run({t}, 1, RunFolder());
        const monkey::Report report = run.Replay(events);
        for (const auto& h : hooks)
            if (const auto* key = dynamic_cast<const NthKeyHook*>(h.get())) EXPECT_TRUE(key->done()) << "a planted change never ran";
        if (!*r.reported) {
            EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
            EXPECT_EQ(report.events, int(events.size())) << report.Describe().toStdString();
            continue;
        }
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(r.reported)).match(report.fault).hasMatch()) << report.Describe().toStdString();
    }
}

}  // namespace
