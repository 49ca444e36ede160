#pragma once
// Support of the record-file tests of the editor window: a seeded home, the
// frame, prompts that also note where each file dialog opened, a record with
// Chinese, Latin and a CJK Extension B character, and yaz-marcdump.
#include "editorwindow/record_files.h"
#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/record_file_commands.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "window_steps_view.h"
#include "ui_frame.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <memory>

namespace rftest {

inline const QString kExtB = QString::fromUcs4(U"\U00020000");

inline colfield CnRecord() {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "nam0 22", "cnmarc", "nothing");
    r.append("001", "", "012005000001", "cnmarc", "nothing");
    r.append("200", "1 ", "|a红楼梦|eA novel|f曹雪芹" + kExtB + "著", "cnmarc", "nothing");
    r.append("210", "  ", "|a北京|c人民文学出版社|d1982", "cnmarc", "nothing");
    r.append("701", " 0", "|a曹雪芹|4著", "cnmarc", "nothing");
    return r;
}

inline colfield UsRecord() {
    colfield r;
    r.marctype = "usmarc";
    r.append("000", "", "nam a  ", "usmarc", "nothing");
    r.append("001", "", "ocm0001", "usmarc", "nothing");
    r.append("245", "10", "|aCafé society /|cby A. Writer", "usmarc", "nothing");
    return r;
}

// Scripted prompts that also keep the folder or name each save dialog
// proposed.
class RecordingPrompts : public ScriptedPrompts {
public:
    RecordingPrompts() { m_previous = SetPrompts(this); }
    ~RecordingPrompts() override { SetPrompts(m_previous); }
    std::optional<QString> SaveFileName(const QString& title, const QString& filter, const QString& initialPath,
                                        QString* chosenFilter) override {
        proposed << initialPath;
        return ScriptedPrompts::SaveFileName(title, filter, initialPath, chosenFilter);
    }
    QStringList proposed;

private:
    UserPrompts* m_previous = nullptr;
};

class RecordFilesWindow : public testing::Test {
protected:
    void SetUp() override {
        SeedDefaults();
        frame = ShowLoadedFrame();
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        commands.reset();
        steps.reset();
        frame.reset();
    }

    // An editor holding `record` as handed over by an opener.
    Formbm* Open(const colfield& record, const QString& type) {
        EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), type);
        request.forEditing = true;
        Formbm* w = OpenEditorWindow(request);
        QApplication::processEvents();
        if (w) {
            // The window's own record-file commands, with its steps open to
            // the test.
            steps = std::make_unique<ewtest::WindowStepsView>(*w);
            commands = std::make_unique<RecordFileCommands>(*w, *steps);
        }
        return w;
    }

    static QString Home() { return AppState().str_apppath; }
    static QString Temp(const QString& name) { return Home() + "temp/" + name; }

    // The tags the grid shows, in row order.
    static QStringList GridTags(const Formbm& w) {
        QStringList out;
        const RecordGrid& g = w.state.grid;
        for (int r = 2; r < g.Rows(); ++r)
            if (!g.TextMatrix(r, 2).isEmpty()) out << g.TextMatrix(r, 2);
        return out;
    }
    static QStringList Tags(const colfield& r) {
        QStringList out;
        for (int i = 1; i <= r.count(); ++i) out << r.Item(i).id;
        return out;
    }

    std::unique_ptr<MDIMainForm> frame;
    std::unique_ptr<ewtest::WindowStepsView> steps;
    std::unique_ptr<RecordFileCommands> commands;
};

// yaz-marcdump's output for `args`.
inline QString MarcDump(const QStringList& args) {
    QProcess p;
    p.start("yaz-marcdump", args);
    if (!p.waitForFinished(kWaitLimitMs)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace rftest
