// The data check in the editor window: 数据检测 marks the rows of the
// fields at fault in the grid and opens the report panel at the grid's top
// right corner; 隱 藏 hides it; a passing re-check takes the marks back and
// hides the panel.  DataCheckScreenshots draws the panel for a person to
// look at.
#include "../editorwindow/data_check_records.h"
#include "screenshot.h"
#include "editor_window_support.h"
#include "editorwindow/data_check.h"
#include "editorwindow/ui/check_report_panel.h"
#include "editorwindow/ui/data_check_commands.h"
#include "platform/twips.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr quint32 kErrorColour = 0x0000FF;  // 0x00BBGGRR: red
constexpr quint32 kWarnColour = 0x00FFFF;   // yellow

QColor Bgr(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

class DataCheckWindow : public ewtest::EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        RegisterDataCheckCommands();
        AppState().n_errorcolor = kErrorColour;
        AppState().n_warncolor = kWarnColour;
        w = OpenRecord(BuildRecord(QStringLiteral("usmarc"), FaultyWesternBook()), QStringLiteral("usmarc"));
        ASSERT_TRUE(w);
    }

    void CheckData() {
        QAction* item = w->MenuItem(QStringLiteral("mnuCheckData"));
        ASSERT_TRUE(item);
        item->trigger();
        Settle();
    }

    // The list's rows, columns 0 to 2 joined by "/".
    QStringList ListRows() {
        QTreeWidget* list = CheckReportList(*w);
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows << item->text(0) + '/' + item->text(1) + '/' + item->text(2);
        }
        return rows;
    }

    // The background the grid view paints behind the caption of the field
    // row showing `tag`.
    QColor ViewColour(const QString& tag) const {
        QAbstractItemModel* m = w->fg3->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 2).data().toString() == tag) return m->index(r, 1).data(Qt::BackgroundRole).value<QColor>();
        return {};
    }

    int RowOf(const char* tag) const { return w->state.grid.FindTagRow(QString::fromLatin1(tag), 2); }

    Formbm* w = nullptr;
};

TEST_F(DataCheckWindow, ReportPanelOpensWithTheFindingsAndClosesOnAPassingRecheck) {
    const colfield before = w->state.Mcolfield_allRecord;
    ASSERT_FALSE(w->picJian->isVisible());
    const int row020 = RowOf("020");

    ScopedScriptedPrompts prompts;
    CheckData();
    EXPECT_TRUE(prompts.asked().isEmpty()) << prompts.messages().join('\n').toStdString();

    // The panel: a child of the grid at its top right corner, the list of
    // the two findings with the grid row hidden in column 0.
    EXPECT_TRUE(w->picJian->isVisible());
    EXPECT_EQ(w->picJian->parentWidget(), w->fg3);
    EXPECT_EQ(w->picJian->size(), QSize(TwipsToPixels(5355), TwipsToPixels(2475)));
    const auto corner = [this] { return QPoint(TwipsToPixels(PixelsToTwips(w->fg3->width()) - 5355 - 400), 0); };
    EXPECT_EQ(w->picJian->pos(), corner());
    // It stays there when the window changes its size.
    w->SizeControls(2000);
    Settle();
    EXPECT_EQ(w->picJian->pos(), corner());
    EXPECT_EQ(ListRows(), (QStringList{"2/ERROR:/记录头标：头标区/05应为n,a,c或p;",
                                       QStringLiteral("%1/Warning:/020字段：ISBN错误;").arg(row020)}));
    EXPECT_TRUE(CheckReportList(*w)->isColumnHidden(0));
    EXPECT_EQ(CheckReportHideButton(*w)->text(), "隱 藏");

    // Both rows marked in the grid the cataloguer sees; the record as it was.
    EXPECT_EQ(ViewColour("000"), Bgr(kErrorColour));
    EXPECT_EQ(ViewColour("020"), Bgr(kWarnColour));
    EXPECT_NE(ViewColour("245"), Bgr(kErrorColour));
    EXPECT_NE(ViewColour("245"), Bgr(kWarnColour));
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(1).content, before.Item(1).content);
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(3).content, before.Item(3).content);

    // Mended and checked again: the panel goes and the marks with it.
    w->state.Mcolfield_allRecord.Item(1).content = QStringLiteral("nam a a");
    w->state.Mcolfield_allRecord.RebuildSubfields(w->state.Mcolfield_allRecord.Item(3), QStringLiteral("|a0-306-40615-2"));
    CheckData();
    EXPECT_TRUE(prompts.asked().isEmpty());
    EXPECT_FALSE(w->picJian->isVisible());
    EXPECT_EQ(w->state.str_checkreport, QString());
    EXPECT_NE(ViewColour("000"), Bgr(kErrorColour));
    EXPECT_EQ(ViewColour("020"), Bgr(AppState().n_zdcolor));
}

TEST_F(DataCheckWindow, HideButtonHidesThePanelAndAnUncheckedRecordLeavesItAlone) {
    CheckData();
    ASSERT_TRUE(w->picJian->isVisible());
    QTest::mouseClick(CheckReportHideButton(*w), Qt::LeftButton);
    EXPECT_FALSE(w->picJian->isVisible());
    const int shown = ListRows().size();

    // A union record not sent as an update (099 $b "m") is not checked:
    // nothing shown, nothing changed.
    w->state.Mcolfield_allRecord.append(QStringLiteral("099"), QStringLiteral("  "), QStringLiteral("|aVSK 0000001|bm"),
                                  QStringLiteral("usmarc"), QStringLiteral("nothing"));
    w->state.str_checkreport = QStringLiteral("earlier");
    ScopedScriptedPrompts prompts;
    CheckData();
    EXPECT_TRUE(prompts.asked().isEmpty());
    EXPECT_FALSE(w->picJian->isVisible());
    EXPECT_EQ(w->state.str_checkreport, "earlier");
    EXPECT_EQ(ListRows().size(), shown);
}

// ---- Pictures for a person to check the look (docs/screenshots/ when
// $BRELMIO_SCREENSHOT_DIR names it).
class DataCheckScreenshots : public DataCheckWindow {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) {
            m_oldFont = QApplication::font();
            QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
        }
        DataCheckWindow::SetUp();
        frame->resize(1280, 800);
        Settle();
    }
    void TearDown() override {
        DataCheckWindow::TearDown();
        QApplication::setFont(m_oldFont);
    }
    QFont m_oldFont = QApplication::font();
};

TEST_F(DataCheckScreenshots, ValidationReport) {
    CheckData();
    ASSERT_TRUE(w->picJian->isVisible());
    // The first case's findings and, below them, a finding whose body has
    // 60 characters, wrapped into rows of 25, 25 and 10.
    const QString body = QStringLiteral("245字段：") + QStringLiteral("题名与责任说明的第一指示符应为0或1，") +
                         QStringLiteral("其他题名信息不应以冒号开始，责任说明应以斜线引出;") + QStringLiteral("请核对著录信息源再改");
    ASSERT_EQ(body.size(), 60);
    ShowCheckReport(*w, w->state.str_checkreport + QStringLiteral("(%1)ERROR:\t").arg(RowOf("245")) + body +
                            QStringLiteral("\n\r"));
    Settle();
    const QStringList rows = ListRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[2], QStringLiteral("%1/ERROR:/").arg(RowOf("245")) + body.left(25));
    EXPECT_EQ(rows[3], "//" + body.mid(25, 25));
    EXPECT_EQ(rows[4], "//" + body.mid(50));

    Snap(*frame, QStringLiteral("validation-report.png"), nullptr, 8);
}

}  // namespace
