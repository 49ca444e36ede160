#pragma once
// Install points of the bibliographic editor window (`Formbm`).
//
// The window's menus, toolbar keys and shortcuts reach commands whose work
// belongs to other subsystems: the data check and rule checker, the
// submission to the union catalogue and its two Z39.50 links, the local
// temporary database and its users, the cataloguing aids and the
// notification list.  Each of those commands is one entry of the table
// below.  The subsystem that builds the command fills its entry once, at
// start-up, the way the search window installs the Explain browser into the
// host dialog (frmconnect::SetExplainOpener):
//
//   EditorHooks().Submit.fn = [](Formbm& w) { RunSubmission(w); };
//
// An entry that nobody has filled tells the user so, before anything else
// the command would do (no question is asked, nothing changes):
//
//   if (!EditorHooks().SaveToLocalDb.Ready()) return;   // "存入客户端临时库尚不可用。"
//   ...the command's own question, then EditorHooks().SaveToLocalDb(w)
//
// Follow-ups that run inside an edit (the dependent fields of a committed
// value, the pinyin subfield, the authority heading) and the link handlers
// are silent entries: while empty they do nothing (`IfReady`).
//
// The grid's own event handlers and editing commands are built on the window
// itself; the window's dispatch table reaches them through the slots of
// `EditorGridSlots` (one per window, `Formbm::gridSlots`), which the code
// that builds them fills for every new window through
// `AddEditorWindowSetup`.
#include "platform/command_registry.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class Formbm;
class QWidget;
struct GridNode;


// One install point: the caption the user knows the command by, and the
// function a subsystem installs.
template <class Sig>
struct EditorHook;

template <class R, class... A>
struct EditorHook<R(A...)> {
    QString caption;
    std::function<R(A...)> fn;

    bool Installed() const { return static_cast<bool>(fn); }
    // True when installed; otherwise says caption + "尚不可用。" and answers
    // false.
    bool Ready() const {
        if (fn) return true;
        SayNotAvailable(caption);
        return false;
    }
    R operator()(A... args) const { return fn(std::forward<A>(args)...); }
};

// The choice made in the special-character picker.
struct SpecialCharChoice {
    QString FormType;      // "OK" or "Cancel"
    QString ReturnString;  // the source text with the chosen characters inserted
    int ReturnPos = 0;     // caret position after the insertion
};

struct EditorHookTable {
    // ---- Record validation.
    // "数据检测" (`mnuCheckData`): runs the data check of the window's record
    // and shows its report.
    EditorHook<void(Formbm&)> CheckData{QStringLiteral("数据检测"), {}};
    // `CheckMarc` (readflag, checkstr): the registry rule checks over the
    // window's record; the answer is the checker's result code.
    EditorHook<int(Formbm&, int readflag, const QString& checkstr)> CheckMarc{QStringLiteral("数据检测"), {}};

    // ---- Submission to the union catalogue.
    EditorHook<void(Formbm&)> Submit{QStringLiteral("提交"), {}};                 // `mnuSubmit`, "submit", Ctrl+T
    EditorHook<void(Formbm&)> ResubmitAsUpdate{QStringLiteral("更新提交"), {}};   // Ctrl+F
    EditorHook<void(Formbm&)> ReplaceRecord{QStringLiteral("覆盖记录"), {}};      // `mnu_replace`, "replace"
    // Sets ZClient1 up for the host; true when the link is ready to connect.
    EditorHook<bool(Formbm&, const QString& host)> ConfigureUploadClient{QStringLiteral("登录远程服务器"), {}};
    EditorHook<void(Formbm&)> ReportRecordProblem{QStringLiteral("问题报告"), {}};  // "ReportRecord", `pop_ReportRecord`
    EditorHook<void(Formbm&)> RequestDeleteRecord{QStringLiteral("删除记录请求"), {}};  // "DelRecord"
    // Connects the handlers of the window's ZClient1, ZClient2, Timer1 and
    // Timer2 (connect, Init, present and update answers, time-outs).  The
    // window calls it once when it is built.  Silent.
    EditorHook<void(Formbm&)> ConnectLinks{QStringLiteral("提交"), {}};

    // ---- Local temporary database.
    EditorHook<void(Formbm&)> SaveToLocalDb{QStringLiteral("存入客户端临时库"), {}};  // with the memo of `txtmemo`
    EditorHook<void(QWidget* parent)> ShowUserManager{QStringLiteral("用户管理"), {}};  // `Frmuser`, modal

    // ---- Cataloguing aids.
    EditorHook<void(Formbm&)> EditCodedField{QStringLiteral("修改"), {}};  // `pop_edit`, `mnueditedit`, Ctrl+E
    EditorHook<void(Formbm&)> CreateAllPinyin{QStringLiteral("生成所有拼音"), {}};  // `mnupy`, "createallpy", Ctrl+P
    // Pinyin subfields of one field node; false on failure.
    EditorHook<bool(Formbm&, GridNode* field)> CreateFieldPinyin{QStringLiteral("生成拼音子字段"), {}};
    EditorHook<void(Formbm&)> AddHoldingsField{QStringLiteral("添加馆藏字段"), {}};  // "addgc"
    // mode "all": every related field.
    EditorHook<void(Formbm&, const QString& mode)> CreateRelatedFields{QStringLiteral("全部自动生成关联字段"), {}};
    // `frminputcode` with `typestr` "libcode", modal.
    EditorHook<void(QWidget* parent)> SetLibraryCode{QStringLiteral("设置馆代码"), {}};
    EditorHook<void(Formbm&)> ControlledVocabulary{QStringLiteral("受控词表"), {}};  // `pop_controlledvol`
    EditorHook<void(Formbm&)> HelpMarc{QStringLiteral("MARC帮助"), {}};             // `pop_HelpMarc`
    EditorHook<void(Formbm&)> RdaToolkit{QStringLiteral("RDA工具"), {}};            // `pop_RDAtoolkit`
    // `ModifyNode`: brings the heading of an authority lookup into the field.
    // Silent.
    EditorHook<void(Formbm&)> ModifyNode{QStringLiteral("规范控制"), {}};
    // `CreateDependentFields` (row, specialflag): the follow-up of a
    // committed value ("gc", "P", "A" ...).  Silent.
    EditorHook<void(Formbm&, int row, const QString& specialflag)> CreateDependentFields{QStringLiteral("生成关联字段"), {}};
    // `AddPinyinSubfield` (tag, code, flag).  Silent.
    EditorHook<void(Formbm&, const QString& tag, const QString& code, int flag)> AddPinyinSubfield{
        QStringLiteral("生成拼音子字段"), {}};
    // `Dlg_SpecialChar`: ranges "all" or "register", the source text and its
    // caret; nothing when the picker could not be shown.
    EditorHook<std::optional<SpecialCharChoice>(QWidget* parent, const QString& ranges, const QString& text,
                                                int selStart)>
        PickSpecialChar{QStringLiteral("插入符号"), {}};

    // ---- Notifications.
    // `CheckNotifications` (information text of the notification link's
    // Init response, manual flag): builds and shows the notification list.
    EditorHook<void(Formbm&, const QString& info, bool manual)> CheckNotifications{QStringLiteral("查看通知"), {}};
};

// The one table of the process.
EditorHookTable& EditorHooks();

// Runs a silent entry when installed; nothing otherwise.
template <class R, class... A, class... P>
void IfReady(const EditorHook<R(A...)>& hook, P&&... args) {
    if (hook.Installed()) hook.fn(std::forward<P>(args)...);
}

// ---- The grid's handlers and editing commands, per window.
//
// Commands of the window that read or replace the record first finish the
// pending grid-cell edit; the dispatch table does that through
// `FinishCellEdit` and `CommitCellEdit`.  Empty slots: FinishCellEdit and
// CommitCellEdit do nothing (CommitCellEdit then answers -1, "go on"); the
// commands say their caption + "尚不可用。".
struct EditorGridSlots {
    std::function<void()> FinishCellEdit;
    // (mode, showMessages) → -1 committed or nothing pending, 0 refused.
    std::function<int(int mode, int showMessages)> CommitCellEdit;
    std::function<void()> EditCut;          // `mnuEditCut`, "cut"
    std::function<void()> EditCopy;         // `mnuEditCopy`, "copy"
    std::function<void()> EditPaste;        // `mnuEditPaste`, "paste"
    std::function<void()> AddField;         // `pop_addzd`, "addzd", Ctrl+A
    std::function<void()> AddSubfield;      // `pop_addsubzd`, "addsubzd", Ctrl+Z
    std::function<void()> DeleteRow;        // `pop_delete`, "delete", Ctrl+D
    std::function<void()> InsertSymbol;     // `mnuInsertS`, "specialall": the picker, all ranges
    std::function<void()> InsertSpecialChar;  // "special": the registered sets
    std::function<void()> SpanSubfields;    // `mnuspansubfields`: the subfield fold switch
    std::function<void()> GridClick;        // the grid's Click handler (run again when the window activates)
};

// A set-up run for every new editor window at the end of its construction
// (after its controls and dispatch table exist, before its load step).
using EditorWindowSetup = std::function<void(Formbm&)>;
void AddEditorWindowSetup(EditorWindowSetup setup);
// Runs every registered set-up on the window (the window's constructor).
void RunEditorWindowSetups(Formbm& window);
