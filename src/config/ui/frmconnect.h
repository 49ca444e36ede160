#pragma once
// The host and database chooser "连接窗体": a tree of every listed host with
// its databases, each with a check box.  OK writes the ticked hosts and
// databases into the tree that `testnodes` points at and sets flag3; Cancel
// and the close box clear flag3.  "设为缺省值" saves the ticks as the default
// search selection and keeps the dialog open.
//
//   frmconnect dlg(parent, explainOpener);
//   dlg.testnodes = &searchWindowTree;   // the window's host and database tree
//   dlg.exec();
//   if (dlg.flag3) ...connect to what the tree now holds
#include "config/host_chooser.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmconnect : public QDialog {
    Q_OBJECT
public:
    // The Explain browser, opened by "主机信息" with the selected host's name;
    // the caller hands it over.  Without one the button says so.
    using ExplainOpener = std::function<void(QWidget* parent, const QString& host)>;

    explicit frmconnect(QWidget* parent = nullptr, ExplainOpener explainOpener = {});

    // True after OK, false after any other closing; kept after closing.
    bool flag3 = false;
    // Where OK writes the chosen tree; the dialog's own `nodes` until the
    // caller points it at its window's tree.
    HostTreeNodes nodes;
    HostTreeNodes* testnodes = &nodes;

    // Builds the tree afresh from the settings (exec() runs it).
    void Load();
    int exec() override;
    void reject() override;

    const HostChooserModel& model() const { return m_model; }

    QLabel* lbltitle = nullptr;
    QTreeWidget* trehost1 = nullptr;
    QPushButton* cmdexplain = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdDefault = nullptr;

private:
    void trehost1_NodeCheck(QTreeWidgetItem* node);
    void trehost1_NodeClick(QTreeWidgetItem* node);
    void cmdOK_Click();
    void cmdexplain_Click();
    void syncChecks();

    HostChooserModel m_model;
    ExplainOpener m_explainOpener;
};
