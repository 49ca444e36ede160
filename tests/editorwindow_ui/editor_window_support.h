#pragma once
// Support of the editor window's life-cycle, layout and command tests: a
// freshly seeded home, the frame, and editors opened as the frame's
// commands open them.
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "ui_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

namespace ewtest {

class EditorWindowTest : public testing::Test {
protected:
    void SetUp() override {
        SeedDefaults();
        savedCommands = EditorCommandRegistry();
        savedServices = EditorServices();
        frame = ShowLoadedFrame(QSize(1400, 900));
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        frame.reset();
        EditorCommandRegistry() = savedCommands;
        EditorServices() = savedServices;
    }

    // A new editor from the default template, as 原编(缺省模板) opens it.
    Formbm* OpenDefault() {
        Formbm* w = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate));
        Settle();
        return w;
    }

    // A new editor as the request says.
    Formbm* Open(const EditorOpenRequest& request) {
        Formbm* w = OpenEditorWindow(request);
        Settle();
        return w;
    }

    // A new editor holding `record`, handed over by an opener.
    Formbm* OpenRecord(const colfield& record, const QString& type, const QString& host = {},
                       const QString& db = {}) {
        EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), type);
        request.sourceHost = host;
        request.sourceDb = db;
        Formbm* w = OpenEditorWindow(request);
        Settle();
        return w;
    }

    static void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    int OpenEditors() const {
        int n = 0;
        for (const auto& w : frame->frm_bmwin)
            if (w) ++n;
        return n;
    }

    static QStringList Tags(const colfield& r) {
        QStringList out;
        for (int i = 1; i <= r.count(); ++i) out << r.Item(i).id;
        return out;
    }

    EditorCommands savedCommands;
    EditorWindowServices savedServices;
    std::unique_ptr<MDIMainForm> frame;
};

}  // namespace ewtest
