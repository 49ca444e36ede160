// A picture of a printed page for a person to look at: a record printed
// into a PDF and its first page rendered by pdftoppm.  Written to the
// test's scratch folder, or to $BRELMIO_SCREENSHOT_DIR when set.
#include "editorwindow/ui/record_printer.h"
#include "tp_test_support.h"
#include "wait_limits.h"

#include <QDir>
#include <QImage>
#include <QProcess>

using namespace tptest;

namespace {

TEST(EditorWindowScreenshotsTp, PrintedPage) {
    colfield r;
    const QString cn = "cnmarc";
    r.marctype = cn;
    r.append("000", "", "nam0 22", cn, "nothing");
    r.append("001", "", "CAL 012005000001", cn, "nothing");
    r.append("005", "", "20050101120000.0", cn, "nothing");
    r.append("010", "  ", "|a7-02-000220-7|dCNY45.00", cn, "nothing");
    r.append("100", "  ", "|a20050101d1982    em y0chiy0121    ea", cn, "nothing");
    r.append("101", "0 ", "|achi", cn, "nothing");
    // 47 characters, so this field needs a second piece of 7.
    r.append("200", "1 ", "|a红楼梦|9hong lou meng|f曹雪芹, 高鹗著|g中国艺术研究院红楼梦研究所校注", cn, "nothing");
    r.append("210", "  ", "|a北京|c人民文学出版社|d1982", cn, "nothing");
    r.append("215", "  ", "|a3册(1660页)|c图|d20cm", cn, "nothing");
    // 104 characters, which makes pieces of 40, 40 and 24: the picture shows a field running over
    // several lines.
    r.append("330", "  ", "|aA novel of manners of the Qing dynasty, following the decline of the Jia family "
                          "over four generations.", cn, "nothing");
    r.append("701", " 0", "|a曹雪芹|9cao xue qin|f约1715-约1763|4著", cn, "nothing");

    // An unset and an empty variable both select the scratch folder. The PDF itself stays in the
    // scratch folder either way; the picture alone goes to the chosen one.
    const QString dir = qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR").isEmpty()
                            ? TestTempDir()
                            : qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR");
    const QString pdf = QDir(TestTempDir()).filePath("page.pdf");
    ScopedScriptedPrompts prompts;
    RecordPrinter printer({pdf});
    printer.SetPrinterFont();
    ASSERT_TRUE(printer.PrintRecord(r));
    ASSERT_TRUE(printer.EndDoc());

    // No ending here, because pdftoppm adds ".png" itself, and "-singlefile" keeps it from adding
    // a page number. The name read back below depends on both.
    const QString base = QDir(dir).filePath("editorwindow-print");
    QProcess p;
    p.start("pdftoppm", {"-png", "-r", "70", "-f", "1", "-l", "1", "-singlefile", pdf, base});
    // Also false when pdftoppm is not installed, so the test then fails here.
    ASSERT_TRUE(p.waitForFinished(kWaitLimitMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage image(base + ".png");
    ASSERT_FALSE(image.isNull());
    // Some ink on the page.
    int dark = 0;
    // Looks at every second pixel both ways, about a quarter of the page; a blank white page would
    // count 0.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 200);
}

}  // namespace
