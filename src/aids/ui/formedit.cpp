/*
 * Edits one coded value through a column of boxes, one for each visible group of positions, beside
 * a list of the values for a group. The event filter takes keys and mouse events before the boxes
 * see them and passes typed characters to the CodedFieldEditor; RefreshBoxes then copies the
 * model's text back. SelectInBox moves the caret in the box, the model and the whole-value line
 * together. Three flags mark changes the code makes itself: m_selecting for carets, m_filling for
 * the list and m_returning for focus that comes back after a list choice.
 */
#include "aids/ui/formedit.h"

#include "aids/entry_date.h"
#include "aids/reference_store.h"
#include "platform/error_reporter.h"
#include "platform/runtime_error.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Size of the scrolling panel in pixels. The scroll bar, the list, the buttons and the fixed size
// of the dialog are all placed from these two numbers.
constexpr int kFrameWidth = 400;
constexpr int kFrameHeight = 330;

}  // namespace

formedit::formedit(const CodedFieldRequest& request, QWidget* parent, PositionValueLookup lookup) : QDialog(parent) {
    setObjectName(QStringLiteral("formedit"));
    setWindowTitle(QString::fromUtf8("编辑窗体"));
    setModal(true);
    // The store is opened only when the caller brings no lookup. It is kept in a member because
    // LookupIn is given a reference to it, and m_store is declared before m_model, so it is
    // destroyed after the model that holds the lookup.
    if (!lookup) {
        m_store = ReferenceStore::Open();
        lookup = LookupIn(*m_store);
    }
    m_model = std::make_unique<CodedFieldEditor>(request, std::move(lookup), EntryDateToday());

    lblfield = new QLabel(m_model->code(), this);
    lblfield->setObjectName(QStringLiteral("lblfield"));
    lblfield->setGeometry(10, 8, 120, 22);
    mskall = new QLineEdit(this);
    mskall->setObjectName(QStringLiteral("mskall"));
    mskall->setReadOnly(true);
    // The width is 400 + 16 + 250 = 666, which ends the line at x = 676, the right edge of List1.
    mskall->setGeometry(10, 32, kFrameWidth + 16 + 250, 24);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mskall->setFont(mono);

    Picture2 = new QFrame(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setFrameShape(QFrame::StyledPanel);
    Picture2->setGeometry(10, 66, kFrameWidth, kFrameHeight);
    Picedit = new QWidget(Picture2);
    Picedit->setObjectName(QStringLiteral("Picedit"));
    vs1 = new QScrollBar(Qt::Vertical, this);
    vs1->setObjectName(QStringLiteral("vs1"));
    vs1->setRange(0, 10);
    vs1->setSingleStep(2);
    vs1->setPageStep(5);
    vs1->setGeometry(10 + kFrameWidth, 66, 16, kFrameHeight);
    connect(vs1, &QScrollBar::valueChanged, this, [this](int v) {
        // The bar counts tenths of the height that does not fit. With a content height of 430 in a
        // panel of 330, over is 100, and the value 4 moves the content to y = -40.
        const int over = Picedit->height() - Picture2->height();
        Picedit->move(0, over > 0 ? -over * v / 10 : 0);
    });

    QFont captionFont(QString::fromUtf8("宋体"));
    captionFont.setPointSizeF(10.5);
    for (int i = 0; i < kBoxes; ++i) {
        auto* cap = new QLabel(Picedit);
        cap->setObjectName(QStringLiteral("lblcap_%1").arg(i));
        cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cap->setFont(captionFont);
        QPalette pal = cap->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        cap->setPalette(pal);
        cap->installEventFilter(this);
        lblcap << cap;
        auto* box = new QLineEdit(Picedit);
        box->setObjectName(QStringLiteral("mskcontent_%1").arg(i));
        box->setFont(mono);
        // The context menu, drops and input methods could change the text without asking the
        // model, so they are shut off along with the filtered keys.
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->setAcceptDrops(false);
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
        box->installEventFilter(this);
        // Catches caret moves that the line edit makes by itself. SelectInBox and RefreshBoxes
        // move the caret too, and without the m_selecting test their moves would call back into
        // SelectInBox.
        connect(box, &QLineEdit::cursorPositionChanged, this, [this, i](int, int pos) {
            if (m_selecting) return;
            SelectInBox(i, pos);
        });
        mskcontent << box;
    }

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(10 + kFrameWidth + 26, 66, 240, kFrameHeight);
    // An entry that becomes current (by a press of the mouse or by a key)
    // is chosen once; a click on the entry that was already current chooses
    // it again, so that a code can go into the next position too.
    List1->viewport()->installEventFilter(this);
    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) { List1_Click(row); });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = List1->row(item);
        // With row 3 current, a click on row 5 has already chosen it through currentRowChanged;
        // here 5 differs from the remembered 3 and nothing is written twice. A second click on row
        // 5 finds 5 remembered and chooses it again.
        if (row == m_rowBeforePress) List1_Click(row);
    });

    OKButton = new QPushButton(QString::fromUtf8("确定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = new QPushButton(QString::fromUtf8("取消"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OKButton->setGeometry(10 + kFrameWidth + 26 + 240 - 170, 66 + kFrameHeight + 10, 80, 28);
    CancelButton->setGeometry(10 + kFrameWidth + 26 + 240 - 80, 66 + kFrameHeight + 10, 80, 28);
    OKButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    setFixedSize(10 + kFrameWidth + 26 + 240 + 10, 66 + kFrameHeight + 50);

    Layout();
}

// Defined here because the header only forward-declares ReferenceStore, and unique_ptr needs the
// complete type to delete it.
formedit::~formedit() = default;

std::optional<QString> formedit::result() const {
    if (valuestring == QLatin1String("||||")) return std::nullopt;
    return valuestring;
}

void formedit::Layout() {
    // A QLineEdit cuts text beyond its maximum length. Taking the larger of the two lengths keeps
    // a value that is longer than the field's nominal length whole.
    mskall->setMaxLength(std::max<int>(m_model->valueLength(), m_model->value().size()));
    mskall->setText(m_model->value());
    const QList<CodedGroupInfo>& groups = m_model->groups();
    int lastBottom = 0;
    for (int i = 0; i < kBoxes; ++i) {
        QLabel* cap = lblcap[i];
        QLineEdit* box = mskcontent[i];
        // Groups and boxes share one index. Boxes beyond the last group are hidden, and so is the
        // box of an invisible group, whose row stays empty because the rows below keep their own
        // index.
        if (i >= groups.size() || !groups[i].visible) {
            cap->hide();
            box->hide();
            continue;
        }
        const CodedGroupInfo& g = groups[i];
        // These measures are in twips. Captions end at 2500 and boxes start at 2600, so a caption
        // of 4 characters is 150 * 4 + 930 = 1530 wide and starts at 970. A box for 3 characters
        // is 120 * 3 + 140 = 500 wide, one for 4 is 120 * 4 + 120 = 600.
        const int top = 315 * i + 100;
        const int capWidth = 150 * int(g.caption.size()) + 930;
        const int boxWidth = g.length <= 3 ? 120 * g.length + 140 : 120 * g.length + 120;
        cap->setText(g.caption);
        cap->setGeometry(TwipsToPixels(2600 - 100 - capWidth), TwipsToPixels(top), TwipsToPixels(capWidth),
                         TwipsToPixels(315));
        box->setMaxLength(g.length);
        box->setGeometry(TwipsToPixels(2600), TwipsToPixels(top - 20), TwipsToPixels(boxWidth), TwipsToPixels(315));
        cap->show();
        box->show();
        // Counts 500 twips from the top of the box, which is 315 high, so some room is left under
        // the last one.
        lastBottom = TwipsToPixels(top - 20) + 500 / kTwipsPerPixel;
    }
    // The content is at least as high as the panel; when all rows fit, the scroll handler finds
    // nothing hidden and leaves it at 0.
    Picedit->setGeometry(0, 0, Picture2->width(), std::max(lastBottom, Picture2->height()));
    RefreshBoxes();
    // The first visible box takes the focus when the dialog shows.
    for (int i = 0; i < groups.size(); ++i)
        if (groups[i].visible) {
            mskcontent[i]->setFocus();
            break;
        }
}

// Brings the boxes and the whole-value line up to the model's state. Texts that already match are
// left alone, since setText() would drop their selection and move their caret. Callers place the
// caret again afterwards.
void formedit::RefreshBoxes() {
    m_selecting = true;
    for (int i = 0; i < m_model->groups().size() && i < kBoxes; ++i)
        if (m_model->groups()[i].visible && mskcontent[i]->text() != m_model->GroupText(i))
            mskcontent[i]->setText(m_model->GroupText(i));
    if (mskall->text() != m_model->value()) {
        mskall->setMaxLength(std::max<int>(m_model->valueLength(), m_model->value().size()));
        mskall->setText(m_model->value());
    }
    m_selecting = false;
}

// Puts the caret of group g on offset k and tells the model. An index without a box is dropped
// before groups() is read with it. The offset is held between 0 and the group's last position: in
// a group of 3, an offset of 7 becomes 2.
void formedit::SelectInBox(int g, int k) {
    QLineEdit* box = mskcontent.value(g);
    if (!box) return;
    const int len = m_model->groups()[g].length;
    k = std::clamp(k, 0, std::max(0, len - 1));
    m_selecting = true;
    // The character under the caret is selected, so that a typed one replaces it.
    if (k < box->text().size()) box->setSelection(k, 1);
    else box->setCursorPosition(std::min<int>(k, box->text().size()));
    m_selecting = false;
    m_model->MoveCaret(g, k);
    // Position() turns the offset within the group into one within the whole value, so the same
    // character is marked in mskall.
    const int abs = m_model->Position(g, k);
    if (abs < mskall->text().size()) mskall->setSelection(abs, 1);
}

// Fills List1 with the entries for group g. Clearing and filling can change the current row, which
// List1_Click would take for a choice if m_filling were not set. The message comes last, when the
// list is complete and the flag is down again.
void formedit::ShowList(int g) {
    const CodedFieldEditor::ValueList list = m_model->ListOf(g);
    m_filling = true;
    List1->clear();
    List1->addItems(list.entries);
    m_filling = false;
    if (!list.found) MsgBox(QString::fromUtf8("没找到记录"), vbOKOnly);
}

// Brings the box of group g into the panel. Its y is relative to Picedit, so the scrolled offset
// is added first. Below the edge the bar moves on by 4 tenths, capped at 10 (from 8 it goes to
// 10); above the edge it returns to the top.
void formedit::ScrollTo(int g) {
    QLineEdit* box = mskcontent[g];
    const int top = box->y() + Picedit->y();
    const int bottom = top + box->height();
    if (bottom + TwipsToPixels(100) > Picture2->height()) vs1->setValue(std::min(10, vs1->value() + 4));
    else if (top < 0) vs1->setValue(0);
}

// Moves the focus to group g with the caret on the given offset; an index outside the boxes does
// nothing. A box that already has the focus gets no new focus event, so only its caret is moved
// and the list stays as it is.
void formedit::FocusGroup(int g, int caret) {
    if (g < 0 || g >= kBoxes) return;
    if (mskcontent[g]->hasFocus()) {
        SelectInBox(g, caret);
        return;
    }
    mskcontent[g]->setFocus(Qt::OtherFocusReason);
    // Offscreen or in a window without focus the focus event does not come:
    // the box takes its group all the same.
    if (!mskcontent[g]->hasFocus()) {
        ScrollTo(g);
        ShowList(g);
    }
    // Has to come after setFocus(), because the FocusIn handler puts the caret on offset 0.
    SelectInBox(g, caret);
}

// Writes the chosen entry into the current group and returns the focus to its box. A negative
// caret from Choose() ends the call with boxes and focus untouched.
void formedit::List1_Click(int row) {
    if (m_filling || row < 0 || row >= List1->count()) return;
    const int g = m_model->currentGroup();
    const int caret = m_model->Choose(List1->item(row)->text());
    if (caret < 0) return;
    RefreshBoxes();
    // While this is set, FocusIn neither refills the list, which would lose the current row just
    // clicked, nor resets the caret.
    m_returning = true;
    FocusGroup(g, caret);
    m_returning = false;
}

// Handles a key pressed in box g before the line edit gets it. True swallows the key, false lets
// it go on. What is typed reaches the text only by way of the model.
bool formedit::BoxKeyPress(int g, QKeyEvent* key) {
    QLineEdit* box = mskcontent[g];
    switch (key->key()) {
    case Qt::Key_Delete:
    // The line edit would take a character out of the text itself, and the box would no longer
    // match its group in the model.
    case Qt::Key_Backspace: return true;
    case Qt::Key_Tab:
    case Qt::Key_Down: FocusGroup(m_model->NextGroup(g), 0); return true;
    case Qt::Key_Backtab:
    case Qt::Key_Up: FocusGroup(m_model->PreviousGroup(g), 0); return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End: {
        // SelectInBox selects the current character, which leaves the line edit's cursor behind
        // it. With offset 2 selected the cursor stands at 3, so the start of the selection gives
        // the true position, and Right goes to 3 rather than 4.
        const int k = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
        const int len = m_model->groups()[g].length;
        int next = k;
        if (key->key() == Qt::Key_Left) next = k - 1;
        else if (key->key() == Qt::Key_Right) next = k + 1;
        else if (key->key() == Qt::Key_Home) next = 0;
        else next = len - 1;
        SelectInBox(g, std::clamp(next, 0, std::max(0, len - 1)));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return false;  // the dialog's own keys
    default: break;
    }
    // Swallowing these combinations keeps paste, cut and undo from changing the text directly.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    const QString text = key->text();
    // Shift, function keys and others that yield no single character end here.
    if (text.size() != 1) return true;
    const int k = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    const CodedFieldEditor::Typed t = m_model->Type(g, k, text[0]);
    if (!t.accepted) return true;
    RefreshBoxes();
    // A group number of 0 or more sends typing on to the start of that group's box; otherwise the
    // caret stays in this box at the offset the model gave.
    if (t.focusGroup >= 0) FocusGroup(t.focusGroup, 0);
    else SelectInBox(g, t.caret);
    return true;
}

int formedit::ClickedOffset(int g, const QPoint& at) const {
    QLineEdit* box = mskcontent[g];
    const QString text = box->text();
    int k = std::clamp(box->cursorPositionAt(at), 0, std::max(0, m_model->groups()[g].length - 1));
    // In the blanks that end a box the caret goes to the first of them, where
    // typing goes on: a click anywhere in an empty box starts at its beginning.
    int firstTrailingBlank = int(text.size());
    while (firstTrailingBlank > 0 && text.at(firstTrailingBlank - 1) == QLatin1Char(' ')) --firstTrailingBlank;
    // In the text "ab" followed by three blanks, firstTrailingBlank is 2, so a click at offset 4
    // lands on 2 while one at offset 1 stays there. Without trailing blanks it equals the text
    // length and a click on a character is not moved.
    if (k > firstTrailingBlank) k = firstTrailingBlank;
    return k;
}

bool formedit::BoxMouse(int g, QMouseEvent* mouse) {
    QLineEdit* box = mskcontent[g];
    const int len = m_model->groups()[g].length;
    switch (mouse->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) return true;
        // The focus comes first: its FocusIn handler shows the list and puts the caret on 0, and
        // the clicked offset has to be set after that.
        if (!box->hasFocus()) box->setFocus(Qt::MouseFocusReason);
        m_pressOffset = ClickedOffset(g, mouse->position().toPoint());
        SelectInBox(g, m_pressOffset);
        return true;
    case QEvent::MouseMove: {
        // Dragging marks the characters from the pressed one to the one under
        // the mouse; typing then starts at the first of them.
        if (!(mouse->buttons() & Qt::LeftButton) || m_pressOffset < 0) return true;
        const int k = std::clamp(box->cursorPositionAt(mouse->position().toPoint()), 0, std::max(0, len - 1));
        // Dragging works both ways. Pressed at 4 and dragged to 1, from is 1 and to is 4, and the
        // selection starts at 1 with a length of 4.
        const int from = std::min(k, m_pressOffset), to = std::max(k, m_pressOffset);
        SelectInBox(g, from);
        if (to > from && to < box->text().size()) {
            // SelectInBox has already given the model the first marked offset. The wider selection
            // is made under the flag, or the caret move it causes would shrink it to one character
            // again.
            m_selecting = true;
            box->setSelection(from, to - from + 1);
            m_selecting = false;
        }
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // A double click marks the whole box; typing starts at its beginning.
        SelectInBox(g, 0);
        m_selecting = true;
        if (!box->text().isEmpty()) box->setSelection(0, int(box->text().size()));
        m_selecting = false;
        return true;
    case QEvent::MouseButtonRelease: m_pressOffset = -1; return true;
    default: return false;
    }
}

bool formedit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == List1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The filter runs before the list handles the press, so this is still the old row, which
        // the itemClicked handler compares with the clicked one.
        m_rowBeforePress = List1->currentRow();
        return false;
    }
    int box = -1;
    for (int i = 0; i < mskcontent.size(); ++i)
        if (mskcontent[i] == watched) box = i;
    if (box >= 0) {
        switch (event->type()) {
        case QEvent::KeyPress: return BoxKeyPress(box, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: return BoxMouse(box, static_cast<QMouseEvent*>(event));
        case QEvent::ShortcutOverride: {
            // Every key of a box is the box's (Tab included).
            auto* key = static_cast<QKeyEvent*>(event);
            // An accepted override makes Qt deliver the key as an ordinary KeyPress instead of
            // firing a shortcut, so it reaches BoxKeyPress.
            if (key->key() != Qt::Key_Escape && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
                event->accept();
            return false;
        }
        case QEvent::InputMethod:
        case QEvent::Drop: return true;
        case QEvent::FocusIn: {
            if (m_returning) return false;
            ScrollTo(box);
            ShowList(box);
            SelectInBox(box, 0);
            // The line edit selects all of its text on a focus by key after
            // this filter: the first character is selected again afterwards.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
                QMetaObject::invokeMethod(this, [this, box] {
                    // The call is queued, so the focus may have moved on by now and is tested
                    // again. A selection of just one character is left alone, which keeps a caret
                    // that was set in the meantime.
                    if (mskcontent[box]->hasFocus() && !mskcontent[box]->hasSelectedText()) SelectInBox(box, 0);
                    else if (mskcontent[box]->hasFocus() && mskcontent[box]->selectedText().size() > 1) SelectInBox(box, 0);
                }, Qt::QueuedConnection);
            return false;
        }
        default: return false;
        }
    }
    int cap = -1;
    for (int i = 0; i < lblcap.size(); ++i)
        if (lblcap[i] == watched) cap = i;
    if (cap >= 0 && event->type() == QEvent::MouseButtonPress) {
        // A click on a caption shows its group's list; the focus stays.
        ShowList(cap);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void formedit::OKButton_Click() {
    // RefreshBoxes keeps this line equal to the model's value, so its text is the edited result.
    valuestring = mskall->text();
    done(QDialog::Accepted);
}

void formedit::CancelButton_Click() {
    valuestring = QStringLiteral("||||");
    done(QDialog::Rejected);
}

void formedit::reject() { CancelButton_Click(); }

std::optional<QString> RunCodedFieldEditor(QWidget* parent, const CodedFieldRequest& request) {
    std::unique_ptr<formedit> dialog;
    try {
        // The constructor opens the store and loads the request, so failures of either are caught
        // here, before a dialog is shown.
        dialog = std::make_unique<formedit>(request, parent);
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
        return std::nullopt;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return std::nullopt;
    }
    dialog->exec();
    return dialog->result();
}
