/*
 * Lays out three fixed-size modal dialogs in code and carries their answers back. frmISBN and
 * frmcbd share one IsbnHandOver by reference: the caller puts the prefix in str_isbnpub, frmISBN
 * shows it and overwrites it with the answer, and frmcbd, opened from frmISBN on the same
 * ReferenceStore, returns its place through str_cbd. Their click handlers check the input first,
 * then write to the store, and change the hand-over and close last, so refused input leaves the
 * dialog open with nothing stored. frminputcode works apart from these: typestr chooses its mode
 * and must be set before exec().
 */
#include "aids/ui/isbn_dialogs.h"

#include "aids/reference_store.h"
#include "platform/error_reporter.h"
#include "platform/twips.h"
#include "platform/ui/dialog_guard.h"
#include "platform/user_prompts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QRect Twips(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

QLabel* Label(QWidget* parent, const QString& text, const QRect& at) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(at);
    return l;
}

QLineEdit* Box(QWidget* parent, const char* name, const QRect& at, int maxLength = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(at);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name, const QRect& at) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(at);
    // QDialog makes its push buttons auto-default, and Enter in a line edit would then press one.
    // With this off, Enter clicks nothing unless a button is made the default, as frminputcode
    // does with cmdOK.
    b->setAutoDefault(false);
    return b;
}

// Returns void, so a handler can show a message and leave in one statement with return Say(...).
void Say(const char* text) { MsgBox(QString::fromUtf8(text), vbOKOnly, ProductTitle()); }

constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

}  // namespace

// ---------------------------------------------------------------------------
// frmISBN

frmISBN::frmISBN(IsbnHandOver& hand, QWidget* parent) : QDialog(parent), m_hand(hand) {
    setObjectName(QStringLiteral("frmISBN"));
    setWindowTitle(QStringLiteral("ISBN录入窗口"));
    setWindowFlags(kDialogFlags);
    setModal(true);
    Label(this, QStringLiteral("ISBN"), Twips(240, 270, 1000, 300));
    txt_isbn = Box(this, "txt_isbn", Twips(1320, 240, 2400, 345));
    txt_isbn->setEnabled(false);
    Label(this, QStringLiteral("出版地"), Twips(240, 750, 1000, 300));
    cmb_cbd = new QComboBox(this);
    cmb_cbd->setObjectName(QStringLiteral("cmb_cbd"));
    cmb_cbd->setEditable(true);
    cmb_cbd->setInsertPolicy(QComboBox::NoInsert);
    // CompletePlace does the completing; the combo box's built-in completer would work on the same
    // edit line.
    cmb_cbd->setCompleter(nullptr);
    cmb_cbd->setMaxVisibleItems(12);
    cmb_cbd->setGeometry(Twips(1320, 720, 2400, 345));
    cmd_addcbd = Button(this, QStringLiteral("增加"), "cmd_addcbd", Twips(3840, 705, 800, 375));
    Label(this, QStringLiteral("出版社"), Twips(240, 1230, 1000, 300));
    txt_cbs = Box(this, "txt_cbs", Twips(1320, 1200, 3320, 345));
    Label(this, QStringLiteral("出版社简称"), Twips(240, 1710, 1000, 300));
    txt_npub = Box(this, "txt_npub", Twips(1320, 1680, 3320, 345), 12);
    Label(this, QStringLiteral("WWW地址"), Twips(240, 2190, 1000, 300));
    txt_www = Box(this, "txt_www", Twips(1320, 2160, 3320, 345), 12);
    cmd_add = Button(this, QStringLiteral("增加"), "cmd_add", Twips(1320, 2760, 1100, 400));
    cmd_cancel = Button(this, QStringLiteral("取消"), "cmd_cancel", Twips(2880, 2760, 1100, 400));
    setFixedSize(TwipsToPixels(4920), TwipsToPixels(3480));

    connect(cmd_addcbd, &QPushButton::clicked, this, [this] { Guard([this] { cmd_addcbd_Click(); }); });
    connect(cmd_add, &QPushButton::clicked, this, [this] { Guard([this] { cmd_add_Click(); }); });
    connect(cmd_cancel, &QPushButton::clicked, this, [this] { cmd_cancel_Click(); });
    // textEdited comes only from the user's editing, not from setText, so the text CompletePlace
    // writes does not call it again.
    connect(cmb_cbd->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& typed) { Guard([&] { CompletePlace(typed); }); });

    // Load: the prefix and every place.
    txt_isbn->setText(m_hand.str_isbnpub);
    // If Open() throws, m_store stays null: the dialog can still be shown, but CompletePlace,
    // cmd_addcbd_Click and cmd_add_Click return without touching the store.
    try {
        m_store = ReferenceStore::Open();
        cmb_cbd->addItems(m_store->DistinctPlaces());
        // Adding items to an empty combo box selects the first one. The place has to start out
        // blank so that cmd_add_Click can tell that none was chosen.
        cmb_cbd->setCurrentIndex(-1);
        cmb_cbd->setEditText(QString());
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

frmISBN::~frmISBN() = default;

void frmISBN::CompletePlace(const QString& typed) {
    if (m_completing || !m_store) return;
    // A deletion is left as it is, so that the box can be emptied.
    const bool deleting = m_lastTyped.startsWith(typed) && typed.size() < m_lastTyped.size();
    m_lastTyped = typed;
    if (typed.isEmpty() || deleting) return;
    m_completing = true;
    QLineEdit* edit = cmb_cbd->lineEdit();
    const std::optional<QString> place = m_store->FirstPlaceStartingWith(typed);
    if (place) {
        edit->setText(*place);
        // The completed part stays selected: the next key typed replaces it.
        edit->setSelection(static_cast<int>(typed.size()), static_cast<int>(place->size() - typed.size()));
    } else if (cmb_cbd->count() > 0) {
        // No place begins with the text: the list's first entry is put in fully selected, so the
        // next key starts afresh.
        edit->setText(cmb_cbd->itemText(0));
        edit->selectAll();
    }
    // Keeps the completed text, not the typed one, because the next call compares against what the
    // box last showed.
    m_lastTyped = edit->text();
    m_completing = false;
}

void frmISBN::cmd_addcbd_Click() {
    if (!m_store) return;
    frmcbd place(m_hand, *m_store, this);
    // frmcbd writes str_cbd on both ways out, the place added or empty, so the result of exec() is
    // not needed.
    place.exec();
    if (m_hand.str_cbd.isEmpty()) return;
    cmb_cbd->addItem(m_hand.str_cbd);
    cmb_cbd->setEditText(m_hand.str_cbd);
}

void frmISBN::cmd_add_Click() {
    const QString place = cmb_cbd->currentText().trimmed();
    const QString publisher = txt_cbs->text().trimmed();
    if (place.isEmpty()) return Say("请选择出版地!");
    if (publisher.isEmpty()) return Say("请输入出版社!");
    if (!m_store) return;
    // The row is added before the hand-over changes: if this throws, str_isbnpub still holds the
    // prefix and the dialog has not been accepted.
    m_store->AddIsbnPrefix({txt_isbn->text(), place, publisher, txt_npub->text().trimmed(), txt_www->text().trimmed()});
    // From here str_isbnpub holds the answer instead of the prefix, for example "北京||X" for the
    // place "北京" and the publisher "X".
    m_hand.str_isbnpub = place + QStringLiteral("||") + publisher;
    m_hand.str_cbd = place;
    QDialog::accept();
}

void frmISBN::cmd_cancel_Click() {
    m_hand.str_isbnpub.clear();
    // The call names QDialog because reject() is overridden to call this method; a plain reject()
    // here would recurse without end.
    QDialog::reject();
}

void frmISBN::reject() { cmd_cancel_Click(); }

// ---------------------------------------------------------------------------
// frmcbd

frmcbd::frmcbd(IsbnHandOver& hand, ReferenceStore& store, QWidget* parent)
    : QDialog(parent), m_hand(hand), m_store(store) {
    setObjectName(QStringLiteral("frmcbd"));
    setWindowTitle(QStringLiteral("出版地录入窗口"));
    setWindowFlags(kDialogFlags);
    setModal(true);
    Label(this, QStringLiteral("省"), Twips(240, 270, 1100, 300));
    txt_province = Box(this, "txt_province", Twips(1440, 240, 2280, 345));
    Label(this, QStringLiteral("出版地"), Twips(240, 750, 1100, 300));
    txt_cbd = Box(this, "txt_cbd", Twips(1440, 720, 2280, 345));
    Label(this, QStringLiteral("出版地代码"), Twips(240, 1230, 1100, 300));
    txt_zip = Box(this, "txt_zip", Twips(1440, 1200, 2280, 345), 6);
    cmd_ok = Button(this, QStringLiteral("确认"), "cmd_ok", Twips(840, 1800, 1100, 400));
    cmd_cancel = Button(this, QStringLiteral("取消"), "cmd_cancel", Twips(2400, 1800, 1100, 400));
    setFixedSize(TwipsToPixels(4080), TwipsToPixels(2520));
    connect(cmd_ok, &QPushButton::clicked, this, [this] { Guard([this] { cmd_ok_Click(); }); });
    connect(cmd_cancel, &QPushButton::clicked, this, [this] { cmd_cancel_Click(); });
}

void frmcbd::cmd_ok_Click() {
    const QString province = txt_province->text();
    const QString place = txt_cbd->text().trimmed();
    const QString code = txt_zip->text().trimmed();
    if (province.trimmed().isEmpty()) return Say("请输入出版地所在省份!");
    if (place.isEmpty()) return Say("请输入出版地!");
    if (code.isEmpty()) return Say("请输入出版地的邮政编码!");
    if (m_store.PlaceExists(place, province)) return Say("你输入的出版地库中已存在!");
    m_store.AddPlace(province, place, code);
    m_hand.str_cbd = place;
    QDialog::accept();
}

void frmcbd::cmd_cancel_Click() {
    m_hand.str_cbd.clear();
    QDialog::reject();
}

void frmcbd::reject() { cmd_cancel_Click(); }

// ---------------------------------------------------------------------------
// frminputcode

frminputcode::frminputcode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frminputcode"));
    setWindowTitle(QStringLiteral("馆代码录入窗体"));
    setWindowFlags(kDialogFlags);
    setModal(true);
    lblLabels0 = Label(this, QStringLiteral("馆代码："), Twips(105, 300, 1080, 270));
    lblLabels0->setObjectName(QStringLiteral("lblLabels0"));
    txtcode = Box(this, "txtcode", Twips(1290, 270, 2325, 345), 6);
    lblLabels1 = Label(this, QStringLiteral("用户名:"), Twips(105, 750, 1080, 270));
    lblLabels1->hide();
    txtPassword = Box(this, "txtPassword", Twips(1290, 720, 2325, 345));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->hide();
    cmdOK = Button(this, QStringLiteral("确定"), "cmdOK", Twips(495, 1020, 1140, 390));
    cmdOK->setDefault(true);
    cmdCancel = Button(this, QStringLiteral("取消"), "cmdCancel", Twips(2100, 1020, 1140, 390));
    setFixedSize(TwipsToPixels(3840), TwipsToPixels(1740));
    connect(cmdOK, &QPushButton::clicked, this, [this] { Guard([this] { cmdOK_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frminputcode::Load() {
    if (typestr == QLatin1String("libcode")) {
        lblLabels0->setText(QStringLiteral("馆代码："));
        setWindowTitle(QStringLiteral("馆代码录入窗体"));
        txtcode->setText(ReadLibraryCode());
    } else {
        lblLabels0->setText(QStringLiteral("记录号："));
        setWindowTitle(QStringLiteral("记录号输入窗体"));
        // Cleared at the start, so that ridstr is empty after a cancel and a number from an
        // earlier run is not taken for the answer.
        ridstr.clear();
    }
}

int frminputcode::exec() {
    Load();
    return QDialog::exec();
}

void frminputcode::cmdOK_Click() {
    const QString text = txtcode->text();
    if (typestr == QLatin1String("libcode")) {
        if (text.trimmed().isEmpty()) return Say("请输入馆代码");
        SaveLibraryCode(text);
        QDialog::accept();
        return;
    }
    bool number = false;
    // The conversion only tests that the text is a whole number. ridstr keeps the trimmed text
    // itself, so " 0042" passes and is answered as "0042".
    text.trimmed().toLongLong(&number);
    if (!number) return Say("记录号输入有误");
    ridstr = text.trimmed();
    QDialog::accept();
}

void frminputcode::cmdCancel_Click() { QDialog::reject(); }

void ShowLibraryCodeDialog(QWidget* parent) {
    frminputcode dialog(parent);
    dialog.typestr = QStringLiteral("libcode");
    dialog.exec();
}

void IsbnPrefixDialogsQt::RegisterIsbnPrefix(IsbnHandOver& hand) {
    frmISBN dialog(hand, m_parent);
    // An empty str_isbnpub is the sign of a cancel. Clearing it for every result but Accepted
    // keeps the prefix that was handed in from being read as an answer.
    if (dialog.exec() != QDialog::Accepted) hand.str_isbnpub.clear();
}
