#pragma once
// The transfer statistics window "日志统计窗体": the download or upload
// counts of the transfer log per server and local user, in a grid that
// only shows them (the grouped rows cannot be stored back, so the grid
// takes no typing).  Modal, read afresh at every opening.
#include <QDialog>

class QTableWidget;

class Frmdata : public QDialog {
    Q_OBJECT
public:
    explicit Frmdata(QWidget* parent = nullptr);

    // "downsum" the download counts, "upsum" the upload counts; set before
    // the window is shown.
    QString statisticstr;

    // Reads the counts into the grid (the load step); a failure goes to
    // ShowErrorMessage and leaves the grid empty.
    void Form_Load();
    void ShowModal();

    QTableWidget* griduser = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The commands 下载合计 and 上载合计 of the search window's 操作日志 menu.
void ShowTransferStatistics(QWidget* parent, const QString& statisticstr);
