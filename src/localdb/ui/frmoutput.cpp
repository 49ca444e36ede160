/*
 * Builds the export dialog in code and turns its controls into a LocalExportFilter for the caller.
 * The constructor makes the controls, and exec() runs Load() before each showing to fit them to
 * the user's right. The OK handler collects the choice through ChosenFilter(), tests it against
 * the local database and hands it over in Trans_filter only when rows match. The caller has to
 * look at okflag first, since the other results count only when it is true.
 */
#include "localdb/ui/frmoutput.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/ui/dialog_guard.h"
#include "platform/user_prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// A period box: at most eight digits (yyyymmdd).
QLineEdit* DateBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(8);
    // The pattern limits the characters, not the length: an empty box or a short entry such as
    // "2024" is accepted as well and reaches the filter as typed.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), box));
    box->setPlaceholderText(QStringLiteral("YYYYMMDD"));
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16);
    return box;
}

QRadioButton* Option(QWidget* parent, const QString& name, const QString& caption) {
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(name);
    return o;
}

}  // namespace

frmoutput::frmoutput(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmoutput"));
    setWindowTitle(QStringLiteral("导出对话框"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    // The day or the period.
    frmdate = new QGroupBox(QStringLiteral("选择时间段"), this);
    frmdate->setObjectName(QStringLiteral("frmdate"));
    optdate[0] = Option(frmdate, QStringLiteral("optdate0"), QStringLiteral("当天"));
    optdate[1] = Option(frmdate, QStringLiteral("optdate1"), QStringLiteral("时间段"));
    // The ids 0 and 1 given here arrive as the index in optdate_Click, so they must match the
    // positions in optdate.
    auto* dateGroup = new QButtonGroup(frmdate);
    dateGroup->addButton(optdate[0], 0);
    dateGroup->addButton(optdate[1], 1);
    picdate = new QWidget(frmdate);
    picdate->setObjectName(QStringLiteral("picdate"));
    mskstart = DateBox(picdate, "mskstart");
    mskend = DateBox(picdate, "mskend");
    auto* period = new QGridLayout(picdate);
    period->setContentsMargins(16, 0, 0, 0);
    period->addWidget(new QLabel(QStringLiteral("起始时间"), picdate), 0, 0);
    period->addWidget(mskstart, 0, 1);
    period->addWidget(new QLabel(QStringLiteral("终止时间"), picdate), 1, 0);
    period->addWidget(mskend, 1, 1);
    period->addWidget(new QLabel(QStringLiteral("(格式为：YYYYMMDD)"), picdate), 2, 0, 1, 2);
    period->setColumnStretch(2, 1);
    auto* dateLayout = new QVBoxLayout(frmdate);
    auto* dateOptions = new QHBoxLayout;
    dateOptions->addWidget(optdate[0]);
    dateOptions->addWidget(optdate[1]);
    dateOptions->addStretch();
    dateLayout->addLayout(dateOptions);
    dateLayout->addWidget(picdate);

    // Whose records.
    frmout = new QGroupBox(this);
    frmout->setObjectName(QStringLiteral("frmout"));
    optuser[0] = Option(frmout, QStringLiteral("optuser0"), QStringLiteral("导出本用户记录"));
    optuser[1] = Option(frmout, QStringLiteral("optuser1"), QStringLiteral("导出所有记录"));
    // Nothing is connected to this group; ChosenFilter() reads the buttons when the user confirms.
    auto* userGroup = new QButtonGroup(frmout);
    userGroup->addButton(optuser[0], 0);
    userGroup->addButton(optuser[1], 1);
    auto* userLayout = new QHBoxLayout(frmout);
    userLayout->addWidget(optuser[0]);
    userLayout->addWidget(optuser[1]);
    userLayout->addStretch();

    // Which records and how they are written.
    cbomarctype = new QComboBox(this);
    cbomarctype->setObjectName(QStringLiteral("cbomarctype"));
    cbomarctype->addItems({QStringLiteral("usmarc"), QStringLiteral("cnmarc")});
    cbolanguage = new QComboBox(this);
    cbolanguage->setObjectName(QStringLiteral("cbolanguage"));
    // The chosen text itself leaves the dialog as Trans_lan, and mnuoutputdata_Click passes it to
    // GetCodecCharset, so a changed caption here changes what that call receives.
    cbolanguage->addItems({QStringLiteral("GBK"), QStringLiteral("unicode(UCS-2)"), QStringLiteral("unicode(UTF-8)")});
    // Left empty here because the entries depend on the user's right; Load() fills it.
    cboouttype = new QComboBox(this);
    cboouttype->setObjectName(QStringLiteral("cboouttype"));
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("MARC格式"), this), 0, 0);
    lists->addWidget(cbomarctype, 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("导出字符集"), this), 1, 0);
    lists->addWidget(cbolanguage, 1, 1);
    lists->addWidget(new QLabel(QStringLiteral("导出记录类型"), this), 2, 0);
    lists->addWidget(cboouttype, 2, 1);
    lists->setColumnStretch(1, 1);

    chkall = new QCheckBox(QStringLiteral("无条件导出所有记录"), this);
    chkall->setObjectName(QStringLiteral("chkall"));
    chkdel = new QCheckBox(QStringLiteral("导出后删除"), this);
    chkdel->setObjectName(QStringLiteral("chkdel"));

    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Without this the button would become the default one on taking the focus, and Enter would
    // cancel instead of confirming.
    CancelButton->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();

    auto* choices = new QVBoxLayout;
    choices->addWidget(frmdate);
    choices->addWidget(frmout);
    choices->addLayout(lists);
    choices->addWidget(chkall);
    choices->addWidget(chkdel);
    auto* main = new QHBoxLayout(this);
    main->addLayout(choices, 1);
    main->addLayout(buttons);
    // Keeps the dialog at the size its contents ask for, so the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);

    optdate[0]->setChecked(true);
    // Set by hand to match "当天": setChecked() does not emit idClicked, so optdate_Click does not
    // run for the initial choice.
    picdate->setEnabled(false);
    optuser[0]->setChecked(true);
    connect(dateGroup, &QButtonGroup::idClicked, this, &frmoutput::optdate_Click);
    // This handler goes through Guard because it reaches the database: RequireLocalDatabase can
    // throw a RuntimeError, and an exception must not escape from a Qt slot.
    connect(OKButton, &QPushButton::clicked, this, [this] { Guard([this] { OKButton_Click(); }); });
    connect(CancelButton, &QPushButton::clicked, this, &frmoutput::CancelButton_Click);
}

// Load() has to come first, as cboouttype has no entries until it has run.
int frmoutput::exec() {
    Load();
    return QDialog::exec();
}

// Resets the three lists on each run, while the date choice, the period boxes and chkdel keep what
// they held.
void frmoutput::Load() {
    const bool full = AppState().n_userright >= 2;
    optuser[1]->setEnabled(full);
    chkall->setEnabled(full);
    // Disabling a control does not uncheck it, so a choice left from a higher right is taken back
    // here.
    if (!full) {
        optuser[0]->setChecked(true);
        chkall->setChecked(false);
    }
    // Cleared first, or a second exec() would add the same entries again.
    cboouttype->clear();
    cboouttype->addItem(QStringLiteral("全部状态的记录"), int(LocalExportType::All));
    cboouttype->addItem(QStringLiteral("编辑状态的记录"), int(LocalExportType::Edit));
    // The list has two or three entries depending on the right, so each carries its
    // LocalExportType as item data and the position is not used as the type.
    if (full) cboouttype->addItem(QStringLiteral("校对状态的记录"), int(LocalExportType::Proof));
    cboouttype->setCurrentIndex(0);
    cbolanguage->setCurrentIndex(0);
    // Chosen by text because "cnmarc" is the second entry, not the first.
    cbomarctype->setCurrentText(QStringLiteral("cnmarc"));
}

void frmoutput::optdate_Click(int index) { picdate->setEnabled(index != 0); }

// A disabled control counts as not chosen, whatever its check mark says. With a right of 1,
// everything is false and ownRecords is true. The day and both period texts are filled in
// whichever option is set; the flag today tells which of them is meant.
LocalExportFilter frmoutput::ChosenFilter() const {
    LocalExportFilter f;
    f.everything = chkall->isEnabled() && chkall->isChecked();
    f.today = optdate[0]->isChecked();
    f.todayDate = today.toString(QStringLiteral("yyyyMMdd"));
    f.periodStart = mskstart->text();
    f.periodEnd = mskend->text();
    f.ownRecords = !(optuser[1]->isEnabled() && optuser[1]->isChecked());
    f.userid = QString::number(AppState().n_userid);
    f.marctype = cbomarctype->currentText();
    f.type = LocalExportType(cboouttype->currentData().toInt());
    return f;
}

// Tests the choice before closing. The filter and the delete flag are handed over only after rows
// were found, and okflag is set before accept() ends the dialog.
void frmoutput::OKButton_Click() {
    Trans_lan = cbolanguage->currentText();
    const LocalExportFilter f = ChosenFilter();
    const std::shared_ptr<Database> db = RequireLocalDatabase();
    if (!LocalExportHasRows(*db, f)) {
        // Yes gives up the export and closes the dialog; No leaves it open with the controls
        // unchanged, so the user can adjust the choice and confirm again.
        if (MsgBox(QStringLiteral("没找到记录，是否要停止导出操作？"), vbYesNo) == vbYes) {
            okflag = false;
            reject();
        }
        return;
    }
    // Hands over the very filter that was tested instead of reading the controls again, so the
    // export and the deletion after it work from the same conditions.
    Trans_filter = f;
    DelFlag = chkdel->isChecked();
    okflag = true;
    accept();
}

void frmoutput::CancelButton_Click() {
    okflag = false;
    reject();
}
