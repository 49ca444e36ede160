#pragma once
// The authority editor window.  Any number of them can be open, each in a
// slot of the frame's authority-editor table, its Tag holding the slot.
//
// The window is a view over its AuthorityEditor (authority/authority_editor.h),
// which holds the record, the grid rows and tree nodes and every editing
// rule: the window lays out the tree, the editing strip and the grid, copies
// the strip's texts to the editor and shows what the editor answers.  It
// starts in full-screen editing (the grid over the whole window); the menu
// item "恢复原状" / "全屏编辑" switches to and from the layout with the tree
// left of a splitter and the editing strip above the grid.
#include "authority/authority_editor.h"
#include "authority/authority_field_commands.h"
#include "editorwindow/editor_open_request.h"
#include "records/record_model.h"
#include "shell/ui/mdi_child_form.h"

#include <QHash>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStatusBar;
class QTableView;
class QPlainTextEdit;
class QTextEdit;
class QTimer;
class QToolBar;
class QTreeView;
class AuthorityUpload;
class ZClient;

class Formgf : public MdiChildForm, public AuthorityEditorView {
    Q_OBJECT
public:
    explicit Formgf(QWidget* parent = nullptr);
    ~Formgf() override;

    // What the window's load step reads (the opener sets it before it gives
    // the window its Tag): a new record (newAuthorityRecord), else the record
    // handed over.
    void SetOpenRequest(EditorOpenRequest request) { m_request = std::move(request); }

    // The window's state lives in its editor; these name it as the rest of
    // the program knows it.
    std::unique_ptr<AuthorityEditor> editor;
    colfield& col_record;       // the working authority record
    colfield& col_origrecord;   // the record as handed over
    QString& str_gfmarc;        // "gfusmarc" or "gfcnmarc"
    QString& str_marctype;      // "usmarc" or "cnmarc"
    QString& str_template;      // template file of the window
    QString str_filename;       // always empty in this window

    RecordGrid& recordGrid() { return editor->grid(); }
    QTableView* fg3 = nullptr;
    QTreeView* tvwdb = nullptr;

    // Controls of the window.
    QToolBar* Toolbar1 = nullptr;
    QWidget* Picture1 = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* frame1 = nullptr;       // the editing strip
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
    QMenu* pop_modify = nullptr;
    QTimer* Timer1 = nullptr;        // the upload's time-out guard (5000 ms, off)
    // The in-grid editors of full-screen editing, laid over the current cell
    // of fg3: the panel Pictext holding the text editor txt1 (tag,
    // indicators, content) and the code list Combo1 (subfield code).
    QWidget* Pictext = nullptr;
    QPlainTextEdit* txt1 = nullptr;
    QComboBox* Combo1 = nullptr;

    QList<QMenu*> OwnMenus() const override { return m_menus; }
    // A menu item or popup item by its name ("mnufullscreen", "pop_edit").
    QAction* MenuItem(const QString& name) const { return m_items.value(name); }

    // Lays tree, splitter, strip and grid out for the splitter at x twips
    // (clamped to 1300 .. window width - 1500).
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
    // The commands of the popup and the edit menu, on the shared clipboard.
    std::unique_ptr<AuthorityFieldCommands> fieldCommands;
    // Runs a command of that group by its item name ("pop_copy",
    // "mnuFileSave", "mnumoduleChg" ...); false for any other name.
    bool RunFieldCommand(const QString& name);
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

    // AuthorityEditorView: what the editing logic asks of the window.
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
    void RunCommand(const QString& name) override;

protected:
    void Form_Load() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupWindow();
    void BuildControls();
    void BuildMenus();
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption);
    void ConnectViews();
    void BuildCellEditors();
    // Runs an editing handler of the editor; focus changes it causes are not
    // handlers of their own.
    void RunHandler(const std::function<void()>& handler);
    bool FilterCellEditors(QObject* watched, QEvent* event);
    bool FilterStrip(QObject* watched, QEvent* event);
    // Enter in a dropped-down list takes the highlighted code.
    bool TakeListChoice(QComboBox* box, QEvent* event);
    void CloseEditorsOnScroll();

    EditorOpenRequest m_request;
    QList<QMenu*> m_menus;
    QHash<QString, QAction*> m_items;
    bool m_inPopup = false;
    bool m_busy = false;     // an editing handler runs
    bool m_showing = false;  // ShowStrip fills the widgets
    int m_txt1MaxLength = 0;
    int m_splitTwips = 1785;  // the splitter's place (twips), the tree's designed width at first

    // --- Field commands, record files and templates (formgf_commands.cpp) ---
    // Sets up the commands' hooks and the toolbar keys' images.
    void InstallFieldCommands();

    // The command of the window's Ctrl key with this key code ('A' ...), or empty.
    static QString WindowKeyCommand(int keyCode);

    // ---- Upload (formgf_upload.cpp): makes the upload's link on Timer1.
    void BuildUpload();
};
