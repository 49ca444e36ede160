#pragma once
// The comparison window "记录对比窗体": a record's edited version beside its
// proof-read version, one field a row, the differences marked by cell
// colours (see localdb/version_compare.h), with the record's memo behind the
// menu item 备注.  Modal, loaded afresh for every comparison; it only reads.
#include "localdb/record_store.h"
#include "localdb/version_compare.h"

#include <QDialog>

#include <optional>

class QAction;
class QMenuBar;
class QPlainTextEdit;
class QTableWidget;

class frmshow : public QDialog {
    Q_OBJECT
public:
    explicit frmshow(QWidget* parent = nullptr);

    // The row to compare; set before the window is shown.
    std::optional<LocalRecordRow> transrecord;

    // Builds the grid from transrecord (the load step); false (after telling
    // the user) when it cannot.
    bool Form_Load();
    // Loads and shows the window modally.
    void ShowModal();

    void mnumemo_Click();
    void mnuhelp_Click();
    void mnuclose_Click();

    // The colour a mark paints.
    QColor MarkColour(CompareMark mark) const;

    QMenuBar* menuBar = nullptr;
    QAction* mnuclose = nullptr;
    QAction* mnumemo = nullptr;
    QAction* mnuhelp = nullptr;
    QTableWidget* grid = nullptr;
    QPlainTextEdit* txtmemo = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetColumnWidths();
};
