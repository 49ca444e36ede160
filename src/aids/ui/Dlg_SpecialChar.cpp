/*
 * Runs the modal window in which a character picked from a grid is inserted into a copy of the
 * caller's text. The constructor builds the controls and fills the grid for the chosen mode; in
 * block mode a change of category refills the sub-categories, which in turn refills the grid. The
 * text box holds the visible text while m_typed follows it with what its characters stand for, so
 * an insertion has to update both. FormType decides the outcome: TakeResult() copies text, caret
 * and meanings into the Return fields while it is "OK", and RunSpecialCharPicker() passes them on.
 */
#include "aids/ui/Dlg_SpecialChar.h"

#include "editor/ui/typed_editors.h"

#include "aids/special_chars.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScrollBar>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

// These sizes are in twips and go through TwipsToPixels() where they are used.
constexpr int kDialogWidth = 6030;
constexpr int kGridHeight = 2900;
constexpr int kGridLeft = 60;

// A fixed cell is a row label: grey, not selectable, and in the application's font instead of the
// grid's character font. The table takes ownership of the item once it is set.
QTableWidgetItem* Cell(const QString& text, bool fixed) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(fixed ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    if (fixed) {
        item->setBackground(QColor(0xE0, 0xE0, 0xE0));
        item->setFont(QApplication::font());
    }
    return item;
}

}  // namespace

// `stands` is used when it has exactly the length of `text`, because the two are matched position
// by position. With another length, the empty default included, the text stands for itself.
Dlg_SpecialChar::Dlg_SpecialChar(const QString& ranges, const QString& text, int selStart, QWidget* parent,
                                 const QString& stands)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Ranges(ranges),
      m_typed(ShownText{text, stands.size() == text.size() ? stands : text}) {
    setObjectName(QStringLiteral("Dlg_SpecialChar"));
    setWindowTitle(QString::fromUtf8("特殊字符集输入"));
    setModal(true);

    MSG_SC = new QTableWidget(this);
    MSG_SC->setObjectName(QStringLiteral("MSG_SC"));
    MSG_SC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSG_SC->setSelectionMode(QAbstractItemView::SingleSelection);
    MSG_SC->verticalHeader()->hide();
    // The filter lets eventFilter() see the arrow keys that the grid receives, so the magnifier
    // can follow the keyboard.
    MSG_SC->installEventFilter(this);
    MSG_SC->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MSG_SC->horizontalHeader()->setMinimumSectionSize(10);
    MSG_SC->verticalHeader()->setDefaultSectionSize(22);
    // The characters in a font that has the accented Latin letters, the
    // Chinese font behind it.
    QFont cellFont = MSG_SC->font();
    cellFont.setFamilies({QStringLiteral("DejaVu Sans"), cellFont.family()});
    cellFont.setPointSize(11);
    MSG_SC->setFont(cellFont);

    LblKind = new QLabel(QString::fromUtf8("类别"), this);
    LstKind = new QComboBox(this);
    LstKind->setObjectName(QStringLiteral("LstKind"));
    LblSubKind = new QLabel(QString::fromUtf8("子类"), this);
    LstSubKind = new QComboBox(this);
    LstSubKind->setObjectName(QStringLiteral("LstSubKind"));
    Label1 = new QLabel(QString::fromUtf8("记录信息"), this);
    auto* source = new TrackedLineEdit(this);
    TextBox_Source = source;
    TextBox_Source->setObjectName(QStringLiteral("TextBox_Source"));
    TextBox_Source->setText(text);
    TextBox_Source->setCursorPosition(std::clamp(selStart, 0, int(text.size())));
    // What the cataloguer types into the text box is taken where it was
    // typed: the characters around it keep what they stood for.
    source->SetChangeHandler([this](const LineChange& change, const QString& before, const QString& now) {
        // The change is applied by position, which works only if m_typed held the same text before
        // it. If the two differ, or the change is Null, the old meanings can no longer be placed,
        // and the whole new text counts as typed.
        if (change.IsNull() || m_typed.Shown() != before) {
            m_typed = TypedText::AllTyped(now);
        } else {
            m_typed.Replace(change.position, change.removed, change.inserted);
        }
    });

    OKButton = new QPushButton(QString::fromUtf8("返回(&R)"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = new QPushButton(QString::fromUtf8("取消(&C)"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    Command_Insert = new QPushButton(QString::fromUtf8("插入(&I)"), this);
    Command_Insert->setObjectName(QStringLiteral("Command_Insert"));
    // With autoDefault off, these two buttons do not become the default when focused, so Enter in
    // the text box presses 插入 and does not close the dialog.
    OKButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    Command_Insert->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    connect(Command_Insert, &QPushButton::clicked, this, [this] { Command_Insert_Click(); });
    // The first press of a double click has already raised the magnifier through cellPressed, so
    // it is hidden again after the insertion.
    connect(MSG_SC, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        Command_Insert_Click();
        Pictext->hide();
    });
    connect(MSG_SC, &QTableWidget::cellPressed, this, [this](int, int) { ShowMagnifier(); });

    // The magnifier: clicks go through it to the grid below.
    Pictext = new QFrame(this);
    Pictext->setObjectName(QStringLiteral("Pictext"));
    Pictext->setFrameShape(QFrame::Box);
    Pictext->setAutoFillBackground(true);
    QPalette grey = Pictext->palette();
    grey.setColor(QPalette::Window, QColor(0xD3, 0xD3, 0xD3));
    Pictext->setPalette(grey);
    Pictext->setFixedSize(TwipsToPixels(1250), TwipsToPixels(1250));
    // The box lies over the pressed cell, so without this attribute it would catch the second
    // click of a double click.
    Pictext->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbltext = new QLineEdit(Pictext);
    lbltext->setObjectName(QStringLiteral("lbltext"));
    lbltext->setReadOnly(true);
    lbltext->setFrame(false);
    lbltext->setAlignment(Qt::AlignCenter);
    lbltext->setGeometry(4, 4, Pictext->width() - 8, Pictext->height() - 8);
    // Starts from the grid's font, so that the enlarged character comes from the same font
    // families as the cell.
    QFont big = cellFont;
    big.setPixelSize(48);
    lbltext->setFont(big);
    lbltext->setFocusPolicy(Qt::NoFocus);
    Pictext->hide();
    Pictext->setEnabled(false);

    // The mode is fixed for the life of the dialog. The column counts set here, 9 and 14, must
    // agree with the fill methods, PlaceControls() and the rows built by the grid helpers.
    if (IsSetMode()) {
        LblKind->hide();
        LstKind->hide();
        LblSubKind->hide();
        LstSubKind->hide();
        LstKind->setEnabled(false);
        LstSubKind->setEnabled(false);
        MSG_SC->setColumnCount(9);
        MSG_SC->setHorizontalHeaderLabels(SetGridHeader());
        MSG_SC->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        MSG_SC->setColumnWidth(0, TwipsToPixels(1333));
        for (int c = 1; c <= 8; ++c) MSG_SC->setColumnWidth(c, TwipsToPixels(400));
        setFixedSize(TwipsToPixels(kDialogWidth), TwipsToPixels(4115));
        PlaceControls(0, kGridHeight);
        FillSetGrid();
    } else {
        MSG_SC->horizontalHeader()->hide();
        MSG_SC->setColumnCount(14);
        MSG_SC->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        for (int c = 0; c < 14; ++c) MSG_SC->setColumnWidth(c, TwipsToPixels(322));
        LblKind->setGeometry(TwipsToPixels(kGridLeft), TwipsToPixels(120), 40, 22);
        LstKind->setGeometry(TwipsToPixels(kGridLeft) + 40, TwipsToPixels(100), 110, 24);
        LblSubKind->setGeometry(TwipsToPixels(kGridLeft) + 160, TwipsToPixels(120), 40, 22);
        LstSubKind->setGeometry(TwipsToPixels(kGridLeft) + 200, TwipsToPixels(100), 150, 24);
        m_filling = true;
        LstKind->addItems(SpecialCharCategories());
        m_filling = false;
        // activated is emitted for a choice made by the user, not for changes made in code, which
        // is why the first fill is the direct call to LstKind_Click() below. That call must come
        // after Pictext is created, because filling the block grid hides it.
        connect(LstKind, &QComboBox::activated, this, [this](int) { LstKind_Click(); });
        connect(LstSubKind, &QComboBox::activated, this, [this](int) { LstSubKind_Click(); });
        setFixedSize(TwipsToPixels(kDialogWidth), TwipsToPixels(4615));
        PlaceControls(500, kGridHeight);
        LstKind_Click();
    }
    // Set at load, so that closing the window without pressing a button counts as "OK".
    FormType = QStringLiteral("OK");
}

// Both arguments are in twips. Everything hangs from `gridTop`: with 500 the buttons start at 620,
// 1100 and 1580 and the text box at 3760. The two dialog heights, 4115 and 4615, differ by the
// same 500 that the combo box row takes.
void Dlg_SpecialChar::PlaceControls(int gridTop, int gridHeight) {
    // The columns, the vertical scroll bar and the frame.
    const int columns = IsSetMode() ? TwipsToPixels(1333) + 8 * TwipsToPixels(400) : 14 * TwipsToPixels(322);
    const int gridWidth = columns + MSG_SC->verticalScrollBar()->sizeHint().width() + 2 * MSG_SC->frameWidth();
    MSG_SC->setGeometry(TwipsToPixels(kGridLeft), TwipsToPixels(gridTop), gridWidth, TwipsToPixels(gridHeight));
    const int left = TwipsToPixels(kGridLeft) + gridWidth + 6;
    // The buttons take what is left to the right of the grid, with a margin of 6 pixels on both
    // sides.
    const int width = TwipsToPixels(kDialogWidth) - left - 6;
    OKButton->setGeometry(left, TwipsToPixels(gridTop + 120), width, 26);
    CancelButton->setGeometry(left, TwipsToPixels(gridTop + 600), width, 26);
    Command_Insert->setGeometry(left, TwipsToPixels(gridTop + 1080), width, 26);
    Label1->setGeometry(TwipsToPixels(kGridLeft), TwipsToPixels(gridTop + gridHeight + 105), 120, 18);
    TextBox_Source->setGeometry(TwipsToPixels(kGridLeft), TwipsToPixels(gridTop + 3260),
                                TwipsToPixels(kDialogWidth - 2 * kGridLeft), 26);
}

void Dlg_SpecialChar::FillSetGrid() {
    const QList<QStringList> rows = SetGridRows(RegisteredSpecialCharSets());
    MSG_SC->clearContents();
    // With no registered sets, one row remains and is filled with blank cells below, so the grid
    // keeps its grey label column.
    MSG_SC->setRowCount(std::max<int>(1, rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 9; ++c) MSG_SC->setItem(r, c, Cell(rows[r].value(c), c == 0));
    if (rows.isEmpty())
        for (int c = 0; c < 9; ++c) MSG_SC->setItem(0, c, Cell(QString(), c == 0));
}

// Positions behind the last character get cells with empty text, which Command_Insert_Click()
// ignores. An empty list leaves the grid without rows.
void Dlg_SpecialChar::FillBlockGrid(const QString& list) {
    const QList<QStringList> rows = BlockGridRows(CharactersOfRanges(list));
    MSG_SC->clearContents();
    MSG_SC->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 14; ++c) MSG_SC->setItem(r, c, Cell(rows[r].value(c), false));
    // Drops the old position; otherwise 插入 could take whatever character the new block has at that
    // row and column.
    MSG_SC->setCurrentCell(-1, -1);
    Pictext->hide();
}

void Dlg_SpecialChar::LstKind_Click() {
    const QString category = LstKind->currentText();
    // While the flag is set, LstSubKind_Click() returns at once, so a half-filled list cannot
    // trigger a refill. It must be cleared before the call at the end, or the grid would keep the
    // previous category.
    m_filling = true;
    LstSubKind->clear();
    LstSubKind->addItems(SpecialCharSubCategories(category));
    LstSubKind->setCurrentIndex(0);
    m_filling = false;
    LstSubKind_Click();
}

void Dlg_SpecialChar::LstSubKind_Click() {
    if (m_filling) return;
    FillBlockGrid(SpecialCharRanges(LstKind->currentText(), LstSubKind->currentText()));
}

void Dlg_SpecialChar::Command_Insert_Click() {
    const int row = MSG_SC->currentRow();
    const int col = MSG_SC->currentColumn();
    // Without a current cell, row and column are -1. In set mode column 0 holds the set's name or
    // a row number, which must not be inserted as a character.
    const bool counts = row >= 0 && col >= 0 && (!IsSetMode() || col >= 1);
    if (counts) {
        const QTableWidgetItem* item = MSG_SC->item(row, col);
        const QString ch = item ? item->text() : QString();
        if (!ch.isEmpty()) {
            // With a selection the insertion goes in front of it and the selected text stays:
            // "abc" with "bc" selected gives position 1, and "é" makes it "aébc".
            const int at = TextBox_Source->hasSelectedText() ? TextBox_Source->selectionStart()
                                                             : TextBox_Source->cursorPosition();
            const SpecialCharInsert r = InsertSpecialCharAt(TextBox_Source->text(), at, ch);
            // This has to run before setText(), because the check compares m_typed with the text
            // before the insertion. If they differ, m_typed is left alone and TakeResult() falls
            // back to the plain text.
            if (m_typed.Shown() == TextBox_Source->text()) m_typed.Replace(std::clamp(at, 0, int(m_typed.Shown().size())), 0, ch);
            TextBox_Source->setText(r.text);
            // setText() moves the cursor to the end, so the caret is put back behind the inserted
            // character, ready for the next one.
            TextBox_Source->setCursorPosition(r.caret);
        }
    }
    // Focus returns to the text box even when nothing was inserted, so typing can go on there.
    TextBox_Source->setFocus();
}

void Dlg_SpecialChar::ShowMagnifier() {
    if (IsSetMode()) return;
    const int row = MSG_SC->currentRow();
    const int col = MSG_SC->currentColumn();
    const QTableWidgetItem* item = row >= 0 && col >= 0 ? MSG_SC->item(row, col) : nullptr;
    if (!item) return;
    lbltext->setText(item->text());
    const QRect cell = MSG_SC->visualItemRect(item);
    // The cell's rectangle is relative to the grid's viewport, while Pictext is a child of the
    // dialog, hence the mapping. The shift of 100 twips up and left lets the box overlap the
    // cell's corner.
    const QPoint at = MSG_SC->viewport()->mapTo(this, cell.topLeft()) - QPoint(TwipsToPixels(100), TwipsToPixels(100));
    Pictext->move(at);
    Pictext->show();
    Pictext->raise();
}

bool Dlg_SpecialChar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MSG_SC && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)
            QTimer::singleShot(0, this, [this] { ShowMagnifier(); });
    }
    return QDialog::eventFilter(watched, event);
}

// After 取消 the Return fields are left as they are, so a caller must look at FormType before using
// them.
void Dlg_SpecialChar::TakeResult() {
    if (FormType != QLatin1String("OK")) return;
    ReturnString = TextBox_Source->text();
    ReturnPos = TextBox_Source->hasSelectedText() ? TextBox_Source->selectionStart() : TextBox_Source->cursorPosition();
    // The meanings are valid only for exactly the returned text; if m_typed holds another text,
    // the returned characters stand for themselves.
    ReturnStands = m_typed.Shown() == ReturnString ? m_typed.Stands() : ReturnString;
}

void Dlg_SpecialChar::OKButton_Click() {
    // FormType must be set before TakeResult(), which does nothing unless it is "OK".
    FormType = QStringLiteral("OK");
    TakeResult();
    done(QDialog::Accepted);
}

void Dlg_SpecialChar::CancelButton_Click() {
    // Set before done(), so that if closing the dialog raises closeEvent(), TakeResult() finds
    // "Cancel" and takes nothing.
    FormType = QStringLiteral("Cancel");
    done(QDialog::Rejected);
}

// The close box keeps FormType "OK": the insertions are handed back.
void Dlg_SpecialChar::closeEvent(QCloseEvent* event) {
    TakeResult();
    // QDialog::closeEvent() calls reject() on a visible dialog. The flag tells that call apart
    // from Escape, which would otherwise turn FormType into "Cancel".
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}

// Escape is 取消; the close box (closeEvent) is not.
void Dlg_SpecialChar::reject() {
    // Goes straight to the base class, so FormType and the result just taken stay as they are.
    if (m_closing) return QDialog::reject();
    CancelButton_Click();
}

SpecialCharPick RunSpecialCharPicker(QWidget* parent, const QString& ranges, const QString& text, int selStart,
                                     const QString& stands) {
    Dlg_SpecialChar dialog(ranges, text, selStart, parent, stands);
    // The return value of exec() is not used: the close box ends in QDialog::reject() although
    // FormType is "OK", so FormType alone tells the outcome.
    dialog.exec();
    return {dialog.FormType, dialog.ReturnString, dialog.ReturnPos, dialog.ReturnStands};
}
