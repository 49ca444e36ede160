// Records carrying fill characters "|", blank indicators and MARC-8 text,
// opened in an editor window, one other field edited through the grid,
// saved as each record-file format and reopened: every other field keeps
// each subfield and character.
#include "record_files_support.h"
#include "ui_input.h"

#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_control.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using rftest::RecordFilesWindow;
using rftest::RecordingPrompts;

namespace {

// One ISO 2709 record of ASCII-only structure: leader, directory, fields.
// Data fields are "ind1 ind2 0x1F code data ..." as given.
QByteArray Iso2709(const QByteArray& leader24, const QList<QPair<QByteArray, QByteArray>>& fields) {
    QByteArray directory, data;
    for (const auto& [tag, body] : fields) {
        const QByteArray f = body + '\x1E';
        directory += tag + QByteArray::number(f.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += f;
    }
    directory += '\x1E';
    const int base = 24 + directory.size();
    QByteArray out = leader24;
    const QByteArray total = QByteArray::number(base + data.size() + 1).rightJustified(5, '0');
    out.replace(0, 5, total);
    out.replace(12, 5, QByteArray::number(base).rightJustified(5, '0'));
    return out + directory + data + '\x1D';
}

// A field as its subfields stand: "id|ind|code=data|code=data".
QString Shape(const field& f) {
    QString s = f.id + '|' + f.indicator + '|';
    if (!f.subfields) return s + f.content;
    for (int i = 1; i <= f.subfields->count(); ++i)
        s += f.subfields->Item(i).subid + '=' + f.subfields->Item(i).subcontent + ';';
    return s;
}

QStringList Shapes(const colfield& r, const QString& except = {}) {
    QStringList out;
    for (int i = 1; i <= r.count(); ++i)
        if (r.Item(i).id != except) out << Shape(r.Item(i));
    return out;
}

class RoundTrip : public RecordFilesWindow {
protected:
    // Types `text` over the content of the field row `tag` and commits it
    // with Enter, through the grid control.
    void EditContent(Formbm* w, const QString& tag, const QString& text) {
        RecordGrid& g = w->state.grid;
        int row = -1;
        for (int r = 2; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 2) == tag && g.TextMatrix(r, 4).isEmpty()) row = r;
        ASSERT_GT(row, 0);
        RecordGridControl* c = w->GridControl();
        c->setFocus();
        // A click on the cell, as the cataloguer's.
        const QModelIndex i = c->GridIndex(row, 5);
        c->scrollTo(i);
        QTest::mouseClick(c->viewport(), Qt::LeftButton, {}, c->visualRect(i).center());
        QApplication::processEvents();
        ASSERT_EQ(w->state.grid.Row(), row);
        if (!c->EditorWidget()) c->EditCell();
        auto* edit = qobject_cast<QLineEdit*>(c->EditorWidget());
        ASSERT_TRUE(edit);
        edit->selectAll();
        // ASCII characters as keys; others as an input method commits them.
        for (QChar ch : text) {
            if (ch.unicode() < 128) {
                QTest::keyClick(edit, ch.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(ch));
                QApplication::sendEvent(edit, &commit);
            }
        }
        PressKey(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    Formbm* Reopen(const QString& path) {
        RecordingPrompts prompts;
        prompts.answerText(path);
        Formbm* w = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::RecordFile));
        QApplication::processEvents();
        return w;
    }
};

TEST_F(RoundTrip, FillCharactersAndBlankIndicatorsSurviveEveryRecordFileFormat) {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "nam0 22", "cnmarc", "nothing");
    r.append("001", "", "012005000009", "cnmarc", "nothing");
    // 100 $a with fill characters; 105 all fill characters.
    r.append("100", "  ", "|a20240101d1982||||km y0chiy0110    ea", "cnmarc", "nothing");
    r.append("105", "  ", "|a||||z   000yy", "cnmarc", "nothing");
    r.append("200", "1 ", "|a红楼梦|f曹雪芹著", "cnmarc", "nothing");
    r.append("210", "  ", "|a北京|c人民文学出版社|d1982", "cnmarc", "nothing");
    r.append("606", "0 ", "|a小说|y中国|z清代", "cnmarc", "nothing");
    // The 100 as the reader delivers it from a file: exchange form, so its
    // data keeps the bars.
    {
        colfield fromFile;
        fromFile.marctype = "cnmarc";
        fromFile.subseparator = 31;
        for (int i = 1; i <= r.count(); ++i) {
            const field& f = r.Item(i);
            if (!f.subfields) {
                fromFile.append(f.id, f.indicator, f.content, "cnmarc", "nothing");
                continue;
            }
            QString exchange;
            for (int j = 1; j <= f.subfields->count(); ++j)
                exchange += QChar(31) + f.subfields->Item(j).subid.mid(1) + f.subfields->Item(j).subcontent;
            if (f.id == "100") exchange = QChar(31) + QString("a20240101d1982||||km y0chiy0110    ea");
            if (f.id == "105") exchange = QChar(31) + QString("a||||z   000yy");
            fromFile.append(f.id, f.indicator, exchange, "cnmarc", "org");
        }
        r = fromFile;
    }
    ASSERT_EQ(r.Item(3).subfields->count(), 1);
    ASSERT_EQ(r.Item(3).subfields->Item(1).subcontent, "20240101d1982||||km y0chiy0110    ea");

    Formbm* w = Open(r, "cnmarc");
    ASSERT_TRUE(w);
    // The grid shows each data bar as "¦": a bar in a field row always marks
    // a subfield.
    const RecordGrid& g = w->state.grid;
    for (int row = 2; row < g.Rows(); ++row)
        if (g.TextMatrix(row, 2) == "100") {
            EXPECT_EQ(g.TextMatrix(row, 5), QString("|a20240101d1982¦¦¦¦km y0chiy0110    ea"));
            EXPECT_EQ(g.TextMatrix(row + 1, 5), QString("20240101d1982¦¦¦¦km y0chiy0110    ea"));
        }
    const QStringList before = Shapes(w->state.Mcolfield_allRecord, "200");
    EditContent(w, "200", "|a红楼梦|f曹雪芹撰");
    EXPECT_EQ(Shapes(w->state.Mcolfield_allRecord, "200"), before);

    for (const char* ext : {"csl", "csu", "csf"}) {
        SCOPED_TRACE(ext);
        const QString path = Temp(QStringLiteral("roundtrip.") + ext);
        {
            RecordingPrompts prompts;
            prompts.answerText(path);
            commands->SaveRecordAs(0);
        }
        ASSERT_TRUE(QFile::exists(path));
        const QByteArray bytes = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        Formbm* again = Reopen(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(Shapes(again->state.Mcolfield_allRecord, "200"), before);
        const QStringList edited = Shapes(again->state.Mcolfield_allRecord).filter(QRegularExpression("^200"));
        EXPECT_EQ(edited, QStringList{"200|1 ||a=红楼梦;|f=曹雪芹撰;"});
        // Edit another field of the reopened record, save again: the 100
        // and 105 keep their fill characters.
        EditContent(again, "210", "|a北京|c人民文学出版社|d1983");
        const QString second = Temp(QStringLiteral("roundtrip2.") + ext);
        {
            RecordingPrompts prompts;
            prompts.answerText(second);
            again->RunCommand("mnusaveas1");
        }
        Formbm* third = Reopen(second);
        ASSERT_TRUE(third);
        EXPECT_EQ(Shapes(third->state.Mcolfield_allRecord).filter(QRegularExpression("^10[05]")),
                  before.filter(QRegularExpression("^10[05]")));
    }
}

TEST_F(RoundTrip, AFillCharacterTypedAsBrokenBarIsStoredAsBar) {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "nam0 22", "cnmarc", "nothing");
    r.append("200", "1 ", "|a红楼梦", "cnmarc", "nothing");
    r.append("105", "  ", "|ay   z   000yy", "cnmarc", "nothing");
    Formbm* w = Open(r, "cnmarc");
    ASSERT_TRUE(w);
    EditContent(w, "105", "|a¦¦¦¦z   000yy");
    const field* f105 = nullptr;
    for (int i = 1; i <= w->state.Mcolfield_allRecord.count(); ++i)
        if (w->state.Mcolfield_allRecord.Item(i).id == "105") f105 = &w->state.Mcolfield_allRecord.Item(i);
    ASSERT_TRUE(f105 && f105->subfields);
    ASSERT_EQ(f105->subfields->count(), 1);
    EXPECT_EQ(f105->subfields->Item(1).subcontent, "||||z   000yy");
    EXPECT_EQ(f105->content, "|a||||z   000yy");
}

TEST_F(RoundTrip, Marc8RecordFilesAreReadAsMarc8) {
    // "Café society" in MARC-8: the combining acute (0xE2) before its base
    // letter; leader/09 blank says MARC-8.
    const QByteArray leader = "00000nam  2200000   4500";
    const QByteArray bytes = Iso2709(leader, {{"001", "m8-0001"},
                                              {"245", QByteArray("10\x1F" "aCaf\xE2" "e society /\x1F" "cby A. Writer")},
                                              {"500", QByteArray("  \x1F" "aFill ||| kept.")}});
    const QString path = Temp("marc8.usf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Formbm* w = Reopen(path);
    ASSERT_TRUE(w);
    const colfield& rec = w->state.Mcolfield_allRecord;
    const field* f245 = nullptr;
    for (int i = 1; i <= rec.count(); ++i) {
        EXPECT_FALSE(rec.Item(i).content.contains(QChar(0xFFFD))) << rec.Item(i).id.toStdString();
        if (rec.Item(i).id == "245") f245 = &rec.Item(i);
    }
    ASSERT_TRUE(f245 && f245->subfields);
    EXPECT_EQ(f245->subfields->Item(1).subcontent.normalized(QString::NormalizationForm_C), QString("Café society /"));
    // The leader says UTF-8 once the record is written (leader/09 "a").
    const auto withoutLeader = [](QStringList l) { return l.filter(QRegularExpression("^(?!000)")); };
    const QStringList opened = withoutLeader(Shapes(rec, "245"));
    EditContent(w, "245", "|aCafé society /|cby A. Writer.");
    for (const char* ext : {"usf", "usu", "usl"}) {
        SCOPED_TRACE(ext);
        const QString out = Temp(QStringLiteral("marc8-out.") + ext);
        {
            RecordingPrompts prompts;
            prompts.answerText(out);
            w->RunCommand("mnusaveas1");
        }
        Formbm* again = Reopen(out);
        ASSERT_TRUE(again);
        EXPECT_EQ(withoutLeader(Shapes(again->state.Mcolfield_allRecord, "245")), opened);
    }
}

TEST_F(RoundTrip, BytesThatAreNoUtf8UnderAUtf8LeaderAreNotReadSilently) {
    // leader/09 "a" says UTF-8, but the 245 holds a MARC-8 diacritic.
    const QByteArray bytes = Iso2709("00000nam a2200000   4500",
                                     {{"001", "m8-0002"}, {"245", QByteArray("10\x1F" "aCaf\xE2" "e")}});
    const QString path = Temp("wrong.usf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    RecordingPrompts prompts;
    prompts.answerText(path);
    Formbm* w = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::RecordFile));
    QApplication::processEvents();
    ASSERT_TRUE(w);
    ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join('/').toStdString();
    // The message names the field that does not read as UTF-8.
    const QString said = prompts.messages().at(0);
    EXPECT_TRUE(said.contains("字段 245") && said.contains("utf-8", Qt::CaseInsensitive) && said.contains("读出")) << said.toStdString();
}

}  // namespace

// A MARC 21 set record (leader/19 "a") opened from a record file in the
// editor window, another field edited through the grid and saved as each
// MARC 21 record-file format: the leader row shows /19 after /18, the saved
// files hold it, and the record reopened from them holds it.
TEST_F(RoundTrip, Marc21Leader19IsShownAndSavedThroughTheWindow) {
    const QByteArray bytes = Iso2709("00000nam a22000007ia4500",
                                     {{"001", "set-0001"}, {"245", QByteArray("00\x1F" "aThe complete works")}});
    const QString path = Temp("set.usf");
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    Formbm* w = Reopen(path);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->state.Mcolfield_allRecord.Item(1).content, "nam a7ia");
    EXPECT_EQ(w->state.grid.TextMatrix(2, 2), "000");
    EXPECT_EQ(w->state.grid.TextMatrix(2, 5), "nam a7ia");
    EditContent(w, "245", "|aThe complete works /|cby A. Writer.");
    for (const char* ext : {"usf", "usu", "usl"}) {
        SCOPED_TRACE(ext);
        const QString out = Temp(QStringLiteral("set-out.") + ext);
        {
            RecordingPrompts prompts;
            prompts.answerText(out);
            w->RunCommand("mnusaveas1");
        }
        const QByteArray saved = ReadFileBytes(out);
        const bool utf16 = QByteArray(ext) == "usu";
        // Leader/17-19 in the file's own units (UTF-16 after its FF FE).
        const QByteArray levels = utf16 ? saved.mid(2 + 34, 6) : saved.mid(17, 3);
        EXPECT_EQ(levels, utf16 ? QByteArray("7\0i\0a\0", 6) : QByteArray("7ia"));
        Formbm* again = Reopen(out);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->state.Mcolfield_allRecord.Item(1).content.mid(5), "7ia");
    }
}
