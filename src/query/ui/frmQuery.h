#pragma once
// "查询窗体": the modal query dialog.  One object serves the whole process
// (frmQuery::instance()); each opening builds its controls anew and sets
// them up from the settings, and the public members keep the last confirmed
// query between openings.
//
// Opening it:   frmQuery& q = frmQuery::instance();  q.exec();
// Afterwards:   q.flag2     true: search with str_tmpRPNString (quoted
//                           variant) or str_tmpunicodeRPNStr (Unicode
//                           variant, for "ucs-2", "unicode" and "utf-8"
//                           connections); str_tmpString is the display text.
//               q.scanflag  true: browse; the RPN members hold the one term
//                           form, scan_pointstr / scan_numstr the access
//                           point and its use number.
//               both false: cancelled, nothing to do.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QueryNode;
class QueryTree;
struct BasicQueryRow;
struct BuiltQuery;
class QueryValueCell;
class frmCustomField;

class frmQuery : public QDialog {
    Q_OBJECT
public:
    explicit frmQuery(QWidget* parent = nullptr);
    ~frmQuery() override;

    // The process-wide dialog (made on first use).
    static frmQuery& instance();
    // Drops the process-wide dialog with the query it keeps; the next
    // instance() makes a new one (program end, tests).
    static void ResetInstance();

    // Each opening builds the controls and runs the load step first.
    int exec() override;
    void open() override;
    // The load step alone (tests call it, then show() the dialog).
    void Load();

    // ---- Public members (read by the caller after the dialog returns) ----
    bool flag2 = false;
    bool scanflag = false;
    QString str_tmpRPNString;
    QString str_tmpunicodeRPNStr;
    QString str_tmpString;
    bool simplesearchflag = false;
    QString scan_pointstr;
    QString scan_numstr;
    QString str_addition;

    // ---- What the window that opens the dialog hands it (set before it is
    // shown; each opening sets them again) ----
    // The result-set names of that window, offered in the result-set list.
    QStringList resultSetNames;
    // The special-character picker: given the text and caret of the cell,
    // returns the edited text and caret, or nothing when the user cancelled.
    // Without a picker the "插入符号" button does nothing.
    struct SpecialCharEdit {
        QString text;
        int caret = 0;
    };
    using SpecialCharPicker = std::function<std::optional<SpecialCharEdit>(const QString& ranges,
                                                                          const SpecialCharEdit& source)>;
    SpecialCharPicker specialCharPicker;

    // ---- Handlers (public so that the frame and the tests can drive them) ----
    void cmdqueryok_Click(int index);
    void cmdQueryCancel_Click();
    void cmdscan_Click();
    void Toolbar1_ButtonClick(const QString& key);
    void InsertSpecialCharInRow();
    void cmdset_Click();        // opens the limits panel
    void Picset_cmdOK_Click();  // confirms it
    void Picset_cmdCancel_Click();
    void cmdComplex1_Click(int index);
    void cboAddition_Click();
    void cboresultset_Click();
    void optComplex_Click(int which);  // 1 and, 2 or, 3 not
    void cmdComplexDel_Click();
    void treComplex_Click();
    void cboTitle_Click();
    void cboCreator_Click();
    void chkCreator_Click();
    void cbodbfont_Click();
    void sstabQuery_Click(int previousTab);

    // The complex tab's tree (the node selected in treComplex or null).
    QueryTree& queryTree() { return *m_tree; }
    QueryNode* selectedNode() const;
    void selectNode(QueryNode* node);

    // ---- Controls (rebuilt at every opening) ----
    QToolBar* Toolbar1 = nullptr;
    QAction* actLimit = nullptr;    // key "mnu_limit"
    QAction* actSpecial = nullptr;  // key "specialall"
    QComboBox* cbodbfont = nullptr;
    QTabWidget* sstabQuery = nullptr;
    QGroupBox* fraBasic = nullptr;
    QGroupBox* fraAddition = nullptr;
    QList<QLabel*> lblsample1;          // 0..7
    QList<QueryValueCell*> cbosample1;  // 0..8
    QComboBox* cbosample2 = nullptr;
    QComboBox* cboTitle = nullptr;
    QComboBox* cboCreator = nullptr;
    QCheckBox* chkCreator = nullptr;
    QList<QPushButton*> cmdqueryok;  // 0..4
    QPushButton* cmdQueryCancel = nullptr;
    QPushButton* cmdscan = nullptr;
    // Complex tab.
    QGroupBox* fraComplex1 = nullptr;
    QList<QPushButton*> cmdComplex1;  // 0..7
    QLabel* lblComplex1 = nullptr;
    QLabel* lblComplex2 = nullptr;
    QComboBox* cboAddition = nullptr;
    QGroupBox* fraResultSet = nullptr;
    QComboBox* cboresultset = nullptr;
    QGroupBox* fraComplex2 = nullptr;
    QRadioButton* optComplex1 = nullptr;
    QRadioButton* optComplex2 = nullptr;
    QRadioButton* optComplex3 = nullptr;
    QPushButton* cmdComplexDel = nullptr;
    QPushButton* cmdComplexMod = nullptr;
    QTreeWidget* treComplex = nullptr;
    // Limits panel.
    QFrame* Picset = nullptr;
    QList<QLabel*> lbllimit;
    QList<QComboBox*> cbolimit;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Private members kept visible for the tests.
    int n_titlerow = -1;
    int n_creatorrow = -1;
    int n_activerow = -1;
    int n_limitcount = 0;
    QString str_nodetext;
    QString str_nodetag;

    // Sizes in twips.
    static constexpr int kWidthTwips = 12315;
    static constexpr int kHeightTwips = 5895;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void SetupQueryControls();
    void DestroyForm();
    void LoadSettings();
    void RestoreBasicRows();
    void FillResultSets();
    void FillFonts();
    void SetRowCaption(int row, const QString& caption);
    QString RowCaption(int row) const;
    // The nine basic rows as they stand (row 9 with its chosen access point).
    QList<BasicQueryRow> BasicRows() const;
    // Takes a built query into the public members.
    void TakeQuery(const BuiltQuery& query);
    void ApplyCellFont(const QString& family);
    bool AddTermOperand(const QString& accessPoint);
    bool RunAttributeDialog();
    void AddOperand(const QString& text, const QString& tag);
    void RefreshTree(QueryNode* select);
    void CloseLimitPanel();
    void CellGotFocus(int index);
    void CellLostFocus(int index);

    QWidget* m_form = nullptr;  // everything built by an opening
    QScrollArea* m_limitArea = nullptr;
    QWidget* m_limitRows = nullptr;
    std::unique_ptr<QueryTree> m_tree;
    QHash<QTreeWidgetItem*, QueryNode*> m_itemNodes;
    int m_currentTab = 0;
};
