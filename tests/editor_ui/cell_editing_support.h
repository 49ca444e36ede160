#pragma once
// Support of the cell-editing tests: an editor window opened on a record
// made here, with its grid's editing commands, and clicks and keys on the
// real grid control.
#include "editor/cell_commit.h"
#include "editor/cell_events.h"
#include "editor/ui/record_grid_control.h"
#include "editoraids/ui/editor_aids_commands.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "records/record_model.h"
#include "searchwindow/search_window_context.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "ui_frame.h"
#include "ui_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTest>

#include <memory>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace celltest {

struct FieldSpec {
    const char* tag;
    const char* indicators;
    const char* content;
};

// 红楼梦 as a Chinese record: leader, number, ISBN with its price, title,
// publication and extent, each field once.
inline const std::vector<FieldSpec> kHongloumeng = {
    {"000", "", "nam0 22"},
    {"001", "", "012000000001"},
    {"010", "  ", "|a978-7-02-000220-1|dCNY35.00"},
    {"200", "1 ", "|a红楼梦|f曹雪芹著"},
    {"210", "  ", "|a北京|c人民文学出版社|d1982"},
    {"215", "  ", "|a3册|d21cm"},
};
// The same record followed by its subject and its two authors.
inline const std::vector<FieldSpec> kHongloumengWithHeadings = [] {
    std::vector<FieldSpec> record = kHongloumeng;
    record.insert(record.end(), {{"606", "0 ", "|a章回小说"}, {"701", " 0", "|a曹雪芹|4著"}, {"701", " 0", "|a高鹗|4续"}});
    return record;
}();

// The cataloguing aids' commands and services (the pinyin, 规范查询), as
// the program registers them, for as long as it lives: the editor's and the
// search window's registries are put back as they were when it goes, so
// the tests after it run without them.
class AidsCommands {
public:
    AidsCommands() { RegisterEditorAidsCommands(); }
    ~AidsCommands() {
        EditorCommandRegistry() = m_commands;
        EditorServices() = m_services;
        SearchWindowCommandRegistry() = m_searchCommands;
    }
    AidsCommands(const AidsCommands&) = delete;
    AidsCommands& operator=(const AidsCommands&) = delete;

private:
    EditorCommands m_commands = EditorCommandRegistry();
    EditorWindowServices m_services = EditorServices();
    CommandRegistry<SearchWindowContext> m_searchCommands = SearchWindowCommandRegistry();
};

class CellEditing : public testing::Test {
protected:
    void SetUp() override {
        SeedDefaults();
        frame = ShowLoadedFrame();
        ASSERT_TRUE(frame);
        frame->resize(1280, 800);
    }
    void TearDown() override { frame.reset(); }

    // Every cell of every row, and the record's fields, as text.
    QStringList GridText() {
        QStringList rows;
        for (int r = 0; r < G().Rows(); ++r) {
            QStringList cells;
            for (int c = 1; c <= 5; ++c) cells << G().TextMatrix(r, c);
            rows << cells.join('\t');
        }
        return rows;
    }
    QStringList RecordText() {
        QStringList fields;
        const colfield& rec = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= rec.count(); ++i)
            fields << rec.Item(i).id + '\t' + rec.Item(i).indicator + '\t' + rec.Item(i).content;
        return fields;
    }

    // Opens the record maximised in a new editor window.
    Formbm* Open(const QString& marc, const std::vector<FieldSpec>& fields) {
        colfield record;
        record.marctype = marc;
        for (const FieldSpec& f : fields)
            record.append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators), QString::fromUtf8(f.content),
                          marc, QStringLiteral("nothing"));
        EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), marc);
        request.forEditing = true;
        w = OpenEditorWindow(request);
        if (!w) return nullptr;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->showMaximized();
        if (auto* split = w->findChild<QSplitter*>()) split->setSizes({200, 1060});
        w->state.flag_spansubfields = -1;
        w->fg3->setFocus();
        QApplication::processEvents();
        return w;
    }

    RecordGrid& G() { return w->state.grid; }
    RecordGridControl* C() { return w->GridControl(); }

    int Row(const QString& tag, const QString& code = {}, int n = 1) {
        GridNode* f = G().NodeByKey(G().GetTagNodeKey(tag, n));
        if (!f) return -1;
        if (code.isEmpty()) return G().FindNodeRow(f->Key());
        for (GridNode* s : f->children)
            if (s->text == code || s->Tag == code || s->Tag == code + "1") return G().FindNodeRow(s->Key());
        return -1;
    }

    QRect CellRect(int row, int col) {
        if (G().RowHeight(row) == 0) G().SetRowHeight(row, -1);
        QApplication::processEvents();
        const QModelIndex i = C()->GridIndex(row, col);
        C()->scrollTo(i);
        return C()->visualRect(i);
    }
    void ClickCell(int row, int col, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint p = CellRect(row, col).center();
        QTest::mouseClick(C()->viewport(), button, {}, p);
        QApplication::processEvents();
    }
    // The key goes to the open editor, or to the grid when none is open.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* target = C()->EditorWidget() ? C()->EditorWidget() : static_cast<QWidget*>(C());
        PressKey(target, key, mods);
        QApplication::processEvents();
    }
    // ASCII characters as keys; others as an input method commits them.
    void Type(const QString& text) {
        ASSERT_TRUE(C()->EditorWidget());
        for (QChar ch : text) {
            QWidget* editor = C()->EditorWidget();
            ASSERT_TRUE(editor);
            if (ch.unicode() < 128) {
                QTest::keyClick(editor, ch.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(ch));
                QApplication::sendEvent(editor, &commit);
            }
        }
        QApplication::processEvents();
    }

    std::unique_ptr<MDIMainForm> frame;
    Formbm* w = nullptr;
};

}  // namespace celltest
