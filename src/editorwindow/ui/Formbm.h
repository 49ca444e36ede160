#pragma once
// The bibliographic cataloguing window.  Any number of them can be open,
// each in a slot of the frame's editor table, its Tag holding the slot.
//
// Its state (the three record copies, the form variables, the grid and tree
// model) is one core object, EditorFormState; the window shows it and
// forwards to it.  The window itself holds the load step (what the opener's
// request asks: a record handed over, or the default template, a chosen
// template or a record file; it ends with the record shown in grid and
// tree), the activation that makes it the frame's current window, the
// closing question, the unload that frees its slot, and the recent-file
// entry that the record file writer updates.  The editing and file commands
// grow on it.
//
// The window stands on the editor windows' frame (editor_frame.h): its menus,
// popup menu, toolbar and Ctrl keys come from the bibliographic command
// table (editor_window_commands.h).  It is the EditorView of its grid logic
// (CellEvents and EditorEditing get it once, when the window builds them)
// and the EditorWindowContext of the commands other subsystems register
// (editorwindow/editor_command_registry.h).
#include "editor/cell_commit.h"
#include "editor/cell_events.h"
#include "editor/editor_view.h"
#include "editor/record_grid.h"
#include "editorwindow/editor_form_state.h"
#include "editorwindow/editor_open_request.h"
#include "editorwindow/editor_window_context.h"
#include "editorwindow/editor_window_layout.h"
#include "editorwindow/ui/editor_frame.h"
#include "records/record_model.h"

#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class RecordFileCommands;
class RecordGridControl;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTableView;
class QTimer;
class QToolBar;
class QTreeView;
class ZClient;

class Formbm : public EditorFrame, public EditorView, public EditorWindowContext {
    Q_OBJECT
public:
    explicit Formbm(QWidget* parent = nullptr);
    ~Formbm() override;

    // What the window's load step reads (the opener sets it before it gives
    // the window its Tag).  The default: the default template.
    void SetOpenRequest(EditorOpenRequest request) { m_request = std::move(request); }

    // The window's state: the three record copies, the form variables and
    // the grid and tree model that fg3 and tvwdb show.
    EditorFormState state;

    // Writes the working record to a file (ISO 2709 or text, in the encoding
    // the extension names; append -1 adds to the end), then reports the file,
    // remembers it as the last file and shows it in the File menu.  The grid
    // takes the focus afterwards.  True when the file was written.
    bool WriteRecordFile(const QString& path, int append, bool asText);

    // Shows "&1 " + path in the File menu's last-file entry.
    void ShowLastFile(const QString& path);

    // Controls.
    QTableView* fg3 = nullptr;      // record grid
    QTreeView* tvwdb = nullptr;     // field tree
    QMenu* mnuFile = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnulinefile = nullptr;
    QAction* mnulastfile1 = nullptr;
    QMenu* mnuset = nullptr;
    QAction* mnucolor = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuhelp = nullptr;
    QAction* mnuabout = nullptr;

    QMenu* mnuedit = nullptr;
    QMenu* mnumoduleedit = nullptr;
    QMenu* mnuOption = nullptr;
    QAction* mnu_replace = nullptr;
    QAction* mnuSubmit = nullptr;
    QAction* mnuInsertS = nullptr;
    QAction* mnufullscreen = nullptr;
    QLabel* pic2 = nullptr;               // the logo on the toolbar
    QSplitter* splitter = nullptr;        // tree | grid; the tree is collapsed until a drag reveals it
    QWidget* picJian = nullptr;           // the check-report panel inside the grid (the data check fills it)
    QPlainTextEdit* txtmemo = nullptr;    // the record's memo in the local database
    QStatusBar* StatusBar1 = nullptr;

    // The two Z39.50 links (upload and local host or notification service)
    // and their connection watchdogs; the submission's handlers connect to
    // them (EditorServices().connectLinks).
    ZClient* ZClient1 = nullptr;
    ZClient* ZClient2 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    // The watchdogs' interval for windows built afterwards (60000 ms; tests
    // shorten it).
    static void SetLinkTimerInterval(int ms);

    // The dispatch table (`commands` of the frame) holds one function per
    // command id (editor_window_commands.h); the commands of other
    // subsystems run what is registered under their id
    // (EditorCommandRegistry) or say it is not available.
    void RunCommand(const QString& id) override { EditorFrame::RunCommand(id); }

    // The record-file commands of this window (reading, save as, export,
    // reopen, restore), bound to its own steps.
    RecordFileCommands& FileCommands();

    // ---- Load step and record kind.
    void DetectRecordKind(const QString& file) override;
    void AfterRecordLoaded() override;
    QString GetMaterialCode() const;
    QString GetLanguageCode();
    QString GetMarcFormatName() const;
    // True when a special-character set is registered.
    static bool HasSpecialCharSets();

    // ---- Layout (twips, on the window's MDI frame).
    void PlaceWindow() override;
    void mnufullscreen_Click();
    void SizeControls(double split);
    void mnusavecolwidth_Click();
    int WindowWidthTwips() const;
    int WindowHeightTwips() const;
    int TreeWidthTwips() const;
    // The field tree's width when a window opens, in twips.
    static int DefaultTreeWidthTwips();

    // Finishes or drops a pending grid-cell edit (nothing when none is
    // pending).
    void FinishCellEdit() override;

    // ---- Commands that live on the window.
    void mnunewquery_Click();
    void mnudefault_Click();
    void mnuFileLoad_Click();
    void mnuselect_Click();
    void mnuExit_Click();
    void mnuloglocale_Click();
    void mnumemo_Click();
    void mnuhelptopic_Click();
    void createpyzd_Click();


    // The working copy differs from the record the window opened (a pending
    // cell edit is finished first).
    bool HasUnsavedEdits();
    // The program is ending: a window with unsaved edits is shown and asks
    // "所有改动将丢失,是否继续?"; true when it may go.
    bool ConfirmProgramEnd() override;
    void CloseCalledOff() override { state.flag_closing = 0; }
    // Before a command writes the record (save as, export, the local
    // database): the pending cell edit is committed.  A refused commit keeps
    // its cell open, says the record was not saved, and answers false.
    bool CommitBeforeSave();

    // ---- EditorWindowContext: what the commands of other subsystems use.
    EditorFormState& FormState() override { return state; }
    QString MemoText() const override;
    int CommitCellEdit(int mode, int showMessages) override;
    QWidget* DialogParent() override { return this; }
    UserPrompts& Prompts() override;
    void SetStatusText(const QString& text) override;
    void ShowCheckReport(const QString& report) override;
    void HideCheckReport() override;
    EditorWindowLinks Links() override { return {ZClient1, ZClient2, Timer1, Timer2}; }
    void SetMenuItemVisible(const QString& name, bool visible) override;
    void SetToolButtonEnabled(const QString& key, bool enabled) override;
    void SetLinkStatusText(const QString& text) override;
    void ShowLinkIcon(const QString& fileName) override;

    // ---- EditorView: what the grid logic asks of the window.
    void MoveCursor(int row, int col) override;
    void ReopenCellEditor() override;
    void AdjustCurrentRowHeight() override;
    void ScrollRowToTop(int row) override;
    void FocusGrid() override;
    void ProcessEvents() override;
    void SelectTreeNode(GridNode* node) override;
    void ClickNode(GridNode* node) override { tvwdb_NodeClick(node); }
    void LeaveCell() override;
    void EnableSpecialChars(bool on) override;
    void EnableAddField(bool on) override;
    void CheckSpanSwitch(bool on) override;
    bool PickSpecialChar(SpecialCharRequest& request) override;
    void AddPinyinSubfield(const QString& tag, const QString& code, int mode) override;
    void CreateDependentFields(int row, const QString& flag) override;

protected:
    WindowAttachments& Attachments() override { return m_attachments; }
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool HasRegisteredCommand(const QString& id) const override;
    void RunRegisteredCommand(const QString& id) override;
    void SplitterMovedTo(int twips) override {
        if (!m_inResize) SizeControls(twips);
    }
    void SettleAfterEvent() override { state.SettleEdits(state.grid); }

private:
    // The file the window starts from, by the request's start; false when
    // the user cancelled the choice or the chosen template does not exist
    // (the window then closes itself).
    bool ChooseStartFile(QString& file);
    // The frame's menus and toolbar from the table, with the window's own
    // names and its logo.
    void NameMenus();
    void FinishToolbar();
    void BuildLayout();
    void BuildCommands();
    // What the window does before those commands: the question of the menu's
    // save into the local database; the rights check (and login) before the
    // user manager; the update mark (099 $b "u") of the update-submit.  Each
    // answers whether the command goes on.
    bool AskSaveToLocalDb();
    bool HasUserManagerRight();
    bool MarkUpdateSubmission();
    void LoadMemo();
    void SetFrameSizeTwips(int widthTwips, int heightTwips);
    void PlacePicJian();
    void Resize();
    // The content column takes the window's width beside the other columns.
    void FitContentColumn();

    EditorOpenRequest m_request;
    bool m_inResize = false;
    std::unique_ptr<RecordFileCommands> m_files;
    EditorWindowSize m_placed;  // the size PlaceWindow chose, applied when the window gets its frame
    int m_treeTwips = 0;  // the tree's width last set by the splitter, in twips
    EditorWindowSize m_sizeTwips;  // the size last set, in twips (pixels lose the remainder)

    // Grid events
public:
    // The logic of the grid's handlers (cell entry, before-edit check, keys,
    // leaving, tooltip, popup states); the handlers below only forward.
    std::unique_ptr<CellEvents> cellEvents;
    RecordGridControl* GridControl() const;
    QAction* pop_addzd = nullptr;
    QAction* pop_addsubzd = nullptr;
    QAction* pop_delete = nullptr;
    QAction* pop_edit = nullptr;
    QAction* pop_controlledvol = nullptr;
    QAction* pop_ReportRecord = nullptr;
    QAction* pop_HelpMarc = nullptr;
    QAction* pop_RDAtoolkit = nullptr;
    QAction* pop_line = nullptr;
    QAction* pop_cut = nullptr;
    QAction* pop_copy = nullptr;
    QAction* pop_paste = nullptr;
    QAction* pop_line24 = nullptr;
    QAction* pop_restore = nullptr;
    void fg3_EnterCell();
    void fg3_BeforeEdit(int row, int col, int& cancel);
    void fg3_StartEdit(int row, int col, int& cancel);
    void fg3_ChangeEdit();
    void fg3_KeyDownEdit(int row, int col, int& keyCode, int shift);
    void fg3_KeyPressEdit(int row, int col, int& keyAscii);
    void fg3_AfterEdit(int row, int col);
    void fg3_CancelEdit(int row, int col);
    void fg3_BeforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, int& cancel);
    void fg3_LeaveCell();
    void fg3_Click();
    void fg3_DblClick();
    void fg3_KeyDown(int& keyCode, int shift);
    void fg3_MouseMove(int button, int shift, int x, int y);
    void fg3_MouseUp(int button, int shift, int x, int y);
    void fg3_LostFocus();

private:
    void SetupGridEvents();
    void NamePopupItems();

    // Editing commands
public:
    // Adding, committing, the tree's events, the field clipboard, special
    // characters and the fold switch; the handlers below only forward.
    std::unique_ptr<EditorEditing> editing;
    // True when the special-character commands are offered at all (sets
    // registered and a picker installed).
    bool specialCharsOffered = false;
    void pop_addzd_Click();
    void pop_addsubzd_Click();
    void pop_copy_Click();
    void pop_cut_Click();
    void pop_delete_Click();
    void pop_paste_Click();
    void mnuInsertS_Click();
    void InsertSpecialChar();
    void mnuspansubfields_Click();
    void tvwdb_NodeClick(GridNode* node);
    void tvwdb_MouseUp(int button);
    void tvwdb_DblClick();

private:
    void SetupEditingCommands();
    void ResumeCaret();
    // Hides the special-character commands when they are not offered.
    void HideSpecialCharsUnlessOffered();
    // The status bar's link panel and connection icon (Image2), made with
    // their first use.
    void MakeLinkStatus();
    QPointer<QLabel> m_linkPanel;
    QPointer<QLabel> m_linkIcon;
    // Per-window state of other subsystems (EditorWindowContext::Attached);
    // the destructor clears it before anything else of the window goes.
    WindowAttachments m_attachments;
};
