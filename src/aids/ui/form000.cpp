/*
 * Runs a modal dialog in which a radio button picks one position of a fixed-length value and a
 * tick in a list sets that position's code. The LeaderEditor holds the value, and the text boxes
 * are only redrawn from it after a choice, never read back. Picking a position refills the list
 * under m_filling, so the signals of the fill do not reach the model. OK and cancel both store
 * their outcome in valuestring, which result() turns into an optional.
 */
#include "aids/ui/form000.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

form000::form000(const QString& value, const QString& marc, QWidget* parent)
    : QDialog(parent), m_model(value, marc) {
    setObjectName(QStringLiteral("form000"));
    setWindowTitle(QString::fromUtf8("头标定长字段编辑"));
    setModal(true);

    txtContent = new QLineEdit(this);
    txtContent->setObjectName(QStringLiteral("txtContent"));
    txtContent->setReadOnly(true);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    txtContent->setFont(mono);

    auto* positions = new QGroupBox(this);
    auto* grid = new QGridLayout(positions);
    const QStringList captions = m_model.Captions();
    // The same k is the grid row, the index into Option1 and Text1 and the position number in the
    // model, so the two lists must be filled in step.
    for (int k = 0; k < m_model.Positions(); ++k) {
        auto* option = new QRadioButton(captions[k], positions);
        option->setObjectName(QStringLiteral("Option1_%1").arg(k));
        auto* box = new QLineEdit(positions);
        box->setObjectName(QStringLiteral("Text1_%1").arg(k));
        box->setReadOnly(true);
        box->setFont(mono);
        box->setFixedWidth(28);
        box->setAlignment(Qt::AlignCenter);
        grid->addWidget(option, k, 0);
        grid->addWidget(box, k, 1);
        // The signal is clicked, not toggled: setChecked() from code does not emit it, so
        // Option1_Click can check its own button without being called again.
        connect(option, &QRadioButton::clicked, this, [this, k] { Option1_Click(k); });
        Option1 << option;
        Text1 << box;
    }

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMinimumWidth(280);
    connect(List1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_filling) List1_ItemCheck(item);
    });

    cmdsubmit = new QPushButton(QString::fromUtf8("確定"), this);
    cmdsubmit->setObjectName(QStringLiteral("cmdsubmit"));
    cmdcancel = new QPushButton(QString::fromUtf8("取消"), this);
    cmdcancel->setObjectName(QStringLiteral("cmdcancel"));
    // Push buttons in a QDialog are auto-default, and Enter in another widget would press one of
    // them.
    cmdsubmit->setAutoDefault(false);
    cmdcancel->setAutoDefault(false);
    connect(cmdsubmit, &QPushButton::clicked, this, [this] { cmdsubmit_Click(); });
    connect(cmdcancel, &QPushButton::clicked, this, [this] { cmdcancel_Click(); });

    auto* body = new QHBoxLayout;
    body->addWidget(positions);
    body->addWidget(List1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdsubmit);
    buttons->addWidget(cmdcancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtContent);
    layout->addLayout(body);
    layout->addLayout(buttons);

    ShowValue();
    // setChecked() emits no click, so the list of position 0 has to be filled by the explicit call
    // after it.
    Option1[0]->setChecked(true);
    Option1_Click(0);
}

std::optional<QString> form000::result() const {
    if (valuestring == QLatin1String("||||")) return std::nullopt;
    return valuestring;
}

void form000::ShowValue() {
    txtContent->setText(m_model.value());
    for (int k = 0; k < m_model.Positions(); ++k) Text1[k]->setText(m_model.Text(k));
}

void form000::Option1_Click(int k) {
    if (k < 0 || k >= m_model.Positions()) return;
    m_position = k;
    if (!Option1[k]->isChecked()) Option1[k]->setChecked(true);
    m_filling = true;
    List1->clear();
    const int ticked = m_model.TickedEntry(k);
    const QStringList entries = m_model.Entries(k);
    for (int i = 0; i < entries.size(); ++i) {
        // Passing List1 puts the item in the list at once, so setting its flags and tick already
        // emits itemChanged; m_filling keeps that from counting as a choice.
        auto* item = new QListWidgetItem(entries[i], List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(i == ticked ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
    if (ticked >= 0) List1->scrollToItem(List1->item(ticked), QAbstractItemView::PositionAtTop);
}

void form000::List1_ItemCheck(QListWidgetItem* item) {
    const int row = List1->row(item);
    if (row < 0) return;
    // At most one item is ticked; unticking one writes its code all the same.
    if (item->checkState() == Qt::Checked) {
        // Unticking the other items emits itemChanged as well. With row 2 ticked and row 5 just
        // ticked, row 2 would otherwise write its own code; this way Choose gets row 5 alone.
        m_filling = true;
        for (int i = 0; i < List1->count(); ++i)
            if (i != row && List1->item(i)->checkState() == Qt::Checked) List1->item(i)->setCheckState(Qt::Unchecked);
        m_filling = false;
    }
    m_model.Choose(m_position, row);
    ShowValue();
}

void form000::cmdsubmit_Click() {
    valuestring = m_model.value();
    done(QDialog::Accepted);
}

void form000::cmdcancel_Click() {
    valuestring = QStringLiteral("||||");
    done(QDialog::Rejected);
}

// QDialog sends Escape here too, so valuestring is set on that way out as well.
void form000::reject() { cmdcancel_Click(); }

std::optional<QString> RunLeaderEditor(QWidget* parent, const QString& value, const QString& marc) {
    form000 dialog(value, marc, parent);
    dialog.exec();
    return dialog.result();
}
