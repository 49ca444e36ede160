/*
 * Builds the modal dialog that edits the update schedule and hands the boxes' texts to
 * SubmitScheduleForm, which decides whether they are stored. The constructor creates the widgets,
 * fills the lists and connects the signals, and loads the stored settings last because loading
 * writes into those widgets. While the dialog is open, choosing a mode greys or frees the boxes,
 * leaving the day or hour box checks it, and each edit of the minute box checks that one.
 * m_loading and m_checking silence these checks while the code itself changes texts or opens a
 * message. OK closes the dialog only when the submit result says so; otherwise the focus goes to
 * the box the result names.
 */
#include "update/ui/frmConTimePut.h"

#include "platform/resource_strings.h"
#include "platform/twips.h"
#include "platform/ui/dialog_guard.h"
#include "platform/user_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>

namespace {

QRect Twips(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace

// ---- ScheduleSpinButton

ScheduleSpinButton::ScheduleSpinButton(int low, int high, QWidget* parent)
    : QWidget(parent), m_low(low), m_high(high) {
    up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    // Holding an arrow down repeats its clicked signal, so StepBy runs again and again until the
    // button is released.
    up->setAutoRepeat(true);
    down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    connect(up, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(down, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

void ScheduleSpinButton::StepBy(int steps) {
    if (!m_buddy) return;
    bool ok = false;
    int value = m_buddy->text().toInt(&ok);
    // The step is clamped to the range: with 0 to 23, "23" stepped up stays 23 and "0" stepped
    // down stays 0. A typed "45" in a 1 to 31 box becomes 31 on either arrow. Text that is no
    // number, or an empty box, becomes the low end without a step.
    value = ok ? qBound(m_low, value + steps, m_high) : m_low;
    m_buddy->setText(QString::number(value));
}

void ScheduleSpinButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    up->setGeometry(0, 0, width(), half);
    // The lower arrow takes what the halving leaves over: a height of 25 gives 12 pixels above and
    // 13 below, with no gap.
    down->setGeometry(0, half, width(), height() - half);
}

// ---- frmConTimePut

frmConTimePut::frmConTimePut(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConTimePut"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto label = [this](const char* name, int l, int t, int w, int h) {
        auto* lbl = new QLabel(this);
        lbl->setObjectName(QString::fromLatin1(name));
        lbl->setGeometry(Twips(l, t, w, h));
        return lbl;
    };
    auto box = [this](const char* name, int l, int t, int w, int h) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(Twips(l, t, w, h));
        // Lets eventFilter see the box losing the focus. All three boxes get the filter, but only
        // the day and hour boxes are acted on there.
        edit->installEventFilter(this);
        return edit;
    };
    auto combo = [this](const char* name, int l, int t, int w, int h) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        // Return in the edit field must not add the typed text to the list. The field is editable
        // so that a stored text missing from the list can still be shown.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setGeometry(Twips(l, t, w, h));
        return c;
    };
    auto spin = [this](const char* name, int low, int high, QLineEdit* buddy, int l, int t) {
        auto* s = new ScheduleSpinButton(low, high, this);
        s->setObjectName(QString::fromLatin1(name));
        s->SetBuddy(buddy);
        s->setGeometry(Twips(l, t, 240, 375));
        return s;
    };

    lblcaption = label("lblcaption", 900, 200, 3800, 400);
    QFont captionFont = lblcaption->font();
    captionFont.setPointSizeF(11);
    lblcaption->setFont(captionFont);
    lblsel = label("lblsel", 300, 780, 1275, 255);
    cbosel = combo("cbosel", 1680, 720, 2475, 330);
    lblweek = label("lblweek", 300, 1160, 1275, 255);
    cboweek = combo("cboweek", 1680, 1095, 2475, 330);
    lbldate = label("lbldate", 300, 1540, 1275, 255);
    txtdate = box("txtdate", 1680, 1515, 1695, 330);
    // Each spin button starts where its box ends (1680 + 1695 = 3375) and needs the box to exist
    // already, as it is handed over as the buddy.
    spindate = spin("spindate", 1, 31, txtdate, 3375, 1500);
    Label1 = label("Label1", 3660, 1560, 615, 255);
    lbltime = label("lbltime", 300, 1920, 1275, 255);
    txthour = box("txthour", 1680, 1905, 1695, 330);
    spinhour = spin("spinhour", 0, 23, txthour, 3375, 1890);
    Label2 = label("Label2", 3660, 1980, 615, 255);
    txtminute = box("txtminute", 1680, 2310, 1695, 330);
    spinminute = spin("spinminute", 0, 59, txtminute, 3375, 2295);
    Label3 = label("Label3", 3660, 2400, 615, 255);

    cmdsubmit = new QPushButton(this);
    cmdsubmit->setObjectName(QStringLiteral("cmdsubmit"));
    cmdsubmit->setGeometry(Twips(780, 2940, 975, 375));
    // Neither button is auto-default, so Return typed in a box does not press OK or cancel.
    cmdsubmit->setAutoDefault(false);
    cmdcancel = new QPushButton(this);
    cmdcancel->setObjectName(QStringLiteral("cmdcancel"));
    cmdcancel->setGeometry(Twips(2880, 2940, 975, 375));
    cmdcancel->setAutoDefault(false);

    LayOutScheduleDialog();
    FillModeList();
    FillWeekdayList();

    // activated comes only from a choice by the user, not from setCurrentIndex, which is why
    // loading has to call ApplyMode itself.
    connect(cbosel, &QComboBox::activated, this, [this] { Guard([&] { cbosel_Click(); }); });
    connect(txtminute, &QLineEdit::textChanged, this, [this] {
        // textChanged also fires for setText, so m_loading keeps the loaded value from being
        // checked here. A value set by the spin button does pass through this check.
        if (!m_loading && !m_checking) Guard([&] { CheckMinuteBox(); });
    });
    connect(cmdsubmit, &QPushButton::clicked, this, [this] { Guard([&] { cmdsubmit_Click(); }); });
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);

    Guard([&] { LoadSettingsIntoBoxes(); });
}

void frmConTimePut::LayOutScheduleDialog() {
    setFixedSize(TwipsToPixels(4800), TwipsToPixels(4000));
    if (const QScreen* screen = QApplication::primaryScreen()) {
        // Centres the dialog in the part of the screen that task bars leave free. The fixed size
        // has to be set first, since rect() supplies the half width and height.
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    setWindowTitle(ResString(8107));
    lblcaption->setText(ResString(8112));
    lblsel->setText(ResString(8108));
    lblweek->setText(ResString(8109));
    lbldate->setText(ResString(8110));
    lbltime->setText(ResString(8111));
    Label1->setText(QStringLiteral("(日期)"));
    Label2->setText(QStringLiteral("(小时)"));
    Label3->setText(QStringLiteral("(分钟)"));
    cmdsubmit->setText(ResString(3041));
    cmdcancel->setText(ResString(3042));
}

void frmConTimePut::FillModeList() {
    cbosel->clear();
    cbosel->addItems({kModeNone, kModeMonthly, kModeWeekly});
}

void frmConTimePut::FillWeekdayList() {
    cboweek->clear();
    cboweek->addItems(WeekdayNames());
}

void frmConTimePut::LoadSettingsIntoBoxes() {
    m_loading = true;
    const ScheduleForm form = LoadScheduleSettings();
    for (const auto& [combo, text] : {std::pair{cbosel, form.mode}, std::pair{cboweek, form.weekday}}) {
        // findText gives -1 for a text not in the list, which clears the selection. The edit text
        // is set afterwards, because changing the index would overwrite it.
        combo->setCurrentIndex(int(combo->findText(text)));
        combo->setEditText(text);
    }
    txtdate->setText(form.day);
    txthour->setText(form.hour);
    txtminute->setText(form.minute);
    // The mode is empty when the schedule is on but neither monthly nor weekly is set;
    // LoadScheduleSettings has then shown its message, and the boxes stay enabled as built.
    if (!form.mode.isEmpty()) ApplyMode(form.mode);
    m_loading = false;
}

void frmConTimePut::ApplyMode(const QString& mode) {
    const ScheduleEnables e = ModeEnables(mode);
    // The mode field can hold typed text, so an unknown mode leaves the boxes as they are. For a
    // known one, each spin button follows its box, and the hour and minute share one switch.
    if (!e.known) return;
    cboweek->setEnabled(e.weekday);
    txtdate->setEnabled(e.day);
    spindate->setEnabled(e.day);
    txthour->setEnabled(e.time);
    txtminute->setEnabled(e.time);
    spinhour->setEnabled(e.time);
    spinminute->setEnabled(e.time);
}

void frmConTimePut::cbosel_Click() { ApplyMode(cbosel->currentText()); }

void frmConTimePut::SelectBox(QLineEdit* box, bool fromSecond) {
    // QLineEdit selects its whole text by itself on a Tab focus but not for this reason, so the
    // selection made below is the one that counts.
    box->setFocus(Qt::OtherFocusReason);
    const int length = int(box->text().size());
    // With fromSecond the first character stays unselected: "321" selects "21". The qMin and qMax
    // keep an empty text at start 0, length 0.
    if (fromSecond)
        box->setSelection(qMin(1, length), qMax(0, length - 1));
    else
        box->selectAll();
}

void frmConTimePut::FocusBox(ScheduleBox box) {
    switch (box) {
    case ScheduleBox::Day: {
        const qsizetype n = txtdate->text().size();
        // A wrong day of one or two characters, such as "45", is selected whole; an empty or
        // longer text is selected from its second character.
        SelectBox(txtdate, n == 0 || n > 2);
        break;
    }
    case ScheduleBox::Hour:
        SelectBox(txthour, false);
        break;
    case ScheduleBox::Minute:
        SelectBox(txtminute, false);
        break;
    case ScheduleBox::Weekday:
        cboweek->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
}

bool frmConTimePut::CheckDayBox() {
    if (DayBoxPasses(txtdate->text())) return true;
    // The flag covers both the message and the refocusing. Suppose Tab leads from a bad day box to
    // a bad hour box: putting the focus back makes the hour box lose it, and without the flag the
    // two checks would answer each other with messages.
    m_checking = true;
    MsgBox(BoxRangeMessage(ScheduleBox::Day), vbOKOnly, ProductTitle());
    FocusBox(ScheduleBox::Day);
    m_checking = false;
    return false;
}

bool frmConTimePut::CheckHourBox() {
    if (HourBoxPasses(txthour->text())) return true;
    m_checking = true;
    MsgBox(BoxRangeMessage(ScheduleBox::Hour), vbOKOnly, ProductTitle());
    FocusBox(ScheduleBox::Hour);
    m_checking = false;
    return false;
}

// Runs on every edit instead of on leaving the box, so an emptied box or a third digit brings the
// message at once.
bool frmConTimePut::CheckMinuteBox() {
    if (MinuteBoxPasses(txtminute->text())) return true;
    m_checking = true;
    MsgBox(BoxRangeMessage(ScheduleBox::Minute), vbOKOnly, ProductTitle());
    FocusBox(ScheduleBox::Minute);
    m_checking = false;
    return false;
}

bool frmConTimePut::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !m_loading && !m_checking &&
        (watched == txtdate || watched == txthour)) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        // A message box or another window taking the focus is no leaving of
        // the box; OK checks every box itself and 取消 writes nothing.
        QWidget* next = QApplication::focusWidget();
        // Qt updates focusWidget() before it sends FocusOut, so next is already the widget that
        // receives the focus.
        const bool toButton = next == cmdsubmit || next == cmdcancel;
        if (focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason && !toButton) {
            // A box greyed by the current mode is not checked, since its text plays no part in
            // that mode.
            if (watched == txtdate && txtdate->isEnabled()) Guard([&] { CheckDayBox(); });
            if (watched == txthour && txthour->isEnabled()) Guard([&] { CheckHourBox(); });
        }
    }
    // The event is passed on whatever the check found, so the box still handles its own loss of
    // focus.
    return QDialog::eventFilter(watched, event);
}

void frmConTimePut::cmdsubmit_Click() {
    ScheduleForm form;
    // All texts are collected whatever the mode; SubmitScheduleForm picks those the mode uses.
    form.mode = cbosel->currentText();
    form.weekday = cboweek->currentText();
    form.day = txtdate->text();
    form.hour = txthour->text();
    form.minute = txtminute->text();
    // SubmitScheduleForm may open messages of its own, and the focus changes they cause must not
    // start a box check on top.
    m_checking = true;
    const ScheduleSubmit result = SubmitScheduleForm(form);
    m_checking = false;
    if (result.closes) {
        accept();
        return;
    }
    FocusBox(result.focus);
}

void ShowScheduleDialog(QWidget* parent) {
    frmConTimePut dialog(parent);
    // Blocks until the dialog closes. The result is not needed, because an accepted form has
    // already been written to the settings.
    dialog.exec();
}
