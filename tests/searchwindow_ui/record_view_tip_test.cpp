// The record view's tip: a click on one of its rows shows that row whole,
// caption and content, when the pointer rests over the view; two search
// windows against the real test server each keep their own.
#include "frmqueryresult_fixture.h"

#include <QHelpEvent>
#include <QToolTip>

using namespace swtest;

namespace {

const QString kWord = QStringLiteral("长江");
const QString kDone = QStringLiteral("127.0.0.1返回3条/3条记录;");

QTableWidget& View(const frmqueryresult& w) { return *RecordView(w); }

// A row of the record view as it stands: caption then content.
QString WholeRow(const frmqueryresult& w, int row) {
    const QTableWidgetItem* caption = View(w).item(row, 0);
    const QTableWidgetItem* content = View(w).item(row, 1);
    return (caption ? caption->text() : QString()) + (content ? content->text() : QString());
}

// A left click on a row of the record view, on its content cell.
void ClickViewRow(frmqueryresult& w, int row) {
    QTableWidget& view = View(w);
    const QModelIndex index = view.model()->index(row, 1);
    view.scrollTo(index);
    QRect cell = view.visualRect(index).intersected(view.viewport()->rect());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
}

// The label a tip is shown in, when one has been shown.
QWidget* TipLabel() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("qtooltip_label")) return top;
    return nullptr;
}

// The tip the view shows when the pointer rests over `row`, as the platform
// asks for it; empty when none shows.  A tip shown before is taken away at
// once first (QToolTip::hideText lets it fade a while).
QString TipShownOver(frmqueryresult& w, int row) {
    if (QWidget* label = TipLabel()) label->hide();
    QTableWidget& view = View(w);
    const QRect cell = view.visualRect(view.model()->index(row, 0)).intersected(view.viewport()->rect());
    QHelpEvent ask(QEvent::ToolTip, cell.center(), view.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view.viewport(), &ask);
    QApplication::processEvents();
    QWidget* label = TipLabel();
    return label && label->isVisible() ? QToolTip::text() : QString();
}

}  // namespace

TEST_F(SearchWindowFixture, AClickOnARecordViewRowShowsTheWholeRowAsTheViewsTip) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 3, 0));
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, kDone);
    std::unique_ptr<frmqueryresult> first = std::move(window);
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, kDone);
    frmqueryresult& second = *window;

    // The 200 row of the first record: a caption and a content.
    int r200 = -1;
    for (int r = 1; r < View(*first).rowCount() && r200 < 0; ++r)
        if (View(*first).item(r, 0) && View(*first).item(r, 0)->text().startsWith(QStringLiteral("200"))) r200 = r;
    ASSERT_GT(r200, 0);
    const QString row200 = WholeRow(*first, r200);
    EXPECT_EQ(row200, QStringLiteral("200  1    |a长江 1"));
    // No tip before a click.
    EXPECT_EQ(TipShownOver(*first, r200), QString());

    first->activateWindow();
    ClickViewRow(*first, r200);
    EXPECT_EQ(View(*first).toolTip(), row200);
    // Shown over any row of the view, whole.
    EXPECT_EQ(TipShownOver(*first, r200), row200);
    EXPECT_EQ(TipShownOver(*first, 1), row200);
    // The other window's view has none.
    EXPECT_EQ(TipShownOver(second, r200), QString());

    // The header row: its caption column is empty, so the tip is the header.
    second.activateWindow();
    ClickViewRow(second, 0);
    const QString header = WholeRow(second, 0);
    EXPECT_TRUE(header.startsWith(QStringLiteral("主机:"))) << header.toStdString();
    EXPECT_EQ(TipShownOver(second, 2), header);
    EXPECT_EQ(TipShownOver(*first, 2), row200);

    // Another record in the view: the tip of the last one goes.
    first->activateWindow();
    ClickCell(*first, 2, 1);
    QApplication::processEvents();
    ASSERT_EQ(first->n_currecord, 2);
    EXPECT_EQ(View(*first).toolTip(), QString());
    EXPECT_EQ(TipShownOver(*first, r200), QString());
    EXPECT_EQ(TipShownOver(second, 2), header);
    if (QWidget* label = TipLabel()) label->hide();
    first.reset();
}
