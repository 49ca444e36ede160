#pragma once
// Support of the template and printing window tests: a frame with an editor
// window on a handed-over record, and a driver for the modal template
// chooser.
#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/Formselmodule.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "ui_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace tptest {

// A small CNMARC book record as a search would hand it over.
inline colfield CnmarcBook() {
    colfield r;
    const QString cn = "cnmarc";
    r.marctype = cn;
    r.append("000", "", "nam0 22", cn, "nothing");
    r.append("001", "", "CAL 012005000001", cn, "nothing");
    r.append("200", "1 ", "|a红楼梦|f曹雪芹著", cn, "nothing");
    r.append("210", "  ", "|a北京|c人民文学出版社|d1982", cn, "nothing");
    return r;
}

class EditorFrameFixture : public testing::Test {
protected:
    void SetUp() override {
        SeedDefaults();
        frame = ShowLoadedFrame();
        ASSERT_TRUE(frame);
        // Every use starts from the chooser's first-use values.
        SharedTemplateChooser() = TemplateChooser();
    }
    void TearDown() override { frame.reset(); }

    Formbm* Open(const colfield& record = CnmarcBook(), const QString& type = "cnmarc") {
        Formbm* w = OpenEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), type));
        QApplication::processEvents();
        return w;
    }

    std::unique_ptr<MDIMainForm> frame;
};

// Runs `action` on the template chooser as soon as it is shown modally (the
// next command that shows one).  `shown` counts the dialogs met.
class ChooserDriver {
public:
    explicit ChooserDriver(std::function<void(Formselmodule*)> action) : m_action(std::move(action)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<Formselmodule*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            m_timer.stop();
            ++shown;
            m_action(d);
        });
        m_timer.start();
    }
    int shown = 0;

private:
    std::function<void(Formselmodule*)> m_action;
    QTimer m_timer;
};

// Picks an entry of a list as the user's click does.
inline void Pick(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
}

// A chooser action: language, material, optional subtype, then OK.
inline std::function<void(Formselmodule*)> ChooseAndOk(const QString& language, const QString& material,
                                                      const QString& subtype = {}) {
    return [=](Formselmodule* d) {
        Pick(d->Combo3, language);
        Pick(d->Combo1, material);
        if (!subtype.isEmpty()) Pick(d->Combo2, subtype);
        d->Command1->click();
    };
}

// Field texts of a record, for comparing records.
inline QStringList FieldTexts(const colfield& r) {
    QStringList out;
    for (int i = 1; i <= r.count(); ++i) out << r.Item(i).id + "|" + r.Item(i).indicator + "|" + r.Item(i).content;
    return out;
}

}  // namespace tptest
