// A key that commits a cell and finds nowhere to move (Down on the last
// field or the last row) leaves the cell's editor open over what it just
// stored.  What is typed there next is a new edit of the cell: Enter, or
// a click on another row, stores it, and the record, the cell and the
// saved file hold it.  Before, the edit still began where the editor had
// first opened, so typing back that text read as no change and was given
// up without a word: the record kept the first correction.
#include "cell_editing_support.h"

#include "editor/subfield_text.h"
#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>

using celltest::CellEditing;

namespace {

const std::vector<celltest::FieldSpec> kMarc21 = {
    {"000", "", "cam a a"},
    {"001", "", "us0000000001"},
    {"245", "10", "|aTitle :|bsubtitle /|cby someone."},
    {"650", " 0", "|aAmerican fiction.|xHistory"},
};

class EditorLeftOpen : public CellEditing {
public:
    // The steps of a case act on the fixture.
    using CellEditing::C;
    using CellEditing::Key;
    using CellEditing::Type;

protected:
    // The record saved with 另存为 in UTF-8 and read back.
    colfield SavedAndReadBack(ScriptedPrompts& prompts, const QString& marc) {
        const bool marc21 = marc == QLatin1String("usmarc");
        const QString name = QStringLiteral("left-open%1.%2").arg(++m_saves).arg(marc21 ? "usf" : "csf");
        const QString path = m_dir.filePath(name);
        prompts.answerText(path);
        w->RunCommand(QStringLiteral("mnusaveas1"));
        QApplication::processEvents();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "not saved: " << path.toStdString();
            return {};
        }
        Iso2709ReadResult read;
        colfield back = ParseIso2709Record(marc21 ? QStringLiteral("unicode(utf-8)") : QStringLiteral("utf-8"), marc, 0,
                                           file.readAll(), &read);
        EXPECT_TRUE(read.whole()) << read.errorText.toStdString();
        return back;
    }
    // The last field of a record, as "tag[indicators]content".
    static QString LastField(const colfield& r) {
        if (r.count() == 0) return {};
        const field& f = r.Item(r.count());
        return f.id + "[" + f.indicator + "]" + f.contentrefresh();
    }
    void CloseWindow() {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
        QApplication::processEvents();
        w = nullptr;
    }

    QTemporaryDir m_dir;
    int m_saves = 0;
};

// Indicators, tag, subfield code and data of the last field, in both
// formats: the first correction ended by Down (stored, the editor left
// open), the second typed into that editor and ended by Enter or by a
// click on another row's caption.
TEST_F(EditorLeftOpen, TypingAfterDownFindsNoRowBelowIsStored) {
    struct Case {
        const char* marc;
        const char* what;
        const char* tag;   // the last field's tag (its last occurrence)
        const char* code;  // its last subfield's row; none: the field's row
        int col;
        std::function<void(EditorLeftOpen&)> first, second;
        const char* afterFirst;   // the last field after the Down
        const char* afterSecond;  // the last field after the second edit
    };
    const auto backspaceAndType = [](const char* text) {
        return [text](EditorLeftOpen& t) {
            t.Key(Qt::Key_End);
            t.Key(Qt::Key_Backspace);
            t.Type(QString::fromLatin1(text));
        };
    };
    const auto typeOver = [](const char* text) {
        return [text](EditorLeftOpen& t) {
            auto* line = qobject_cast<QLineEdit*>(t.C()->EditorWidget());
            ASSERT_TRUE(line);
            line->selectAll();
            t.Type(QString::fromLatin1(text));
        };
    };
    const auto typeAtEnd = [](const char* text) {
        return [text](EditorLeftOpen& t) {
            t.Key(Qt::Key_End);
            t.Type(QString::fromUtf8(text));
        };
    };
    const auto backspace = [](EditorLeftOpen& t) { t.Key(Qt::Key_Backspace); };
    const auto typeCode = [](const char* letter) {
        return [letter](EditorLeftOpen& t) {
            ASSERT_TRUE(qobject_cast<QComboBox*>(t.C()->EditorWidget()));
            t.Type(QString::fromLatin1(letter));
        };
    };
    const Case cases[] = {
        {"cnmarc", "indicators", "701", nullptr, 3, backspaceAndType("1"), backspaceAndType("0"),
         "701[ 1]|a高鹗|4续", "701[ 0]|a高鹗|4续"},
        {"usmarc", "indicators", "650", nullptr, 3, backspaceAndType("1"), backspaceAndType("0"),
         "650[ 1]|aAmerican fiction.|xHistory", "650[ 0]|aAmerican fiction.|xHistory"},
        {"cnmarc", "tag", "701", nullptr, 2, typeOver("702"), backspaceAndType("1"), "702[ 0]|a高鹗|4续",
         "701[ 0]|a高鹗|4续"},
        {"cnmarc", "code", "701", "|4", 4, typeCode("f"), typeCode("4"), "701[ 0]|a高鹗|f续", "701[ 0]|a高鹗|4续"},
        {"cnmarc", "data", "701", "|4", 5, typeAtEnd("k"), backspace, "701[ 0]|a高鹗|4续k", "701[ 0]|a高鹗|4续"},
        {"usmarc", "data", "650", "|x", 5, typeAtEnd("k"), backspace, "650[ 0]|aAmerican fiction.|xHistoryk",
         "650[ 0]|aAmerican fiction.|xHistory"},
    };
    for (const bool byClick : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.marc) + " " + c.what + (byClick ? ", ended by a click" : ", ended by Enter"));
            const bool marc21 = QLatin1String(c.marc) == QLatin1String("usmarc");
            ASSERT_TRUE(Open(c.marc, marc21 ? kMarc21 : celltest::kHongloumengWithHeadings));
            ScopedScriptedPrompts prompts;
            const int occurrence = marc21 ? 1 : 2;
            const int row = c.code ? Row(c.tag, c.code, occurrence) : Row(c.tag, {}, occurrence);
            ASSERT_GT(row, 1);
            ClickCell(row, c.col);
            QWidget* editor = C()->EditorWidget();
            ASSERT_TRUE(editor);
            c.first(*this);
            Key(Qt::Key_Down);
            // Stored, and the editor stays open: there is no field (row) below.
            ASSERT_EQ(LastField(w->state.Mcolfield_allRecord), QString::fromUtf8(c.afterFirst));
            ASSERT_EQ(C()->EditorWidget(), editor);
            ASSERT_EQ(G().Row(), row);
            c.second(*this);
            if (byClick) ClickCell(Row(marc21 ? "245" : "200"), 1);
            else Key(Qt::Key_Return);

            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
            const colfield& rec = w->state.Mcolfield_allRecord;
            EXPECT_EQ(LastField(rec), QString::fromUtf8(c.afterSecond));
            // The row shows what the record holds.
            const field& last = rec.Item(rec.count());
            EXPECT_EQ(G().TextMatrix(row - (c.code ? 2 : 0), 2), last.id);
            EXPECT_EQ(G().TextMatrix(row - (c.code ? 2 : 0), 3), IndicatorsShown(last.indicator));
            if (c.code) {
                EXPECT_EQ(G().TextMatrix(row, 4), last.subfields->Item(2).subid);
                EXPECT_EQ(G().TextMatrix(row, 5), last.subfields->Item(2).subcontent);
            }
            EXPECT_EQ(LastField(SavedAndReadBack(prompts, c.marc)), QString::fromUtf8(c.afterSecond));
            CloseWindow();
        }
    }
}

}  // namespace
