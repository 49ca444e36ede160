/*
 * Runs one shared upload-options dialog that is reused for each showing. The caller sets
 * specialflag and dbtype, calls ShowModal, and then reads okflag and the three result members.
 * ShowModal resets the buttons, Form_Load applies the inputs, and exec() blocks until the dialog
 * closes. The two push buttons leave through Close, the close box and Escape through reject; both
 * paths copy the selection with Form_Unload, and m_closing keeps that to one copy per showing.
 */
#include "submission/ui/frmuploadstatus.h"

#include "platform/twips.h"
#include "submission/upload_targets.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {
// A QPointer turns null when the dialog is destroyed, so Instance then makes a new one instead of
// using a dead pointer.
QPointer<frmuploadstatus> g_instance;

// Places a widget by twips.
void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

// The form's client area: its outer size at design less the title bar and
// borders (about 405 twips high, 90 wide).
constexpr int kClientWidth = 5595 - 90;
constexpr int kClientHeight = 4665 - 405;
// In server mode picserver moves up to 30 and is 1695 high, so it ends at 1725, within these 1795
// twips.
constexpr int kServerClientHeight = 2200 - 405;

QRadioButton* Option(const QString& caption, QWidget* parent, const QString& name, int left, int top) {
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    Place(b, left, top, 1800, 330);
    return b;
}

// Qt makes radio buttons exclusive among those with the same parent, so each box holds one
// independent choice.
QGroupBox* Frame(QWidget* parent, const QString& name, int left, int top, int width, int height, double points) {
    auto* f = new QGroupBox(parent);
    f->setObjectName(name);
    QFont font = f->font();
    font.setPointSizeF(points);
    f->setFont(font);
    Place(f, left, top, width, height);
    return f;
}
}  // namespace

frmuploadstatus& frmuploadstatus::Instance() {
    if (!g_instance) g_instance = new frmuploadstatus;
    return *g_instance;
}

// References obtained from Instance before this call are dead afterwards; the next Instance call
// starts with default members.
void frmuploadstatus::ResetInstance() {
    delete g_instance.data();
    g_instance = nullptr;
}

frmuploadstatus::frmuploadstatus(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmuploadstatus"));
    setWindowTitle(QStringLiteral("上载状态设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QFont formFont(QStringLiteral("宋体"));
    formFont.setPointSizeF(10.5);
    setFont(formFont);

    picdb = new QWidget(this);
    picdb->setObjectName(QStringLiteral("picdb"));
    Place(picdb, 150, 30, 5295, 2415);
    Label1_0 = new QLabel(QStringLiteral("客户端临时库选项"), picdb);
    Label1_0->setObjectName(QStringLiteral("Label1_0"));
    Place(Label1_0, 240, 0, 2400, 330);

    Frame1 = Frame(picdb, QStringLiteral("Frame1"), 180, 360, 2175, 1875, 10.5);
    opbeditstatus[0] = Option(QStringLiteral("新增记录"), Frame1, QStringLiteral("opbeditstatus_0"), 330, 450);
    opbeditstatus[1] = Option(QStringLiteral("修改记录"), Frame1, QStringLiteral("opbeditstatus_1"), 360, 1140);

    Frame3 = Frame(picdb, QStringLiteral("Frame3"), 2670, 360, 2175, 1875, 9.75);
    // The index is the result value, not the place on screen: option 2 (top 810) stands between 0
    // (360) and 1 (1290).
    opbfinishstatus[0] = Option(QStringLiteral("未编辑完成"), Frame3, QStringLiteral("opbfinishstatus_0"), 240, 360);
    opbfinishstatus[1] = Option(QStringLiteral("编辑完成"), Frame3, QStringLiteral("opbfinishstatus_1"), 240, 1290);
    opbfinishstatus[2] = Option(QStringLiteral("需重新编辑"), Frame3, QStringLiteral("opbfinishstatus_2"), 240, 810);

    picserver = new QWidget(this);
    picserver->setObjectName(QStringLiteral("picserver"));
    Place(picserver, 150, 2490, 5295, 1695);
    Label1_1 = new QLabel(QStringLiteral("编码选项"), picserver);
    Label1_1->setObjectName(QStringLiteral("Label1_1"));
    Place(Label1_1, 270, 30, 2400, 300);

    Frame2 = Frame(picserver, QStringLiteral("Frame2"), 210, 330, 2175, 1305, 9.75);
    opblanguage[0] = Option(QStringLiteral("GBK"), Frame2, QStringLiteral("opblanguage_0"), 120, 120);
    opblanguage[1] = Option(QStringLiteral("unicode(UCS-2)"), Frame2, QStringLiteral("opblanguage_1"), 120, 480);
    opblanguage[2] = Option(QStringLiteral("unicode(UTF-8)"), Frame2, QStringLiteral("opblanguage_2"), 120, 840);

    OKButton = new QPushButton(QStringLiteral("确定"), picserver);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    Place(OKButton, 3600, 390, 1005, 375);
    cancelbutton = new QPushButton(QStringLiteral("取消"), picserver);
    cancelbutton->setObjectName(QStringLiteral("cancelbutton"));
    // Enter always means 确定: a button pressed at an earlier showing keeps
    // the focus in this shared dialog, and a button that took the default
    // with the focus would make Enter press it instead.
    OKButton->setAutoDefault(false);
    cancelbutton->setAutoDefault(false);
    Place(cancelbutton, 3600, 960, 1005, 375);

    // clicked, unlike toggled, is not sent by setChecked, so the resets in ShowModal do not run
    // opbeditstatus_Click.
    for (int i = 0; i < 2; ++i)
        connect(opbeditstatus[i], &QRadioButton::clicked, this, [this, i] { opbeditstatus_Click(i); });
    connect(OKButton, &QPushButton::clicked, this, &frmuploadstatus::OKButton_Click);
    connect(cancelbutton, &QPushButton::clicked, this, &frmuploadstatus::cancelbutton_Click);
}

void frmuploadstatus::ShowModal() {
    // A fresh showing starts from the design selection.
    opbeditstatus[0]->setChecked(true);
    opbfinishstatus[1]->setChecked(true);
    opblanguage[0]->setChecked(true);
    // An earlier showing may have left the frame disabled after "修改记录".
    Frame2->setEnabled(true);
    m_closing = false;
    // Comes after the resets, because its charset preset must replace the GBK selection made
    // above.
    Form_Load();
    exec();
}

void frmuploadstatus::Form_Load() {
    okflag = false;
    const bool server = dbtype == QLatin1String("server");
    picdb->setVisible(!server);
    picserver->move(TwipsToPixels(150), TwipsToPixels(server ? 30 : 2490));
    setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(server ? kServerClientHeight : kClientHeight));
    // A preset outside 0 to 2 leaves GBK selected; a specialflag of 2, for example, selects UTF-8.
    const int preset = specialflag == -1 ? DefaultUploadCharsetOption() : specialflag;
    if (preset >= 0 && preset <= 2) opblanguage[preset]->setChecked(true);
}

// With specialflag 1, picking "修改记录" returns the charset to UCS-2 and locks the frame; "新增记录"
// unlocks it and keeps UCS-2 selected until the user changes it. With -1 the charset stays free
// for both.
void frmuploadstatus::opbeditstatus_Click(int index) {
    if (specialflag == -1) return;
    if (index == 1) {
        if (specialflag >= 0 && specialflag <= 2) opblanguage[specialflag]->setChecked(true);
        Frame2->setEnabled(false);
    } else {
        Frame2->setEnabled(true);
    }
}

void frmuploadstatus::OKButton_Click() { Close(true); }

void frmuploadstatus::cancelbutton_Click() { Close(false); }

// m_closing is set first, so a reject() arriving while the dialog closes does not unload again.
// The results are written before done() reports the outcome.
void frmuploadstatus::Close(bool ok) {
    m_closing = true;
    hide();
    okflag = ok;
    Form_Unload();
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

void frmuploadstatus::reject() {
    // The unload goes on with okflag as the load set it.
    if (!m_closing) {
        m_closing = true;
        // Must precede QDialog::reject, which ends exec() and so lets the caller of ShowModal read
        // the members.
        Form_Unload();
    }
    QDialog::reject();
}

// The last option of each group is inferred when the others are unchecked. In server mode the
// hidden options keep their reset state, giving 0 for the edit status and 1 for the finish status.
void frmuploadstatus::Form_Unload() {
    opbeditstatusflag = opbeditstatus[0]->isChecked() ? 0 : 1;
    opbfinishstatusflag = opbfinishstatus[0]->isChecked() ? 0 : opbfinishstatus[1]->isChecked() ? 1 : 2;
    opblanguageflag = opblanguage[0]->isChecked() ? 0 : opblanguage[1]->isChecked() ? 1 : 2;
}
