#pragma once
// The bibliographic cataloguing window.  Any number of them can be open,
// each in a slot of the frame's editor table, its Tag holding the slot.
//
// Its state (the three record copies, the form variables, the grid and tree
// model) is one core object, EditorFormState; the window shows it and
// forwards to it.  The window itself holds the load step (a record handed
// over by the opener, or the default template, a chosen template or a
// record file; it ends with the record shown in grid and tree), the
// activation that makes it the frame's current window, the closing
// question, the unload that frees its slot, and the recent-file entry that
// the record file writer updates.  The editing and file commands grow on it.
#include "editor/cell_commit.h"
#include "editor/cell_events.h"
#include "editor/record_grid.h"
#include "editorwindow/editor_form_state.h"
#include "editorwindow/editor_window_layout.h"
#include "editorwindow/ui/editor_hooks.h"
#include "records/record_model.h"
#include "shell/ui/mdi_child_form.h"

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

class Formbm : public MdiChildForm {
    Q_OBJECT
public:
    explicit Formbm(QWidget* parent = nullptr);
    ~Formbm() override;

    // The window's state: the three record copies, the form variables and
    // the grid and tree model that fg3 and tvwdb show.
    EditorFormState state;

    // Public members, by the names the other windows read them.
    QString& Ms_marcstring = state.Ms_marcstring;              // "usmarc", "cnmarc" or "mckmarc"
    colfield& Mcolfield_allRecord = state.Mcolfield_allRecord;  // the working record
    colfield& aatempfield = state.aatempfield;                  // a field under authority lookup
    int& MarcClass = state.MarcClass;                           // class of a handed-over record

    // Writes the working record to a file (ISO 2709 or text, in the encoding
    // the extension names; append -1 adds to the end), then reports the file,
    // remembers it as the last file and shows it in the File menu.  The grid
    // takes the focus afterwards.  True when the file was written.
    bool WriteRecordFile(const QString& path, int append, bool asText);

    // Shows "&1 " + path in the File menu's last-file entry.
    void ShowLastFile(const QString& path);

    // The rows and nodes that the grid and tree show.
    RecordGrid& recordGrid = state.grid;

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
    QToolBar* Toolbar1 = nullptr;
    QLabel* pic2 = nullptr;               // the logo on the toolbar
    QSplitter* splitter = nullptr;        // tree | grid; the tree is collapsed until a drag reveals it
    QWidget* picJian = nullptr;           // the check-report panel inside the grid (the data check fills it)
    QPlainTextEdit* txtmemo = nullptr;    // the record's memo in the local database
    QStatusBar* StatusBar1 = nullptr;

    // The two Z39.50 links (upload and local host or notification service)
    // and their connection watchdogs; the submission's handlers connect to
    // them (EditorHooks().ConnectLinks).
    ZClient* ZClient1 = nullptr;
    ZClient* ZClient2 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    // The watchdogs' interval for windows built afterwards (60000 ms; tests
    // shorten it).
    static void SetLinkTimerInterval(int ms);

    // A menu item by name (nullptr when there is none).
    QAction* MenuItem(const QString& name) const;
    // A toolbar button by key (nullptr when there is none).
    QAction* ToolButton(const QString& key) const;

    // The dispatch table: one function per command id
    // (editor_window_commands.h).  Menu items, toolbar keys and Ctrl keys run
    // through RunCommand; an id without a function does nothing.
    QHash<QString, std::function<void()>> commands;
    void RunCommand(const QString& id);
    void Toolbar1_ButtonClick(const QString& key);
    // The window's shortcuts: true when the key ran a command.
    bool Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);

    // The record-file commands of this window (reading, save as, export,
    // reopen, restore), bound to its own steps.
    RecordFileCommands& FileCommands();

    // ---- Load step and record kind.
    void DetectRecordKind(const QString& file);
    void AfterRecordLoaded();
    QString GetMaterialCode() const;
    QString GetLanguageCode();
    QString GetMarcFormatName() const;
    // True when a special-character set is registered.
    static bool HasSpecialCharSets();

    // ---- Layout (twips, on the window's MDI frame).
    void PlaceWindow();
    void mnufullscreen_Click();
    void SizeControls(double split);
    void mnusavecolwidth_Click();
    int WindowWidthTwips() const;
    int WindowHeightTwips() const;
    int TreeWidthTwips() const;

    // Finishes or drops a pending grid-cell edit (nothing when none is
    // pending or the grid's slot is empty).
    void FinishCellEdit();

    // ---- Commands that live on the window.
    void mnunewquery_Click();
    void mnudefault_Click();
    void mnuFileLoad_Click();
    void mnuselect_Click();
    void mnusavetodb_Click();
    void mnuExit_Click();
    void mnulogremote_Click();
    void mnuloglocale_Click();
    void mnuusermanage_Click();
    void mnumemo_Click();
    void mnuhelptopic_Click();
    void createpyzd_Click();
    void USubmit_Click();
    void viewnotify_Click();

    QList<QMenu*> OwnMenus() const override;

    // The grid's handlers and editing commands that the dispatch table
    // reaches (filled by the window set-ups, editor_hooks.h).
    EditorGridSlots gridSlots;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The file the window starts from, by n_openmode; false when the user
    // cancelled the choice or the chosen template does not exist (the window
    // then closes itself).
    bool ChooseStartFile(QString& file);
    void BuildMenus();
    void BuildToolbar();
    void BuildLayout();
    void BuildCommands();
    void LoadMemo();
    void SetFrameSizeTwips(int widthTwips, int heightTwips);
    QWidget* FrameWidget() const;  // the MDI frame of the window, or the window before it has one
    void PlacePicJian();
    void Resize();

    QHash<QString, QAction*> m_menuItems;
    QHash<QString, QAction*> m_toolButtons;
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
    QMenu* pop_modify = nullptr;  // the grid's popup menu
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
    void fg3_BeforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, int& cancel);
    void fg3_LeaveCell();
    void fg3_Click();
    void fg3_DblClick();
    void fg3_KeyDown(int& keyCode, int shift);
    void fg3_MouseMove(int button, int shift, int x, int y);
    void fg3_MouseUp(int button, int shift, int x, int y);
    void fg3_LostFocus();

private:
    // Takes the grid's events off the window when it goes (declared last, so
    // it runs before cellEvents is destroyed).
    struct GridEventsDetach {
        QPointer<QObject> grid;
        QObject* window = nullptr;
        ~GridEventsDetach();
    } gridEventsDetach;
    void SetupGridEvents();
    void BuildPopupMenu();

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
    int CommitCellEdit(int mode, int showMessages);
    void tvwdb_NodeClick(GridNode* node);
    void tvwdb_MouseUp(int button);
    void tvwdb_DblClick();
    // Builds the editing commands on a new window (run by the window's set-up).
    void SetupEditingCommands();

private:
    // Makes the file holding the editing commands part of every program that
    // builds the window, so that its set-up is registered; when the window
    // goes (declared last, so first) it takes the grid's and tree's calls
    // off the editing commands before they are destroyed.
    struct EditingLink {
        EditingLink();
        ~EditingLink();
        Formbm* window = nullptr;
    } editingLink;
    void ResumeCaret();
    // Hides the special-character commands when they are not offered.
    void HideSpecialCharsUnlessOffered();
    void EnableSpecialChars(bool on);
};
