/*
 * Runs the modal dialog in which a user composes a search, either as rows of access point and
 * value or as a tree of operators and operands. Each exec or open goes through Load, which deletes
 * the old controls, builds new ones and fills them from the settings. Handlers then read the row
 * cells, or edit m_tree and redraw it through RefreshTree. A search or browse stores its strings
 * through TakeQuery, raises flag2 or scanflag and accepts the dialog. Those strings outlive the
 * controls, so the next Load can refill the rows from them.
 */
#include "query/ui/frmQuery.h"

#include "platform/error_reporter.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/ui/dialog_guard.h"
#include "platform/user_prompts.h"
#include "query/query_builder.h"
#include "query/query_dialog_settings.h"
#include "query/query_strings.h"
#include "query/query_tree.h"
#include "query/ui/frmCustomField.h"
#include "query/ui/query_value_cell.h"
#include "shell/ui/window_openers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kChooseCondition = QStringLiteral("请选择查询条件");

// Truncation of the basic rows by search button.
const QString kTruncations[5] = {QString(), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("3"),
                                 QStringLiteral("101")};

// Layout of the basic rows, in twips inside their frame.
constexpr int kRowLabelLeft = 280;
constexpr int kRowCellLeft = 2300;
// Row i starts at 300 + i * 430 twips, so the last captioned row, 7, starts at 300 + 3010 = 3310.
constexpr int kFirstRowTop = 300;
constexpr int kRowPitch = 430;  // 330 + 100

QPushButton* MakeButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);  // Enter belongs to the value cells
    return b;
}

}  // namespace

// Sets up just the window and an empty tree. The controls come from Load, so code that touches
// them must run after exec or open has begun.
frmQuery::frmQuery(QWidget* parent) : QDialog(parent), m_tree(std::make_unique<QueryTree>()) {
    setWindowTitle(ResString(14001));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // The designed size less the title bar.
    setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips) - 27);
}

// The controls go while the members of this class still exist. Left to the QWidget destructor,
// they would be deleted after the lists and the tree that the handlers use.
frmQuery::~frmQuery() { DestroyForm(); }

// Does nothing when there is no form, so the destructor can call it on a dialog that was never
// loaded. SetupQueryControls must clear the lists afterwards, as they still hold pointers to the
// deleted controls.
void frmQuery::DestroyForm() {
    if (!m_form) return;
    // The controls must not call back while they are torn down.
    m_form->disconnect(this);
    // findChildren searches recursively, so controls inside nested frames are covered. The lambda
    // connections go too, because they were made with this as their context object.
    for (QObject* o : m_form->findChildren<QObject*>()) o->disconnect(this);
    delete m_form;
    m_form = nullptr;
}

namespace {
// A QPointer turns null when its dialog is deleted elsewhere, so instance() then makes a new one
// instead of returning a dead object.
QPointer<frmQuery>& TheDialog() {
    static QPointer<frmQuery> dialog;
    return dialog;
}
}  // namespace

// Creates the shared dialog on first use, without a parent. Keeping one object is what carries
// str_tmpString and simplesearchflag from one run to the next.
frmQuery& frmQuery::instance() {
    QPointer<frmQuery>& dialog = TheDialog();
    if (!dialog) dialog = new frmQuery;
    return *dialog;
}

// References obtained earlier from instance() are invalid after this; the next call to instance()
// starts with an empty dialog state.
void frmQuery::ResetInstance() {
    delete TheDialog().data();
    TheDialog() = nullptr;
}

// Loading comes before showing, so every run starts from freshly built controls and current
// settings. This call blocks until the dialog closes, while open returns at once.
int frmQuery::exec() {
    Load();
    return QDialog::exec();
}

void frmQuery::open() {
    Load();
    QDialog::open();
}

// ---- Building the controls ------------------------------------------------------------

void frmQuery::SetupQueryControls() {
    // The old form must go before the lists are cleared and refilled. The lists are filled by
    // append and their positions serve as row numbers, so leftovers would shift every index. The
    // query tree is emptied as well: a complex query does not carry over to the next run.
    DestroyForm();
    m_tree->clear();
    m_itemNodes.clear();
    lblsample1.clear();
    cbosample1.clear();
    cmdqueryok.clear();
    cmdComplex1.clear();
    lbllimit.clear();
    cbolimit.clear();
    m_currentTab = 0;

    // One parent widget holds all the controls, so that DestroyForm can remove them with a single
    // delete.
    m_form = new QWidget(this);
    m_form->setGeometry(0, 0, width(), height());

    // Toolbar.
    Toolbar1 = new QToolBar(m_form);
    Toolbar1->setGeometry(0, 0, width(), 32);
    actLimit = Toolbar1->addAction(ResString(14013));
    actLimit->setObjectName(QStringLiteral("mnu_limit"));
    actSpecial = Toolbar1->addAction(ResString(14014));
    actSpecial->setObjectName(QStringLiteral("specialall"));
    // Stays disabled until a value cell gets the focus, see CellGotFocus.
    actSpecial->setEnabled(false);
    Toolbar1->addSeparator();
    cbodbfont = new QComboBox(Toolbar1);
    cbodbfont->setEditable(true);
    cbodbfont->setInsertPolicy(QComboBox::NoInsert);
    cbodbfont->setMinimumWidth(180);
    QFont boxFont = cbodbfont->font();
    boxFont.setBold(true);
    cbodbfont->setFont(boxFont);
    Toolbar1->addWidget(cbodbfont);
    for (QAction* a : {actLimit, actSpecial}) {
        // The tool buttons take no focus, because focus leaving a cell runs CellLostFocus, which
        // disables actSpecial.
        if (auto* b = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(a))) b->setFocusPolicy(Qt::NoFocus);
        // The object name is the key that Toolbar1_ButtonClick compares, so the visible captions
        // can change freely but these names cannot.
        connect(a, &QAction::triggered, this, [this, a] { Toolbar1_ButtonClick(a->objectName()); });
    }
    // activated is emitted for a choice by the user and not for setCurrentIndex, so filling the
    // list in FillFonts does not run the handler.
    connect(cbodbfont, &QComboBox::activated, this, [this] { cbodbfont_Click(); });

    // Tabs.
    sstabQuery = new QTabWidget(m_form);
    sstabQuery->setGeometry(8, 34, TwipsToPixels(10790) - 16, height() - 38);
    auto* basic = new QWidget;
    auto* complex = new QWidget;
    sstabQuery->addTab(basic, ResString(14002));
    sstabQuery->addTab(complex, ResString(14003));

    // Basic tab: eight captioned rows and the additional row.
    const int frameWidth = sstabQuery->width() - 16;
    fraBasic = new QGroupBox(ResString(14004), basic);
    fraBasic->setGeometry(4, 0, frameWidth, 246);
    // Cells 0 to 7 belong to the captioned rows. Cell 8 is made without a parent, since its frame
    // does not exist yet, and is moved into fraAddition below. The captured i ties each cell to
    // its row number, and Enter in any cell starts the search of button 0.
    for (int i = 0; i < 9; ++i) {
        auto* cell = new QueryValueCell(QueryValueCell::Mode::QueryRow, i < 8 ? static_cast<QWidget*>(fraBasic) : nullptr);
        cell->setObjectName(QStringLiteral("cbosample1_%1").arg(i));
        cbosample1.append(cell);
        connect(cell, &QueryValueCell::gotFocus, this, [this, i] { CellGotFocus(i); });
        connect(cell, &QueryValueCell::lostFocus, this, [this, i] { CellLostFocus(i); });
        connect(cell, &QueryValueCell::enterPressed, this, [this] { cmdqueryok_Click(0); });
    }
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(fraBasic);
        label->setObjectName(QStringLiteral("lblsample1_%1").arg(i));
        lblsample1.append(label);
    }
    // cboTitle and cboCreator stay hidden until LoadSettings lays them over the label of the row
    // they belong to.
    cboTitle = new QComboBox(fraBasic);
    cboTitle->setEditable(true);
    cboTitle->setInsertPolicy(QComboBox::NoInsert);
    cboTitle->hide();
    cboCreator = new QComboBox(fraBasic);
    cboCreator->setEditable(true);
    cboCreator->setInsertPolicy(QComboBox::NoInsert);
    cboCreator->hide();
    chkCreator = new QCheckBox(ResString(14015), fraBasic);
    chkCreator->hide();
    connect(cboTitle, &QComboBox::activated, this, [this] { cboTitle_Click(); });
    connect(cboCreator, &QComboBox::activated, this, [this] { cboCreator_Click(); });
    // clicked is not emitted by setChecked, so code that sets the box itself must call
    // chkCreator_Click afterwards, as RestoreBasicRows does.
    connect(chkCreator, &QCheckBox::clicked, this, [this] { chkCreator_Click(); });

    fraAddition = new QGroupBox(ResString(14005), basic);
    fraAddition->setGeometry(4, 248, frameWidth, 52);
    cbosample2 = new QComboBox(fraAddition);
    cbosample2->setGeometry(TwipsToPixels(kRowLabelLeft), 20, TwipsToPixels(kRowCellLeft - kRowLabelLeft) - 8, 24);
    cbosample1[8]->setParent(fraAddition);
    cbosample1[8]->setGeometry(TwipsToPixels(kRowCellLeft), 20, frameWidth - TwipsToPixels(kRowCellLeft) - 78, 24);

    // Search buttons and the rest of the right-hand column.
    static const int kButtonTops[5] = {720, 2790, 3360, 3900, 4500};
    // The index does three jobs: caption 14006 + i, the top position, and the entry of
    // kTruncations that the search uses. The gap between the first two tops, 720 and 2790, holds
    // the cancel button at 1440 and the browse button at 2160.
    for (int i = 0; i < 5; ++i) {
        QPushButton* b = MakeButton(ResString(14006 + i), m_form);
        b->setGeometry(TwipsToPixels(10790), TwipsToPixels(kButtonTops[i]), TwipsToPixels(1350), TwipsToPixels(372));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdqueryok_Click(i); });
        cmdqueryok.append(b);
    }
    cmdqueryok[4]->setEnabled(false);  // "模糊" is never available
    cmdQueryCancel = MakeButton(ResString(14011), m_form);
    cmdQueryCancel->setGeometry(TwipsToPixels(10790), TwipsToPixels(1440), TwipsToPixels(1350), TwipsToPixels(372));
    connect(cmdQueryCancel, &QPushButton::clicked, this, [this] { cmdQueryCancel_Click(); });
    cmdscan = MakeButton(ResString(14012), m_form);
    cmdscan->setGeometry(TwipsToPixels(10790), TwipsToPixels(2160), TwipsToPixels(1350), TwipsToPixels(372));
    connect(cmdscan, &QPushButton::clicked, this, [this] { cmdscan_Click(); });

    // Complex tab.
    fraComplex1 = new QGroupBox(ResString(14016), complex);
    fraComplex1->setGeometry(4, 0, 334, 170);
    for (int i = 0; i < 8; ++i) {
        QPushButton* b = MakeButton(QString(), fraComplex1);
        // Two columns, filled row by row: button 5 goes to column 1, row 2, at x = 10 + 160 = 170
        // and y = 20 + 2 * 29 = 78.
        b->setGeometry(10 + (i % 2) * 160, 20 + (i / 2) * 29, 152, 26);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdComplex1_Click(i); });
        cmdComplex1.append(b);
    }
    lblComplex1 = new QLabel(ResString(14017), fraComplex1);
    lblComplex1->hide();
    lblComplex2 = new QLabel(ResString(14018), fraComplex1);
    lblComplex2->setGeometry(10, 141, 160, 22);
    cboAddition = new QComboBox(fraComplex1);
    cboAddition->setGeometry(172, 139, 150, 24);
    connect(cboAddition, &QComboBox::activated, this, [this] { cboAddition_Click(); });

    fraResultSet = new QGroupBox(ResString(14019), complex);
    fraResultSet->setGeometry(4, 174, 334, 54);
    cboresultset = new QComboBox(fraResultSet);
    cboresultset->setGeometry(10, 20, 312, 24);
    connect(cboresultset, &QComboBox::activated, this, [this] { cboresultset_Click(); });

    fraComplex2 = new QGroupBox(ResString(14020), complex);
    fraComplex2->setGeometry(4, 232, 334, 64);
    optComplex1 = new QRadioButton(ResString(14021), fraComplex2);
    optComplex2 = new QRadioButton(ResString(14022), fraComplex2);
    optComplex3 = new QRadioButton(ResString(14023), fraComplex2);
    QRadioButton* opts[] = {optComplex1, optComplex2, optComplex3};
    for (int k = 0; k < 3; ++k) {
        opts[k]->setGeometry(12 + k * 56, 28, 52, 22);
        opts[k]->setEnabled(false);
        // optComplex_Click counts from 1, hence k + 1: 1 is "and", 2 is "or", 3 is "not".
        connect(opts[k], &QRadioButton::clicked, this, [this, k] { optComplex_Click(k + 1); });
    }
    cmdComplexMod = MakeButton(ResString(14024), fraComplex2);
    cmdComplexMod->hide();
    cmdComplexDel = MakeButton(ResString(14025), fraComplex2);
    cmdComplexDel->setGeometry(230, 26, 92, 26);
    cmdComplexDel->setEnabled(false);
    connect(cmdComplexDel, &QPushButton::clicked, this, [this] { cmdComplexDel_Click(); });

    treComplex = new QTreeWidget(complex);
    treComplex->setHeaderHidden(true);
    treComplex->setGeometry(344, 6, sstabQuery->width() - 356, 290);
    // itemClicked also reports a click on the item that is already current, while
    // currentItemChanged also covers moves by keyboard.
    connect(treComplex, &QTreeWidget::itemClicked, this, [this] { treComplex_Click(); });
    connect(treComplex, &QTreeWidget::currentItemChanged, this, [this] { treComplex_Click(); });

    // The signal carries just the new index, so m_currentTab remembers the tab being left.
    // Connecting after the addTab calls keeps their own change of current tab from running the
    // handler.
    connect(sstabQuery, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = m_currentTab;
        m_currentTab = index;
        sstabQuery_Click(previous);
    });

    // The limits panel (hidden until "限制条件").
    Picset = new QFrame(m_form);
    Picset->setFrameShape(QFrame::Panel);
    Picset->setFrameShadow(QFrame::Raised);
    Picset->setAutoFillBackground(true);
    Picset->hide();
    m_limitArea = new QScrollArea(Picset);
    m_limitArea->setFrameShape(QFrame::NoFrame);
    m_limitRows = new QWidget;
    m_limitArea->setWidget(m_limitRows);
    // Row 0 of the limits panel is permanent and serves as the pattern: cmdset_Click copies its
    // font, size and position for further rows, and CloseLimitPanel leaves it in place.
    auto* label0 = new QLabel(m_limitRows);
    label0->setGeometry(TwipsToPixels(360), TwipsToPixels(270), TwipsToPixels(1425), TwipsToPixels(375));
    QFont f0(kDefaultQueryFont);
    f0.setPointSizeF(10.5);
    label0->setFont(f0);
    auto* box0 = new QComboBox(m_limitRows);
    box0->setEditable(true);
    box0->setInsertPolicy(QComboBox::NoInsert);
    box0->setGeometry(TwipsToPixels(2070), TwipsToPixels(330) - 3, TwipsToPixels(3615), 24);
    lbllimit.append(label0);
    cbolimit.append(box0);
    cmdOK = MakeButton(ResString(14026), Picset);
    cmdCancel = MakeButton(ResString(14027), Picset);
    connect(cmdOK, &QPushButton::clicked, this, [this] { Picset_cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Picset_cmdCancel_Click(); });

    m_form->show();
}

// The button text on the complex tab is more than a caption: cmdComplex1_Click passes it on as the
// access point of the new term.
void frmQuery::SetRowCaption(int row, const QString& caption) {
    lblsample1[row]->setText(caption);
    cmdComplex1[row]->setText(caption);
}

// The label is the source of the access point even while a combo box covers it. Whatever changes
// the choice in cboTitle or cboCreator must therefore also write the label.
QString frmQuery::RowCaption(int row) const {
    return row < 8 ? lblsample1[row]->text() : cbosample2->currentText();
}

// Gives nine rows whose positions equal the cell indexes, with the additional row last at 8. Empty
// rows are kept, so a row number found in the list can be used directly.
QList<BasicQueryRow> frmQuery::BasicRows() const {
    QList<BasicQueryRow> rows;
    for (int r = 0; r < cbosample1.size(); ++r) rows.append({RowCaption(r), cbosample1[r]->text()});
    return rows;
}

// The three strings describe one query and are replaced together. The display text is also what
// LoadSettings later takes apart to refill the rows.
void frmQuery::TakeQuery(const BuiltQuery& query) {
    str_tmpRPNString = query.rpn;
    str_tmpunicodeRPNStr = query.unicodeRpn;
    str_tmpString = query.display;
}

void frmQuery::ApplyCellFont(const QString& family) {
    for (QueryValueCell* c : cbosample1) {
        QFont f = c->font();
        f.setFamily(family);
        c->setFont(f);
    }
}

// ---- The load step ----------------------------------------------------------------------

void frmQuery::Load() {
    SetupQueryControls();
    // Both flags start false on every run, so closing the window by its title bar reports neither
    // a search nor a browse.
    flag2 = false;
    scanflag = false;
    n_activerow = -1;
    Guard([this] { LoadSettings(); });
    // From here a step that fails is skipped.
    for (void (frmQuery::*step)() : {&frmQuery::FillResultSets, &frmQuery::FillFonts}) {
        // The try sits inside the loop, so a failure in FillResultSets still lets FillFonts run.
        try {
            (this->*step)();
        } catch (const std::exception&) {
        }
    }
}

// Fills the dialog as far as the settings reach. Without access points nothing is filled; without
// search fields just the two lists of additional points are; otherwise the eight rows are laid out
// and an earlier basic query is put back.
void frmQuery::LoadSettings() {
    const QueryDialogSettings settings = ReadQueryDialogSettings();
    if (settings.stop == QueryDialogSettings::Stop::NoAccessPoints) return;
    cboAddition->addItems(settings.additionPoints);
    cboAddition->setCurrentIndex(-1);
    cbosample2->addItems(settings.additionPoints);
    // The additional row starts on its first access point, while cboAddition starts blank because
    // choosing from it adds a term at once.
    cbosample2->setCurrentIndex(settings.additionPoints.isEmpty() ? -1 : 0);
    if (settings.stop == QueryDialogSettings::Stop::NoSearchFields) return;

    n_titlerow = -1;
    n_creatorrow = -1;
    bool titleFilled = false, creatorFilled = false;

    for (int i = 0; i < 8; ++i) {
        const QString& c = settings.rowCaptions[i];
        SetRowCaption(i, c);
        QLabel* label = lblsample1[i];
        // Row 2, for example, has its label at 300 + 2 * 430 = 1160 twips and its cell 60 twips
        // higher, at 1100.
        const int top = TwipsToPixels(kFirstRowTop + i * kRowPitch);
        label->setGeometry(TwipsToPixels(kRowLabelLeft), top, TwipsToPixels(kRowCellLeft - kRowLabelLeft) - 8, 22);
        cbosample1[i]->setGeometry(TwipsToPixels(kRowCellLeft), top - TwipsToPixels(60),
                                   fraBasic->width() - TwipsToPixels(kRowCellLeft) - 78, 24);
        const QString trimmed = c.trimmed();
        // Lays a combo box over the row's label and returns true, or returns false and leaves the
        // label alone when there is no list. The saved text goes into the hidden label too, since
        // RowCaption reads it there. If that text is not in the list, findText gives -1 and
        // setEditText still shows it.
        auto alternatives = [&](QComboBox* box, const std::optional<QStringList>& items, const QString& text) {
            if (!items) return false;
            box->clear();
            box->addItems(*items);
            box->setCurrentIndex(box->findText(text));
            box->setEditText(text);
            label->setText(text);
            label->hide();
            box->setGeometry(label->x(), top - TwipsToPixels(60), label->width(), 24);
            return true;
        };
        if (trimmed == kTitleRowCaption) {
            n_titlerow = i;
            titleFilled = alternatives(cboTitle, settings.titleAlternatives, settings.queryTitle);
        } else if (trimmed == kCreatorRowCaption) {
            n_creatorrow = i;
            creatorFilled = alternatives(cboCreator, settings.creatorAlternatives, settings.queryCreator);
            chkCreator->setGeometry(cbosample1[i]->geometry().right() + 8, cboCreator->y(), 64, 24);
        } else {
            label->show();
        }
        // A row without a caption has no access point, so neither its cell nor its button on the
        // complex tab may be used.
        if (c.isEmpty()) {
            cbosample1[i]->setEnabled(false);
            cmdComplex1[i]->setEnabled(false);
        }
    }
    // Without its list of alternatives the row keeps its label.
    cboTitle->setVisible(n_titlerow != -1 && titleFilled);
    cboCreator->setVisible(n_creatorrow != -1 && creatorFilled);
    chkCreator->setVisible(n_creatorrow != -1);
    // Here cboCreator was not placed, so its y says nothing about the row; the check box is
    // aligned with the value cell instead.
    if (n_creatorrow != -1 && !creatorFilled)
        chkCreator->setGeometry(cbosample1[n_creatorrow]->geometry().right() + 8, cbosample1[n_creatorrow]->y(), 64, 24);

    // With no access point chosen the additional cell has nothing to search in. RestoreBasicRows
    // may enable it again.
    if (cbosample2->currentText().isEmpty()) cbosample1[8]->setEnabled(false);

    n_activerow = -1;
    // simplesearchflag is set by each search. After a complex one it is false, and the display
    // text is not split into rows.
    if (!str_tmpString.isEmpty() && simplesearchflag) RestoreBasicRows();
}

// Must run after the rows have their captions and saved alternatives, because the stored text is
// matched against the label texts as they stand now.
void frmQuery::RestoreBasicRows() {
    QStringList captions, points;
    for (int r = 0; r < 8; ++r) captions.append(lblsample1[r]->text());
    for (int i = 0; i < cbosample2->count(); ++i) points.append(cbosample2->itemText(i));
    for (const RestoredPart& part : RestoreBasicDisplay(str_tmpString, captions, points)) {
        if (part.row == 8) {
            cbosample2->setCurrentIndex(cbosample2->findText(part.accessPoint));
            // LoadSettings may have disabled this cell. The continue below also keeps row 8 from
            // becoming n_activerow.
            cbosample1[8]->setEnabled(true);
            cbosample1[8]->setText(part.value);
            continue;
        }
        cbosample1[part.row]->setText(part.value);
        // The creator row's switch follows the restored access point.
        if (part.row == n_creatorrow && chkCreator->isChecked() != part.authorityVariant) {
            // setChecked alone would leave the label unchanged; the handler call rewrites it with
            // or without the variant suffix.
            chkCreator->setChecked(part.authorityVariant);
            chkCreator_Click();
        }
        // Keeps the first restored row, which showEvent then gives the focus.
        if (n_activerow == -1) n_activerow = part.row;
    }
}

void frmQuery::FillResultSets() {
    cboresultset->clear();
    cboresultset->addItems(resultSetNames);
    cboresultset->setCurrentIndex(-1);
}

void frmQuery::FillFonts() {
    cbodbfont->clear();
    const QStringList families = QFontDatabase::families();
    cbodbfont->addItems(families);
    const QString family = ReadQueryFont(families);
    // A font name that is not among the families gives index -1; the edit text then shows it all
    // the same, and the cells are asked for it.
    const int index = cbodbfont->findText(family);
    cbodbfont->setCurrentIndex(index);
    cbodbfont->setEditText(family);
    ApplyCellFont(family);
}

void frmQuery::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on the screen.
    if (!parentWidget() && screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
    // The cell restored first (or the first one) holds the focus.
    const int row = n_activerow > 0 ? n_activerow : 0;
    // The zero timer puts the focus change after the show event has been handled. The conditions
    // are tested when it fires, as the cell may be disabled or the other tab open. With this as
    // context, the call lapses if the dialog is deleted first.
    QTimer::singleShot(0, this, [this, row] {
        if (row < cbosample1.size() && cbosample1[row]->isEnabled() && sstabQuery->currentIndex() == 0)
            cbosample1[row]->setFocus(Qt::OtherFocusReason);
    });
}

// ---- Value cells ------------------------------------------------------------------------------

void frmQuery::CellGotFocus(int index) {
    // n_activerow keeps its value when the focus leaves, so InsertSpecialCharInRow still knows
    // which cell to change.
    actSpecial->setEnabled(true);
    n_activerow = index;
}

void frmQuery::CellLostFocus(int) { actSpecial->setEnabled(false); }

// The picker is an optional callback. It receives the cell's text and caret and returns both
// changed, or nothing to leave the cell as it is.
void frmQuery::InsertSpecialCharInRow() {
    if (!specialCharPicker || n_activerow < 0 || n_activerow >= cbosample1.size()) return;
    QueryValueCell* cell = cbosample1[n_activerow];
    const std::optional<SpecialCharEdit> edit =
        specialCharPicker(QStringLiteral("all"), SpecialCharEdit{cell->text(), cell->cursorPosition()});
    if (!edit) return;
    cell->setText(edit->text);
    // Lets pending events finish before the focus is given back. The caret is set last, so that
    // focusing and deselecting cannot disturb it.
    QCoreApplication::processEvents();
    cell->setFocus(Qt::OtherFocusReason);
    cell->deselect();
    cell->setCursorPosition(edit->caret);
}

void frmQuery::Toolbar1_ButtonClick(const QString& key) {
    if (key == u"mnu_limit") {
        // A second opening while the panel is up would append the limit rows again.
        actLimit->setEnabled(false);  // until the panel closes
        cmdset_Click();
    } else if (key == u"specialall") {
        InsertSpecialCharInRow();
    }
}

void frmQuery::cbodbfont_Click() { ApplyCellFont(cbodbfont->currentText()); }

void frmQuery::cboTitle_Click() {
    if (n_titlerow >= 0) lblsample1[n_titlerow]->setText(cboTitle->currentText());
}

// The label is rebuilt from the combo box text each time, so toggling the check box repeatedly
// never stacks the suffix.
void frmQuery::cboCreator_Click() {
    if (n_creatorrow < 0) return;
    lblsample1[n_creatorrow]->setText(cboCreator->currentText() + (chkCreator->isChecked() ? kAuthorityVariant : QString()));
}

void frmQuery::chkCreator_Click() { cboCreator_Click(); }

// The argument is the tab being left: 1 means the basic tab is now open. Browsing and the
// truncations of buttons 1 to 3 apply to basic rows, so on the complex tab just button 0 remains
// for searching.
void frmQuery::sstabQuery_Click(int previousTab) {
    if (previousTab == 1) {
        cmdscan->setEnabled(true);
        for (int i = 1; i <= 3; ++i) cmdqueryok[i]->setEnabled(true);
    } else if (previousTab == 0) {
        cmdscan->setEnabled(false);
        for (int i = 1; i <= 3; ++i) cmdqueryok[i]->setEnabled(false);
    }
    cmdqueryok[4]->setEnabled(false);
}

// ---- Search, cancel, browse -------------------------------------------------------------------

void frmQuery::cmdqueryok_Click(int index) {
    if (index < 0 || index > 4) return;
    Guard([&] {
        const bool basic = sstabQuery->currentIndex() != 1;
        BuiltQuery query;
        if (!basic) {
            if (m_tree->isEmpty()) {
                MsgBox(kChooseCondition);
                return;
            }
            query = BuildComplexQuery(m_tree->root(), QueryPoints::Load(), LimitsInForce());
        } else {
            const QList<BasicQueryRow> rows = BasicRows();
            if (!AnyBasicRowGivesTerm(rows)) {
                MsgBox(kChooseCondition);
                return;
            }
            const QueryPoints points = QueryPoints::Load();
            if (!points.present()) {
                MsgBox(kMsgRegistryEmptyRunGenerator);
                return;
            }
            query = BuildBasicQuery(points, rows, kTruncations[index], LimitsInForce());
        }
        // Taken over once building has succeeded: an exception from a builder leaves the earlier
        // query and the flags as they were.
        TakeQuery(query);
        simplesearchflag = basic;
        flag2 = true;
        // A title or creator choice is passed on just when the dialog has such a row; otherwise
        // nullopt stands in for it.
        SaveQueryDialogChoices(cbodbfont->currentText(),
                               n_titlerow != -1 ? std::optional(cboTitle->currentText()) : std::nullopt,
                               n_creatorrow != -1 ? std::optional(cboCreator->currentText()) : std::nullopt);
        accept();
    });
}

void frmQuery::cmdQueryCancel_Click() {
    flag2 = false;
    reject();
}

// Works on the basic rows and raises scanflag, leaving flag2 as Load set it, so the caller can
// tell a browse from a search. simplesearchflag is left alone as well.
void frmQuery::cmdscan_Click() {
    Guard([&] {
        const QList<BasicQueryRow> rows = BasicRows();
        const int r = FindBrowseRow(rows);
        // 9 is one past the last row index, 8, and means no row was found. It must be caught
        // before rows[r] is read.
        if (r == 9) return;
        // A term of nothing but blanks browses nothing: refused as the
        // search refuses it, with the window's list as it was.
        if (IsBlankTerm(rows[r].value)) {
            MsgBox(kChooseCondition);
            return;
        }
        const QueryPoints points = QueryPoints::Load();
        if (!points.present()) {
            MsgBox(kMsgRegistryEmptyRunGenerator);
            return;
        }
        // A browse needs the use number: without one nothing changes.
        const std::optional<BrowseQuery> browse = BuildBrowseQuery(points, rows, r);
        if (!browse) return;
        TakeQuery(browse->query);
        scan_pointstr = browse->accessPoint;
        scan_numstr = browse->use;
        scanflag = true;
        SaveQueryDialogChoices(cbodbfont->currentText());
        accept();
    });
}

// ---- Limits panel ----------------------------------------------------------------------------

void frmQuery::cmdset_Click() {
    Guard([&] {
        const int top = Toolbar1->height() + TwipsToPixels(20);
        // The height is limited to what is left under the toolbar, because the dialog has a fixed
        // size and the two buttons sit at the panel's bottom edge.
        Picset->setGeometry(TwipsToPixels(120), top, TwipsToPixels(10540), qMin(TwipsToPixels(5385), height() - top - 4));
        m_limitArea->setGeometry(2, 2, Picset->width() - 4, Picset->height() - 48);
        cmdOK->setGeometry(TwipsToPixels(3660), Picset->height() - 38, TwipsToPixels(1035), TwipsToPixels(405));
        cmdCancel->setGeometry(TwipsToPixels(5040), Picset->height() - 38, TwipsToPixels(1035), TwipsToPixels(405));

        const QList<LimitField> fields = ReadLimitFields();
        if (fields.isEmpty()) return;
        // This is the last index, not the number of fields: three fields give 2. Loops over the
        // limits therefore run with <=.
        n_limitcount = int(fields.size()) - 1;
        for (int i = 0; i <= n_limitcount; ++i) {
            const LimitField& field = fields[i];
            if (i == 0) {
                // Row 0 survives the closing of the panel, so its old choices have to be removed
                // before the new ones are added.
                cbolimit[0]->clear();
            } else {
                auto* label = new QLabel(m_limitRows);
                label->setFont(lbllimit[0]->font());
                // Each added row sits 400 twips below the one before it and takes its left edge
                // and size from row 0.
                label->setGeometry(lbllimit[0]->x(), lbllimit[i - 1]->y() + TwipsToPixels(400), lbllimit[0]->width(),
                                   lbllimit[0]->height());
                auto* box = new QComboBox(m_limitRows);
                box->setEditable(true);
                box->setInsertPolicy(QComboBox::NoInsert);
                box->setGeometry(cbolimit[0]->x(), label->y(), cbolimit[0]->width(), cbolimit[0]->height());
                label->show();
                box->show();
                lbllimit.append(label);
                cbolimit.append(box);
            }
            lbllimit[i]->setText(field.caption);
            if (field.choices) cbolimit[i]->addItems(*field.choices);
            // A limit in force that is not among the choices gives index -1, and the edit text
            // keeps it visible.
            cbolimit[i]->setCurrentIndex(cbolimit[i]->findText(field.inForce));
            cbolimit[i]->setEditText(field.inForce);
        }
        // The rows have no layout, so their container is sized by hand to reach 8 pixels below the
        // last label; the scroll area handles whatever exceeds its height.
        m_limitRows->resize(m_limitArea->width() - 20, lbllimit.last()->y() + lbllimit.last()->height() + 8);
        Picset->show();
        Picset->raise();
        cbolimit[0]->setFocus(Qt::OtherFocusReason);
    });
}

// Replaces the stored limits with the panel's contents. step returns true to go on and false after
// it has shown an error; in that case commit is not reached if it has not run yet, and the panel
// stays open with its entries.
void frmQuery::Picset_cmdOK_Click() {
    // A failure numbered 5 is passed over; any other ends the confirmation.
    auto step = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const RuntimeError& e) {
            if (e.number() == 5) return true;
            ShowErrorMessage(e, QStringLiteral("query_ok"));
            return false;
        } catch (const std::exception& e) {
            ShowErrorMessage(e, QStringLiteral("query_ok"));
            return false;
        }
        return true;
    };
    SettingsBatch batch;
    // Clearing has to come before saving, otherwise it would remove the new values.
    if (!step([] { ClearLimitsInForce(); })) return;
    // n_limitcount tells how many rows the panel was filled with, and the size test keeps the
    // index inside the list.
    for (int i = 0; i <= n_limitcount && i < cbolimit.size(); ++i)
        if (!step([this, i] { SaveLimitInForce(lbllimit[i]->text(), cbolimit[i]->currentText()); })) return;
    if (!step([&batch] { batch.commit(); })) return;
    step([this] { CloseLimitPanel(); });
}

void frmQuery::Picset_cmdCancel_Click() { CloseLimitPanel(); }

// Shared by OK and Cancel. Labels and boxes are appended in pairs, so removing one of each until a
// single label is left returns the panel to row 0, ready for cmdset_Click.
void frmQuery::CloseLimitPanel() {
    Picset->hide();
    while (lbllimit.size() > 1) {
        delete lbllimit.takeLast();
        delete cbolimit.takeLast();
    }
    actLimit->setEnabled(true);
}

// ---- Complex tab -----------------------------------------------------------------------------

QueryNode* frmQuery::selectedNode() const {
    if (!treComplex) return nullptr;
    QTreeWidgetItem* item = treComplex->currentItem();
    // Qt can keep a current item that is no longer selected; it does not count as the user's
    // choice.
    if (!item || !item->isSelected()) return nullptr;
    return m_itemNodes.value(item, nullptr);
}

void frmQuery::selectNode(QueryNode* node) {
    for (auto it = m_itemNodes.constBegin(); it != m_itemNodes.constEnd(); ++it) {
        if (it.value() != node) continue;
        treComplex->setCurrentItem(it.key());
        it.key()->setSelected(true);
        treComplex->scrollToItem(it.key());
        return;
    }
}

// Redraws the whole tree from m_tree, which is the real data; the items are just its picture. Node
// pointers stay with m_tree, and select must still be in it.
void frmQuery::RefreshTree(QueryNode* select) {
    // clear() could otherwise run treComplex_Click while m_itemNodes still refers to deleted
    // items. The handler is called once at the end instead.
    const QSignalBlocker block(treComplex);
    treComplex->clear();
    m_itemNodes.clear();
    // The lambda calls itself for the children, which needs a named std::function. An item is
    // entered in the map before its children are added.
    std::function<void(QTreeWidgetItem*, QueryNode*)> add = [&](QTreeWidgetItem* parentItem, QueryNode* node) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(treComplex);
        item->setText(0, node->Text);
        m_itemNodes.insert(item, node);
        for (int i = 0; i < node->childCount(); ++i) add(item, node->child(i));
    };
    for (int i = 0; i < m_tree->rootCount(); ++i) add(nullptr, m_tree->rootAt(i));
    treComplex->expandAll();
    if (select) selectNode(select);
    treComplex_Click();
}

// The dialog reads the access point from str_addition, so the caller must set that first. Empty
// text means cancelled, and then false is returned.
bool frmQuery::RunAttributeDialog() {
    frmCustomField dialog(this, this);
    dialog.exec();
    str_nodetext = dialog.tmpNodeText;
    str_nodetag = dialog.tmpNodeTag;
    return !str_nodetext.isEmpty();
}

// The new operand becomes the selected one, so another can be added straight away without the user
// choosing a node again.
void frmQuery::AddOperand(const QString& text, const QString& tag) {
    QueryNode* made = AddQueryOperand(*m_tree, selectedNode(), text, tag);
    RefreshTree(made);
}

// The first operand needs no selection; later ones do. This is tested before the attribute dialog
// opens, so the user does not type a value that has nowhere to go.
bool frmQuery::AddTermOperand(const QString& accessPoint) {
    str_addition = accessPoint;
    if (!m_tree->isEmpty() && !selectedNode()) {
        MsgBox(QStringLiteral("你必须选择一个节点"));
        return false;
    }
    if (!RunAttributeDialog()) return false;
    AddOperand(str_nodetext, str_nodetag);
    return true;
}

void frmQuery::cmdComplex1_Click(int index) {
    Guard([&] {
        if (index >= 0 && index < cmdComplex1.size()) AddTermOperand(cmdComplex1[index]->text());
    });
}

void frmQuery::cboAddition_Click() {
    Guard([&] { AddTermOperand(cboAddition->currentText()); });
}

// A result set has no attributes to ask for, so its name serves as both text and tag and no dialog
// opens.
void frmQuery::cboresultset_Click() {
    const QString name = cboresultset->currentText();
    if (name.isEmpty()) return;
    if (!m_tree->isEmpty() && !selectedNode()) {
        MsgBox(QStringLiteral("必须选择一个结点"));
        return;
    }
    AddOperand(name, name);
}

// Changes an operator in place. Operands have no children and are ignored. Text is what the tree
// shows and Tag is what treComplex_Click reads back, so both must change together; which = 2 sets
// them to "or".
void frmQuery::optComplex_Click(int which) {
    static const QString ops[] = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not")};
    QueryNode* node = selectedNode();
    if (!node || !node->hasChildren() || which < 1 || which > 3) return;
    node->Text = ops[which - 1];
    node->Tag = ops[which - 1];
    RefreshTree(node);
}

// Matches the operator buttons to the selected node, with any tag other than "or" and "not" shown
// as "and". setChecked does not emit clicked, so this does not lead back into optComplex_Click.
// Without a selection the controls stay as they are.
void frmQuery::treComplex_Click() {
    QueryNode* node = selectedNode();
    if (!node) return;
    const bool op = node->hasChildren();
    for (QRadioButton* o : {optComplex1, optComplex2, optComplex3}) o->setEnabled(op);
    if (op) {
        QRadioButton* current = node->Tag == u"or" ? optComplex2 : node->Tag == u"not" ? optComplex3 : optComplex1;
        current->setChecked(true);
    }
    cmdComplexDel->setEnabled(true);
}

void frmQuery::cmdComplexDel_Click() {
    QueryNode* node = selectedNode();
    if (!node) {
        MsgBox(QStringLiteral("select a node"));
        return;
    }
    DeleteQueryOperand(*m_tree, node);
    // The deleted node must not be used again, so nothing is selected. treComplex_Click then
    // changes nothing, which is why the operator buttons are switched off here.
    RefreshTree(nullptr);
    for (QRadioButton* o : {optComplex1, optComplex2, optComplex3}) o->setEnabled(false);
    if (m_tree->isEmpty()) cmdComplexDel->setEnabled(false);
}
