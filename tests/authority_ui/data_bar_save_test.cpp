// Data bars in a CNMARC authority record: a "|" in the data of a 4xx
// (a see-from tracing, which embeds no field) or a 5xx, read from a file or
// typed in the authority window, is data, and the record's .csl (GBK) and
// .csu (UTF-16) files hold it as 0x7C in the subfield it was in.  The files
// are read back by yaz-marcdump.  Before, every "|" in a 4xx went out as a
// subfield delimiter (400 $a "a¦b" $x "" $c …), and the window split the
// data of every field at its data bars when a record was handed to it.
#include "formgf_test_support.h"

#include "caret_cases.h"
#include "shown_boxes.h"
#include "records/iso2709_reader.h"
#include "test_env.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextEdit>
#include <QStringDecoder>

using caretcases::Codes;

namespace {

QString Temp(const QString& name) { return TestTempDir() + "/" + name; }

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A CNMARC authority record (leader/05-06 "nx": a new authority entry) made
// by hand in UTF-8, not by the writer under test; the fields as (tag, the
// text before the field terminator, a data field's starting with its
// indicators and "\x1f" before each code).
QByteArray RawAuthorityRecord(const std::vector<std::pair<QByteArray, QString>>& fields) {
    QByteArray dir, data;
    for (const auto& [tag, body] : fields) {
        const QByteArray field = body.toUtf8() + "\x1e";
        dir += tag + QByteArray::number(field.size()).rightJustified(4, '0') +
               QByteArray::number(data.size()).rightJustified(5, '0');
        data += field;
    }
    dir += "\x1e";
    const int base = 24 + dir.size();
    const int total = base + data.size() + 1;
    return QByteArray::number(total).rightJustified(5, '0') + "nx   22" +
           QByteArray::number(base).rightJustified(5, '0') + "   450 " + dir + data + "\x1d";
}

// A UTF-16 record file (FF FE, then one record whose lengths count two
// bytes a character) as the same record in UTF-8, its lengths counted
// again, for yaz-marcdump (which reads no UTF-16): the directory's entries
// are taken as they stand, each field's text cut where they say.  Empty
// when the file is not laid out so.
QByteArray Utf16FileAsUtf8Record(const QByteArray& file) {
    if (!file.startsWith("\xFF\xFE")) return {};
    const QString text = QStringDecoder(QStringDecoder::Utf16LE).decode(file.mid(2));
    bool ok = false;
    const int base = text.mid(12, 5).toInt(&ok);
    if (!ok || base % 2 != 0 || text.size() < base / 2) return {};
    const QString directory = text.mid(24, base / 2 - 24 - 1);
    QByteArray dir, data;
    for (qsizetype at = 0; at + 12 <= directory.size(); at += 12) {
        const int length = directory.mid(at + 3, 4).toInt();
        const int start = directory.mid(at + 7, 5).toInt();
        if (length % 2 != 0 || start % 2 != 0) return {};
        const QByteArray field = text.mid(base / 2 + start / 2, length / 2).toUtf8();
        dir += directory.mid(at, 3).toLatin1() + QByteArray::number(field.size()).rightJustified(4, '0') +
               QByteArray::number(data.size()).rightJustified(5, '0');
        data += field;
    }
    dir += "\x1e";
    const int newBase = 24 + dir.size();
    const QByteArray leader = text.left(24).toLatin1();
    return QByteArray::number(newBase + data.size() + 1).rightJustified(5, '0') + leader.mid(5, 7) +
           QByteArray::number(newBase).rightJustified(5, '0') + leader.mid(17) + dir + data + "\x1d";
}

// yaz-marcdump's line listing of a saved record file: a .csl read as GBK, a
// .csu through Utf16FileAsUtf8Record.
QString DumpSaved(const QString& path) {
    QString file = path;
    QString charset = QStringLiteral("GBK");
    if (path.endsWith(QLatin1Char('u'))) {
        const QByteArray utf8 = Utf16FileAsUtf8Record(FileBytes(path));
        if (utf8.isEmpty()) return QStringLiteral("(not a UTF-16 record file)");
        file = path + QStringLiteral(".utf8");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(utf8) != utf8.size()) return QStringLiteral("(not written)");
        charset = QStringLiteral("utf-8");
    }
    QProcess p;
    p.start("yaz-marcdump", {"-f", charset, "-t", "utf-8", "-o", "line", file});
    if (!p.waitForFinished(kWaitLimitMs)) return QStringLiteral("(yaz-marcdump did not end)");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The dump's line of field `tag` (the first), or "(none)".
QString DumpLine(const QString& dump, const QString& tag) {
    for (const QString& line : dump.split(QLatin1Char('\n')))
        if (line.startsWith(tag + QLatin1Char(' '))) return line;
    return QStringLiteral("(none)");
}

class AuthorityDataBars : public authtest::AuthorityInputTest {
protected:
    // The record of `bytes` read as the search window reads a record from a
    // server or a file (the ISO 2709 reader, as CNMARC) and handed to a new
    // authority window, the frame active again.
    Formgf* OpenRead(const QByteArray& bytes) {
        Iso2709ReadResult read;
        auto rec = std::make_shared<colfield>(ParseIso2709Record("utf-8", "cnmarc", 0, bytes, &read));
        EXPECT_TRUE(read.whole()) << read.errorText.toStdString();
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, "cnmarc"));
        QApplication::processEvents();
        if (!w) return nullptr;
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs) ? w : nullptr;
    }
    // 另存为 chosen from the window's menu by mouse, the save dialog
    // answered with `path`; nothing is said.
    void SaveAs(Formgf& w, const QString& path) {
        ScopedScriptedPrompts prompts;
        prompts.answerText(path);
        ClickMenuItem(w, QStringLiteral("mnuFileSaveAs"));
        EXPECT_EQ(prompts.messages().join(QLatin1Char('/')).toStdString(), "") << path.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    // Field `tag`'s subfields as the window's record holds them, each as its
    // code and data.
    static QStringList SubfieldList(Formgf& w, const QString& tag) {
        GridNode* node = FieldNode(w, tag);
        if (!node || !node->boundField || !node->boundField->subfields) return {QStringLiteral("(none)")};
        QStringList out;
        const colsubfield& subs = *node->boundField->subfields;
        for (int k = 1; k <= subs.count(); ++k) out << subs.Item(k).subid + subs.Item(k).subcontent;
        return out;
    }
    // The same as one text, for a readable comparison.
    static std::string Shown(Formgf& w, const QString& tag) {
        return SubfieldList(w, tag).join(QStringLiteral(" / ")).toStdString();
    }
    static void CloseUnsaved(Formgf* w) {
        ShownBoxes boxes;
        boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
        w->close();
        QApplication::processEvents();
    }
};

}  // namespace

// A record read from a file whose 400, 410 and 500 hold data bars (0x7C),
// at the start, the middle and the end of a subfield, handed to the window
// and saved as .csl and as .csu: the window's record keeps each subfield
// whole, and yaz-marcdump reads every field back as the file held it.
TEST_F(AuthorityDataBars, ReadFromAFileAndSavedInEveryCharacterSet) {
    const QByteArray bytes = RawAuthorityRecord({
        {"001", QStringLiteral("CAL n2001000003")},
        {"200", QStringLiteral(" 0\x1f" "a鲁迅\x1f" "f1881-1936")},
        {"400", QStringLiteral(" 0\x1f" "a周|树人\x1f" "c作家")},
        {"410", QStringLiteral("02\x1f" "a|上海|\x1f" "b出版")},
        {"500", QStringLiteral(" 0\x1f" "a许广平|\x1f" "x配偶|妻")},
    });
    Formgf* w = OpenRead(bytes);
    ASSERT_TRUE(w);
    EXPECT_EQ(Shown(*w, "400"), "|a周|树人 / |c作家");
    EXPECT_EQ(Shown(*w, "410"), "|a|上海| / |b出版");
    EXPECT_EQ(Shown(*w, "500"), "|a许广平| / |x配偶|妻");
    const struct {
        const char* tag;
        QString line;
    } expected[] = {
        {"200", QStringLiteral("200  0 $a 鲁迅 $f 1881-1936")},
        {"400", QStringLiteral("400  0 $a 周|树人 $c 作家")},
        {"410", QStringLiteral("410 02 $a |上海| $b 出版")},
        {"500", QStringLiteral("500  0 $a 许广平| $x 配偶|妻")},
    };
    for (const char* name : {"read.csl", "read.csu"}) {
        SCOPED_TRACE(name);
        SaveAs(*w, Temp(name));
        const QString dump = DumpSaved(Temp(name));
        for (const auto& e : expected)
            EXPECT_EQ(DumpLine(dump, e.tag).toStdString(), e.line.toStdString()) << dump.toStdString();
    }
    // The window's record is as it was read.
    EXPECT_EQ(Shown(*w, "400"), "|a周|树人 / |c作家");
    CloseUnsaved(w);
}

// A data bar typed ("¦", as the window shows one) into the data of a 400
// and a 500 read from a file, in the strip's content box and in the text
// editor over the grid, then Enter and 另存为 in each character set: the
// field keeps its subfields, the bar stands in the data where it was typed,
// and yaz-marcdump reads it there.  The 400 $a holding a real broken bar
// (the case) goes to the UTF-16 file only: GBK has no broken bar.
TEST_F(AuthorityDataBars, TypedIntoA4xxOrA5xxAndSaved) {
    const QString broken = QStringLiteral("\u00A6");
    const struct Case {
        const char* name;
        const char* tag;
        QString held;    // $a as the file holds it
        int caret;       // characters of $a before the caret
        QString stored;  // $a once "¦x" is typed there
        QStringList files;
    } cases[] = {
        {"400 after a real broken bar", "400", "a" + broken + "b", 3, "a" + broken + "b|x", {"typed.csu"}},
        {"400 inside Chinese", "400", QStringLiteral("周树人"), 1, QStringLiteral("周|x树人"), {"typed.csl", "typed.csu"}},
        {"500 at the end", "500", QStringLiteral("许广平"), 3, QStringLiteral("许广平|x"), {"typed.csl", "typed.csu"}},
    };
    for (const Case& c : cases) {
        for (const bool strip : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (strip ? " (the strip)" : " (the grid's text editor)"));
            const QString tag = QString::fromLatin1(c.tag);
            const QString other = tag == QLatin1String("400") ? QStringLiteral("c作家") : QStringLiteral("x配偶");
            Formgf* w = OpenRead(RawAuthorityRecord({
                {"001", QStringLiteral("CAL n2001000004")},
                {"200", QStringLiteral(" 0\x1f" "a鲁迅")},
                {c.tag, " 0\x1f" "a" + c.held + "\x1f" + other},
            }));
            ASSERT_TRUE(w);
            if (strip) {
                ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
                ASSERT_EQ(w->editor->flag_gridedit, 0);
                ASSERT_TRUE(ClickItemByText(*w->tvwdb, tag));
                QApplication::processEvents();
                ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
            } else {
                GridNode* node = FieldNode(*w, tag);
                ASSERT_TRUE(node);
                ClicksAsAPerson(w->fg3->viewport(), CellCentre(*w, w->recordGrid().FindNodeRow(node->Key()), 5), 1);
                ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
            }
            Key(*w, Qt::Key_Home);
            for (int i = 0; i < c.caret + 2; ++i) Key(*w, Qt::Key_Right);  // past "|a"
            Committed(*w, QStringLiteral("\u00A6"));
            Committed(*w, QStringLiteral("x"));
            Key(*w, Qt::Key_Return);
            const QStringList subs = SubfieldList(*w, tag);
            ASSERT_EQ(subs.size(), 2) << subs.join(QLatin1Char('/')).toStdString();
            EXPECT_EQ(Codes(subs[0]), Codes("|a" + c.stored));
            EXPECT_EQ(subs[1], "|" + other);
            const QString line = tag + "  0 $a " + c.stored + " $" + other.left(1) + " " + other.mid(1);
            for (const QString& name : c.files) {
                SCOPED_TRACE(name.toStdString());
                SaveAs(*w, Temp(name));
                const QString dump = DumpSaved(Temp(name));
                EXPECT_EQ(DumpLine(dump, tag).toStdString(), line.toStdString()) << dump.toStdString();
                EXPECT_EQ(DumpLine(dump, QStringLiteral("200")).toStdString(), "200  0 $a 鲁迅")
                    << dump.toStdString();
                QFile::remove(Temp(name));
            }
            CloseUnsaved(w);
        }
    }
}
