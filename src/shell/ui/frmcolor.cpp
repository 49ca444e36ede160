/*
 * Shows the display colours in a grid and changes one at a time. The row number ties everything
 * together: row r has caption r of RowCaptions() and setting r of ColourSettingNames(), so both
 * lists must keep the same order and length. A change runs from the colour prompt through
 * SaveColourSetting to the grid cell.
 */
#include "shell/ui/frmcolor.h"

#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255.
QColor ToQColor(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
}  // namespace

const QStringList& frmcolor::RowCaptions() {
    static const QStringList captions{
        QStringLiteral("必备简编字段背景色"), QStringLiteral("增加字段背景色"), QStringLiteral("修改字段背景色"),
        QStringLiteral("字段背景色"),         QStringLiteral("浏览区背景色"),   QStringLiteral("浏览区前景色"),
        QStringLiteral("选择行背景色"),       QStringLiteral("错误行背景色"),   QStringLiteral("警告行背景色"),
    };
    return captions;
}

frmcolor::frmcolor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmcolor"));
    setWindowTitle(QStringLiteral("颜色设置窗体"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    fg3 = new QTableWidget(this);
    fg3->setObjectName(QStringLiteral("fg3"));
    fg3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fg3->setSelectionMode(QAbstractItemView::SingleSelection);
    fg3->verticalHeader()->hide();
    OKButton = new QPushButton(QStringLiteral("修改颜色"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = new QPushButton(QStringLiteral("退出"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(OKButton, &QPushButton::clicked, this, &frmcolor::OKButton_Click);
    // Closing undoes nothing, as each change was stored when it was made.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fg3);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Form_Load();
}

void frmcolor::Form_Load() {
    fg3->clear();
    fg3->setColumnCount(2);
    fg3->setRowCount(9);
    fg3->setHorizontalHeaderLabels({QStringLiteral("特性"), QStringLiteral("颜色")});
    const QStringList& names = ColourSettingNames();
    for (int r = 0; r < 9; ++r) {
        fg3->setItem(r, 0, new QTableWidgetItem(RowCaptions()[r]));
        auto* cell = new QTableWidgetItem;
        // The result is dereferenced at once, so each setting name must be one that ColourByName
        // knows.
        cell->setBackground(ToQColor(*ColourByName(names[r])));
        fg3->setItem(r, 1, cell);
    }
    fg3->setColumnWidth(0, TwipsToPixels(2400));
    fg3->setColumnWidth(1, TwipsToPixels(600));
    // Width and height are fixed to the sum of the cells, the header and the frame, with 2 pixels
    // to spare, so that the whole grid fits without scroll bars.
    fg3->setFixedWidth(fg3->columnWidth(0) + fg3->columnWidth(1) + 2 * fg3->frameWidth() + 2);
    int h = fg3->horizontalHeader()->height() + 2 * fg3->frameWidth() + 2;
    for (int r = 0; r < 9; ++r) h += fg3->rowHeight(r);
    fg3->setFixedHeight(h);
    // Starts on the last row, so the change button has a row to work on before the user selects
    // one.
    fg3->setCurrentCell(8, 1);
}

void frmcolor::OKButton_Click() {
    const int row = fg3->currentRow();
    // currentRow() is -1 when no cell is current.
    if (row < 0 || row > 8) {
        MsgBox(QStringLiteral("请选择欲设置项"), vbOKOnly);
        return;
    }
    const QString name = ColourSettingNames()[row];
    // The prompt is given the present colour and returns nothing when cancelled.
    auto chosen = Prompts().ChooseColour(*ColourByName(name));
    if (!chosen) return;  // cancelled: nothing changes
    fg3->setCurrentCell(row, 1);
    try {
        SaveColourSetting(name, *chosen);
    } catch (const std::exception& e) {
        // The colour was not stored: say so rather than show it as changed.
        ShowErrorMessage(e);
        return;
    }
    // Painted only after the save succeeded, so the grid keeps the old colour if SaveColourSetting
    // throws.
    fg3->item(row, 1)->setBackground(ToQColor(*chosen));
}
