#pragma once
// The result-set history dialog ("结果集窗体"): lists the result sets of the
// search window it serves with their query texts and lets the user pick sets
// to delete.  Deletions take effect after the dialog closes (by 确定 or the
// close box): the window's history command deletes each set in `deleteset`
// on the servers and forgets it.
#include "search/result_history.h"

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

class frmhistory : public QDialog {
    Q_OBJECT
public:
    // Lists the sets of `resultset` beside the display texts stored under
    // their names in `texts`.
    frmhistory(const QStringList& resultset, const QList<QPair<QString, QString>>& texts, QWidget* parent = nullptr);

    // The names deleted in this showing, in order of deletion.
    const QStringList& deleteset() const { return m_history.deleteset; }

    QTableWidget* mshgrid1 = nullptr;  // 序号 | 结果集 | 查询条件
    QPushButton* cmddelete = nullptr;  // "删除"
    QPushButton* cmdok = nullptr;      // "确定"
    QPushButton* cmdhelp = nullptr;    // "帮助"

    void cmddelete_Click();
    void cmdhelp_Click();
    void cmdok_Click();

private:
    void ShowRows();
    ResultSetHistory m_history;
};
