#pragma once
// The upload host and the local host with their target databases per
// language, and the upload settings (where records go on submission, the
// default charset).
//
// Under "D3950Urodir":
//   defaulthost1\hostname, defaulthost1\{cn,us,ru,jp}database\databasename,
//   defaulthost1\jpdatabase\hostname (a separate Japanese host), and the same
//   below localehost.
// Under "d3950urodir\myapp", section uploadtarget: defaulthost1, localehost,
//   localedb ("True"/"False"), localetarget ("file", "server" or ""),
//   defaultlan ("GBK", "ucs-2", "utf-8").
#include <QString>
#include <QStringList>

enum class UploadSide { Upload, Local };

// "defaulthost1" or "localehost".
QString UploadSideSection(UploadSide side);

// One inner tab ("上载主机" or "本地主机") as the dialog shows it.
struct UploadSideView {
    QStringList hostItems;    // the host names and one empty entry
    QStringList jpHostItems;  // the host names (Japanese host box)
    QString host;             // the host shown, "" for none
    QStringList cnItems, usItems, ruItems, jpItems;
    QString cn, us, ru, jp;   // the databases shown, "" for none
    bool jpRowVisible = false;
    QString jpHost;           // the Japanese host shown
    bool addJpEnabled = true;
};

// The tab "上载主机": both inner tabs and their commands.
class UploadHostsModel {
public:
    UploadSideView upload;
    UploadSideView local;

    UploadSideView& side(UploadSide s) { return s == UploadSide::Upload ? upload : local; }

    // Entering the tab: the host lists and the stored choices.  A stored host
    // or database that is not in its list stops it with "设置出错，请重新设置"
    // (false); what was filled so far stays.
    bool enter();

    // A host chosen in the host box (also "" for the empty entry): its
    // databases fill that side's lists.  On the upload side the Japanese list
    // keeps its items while a separate Japanese host is stored and its row
    // is shown.
    void chooseHost(UploadSide s, const QString& host);
    // A Japanese host chosen: its databases fill the Japanese list.
    void chooseJpHost(UploadSide s, const QString& host);
    // "增加日文主机名" and "删除日文主机名".
    void addJpRow(UploadSide s);
    void removeJpRow(UploadSide s);

    // "确认": saves the upload host, then the local host, each only when it is
    // complete (messages "请选择上载主机!", "上载主机1填写不完全，将视作作废处理！",
    // "请选择本地主机!", "本地主机填写不完全，将视作作废处理！").  Saving the
    // upload host also sets defaultlan from the host's language.
    void save();

private:
    bool enterSide(UploadSide s);
    bool saveSide(UploadSide s);
};

// The tab "上载设置": upload targets and the default charset, with the rules
// that tie the boxes together.
class UploadTargetBoxes {
public:
    enum Target { ToFile = 0, ToServer = 1, NoStore = 2 };
    enum Charset { Gbk = 0, Ucs2 = 1, Utf8 = 2 };

    bool check1 = false;  // "上载主机"
    bool check2 = false;  // "本地主机"
    bool check3 = false;  // "本地临时库"
    int option = ToFile;
    bool charset[3] = {false, false, false};

    void load();
    void setCheck1(bool ticked);
    void setCheck2(bool ticked);
    void setCheck3(bool ticked) { check3 = ticked; }
    void setOption(int target);
    void setCharset(int which, bool ticked);
    // "确认": false with "请选择缺省语种!" when no charset is ticked.
    bool save() const;
};
