#include "editorwindow/ui/Formbm.h"

#include "config/record_settings.h"
#include "platform/error_reporter.h"
#include "platform/file_exists.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmcolor.h"
#include "shell/window_tables.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTreeView>

namespace {
QString Message(int i) {
    const QStringList& t = AppState().str_message;
    return i < t.size() ? t[i] : QString();
}
}  // namespace

Formbm::Formbm(QWidget* parent) : MdiChildForm(parent) {
    setObjectName(QStringLiteral("Formbm"));
    setWindowTitle(EditorRecordCaption());

    BuildRecordPanes(state.grid, tvwdb, fg3);
    SetupGridEvents();

    mnuFile = new QMenu(QStringLiteral("文件(&F)"), this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuClose = mnuFile->addAction(QStringLiteral("关闭(&C)"));
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    mnulinefile = mnuFile->addSeparator();
    mnulinefile->setObjectName(QStringLiteral("mnulinefile"));
    mnulinefile->setVisible(false);
    mnulastfile1 = mnuFile->addAction(QString());
    mnulastfile1->setObjectName(QStringLiteral("mnulastfile1"));
    mnulastfile1->setVisible(false);
    connect(mnuClose, &QAction::triggered, this, [this] {
        if (auto* sub = parentWidget()) sub->close();
    });

    mnuset = new QMenu(QStringLiteral("设置(&S)"), this);
    mnuset->setObjectName(QStringLiteral("mnuset"));
    mnucolor = mnuset->addAction(QStringLiteral("颜色设置(&Z)"));
    mnucolor->setObjectName(QStringLiteral("mnucolor"));
    connect(mnucolor, &QAction::triggered, this, [this] {
        frmcolor dlg(this);
        dlg.exec();
    });

    mnuWindow = new QMenu(QStringLiteral("窗口(&W)"), this);
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    connect(mnuWindow, &QMenu::aboutToShow, this, [this] {
        if (MDIMainForm* frame = MainFrame()) frame->FillWindowList(mnuWindow);
    });

    mnuhelp = new QMenu(QStringLiteral("帮助(&H)"), this);
    mnuhelp->setObjectName(QStringLiteral("mnuhelp"));
    mnuabout = mnuhelp->addAction(QStringLiteral("关于Brelmio"));
    mnuabout->setObjectName(QStringLiteral("mnuabout"));
    connect(mnuabout, &QAction::triggered, this, [this] {
        frmAbout box(this);
        box.exec();
    });

    RunEditorWindowSetups(*this);
}

Formbm::~Formbm() = default;

QList<QMenu*> Formbm::OwnMenus() const { return {mnuFile, mnuset, mnuWindow, mnuhelp}; }

bool Formbm::ChooseStartFile(QString& file) {
    ProcessState& s = AppState();
    const QString section = QStringLiteral("defaultmodule\\defaultmodule");
    switch (s.n_openmode) {
    case 0: {
        // The default template; a missing one falls back to the program's.
        const QString chosen = GetSetting(s.str_appname, section, QStringLiteral("filename"));
        if (!chosen.isEmpty() && FileExists(chosen)) {
            state.str_template = chosen;
        } else {
            state.str_template = s.str_apppath + QStringLiteral("module/cnbk0.cmu");
            SaveSetting(s.str_appname, section, QStringLiteral("Filename"), state.str_template);
        }
        file = state.str_template;
        return true;
    }
    case 1: {
        const QString t = Message(28);
        auto chosen = Prompts().OpenFileName(
            Message(27),
            QStringLiteral("cnmarc%1 (*.cml);;cnmarc unicode%1 (*.cmu);;usmarc%1 (*.uml);;usmarc unicode%1 (*.umu)").arg(t),
            s.str_apppath + QStringLiteral("module"));
        if (!chosen) return false;
        state.str_template = *chosen;
        file = state.str_template;
        return FileExists(file);
    }
    case 2: {
        const QString f = Message(30);
        auto chosen = Prompts().OpenFileName(
            Message(29),
            QStringLiteral("usmarc %1(*.usl);;cnmarc %1(*.csl);;usmarc unicode(UCS-2) %1(*.usu);;"
                           "cnmarc unicode(UCS-2)%1(*.csu);;usmarc unicode(UTF-8) %1(*.usf);;"
                           "cnmarc unicode(UTF-8)%1(*.csf)")
                .arg(f),
            s.str_apppath + QStringLiteral("temp"));
        if (!chosen) return false;
        state.str_filename = *chosen;
        file = state.str_filename;
        return true;
    }
    default:
        file.clear();
        return true;
    }
}

void Formbm::Form_Load() {
    ProcessState& s = AppState();
    try {
        // The reset, the hand-over variables and, when a record is handed
        // over, the three record copies.
        state.ReadHandOver(s);
        if (s.flag_openrecord == -1) {
            setWindowTitle(EditorRecordCaption());
        } else {
            state.flag_forediting = -1;
            setWindowTitle(EditorFileCaption());
            QString file;
            if (!ChooseStartFile(file)) {
                // A cancelled choice or a missing template: the window goes
                // at once, without the closing question.
                UnloadSelf();
                return;
            }
        }

        const QString last = GetSetting(s.str_appname, QStringLiteral("lastfile"), QStringLiteral("lastfile1"));
        if (!last.isEmpty()) ShowLastFile(last);

        // In-grid editing, and the grid and tree show the working copy.
        state.flag_gridedit = -1;
        state.grid.ShowRecord(-1);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Formbm::ShowLastFile(const QString& path) {
    mnulastfile1->setText(QStringLiteral("&1 ") + path);
    mnulastfile1->setVisible(true);
    mnulinefile->setVisible(true);
}

void Formbm::Form_Activate() {
    if (state.flag_closing == -1) return;
    AppState().frameTag = Tag();
}

bool Formbm::Form_QueryUnload() {
    ProcessState& s = AppState();
    state.flag_closing = -1;
    if (s.flag_closenoask == -1) {
        s.flag_closenoask = 0;
        return true;
    }
    if (MsgBox(Message(32), vbOKCancel) != vbOK) {
        state.flag_closing = 0;
        fg3->setFocus();
        return false;
    }
    return true;
}

void Formbm::Form_Unload() {
    ProcessState& s = AppState();
    // A window that closed during its own load step has no Tag yet: its slot
    // is the one being opened.
    if (!Tag().isEmpty()) FreeEditorSlot(Tag().toInt());
    else FreeEditorSlot(s.n_openindex);
}

bool Formbm::WriteRecordFile(const QString& path, int append, bool asText) {
    const bool written = SaveRecordFile(Mcolfield_allRecord, Ms_marcstring, state.n_language, path, append, asText);
    if (written) {
        ShowLastFile(path);
        state.str_filename = path;
    }
    fg3->setFocus();
    return written;
}
