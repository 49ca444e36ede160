/*
 * Shows one pinyin question as a modal borderless window and brings the answer back as a string.
 * ChoosePinyin builds a window for the question, SetQuestion fills and sizes it, and exec() runs
 * until TakeShownReading or reject has stored choice_py. Both ways out close the dialog as
 * accepted, so the answer is read from choice_py and not from the result of exec(). The keys are
 * handled in eventFilter, which watches the combo box and its dropped list separately, because
 * either can hold the focus.
 */
#include "aids/ui/frmpyts.h"

#include "platform/twips.h"
#include "platform/ui/plain_text.h"
#include "platform/user_prompts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

constexpr int kDesignHeight = 1485;
constexpr int kLabelWidth = 700;
constexpr int kListWidth = 1600;

QFont Song(double points) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    return f;
}

}  // namespace

frmpyts::frmpyts(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmpyts"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setModal(true);
    setAutoFillBackground(true);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    silver.setColor(QPalette::WindowText, Qt::blue);
    setPalette(silver);

    Frame1 = new QGroupBox(QStringLiteral("选择拼音"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFont(Song(10.5));
    Frame1->setPalette(silver);
    Text1 = new QPlainTextEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setFont(Song(10.5));
    // The text is only shown: the keys belong to the list of readings.
    Text1->setFocusPolicy(Qt::NoFocus);
    lbl1 = new QLabel(Frame1);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setAlignment(Qt::AlignCenter);
    lbl1->setFont(Song(21.75));
    lbl1->setPalette(silver);
    cmb1 = new QComboBox(Frame1);
    cmb1->setObjectName(QStringLiteral("cmb1"));
    cmb1->setFont(Song(10.5));
    cmb1->installEventFilter(this);
    cmb1->view()->installEventFilter(this);
    setFocusProxy(cmb1);
}

void frmpyts::SetQuestion(const PinyinQuestion& q, int gridTop) {
    cmb1->clear();
    cmb1->addItems(q.readings);
    // With no readings value(0) is an empty string, so leaving the window by Escape then gives an
    // empty choice.
    m_preselected = q.readings.value(0);
    cmb1->setCurrentIndex(q.readings.isEmpty() ? -1 : 0);
    Frame1->setTitle(q.caption);
    Text1->setPlainText(q.text);
    ShowPlainLine(lbl1, q.item);
    // lbl1 is at least its design width, wider for a word that needs it.
    const int itemWidth = PixelsToTwips(QFontMetrics(lbl1->font()).horizontalAdvance(q.item) + 8);
    // The other widths grow from the label's. At the minimum of 700 twips the frame is 700 + 1600
    // + 140 = 2440, the shape 2570 and the window 2580; the list then runs from 760 to 2360,
    // inside the frame.
    const int labelWidth = std::max(kLabelWidth, itemWidth);
    const int frameWidth = labelWidth + kListWidth + 140;
    const int shapeWidth = frameWidth + 130;
    const int windowWidth = shapeWidth + 10;
    Frame1->setGeometry(TwipsToPixels(65), TwipsToPixels(45), TwipsToPixels(frameWidth), TwipsToPixels(1395));
    Text1->setGeometry(TwipsToPixels(20), TwipsToPixels(300), TwipsToPixels(frameWidth - 40), TwipsToPixels(420));
    lbl1->setGeometry(TwipsToPixels(60), TwipsToPixels(780), TwipsToPixels(labelWidth), TwipsToPixels(540));
    cmb1->setGeometry(TwipsToPixels(60 + labelWidth), TwipsToPixels(870), TwipsToPixels(kListWidth), TwipsToPixels(360));
    setFixedSize(TwipsToPixels(windowWidth), TwipsToPixels(kDesignHeight));
    QPoint at(TwipsToPixels(300), gridTop + TwipsToPixels(1200));
    // A dialog is a top-level window, so move() needs screen coordinates; without a parent the
    // offset itself serves as the screen position.
    if (parentWidget()) at = parentWidget()->mapToGlobal(at);
    move(at);
}

void frmpyts::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    cmb1->setFocus(Qt::ActiveWindowFocusReason);
}

void frmpyts::TakeShownReading() {
    const QString text = cmb1->currentText();
    if (text.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("请选择一个拼音"), vbOKOnly, ProductTitle());
        return;
    }
    choice_py = text;
    cmb1->hidePopup();
    accept();
}

bool frmpyts::eventFilter(QObject* watched, QEvent* event) {
    const auto isEnter = [](QEvent* e) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    };
    if (watched == cmb1 && event->type() == QEvent::FocusIn) {
        // The list drops down when the focus comes to it, not again when the
        // dropped list closes and hands the focus back.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, [this] {
                // This runs queued, after the focus change is finished. By then the window may be
                // closed or the focus elsewhere, hence both checks.
                if (cmb1->hasFocus() && isVisible()) cmb1->showPopup();
            }, Qt::QueuedConnection);
    }
    if (watched == cmb1->view() && event->type() == QEvent::KeyPress && isEnter(event)) {
        // Enter in the dropped list takes the reading it marks.
        const QModelIndex marked = cmb1->view()->currentIndex();
        // While the list is down its marked row need not be the box's current one, so it is made
        // current before TakeShownReading reads the box.
        if (marked.isValid()) cmb1->setCurrentIndex(marked.row());
        cmb1->hidePopup();
        TakeShownReading();
        return true;
    }
    if (watched == cmb1 && event->type() == QEvent::KeyPress) {
        if (isEnter(event)) {
            TakeShownReading();
            return true;
        }
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog calls this for Escape and for closing the window, so choice_py is set on those ways out
// as well.
void frmpyts::reject() {
    // Closing without Enter keeps the reading that was preselected.
    choice_py = m_preselected;
    cmb1->hidePopup();
    QDialog::accept();
}

void frmpyts::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Shape1: a magenta border, two pixels wide, around the frame.
    QPainter p(this);
    // The pen is centred on the line, so the rectangle is drawn one pixel in: a two-pixel stroke
    // then covers pixels 0 and 1 at the left edge and nothing is cut off.
    p.setPen(QPen(Qt::magenta, 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

QString PinyinChooserDialog::ChoosePinyin(const PinyinQuestion& question) {
    frmpyts dialog(m_parent);
    dialog.SetQuestion(question, m_gridTop);
    dialog.exec();
    return dialog.choice_py;
}
