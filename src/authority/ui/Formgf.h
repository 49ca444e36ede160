#pragma once
// The authority editor window.  Any number of them can be open, each in a
// slot of the frame's authority-editor table, its Tag holding the slot.
//
// The window is a view over its AuthorityEditor (authority/authority_editor.h),
// which holds the record and, through the one editor core of editor/, the
// grid rows, tree nodes and every editing rule: the window lays out the tree,
// the editing strip and the grid, forwards its widgets' events to the
// editor and shows what the editor answers.  It is the editor's EditorView
// (given once, when the editor is made) and the AuthorityWindowContext of
// the commands other subsystems register (authority_command_registry.h).
//
// It stands on the editor windows' frame (editorwindow/ui/editor_frame.h),
// as the bibliographic editor does: its menus, popup menu, toolbar and Ctrl
// keys come from the authority command table (authority_window_commands.h);
// 关闭(&C) closes its MDI child; the 窗口 menu lists the frame's windows; the
// Ctrl keys reach it from the tree and the strip's boxes; the splitter stops
// at 1300 twips and the window's width - 1500.
//
// It starts in full-screen editing (the grid over the whole window); the
// menu item "恢复原状" / "全屏编辑" switches to and from the layout with the
// tree left of a splitter and the editing strip above the grid.
#include "authority/authority_editor.h"
#include "authority/authority_window_context.h"
#include "editor/editor_view.h"
#include "editorwindow/editor_open_request.h"
#include "editorwindow/ui/editor_frame.h"
#include "records/record_model.h"

#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QStatusBar;
class QTableView;
class QPlainTextEdit;
template <class Box>
class TrackedTextBox;
class QTextEdit;
class QTimer;
class QTreeView;
class AuthorityUpload;
class ZClient;

class Formgf : public EditorFrame, public EditorView, public AuthorityWindowContext {
    Q_OBJECT
public:
    explicit Formgf(QWidget* parent = nullptr);
    ~Formgf() override;

    // What the window's load step reads (the opener sets it before it gives
    // the window its Tag): a new record (newAuthorityRecord), else the record
    // handed over.
    void SetOpenRequest(EditorOpenRequest request) { m_request = std::move(request); }

    // The window's state: the record, its kind and template, the grid and
    // tree model, the strip's boxes (authority_editor.h).
    std::unique_ptr<AuthorityEditor> editor;
    QString str_filename;  // always empty in this window

    RecordGrid& recordGrid() { return editor->grid(); }
    QTableView* fg3 = nullptr;
    QTreeView* tvwdb = nullptr;

    // Controls of the window (Toolbar1 and pop_modify are the frame's).
    QWidget* Picture1 = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* frame1 = nullptr;  // the editing strip
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* maskedbox1 = nullptr;
    QLineEdit* maskedbox2 = nullptr;
    QComboBox* Combo2 = nullptr;
    QTextEdit* rtx1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusPanel1 = nullptr;
    QLabel* statusPanel2 = nullptr;
    QLabel* pic2 = nullptr;  // the logo at the right end of the toolbar
    QTimer* Timer1 = nullptr;  // the upload's time-out guard (5000 ms, off)
    // The in-grid editors of full-screen editing, laid over the current cell
    // of fg3: the panel Pictext holding the text editor txt1 (tag,
    // indicators, content) and the code list Combo1 (subfield code).
    QWidget* Pictext = nullptr;
    QPlainTextEdit* txt1 = nullptr;
    QComboBox* Combo1 = nullptr;

    // The window's commands (its dispatch table, `commands`) run through
    // RunCommand; "mnueditedit" is registered by the application.
    void RunCommand(const QString& id) override { EditorFrame::RunCommand(id); }

    // Lays tree, splitter, strip and grid out for the splitter at x twips
    // (held between 1300 and the window's width - 1500).
    void SizeControls(int xTwips);
    // Switches between full-screen editing and the tree-and-strip layout.
    void mnufullscreen_Click();
    // Asks "所有改动将丢失,是否继续?" and shows the record as handed over.
    void mnuEditReset_Click();
    // Closes this window unasked and ends the program (the others ask).
    void mnuExit_Click();
    // The popup of the grid and the tree, for a right-button release.
    void ShowPopup(const PopupRequest& request, const QPoint& globalPos);

    // --- Field commands, record files and templates (formgf_commands.cpp) ---
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileLoad_Click();
    void mnumoduleload_Click();
    void mnumoduleChg_Click();
    void mnumoddefault_Click();

    // ---- Upload of the record to the authority host (formgf_upload.cpp)
    // 提交 (menu, Ctrl+M, Ctrl+T): asks, takes the upload options and sends
    // the record on ZClient1; Timer1 guards each step of the conversation.
    void mnuSubmit_Click();
    AuthorityUpload* upload = nullptr;  // the conversation on ZClient1
    ZClient* ZClient1 = nullptr;        // the window's Z39.50 link to the authority host

    // ---- AuthorityWindowContext: what other subsystems' commands use.
    AuthorityEditor& Editor() override { return *editor; }
    QWidget* DialogParent() override { return this; }
    UserPrompts& Prompts() override;

    // ---- EditorView: what the editing logic asks of the window.
    void MoveCursor(int row, int col) override;
    void ReopenCellEditor() override;
    void AdjustCurrentRowHeight() override;
    void ScrollRowToTop(int row) override;
    void FocusGrid() override;
    void ProcessEvents() override;
    void SelectTreeNode(GridNode* node) override;
    int CommitCellEdit(int source, int show) override;
    void FinishCellEdit() override;
    void ClickNode(GridNode* node) override;
    void LeaveCell() override;
    void EnableAddField(bool on) override;
    void ShowTextEditor(int row, int col, int maxLength, const QString& text) override;
    void FocusTextEditor() override;
    void HideTextEditor() override;
    bool TextEditorVisible() const override;
    void ShowCodeList(int row) override;
    void FillCodeList(const QStringList& codes) override;
    void HideCodeList() override;
    bool CodeListVisible() const override;
    void FocusStrip(StripBox box) override;
    void ShowStripCodeList(bool shown) override;
    void FillStripCodeList(const QStringList& codes) override;
    void ShowStrip() override;

protected:
    void Form_Load() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool HasRegisteredCommand(const QString& id) const override;
    void RunRegisteredCommand(const QString& id) override;
    void SplitterMovedTo(int twips) override { SizeControls(twips); }
    void SettleAfterEvent() override;
    // Closes the editors laid over the grid without their commit: the
    // cell they belonged to is gone (the grid closed its editor).
    void CloseEditorsOfGoneCell();

private:
    void SetupWindow();
    void BuildControls();
    void BuildCommands();
    void ConnectViews();
    void BuildCellEditors();
    // Runs an editing handler of the editor; focus changes it causes are not
    // handlers of their own.
    void RunHandler(const std::function<void()>& handler);
    // Runs a field command of the popup and the edit menu: the strip's
    // content as it stands goes in first, the strip shows what it left.
    // Runs one of the editor core's field commands (or the paste) on the
    // window's selection; `takesStripText`: the strip's content box text as
    // it stands is the current row's first.
    void RunFieldCommand(const std::function<void()>& command, bool takesStripText);
    // Settles what was typed into the strip's box that has the focus before
    // full-screen editing takes the strip away: the box is left as its lost
    // focus leaves it, in the strip layout it was typed in; typing whose
    // commit was refused (its message shown) is given up.
    void SettleStripEdits();
    // Before an add command empties the strip's boxes: the box being typed
    // in (its changed marker "1") is left as its lost focus leaves it, its
    // question asked.  False when its commit was refused: the typing stays
    // for its correction and the command adds nothing.
    bool LeaveStripEdit();
    // The strip's box that has the focus and was typed into, left as its
    // lost focus leaves it: its changed marker ("1" still when the commit
    // was refused), none when no such box.
    QString* LeaveFocusedStripBox();
    // After every event: an in-grid editor that lost the focus because its
    // window was hidden under it (m_focusBackTo) takes it back once the
    // window shows it again, its edit going on.
    void GiveFocusBackToEditor();
    // After every event: a strip code list whose choice has ended (the
    // window's focus elsewhere, the list not dropped down) is left as its
    // lost focus leaves it.
    void SettleStripCodeList();
    bool FilterCellEditors(QObject* watched, QEvent* event);
    // A press of another button than the left one on the text editor's panel
    // stays there (true: the event is taken).
    bool KeepPressOnTextEditor(QEvent* event);
    bool FilterStrip(QObject* watched, QEvent* event);
    // Enter in a dropped-down list takes the highlighted code.
    bool TakeListChoice(QComboBox* box, QEvent* event);
    void CloseEditorsOnScroll();
    // The open in-grid editor (text editor or code list) laid over its cell
    // where the grid now shows it.
    void PlaceOpenEditor();
    void PlaceTextEditorOver(const QRect& cell);
    void PlaceCodeListOver(const QRect& cell);
    // The toolbar keys show images, their captions stay as tooltips.
    void ShowToolbarImages();

    EditorOpenRequest m_request;
    bool m_inPopup = false;
    bool m_busy = false;     // an editing handler runs
    bool m_showing = false;  // ShowStrip fills the widgets
    int m_txt1MaxLength = 0;
    // The changes typed into txt1 and rtx1, each taken where it was made
    // (editor/ui/typed_editors.h); text the window puts in goes through
    // their Fill.
    TrackedTextBox<QPlainTextEdit>* m_txt1Changes = nullptr;  // txt1
    TrackedTextBox<QTextEdit>* m_rtx1Changes = nullptr;       // rtx1
    // The undo and redo of txt1 and rtx1: the edit's own (TypedText).
    void UndoTxt1(bool redo);
    void UndoRtx1(bool redo);
    // A text box's own menu, its Undo and Redo the edit's.
    bool ShowBoxMenu(QObject* watched, QEvent* event);
    QPointer<QWidget> m_focusBackTo;  // the in-grid editor whose window was hidden under it
    int m_splitTwips = 1785;  // the splitter's place (twips), the tree's designed width at first

    // ---- Upload (formgf_upload.cpp): makes the upload's link on Timer1.
    void BuildUpload();
};
