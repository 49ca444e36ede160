#pragma once
// "设置域属性": the small modal dialog in which the user types the value of a
// complex-query term and may choose its Bib-1 attributes.  It reads the
// access point from frmQuery::str_addition and returns the new node's text
// and tag in tmpNodeText and tmpNodeTag (tmpNodeText empty: cancelled).
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QueryValueCell;
class frmQuery;

class frmCustomField : public QDialog {
    Q_OBJECT
public:
    explicit frmCustomField(frmQuery* query, QWidget* parent = nullptr);

    // Results.
    QString tmpNodeText;
    QString tmpNodeTag;

    // Handlers (public so that tests drive them as the user would).
    void cmdmore_Click();
    void cmdFieldOK_Click();
    void cmdFieldCancel_Click();

    // Controls.
    QLabel* lblQueryValue = nullptr;
    QueryValueCell* cboValue = nullptr;
    QLabel* lblRelation = nullptr;
    QComboBox* cboRelation = nullptr;
    QLabel* lblTrunction = nullptr;
    QComboBox* cboTrunction = nullptr;
    QLabel* lblStructure = nullptr;
    QComboBox* cboStructure = nullptr;
    QLabel* lblposition = nullptr;
    QComboBox* cboPosition = nullptr;
    QLabel* lblCompleteness = nullptr;
    QComboBox* cboCompleteness = nullptr;
    QPushButton* cmdFieldOK = nullptr;
    QPushButton* cmdFieldCancel = nullptr;
    QPushButton* cmdFieldHelp = nullptr;
    QPushButton* cmdmore = nullptr;

    // Client sizes in twips, before and after "检索属性".
    static constexpr int kWidthTwips = 6588;
    static constexpr int kHeightTwips = 2000;
    static constexpr int kMoreHeightTwips = 3405;

private:
    void setAttributesVisible(bool visible);
    frmQuery* m_query;
};
