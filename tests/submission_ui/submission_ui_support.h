#pragma once
// The submission's window tests: a loaded frame with editors opened as the
// frame's commands open them (tests/editorwindow_ui), the submission's
// commands registered, grid clicks, answers to modal dialogs, and records
// of the union catalogue's default host.
#include "../editorwindow_ui/editor_window_support.h"
#include "../submission/submission_records.h"

#include "editor/record_grid.h"
#include "editor/ui/record_grid_control.h"
#include "editor/ui/record_grid_views.h"
#include "modal_answer.h"
#include "platform/settings_store.h"
#include "platform/ui/qt_prompts.h"
#include "submission/ui/submission_commands.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace subtest {

using ::AnswerModal;

// Prompts that run `onAsk` with the text of each message box before they
// answer it as scripted.
class ActingPrompts : public ScriptedPrompts {
public:
    std::function<void(const QString&)> onAsk;
    MsgResult MsgBox(const QString& text, int style = vbOKOnly, const QString& title = {}) override {
        if (onAsk) onAsk(text);
        return ScriptedPrompts::MsgBox(text, style, title);
    }
};

// The program's own message boxes, shown as the cataloguer sees them and
// answered by a click on one of their buttons as soon as each shows: the
// caption `choose` gives for the box's text, else "是(&Y)" where the box
// has it, else its first button.  The text of every box is kept.
class ClickedMessageBoxes : public QtPrompts {
public:
    ClickedMessageBoxes() {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->buttons().isEmpty()) return;
            texts << box->text();
            if (beforeClick) beforeClick(*box);
            const QString wanted = choose ? choose(box->text()) : QString();
            QAbstractButton* pick = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == wanted || (!pick && wanted.isEmpty() && b->text() == QStringLiteral("是(&Y)"))) pick = b;
            QTest::mouseClick(pick ? pick : box->buttons().first(), Qt::LeftButton);
        });
        m_poll.start();
    }
    QStringList texts;
    std::function<QString(const QString&)> choose;
    // Runs on each box before it is answered (a test takes its picture).
    std::function<void(QMessageBox&)> beforeClick;
    // The file the returned record is saved to is not chosen: the titles
    // of the file dialogs asked for are kept.
    QStringList fileDialogs;
    std::optional<QString> SaveFileName(const QString& title, const QString&, const QString& = {},
                                        QString* = nullptr) override {
        fileDialogs << title;
        return std::nullopt;
    }

private:
    QTimer m_poll;
};

class SubmissionWindowTest : public ewtest::EditorWindowTest {
protected:
    void SetUp() override {
        ewtest::EditorWindowTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterSubmissionCommands();
        SetPrompts(&prompts);
    }
    void TearDown() override {
        SetPrompts(nullptr);
        ewtest::EditorWindowTest::TearDown();
    }

    // The default (union-catalogue) host's address and Chinese database.
    static QString UnionUrl() {
        const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1"), QStringLiteral("hostname"));
        return GetSetting(kAppMain, QStringLiteral("hosts\\") + host, QStringLiteral("url"));
    }
    static QString UnionDb() {
        return GetSetting(kAppMain, QStringLiteral("defaulthost1\\cndatabase"), QStringLiteral("databasename"));
    }

    // A new editor holding `record`, downloaded from the union catalogue.
    Formbm* OpenUnion(const colfield& record, const QString& type) {
        Formbm* w = OpenRecord(record, type, UnionUrl(), UnionDb());
        if (w) ActivateEditor(w);
        return w;
    }
    void ActivateEditor(Formbm* w) {
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        Settle();
    }

    // The grid row of a field (n-th of its tag) or of one of its subfields.
    static int Row(Formbm* w, const QString& tag, const QString& code = {}, int n = 1) {
        RecordGrid& g = w->state.grid;
        GridNode* f = g.NodeByKey(g.GetTagNodeKey(tag, n));
        if (!f) return -1;
        if (code.isEmpty()) return g.FindNodeRow(f->Key());
        for (GridNode* s : f->children)
            if (s->Tag == code) return g.FindNodeRow(s->Key());
        return -1;
    }
    // A left click on a cell of the grid, as the cataloguer makes it.
    static void ClickCell(Formbm* w, int row, int col) {
        RecordGrid& g = w->state.grid;
        if (g.RowHeight(row) == 0) g.SetRowHeight(row, -1);
        QApplication::processEvents();
        RecordGridControl* c = w->GridControl();
        const QModelIndex i = c->GridIndex(row, col);
        c->scrollTo(i);
        QTest::mouseClick(c->viewport(), Qt::LeftButton, {}, c->visualRect(i).center());
        QApplication::processEvents();
    }

    // The window's field as "tag[indicators]content", "" when it has none.
    static QString FieldLine(Formbm* w, const QString& tag, int n = 1) {
        const colfield& r = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= r.count(); ++i)
            if (r.Item(i).id == tag && --n == 0)
                return tag + QLatin1Char('[') + r.Item(i).indicator + QLatin1Char(']') + r.Item(i).content;
        return {};
    }

    ActingPrompts prompts;
};

}  // namespace subtest
