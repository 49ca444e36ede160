// Screenshots of the configuration dialogs with a realistic configuration,
// drawn offscreen with the Chinese font.  They land in the build tree's
// screenshots/ folder, and also in $BRELMIO_SCREENSHOT_DIR when it is set
// (docs/screenshots is refreshed that way).
#include "../config/config_fixtures.h"
#include "config/ui/Formset.h"
#include "config/ui/frmCustom.h"
#include "config/ui/frmDbhost.h"
#include "config/ui/frmconnect.h"
#include "platform/user_prompts.h"
#include "test_env.h"
#include "ui_helpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

using namespace fixtures;
using namespace uitest;

namespace {

// Photographs four configuration dialogs after filling the settings with sample cataloguing rules,
// hosts and search settings. The fixture checks for the font, applies it and writes the settings
// before a test builds its window, because Load reads what is stored by then. Each test loads and
// shows its dialog, brings it into a telling state through its widgets and hands it to Shoot,
// which grabs, checks and saves the picture. A prompt raised on the way is recorded by the
// fixture, and the tests end by requiring that there was none.
void WriteRealisticConfiguration() {
    // USMARC rules.
    WriteFieldRule("usmarc", "001", {{"field", "001"}, {"nosubfieldflag", "True"}, {"caption", "控制号"}, {"repeat", "NR"}});
    WriteFieldRule("usmarc", "008", {{"field", "008"}, {"nosubfieldflag", "True"}, {"caption", "定长数据元素"},
                                     {"repeat", "NR"}, {"necessary", "M"}, {"length", "40"}});
    WriteFieldRule("usmarc", "020", {{"field", "020"}, {"caption", "国际标准书号"}, {"repeat", "R"},
                                     {"indicator1", "UN"}, {"indicator2", "UN"}, {"cncaption", "ISBN"}});
    WriteSubfieldRule("usmarc", "020", "|a", {{"subfield", "|a"}, {"caption", "ISBN"}, {"repeat", "NR"}});
    WriteSubfieldRule("usmarc", "020", "|c", {{"subfield", "|c"}, {"caption", "获得方式"}, {"repeat", "NR"}});
    WriteFieldRule("usmarc", "100", {{"field", "100"}, {"caption", "主要款目－个人名称"}, {"repeat", "NR"},
                                     {"indicator1", "0,1,3"}, {"indicator2", "UN"}, {"guifan_attr", "1"}});
    WriteSubfieldRule("usmarc", "100", "|a", {{"subfield", "|a"}, {"caption", "个人名称"}, {"repeat", "NR"}});
    WriteSubfieldRule("usmarc", "100", "|d", {{"subfield", "|d"}, {"caption", "生卒年"}, {"repeat", "NR"}});
    // The Formset test fetches this field under the key "u245" and uses the node without a null
    // check, so the rule has to stay when the sample data changes.
    WriteFieldRule("usmarc", "245", {{"field", "245"}, {"caption", "题名说明"}, {"repeat", "NR"}, {"necessary", "M"},
                                     {"indicator1", "0-1"}, {"indicator2", "0-9"}, {"Rusupdate", "True"},
                                     {"cncaption", "Заглавие"}});
    WriteSubfieldRule("usmarc", "245", "|a", {{"subfield", "|a"}, {"caption", "正题名"}, {"repeat", "NR"},
                                              {"necessary", "M"}});
    WriteSubfieldRule("usmarc", "245", "|b", {{"subfield", "|b"}, {"caption", "题名其余部分"}, {"repeat", "NR"}});
    WriteSubfieldRule("usmarc", "245", "|c", {{"subfield", "|c"}, {"caption", "责任说明"}, {"repeat", "NR"}});
    WriteSubfieldRule("usmarc", "245", "|A1", {{"subfield", "|A1"}, {"caption", "正题名汉语拼音"}, {"update", "True"}});
    WriteFieldRule("usmarc", "260", {{"field", "260"}, {"caption", "出版发行项"}, {"repeat", "R"}});
    WriteSubfieldRule("usmarc", "260", "|a", {{"subfield", "|a"}, {"caption", "出版地"}, {"repeat", "R"}});
    WriteSubfieldRule("usmarc", "260", "|b", {{"subfield", "|b"}, {"caption", "出版者"}, {"repeat", "R"}});
    WriteSubfieldRule("usmarc", "260", "|c", {{"subfield", "|c"}, {"caption", "出版日期"}, {"repeat", "R"}});
    WriteFieldRule("usmarc", "300", {{"field", "300"}, {"caption", "载体形态"}, {"repeat", "R"}});
    WriteFieldRule("usmarc", "650", {{"field", "650"}, {"caption", "主题附加款目－论题性术语"}, {"repeat", "R"}});
    WriteFieldRule("usmarc", "920", {{"field", "920"}, {"caption", "馆藏信息"}, {"repeat", "R"}, {"update", "True"}});
    // CNMARC rules.
    WriteFieldRule("cnmarc", "200", {{"field", "200"}, {"caption", "题名与责任说明"}, {"repeat", "NR"},
                                     {"necessary", "M"}, {"indicator1", "0,1"}, {"indicator2", "UN"}});
    // Unlike the USMARC subfields above, this one has no "subfield" value, so its code is given
    // only by the key argument.
    WriteSubfieldRule("cnmarc", "200", "|a", {{"caption", "正题名"}, {"necessary", "M"}});

    // Hosts of the demo configuration.
    WriteHost("联合目录中心", {{"name", "联合目录中心"},
                               {"description", "联合编目中心书目库"},
                               {"port", "2100"},
                               {"URL", "127.0.0.1"},
                               {"language", "unicode(UCS-2)"},
                               {"checkuser", "False"},
                               {"username", "cataloguer"},
                               {"passwd", "secret"},
                               {"checkpasswd", "True"},
                               {"mempasswd", "True"},
                               {"multiDB", "True"},
                               {"version", "3"},
                               {"database", "UCS01,UCS02,UCS03"}});
    WriteHost("本地演示服务器", {{"name", "本地演示服务器"},
                                 {"description", "本机 yaz-ztest"},
                                 {"port", "9999"},
                                 {"URL", "localhost"},
                                 {"language", "GBK"},
                                 {"checkuser", "True"},
                                 {"mempasswd", "False"},
                                 {"multiDB", "False"},
                                 {"version", "2"},
                                 {"database", "Default"}});
    WriteHost("日文书目", {{"port", "210"}, {"URL", "127.0.0.2"}, {"language", "unicode(UTF-8)"}, {"database", "JPBIB"}});
    // The host names here and under "localehost" repeat names passed to WriteHost above, and the
    // database names come from those hosts' lists. Rename a host or database in both places.
    SaveSetting(kAppMain, "defaulthost1", "hostname", "联合目录中心");
    SaveSetting(kAppMain, "defaulthost1\\cndatabase", "databasename", "UCS01");
    SaveSetting(kAppMain, "defaulthost1\\usdatabase", "databasename", "UCS02");
    SaveSetting(kAppMain, "defaulthost1\\rudatabase", "databasename", "UCS03");
    SaveSetting(kAppMain, "defaulthost1\\jpdatabase", "databasename", "JPBIB");
    // The Japanese database carries a host name of its own, because JPBIB is listed under 日文书目 and
    // not under the default host.
    SaveSetting(kAppMain, "defaulthost1\\jpdatabase", "hostname", "日文书目");
    SaveSetting(kAppMain, "localehost", "hostname", "本地演示服务器");
    SaveSetting(kAppMain, "localehost\\cndatabase", "databasename", "Default");
    WriteSection("d3950urodir\\myapp", "uploadtarget",
                 {{"defaulthost1", "True"}, {"localehost", "False"}, {"localedb", "False"}, {"localetarget", "file"},
                  {"defaultlan", "ucs-2"}});
    WriteSection("d3950urodir", "proxy",
                 {{"Proxy Protocal", "Yes"}, {"Proxy Server", "proxy.lib.example"}, {"Port", "3128"},
                  {"User name", "proxyuser"}, {"Password", "proxypass"}});

    // Search configuration.
    WriteSection(kAppMain, "Query_Points",
                 {{"4", "题名"}, {"1003", "责任者"}, {"7", "ISBN"}, {"8", "ISSN"}, {"21", "主题"}, {"31", "出版日期"},
                  {"1018", "出版者"}, {"12", "控制号"}});
    SaveSetting(kAppMain, "query_points_property", "basic_key", "");
    // The eight boxes use each caption of Query_Points exactly once, so a caption renamed there
    // must be renamed here too.
    WriteSection(kAppMain, "searchfield",
                 {{"cboCustomKey1", "题名"}, {"cboCustomKey2", "责任者"}, {"cboCustomKey3", "主题"},
                  {"cboCustomKey4", "ISBN"}, {"cboCustomKey5", "ISSN"}, {"cboCustomKey6", "出版者"},
                  {"cboCustomKey7", "出版日期"}, {"cboCustomKey8", "控制号"}});
    // The names link four sections: tree_us and tree_cn hold an entry for each of these five
    // rules, while lstCustomDisplay lists four of them. ISBN is thus a rule that exists without
    // being displayed.
    WriteSection(kAppMain, "rule", {{"题名", "题名"}, {"责任者", "责任者"}, {"出版者", "出版者"},
                                    {"出版日期", "出版日期"}, {"ISBN", "ISBN"}});
    // A value is a field number followed by its subfields, and it may hold a second such pair:
    // "245 |c 100 |a" means subfield c of 245 and then subfield a of 100.
    WriteSection(kAppMain, "tree_us", {{"题名", "245 |a|b"}, {"责任者", "245 |c 100 |a"}, {"出版者", "260 |b"},
                                       {"出版日期", "260 |c"}, {"ISBN", "020 |a"}});
    WriteSection(kAppMain, "tree_cn", {{"题名", "200 |a|e"}, {"责任者", "200 |f 701 |a"}, {"出版者", "210 |c"},
                                       {"出版日期", "210 |d"}, {"ISBN", "010 |a"}});
    WriteSection(kAppMain, "lstCustomDisplay", {{"题名", "题名"}, {"责任者", "责任者"}, {"出版者", "出版者"},
                                                {"出版日期", "出版日期"}});
    SaveSetting(kAppMain, "batch", "batch", "20");
    SaveSetting(kAppMain, "institution", "Email", "catalog@lib.example.cn");
}

// Saves the picture of a widget and checks that it drew text.
void Shoot(QWidget* w, const QString& name) {
    // Pending layout and paint events are handled first, so the grab shows the state the test has
    // just set up.
    QApplication::processEvents();
    const QImage shot = w->grab().toImage();
    // A fatal assertion in a helper leaves only the helper. The calling test carries on with its
    // next picture, though it is marked as failed.
    ASSERT_FALSE(shot.isNull());
    int dark = 0;
    // Every second pixel in both directions is sampled, about a quarter of the picture, and each
    // one with a grey value below 90 adds one. A 400 by 300 picture gives 200 x 150 = 30000
    // samples, of which at least 201 must be dark.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) dark += qGray(shot.pixel(x, y)) < 90;
    EXPECT_GT(dark, 200) << name.toStdString();
    QStringList dirs{BuildPath("screenshots")};
    const QString extra = qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR");
    if (!extra.isEmpty()) dirs << extra;
    for (const QString& dir : dirs) {
        // Saving does not create folders, so the path is made first; mkpath also succeeds when the
        // folder already exists. The image format follows from the .png suffix.
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(dir + "/" + name + ".png")) << dir.toStdString();
    }
}

class Screenshots : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The font is asserted first because
    // UseChineseFont silently does nothing when the family is missing, and the pictures would then
    // be drawn in another font.
    void SetUp() override {
        ASSERT_TRUE(QFontDatabase::families().contains("WenQuanYi Micro Hei"))
            << "fonts-wqy-microhei is not installed";
        UseChineseFont();
        WriteRealisticConfiguration();
    }
    // As a member it exists before SetUp and outlives the dialog, which is local to the test body,
    // so prompts from the whole life of the window are caught.
    ScopedScriptedPrompts prompts;
};

TEST_F(Screenshots, Formset) {
    Formset w;
    w.Load();
    w.show();
    QTreeWidgetItem* node = w.nodeByKey("u245");
    node->setExpanded(true);
    // The tree is opened before the click because ClickItem works out the click point from the
    // item's rectangle at that moment, and expanding a node moves the rows below it.
    w.tvwdb->topLevelItem(0)->setExpanded(true);
    ClickItem(w.tvwdb, node);
    // The column is sized after the click so that its width fits what the list holds once the node
    // is selected.
    w.lvw->resizeColumnToContents(0);
    Shoot(&w, "config-Formset");
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(Screenshots, frmCustom) {
    frmCustom w;
    w.Load();
    w.show();
    w.sstabCustom->setCurrentIndex(kTabDisplay);
    // The tab has been switched before this click, and the second rule is used, so at least two
    // rules must be stored.
    ClickItem(w.treCustomRule, w.treCustomRule->topLevelItem(1));
    Shoot(&w, "config-frmCustom-display");
    w.sstabCustom->setCurrentIndex(kTabQuery);
    Shoot(&w, "config-frmCustom-keys");
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(Screenshots, frmconnect) {
    frmconnect w;
    w.Load();
    w.show();
    QTreeWidgetItem* root = w.trehost1->topLevelItem(0);
    root->child(0)->setCheckState(0, Qt::Checked);
    // The second node under the root needs a child of its own, since nothing here checks for null.
    // The boxes are ticked directly through the items; only the click below goes through the
    // mouse.
    root->child(1)->child(0)->setCheckState(0, Qt::Checked);
    ClickItem(w.trehost1, root->child(0));
    Shoot(&w, "config-frmconnect");
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(Screenshots, frmDbhostTabs) {
    frmDbhost w;
    w.Load();
    w.show();
    w.SSTab1->setCurrentIndex(frmDbhost::TabQueryPoints);
    w.cboqueryall->setCurrentIndex(1);
    // Changing the index from code does not send activated, which Qt reserves for a choice made by
    // the user. It is emitted by hand so that whatever is connected to it runs as after a real
    // choice.
    emit w.cboqueryall->activated(1);
    Shoot(&w, "config-frmDbhost-1-querypoints");
    w.SSTab1->setCurrentIndex(frmDbhost::TabHosts);
    w.cbohostname->setCurrentIndex(0);
    // The explicit signal matters even more here: if entry 0 is already current, setting it again
    // sends no change signal at all.
    emit w.cbohostname->activated(0);
    Shoot(&w, "config-frmDbhost-2-hosts");
    w.SSTab1->setCurrentIndex(frmDbhost::TabUploadHosts);
    Shoot(&w, "config-frmDbhost-3-uploadhosts");
    w.SSTab1->setCurrentIndex(frmDbhost::TabUploadSettings);
    Shoot(&w, "config-frmDbhost-4-uploadsettings");
    w.SSTab1->setCurrentIndex(frmDbhost::TabProxy);
    Shoot(&w, "config-frmDbhost-5-proxy");
    // Checked once at the end, this covers all five tabs, so a prompt raised by any of the
    // switches fails the test.
    EXPECT_TRUE(prompts.messages().isEmpty());
}

}  // namespace
