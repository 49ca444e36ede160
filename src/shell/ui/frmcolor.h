#pragma once
// The colour settings dialog: the nine display colours in a grid; "修改颜色"
// picks a new colour for the current row, which is stored at once in the
// settings section "colorset" and in the process-wide colour.
#include <QDialog>

class QPushButton;
class QTableWidget;

class frmcolor : public QDialog {
    Q_OBJECT
public:
    explicit frmcolor(QWidget* parent = nullptr);

    QTableWidget* fg3 = nullptr;          // 9 colour rows under the header "特性" / "颜色"
    QPushButton* OKButton = nullptr;      // "修改颜色"
    QPushButton* CancelButton = nullptr;  // "退出"

    // The change of colour for the grid's current row.
    void OKButton_Click();

    // The captions of the nine rows, in order.
    static const QStringList& RowCaptions();

private:
    void Form_Load();
};
