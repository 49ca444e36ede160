#pragma once
// The host and database dialog "主机和数据库配置": the query points, the Z39.50
// hosts with their settings and databases, the upload host and the local host
// with their target databases, the upload settings with the default charset
// and the interlibrary-loan type, and the proxy.  Each tab writes its
// settings with its own save button; closing saves nothing.  The dialog has
// no results: callers only show it.
//
//   frmDbhost dlg(parent);
//   dlg.exec();
#include "config/upload_settings.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

class frmDbhost : public QDialog {
    Q_OBJECT
public:
    explicit frmDbhost(QWidget* parent = nullptr);

    // Loads the dialog from the settings (exec() runs it).
    void Load();
    int exec() override;

    // The outer tabs, left to right.
    enum Tab { TabQueryPoints = 0, TabHosts = 1, TabUploadHosts = 2, TabUploadSettings = 3, TabProxy = 4 };

    QTabWidget* SSTab1 = nullptr;
    QPushButton* cmdOK = nullptr;

    // " 检索点"
    QLineEdit* txtquerynum = nullptr;
    QLineEdit* txtqueryname = nullptr;
    QComboBox* cboqueryall = nullptr;
    QPushButton* cmdqueryAdd = nullptr;
    QPushButton* cmdqueryDel = nullptr;

    // "主机和数据库"
    QComboBox* cbohostname = nullptr;
    QLineEdit* txtdescription = nullptr;
    QLineEdit* txtport = nullptr;
    QLineEdit* txturl = nullptr;
    QComboBox* cbolanguage = nullptr;
    QComboBox* cbodb = nullptr;
    QLineEdit* txtusername = nullptr;
    QCheckBox* Checkuser = nullptr;
    QLineEdit* txtpasswd = nullptr;
    QCheckBox* CheckPasswd = nullptr;
    QRadioButton* Opt_multidb[2] = {};
    QRadioButton* Option3[2] = {};
    QPushButton* cmdhostadd = nullptr;
    QPushButton* cmdhostDel = nullptr;
    QPushButton* cmddbadd = nullptr;
    QPushButton* cmddbDel = nullptr;

    // "上载主机": the inner tabs "上载主机" and "本地主机".
    QTabWidget* SSTab2 = nullptr;
    struct UploadSideControls {
        QComboBox* host = nullptr;  // cbodefault / Cbolocale
        QComboBox* cn = nullptr;    // cbocn_def / cbocn_loc
        QComboBox* us = nullptr;
        QComboBox* ru = nullptr;
        QComboBox* jp = nullptr;
        QToolButton* addJp = nullptr;  // cmdAddJP / cmdAddlocJP
        QLabel* jpHostLabel = nullptr;
        QComboBox* jpHost = nullptr;   // cbodefaultJP / CbolocaleJP
        QToolButton* delJp = nullptr;  // cmdDelJP / cmdDellocJP
    };
    UploadSideControls def;  // upload host
    UploadSideControls loc;  // local host
    QPushButton* Cmdsave = nullptr;

    // "上载设置"
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QRadioButton* Option1[3] = {};
    QCheckBox* Check_Default = nullptr;
    QCheckBox* Check_Unicode = nullptr;
    QCheckBox* Check_utf = nullptr;
    QPushButton* Command2 = nullptr;
    QComboBox* cboloadtype = nullptr;
    QPushButton* cmdloadsave = nullptr;

    // "代理服务器"
    QCheckBox* chkproxy = nullptr;
    QLineEdit* txtproxyip = nullptr;
    QLineEdit* txtproxyport = nullptr;
    QLineEdit* txtproxyun = nullptr;
    QLineEdit* txtproxyps = nullptr;
    QPushButton* cmdproxyok = nullptr;

    // The handlers, as the controls run them.
    void cbohostname_Click();
    void cmdhostadd_Click();
    void cmdhostDel_Click();
    void cmddbadd_Click();
    void cmddbDel_Click();
    void cboqueryall_Click();
    void cmdqueryAdd_Click();
    void cmdqueryDel_Click();
    void cmdproxyok_Click();
    void cmdloadsave_Click();
    void Cmdsave_Click();
    void Command2_Click();
    void enterUploadHosts();

    const UploadHostsModel& uploadHosts() const { return m_upload; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildQueryPointTab();
    QWidget* buildHostTab();
    QWidget* buildUploadHostTab();
    QWidget* buildUploadSideTab(UploadSideControls& c, bool upload);
    QWidget* buildUploadSettingsTab();
    QWidget* buildProxyTab();
    void connectUploadSide(UploadSideControls& c, UploadSide side);
    void renderUploadSide(UploadSide side);
    void renderUploadTargets();
    void Checkuser_Click();
    void CheckPasswd_Click();
    void chkproxy_Click();
    QStringList databaseItems() const;
    void setDatabaseItems(const QStringList& items);
    void resetHostFields();

    UploadHostsModel m_upload;
    UploadTargetBoxes m_targets;
    int m_prevTab = TabHosts;
};
