// Printing records into a PDF and reading the pages back with pdftotext:
// pieces of 40 characters, control fields whole, Chinese text, page breaks
// with no line lost, several records in one job, and failures that abort
// the job without "打印正确提交".
#include "editorwindow/ui/record_printer.h"
#include "tp_test_support.h"
#include "wait_limits.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace tptest;

namespace {

// The PDF's text laid out as printed; empty when pdftotext failed.
QString PdfText(const QString& pdf) {
    // With "-layout", pdftotext keeps a field's tag, indicators and content on one line, which the
    // tests rely on when they split lines into words. The final "-" sends the text to standard
    // output.
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    // waitForFinished is also false when pdftotext could not start, so a missing tool ends in an
    // empty string and not in a hang.
    if (!p.waitForFinished(kWaitLimitMs) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The printed lines without their outer blanks, empty lines dropped.
QStringList TextLines(const QString& text) {
    QStringList out;
    // pdftotext ends a page with a form feed, so splitting there too keeps a page break from
    // joining two printed lines.
    for (const QString& l : text.split(QRegularExpression("[\\n\\f]")))
        if (!l.trimmed().isEmpty()) out << l.trimmed();
    return out;
}

// The words of a line (runs between blanks).
QStringList Words(const QString& line) { return line.split(' ', Qt::SkipEmptyParts); }

// Contents sized around the 40-character piece: 008 has 60 characters but is a control field, 245
// is one over the limit (2 + 38 + 1), 500 fills exactly two pieces, and 650 stays under it with
// Chinese text.
colfield LongFieldsRecord() {
    colfield r;
    const QString us = "usmarc";
    r.marctype = us;
    r.append("000", "", "nam a  ", us, "nothing");
    r.append("008", "", "012345678901234567890123456789012345678901234567890123456789", us, "nothing");
    r.append("245", "10", "|a" + QString(38, 'T') + "Q", us, "nothing");                   // 41 characters
    r.append("500", "  ", "|a" + QString(38, 'N') + QString(40, 'M'), us, "nothing");     // 80 characters
    r.append("650", " 0", "|a红楼梦研究|x评论", us, "nothing");
    return r;
}

TEST(RecordPrint, PdfShowsPiecesControlFieldsWholeAndChinese) {
    const QString pdf = QDir(TestTempDir()).filePath("record.pdf");
    ScopedScriptedPrompts prompts;
    RecordPrinter printer({pdf});
    printer.SetPrinterFont();
    ASSERT_TRUE(printer.PrintRecord(LongFieldsRecord()));
    // The PDF is read back only after EndDoc has ended the job.
    ASSERT_TRUE(printer.EndDoc());
    EXPECT_TRUE(prompts.messages().isEmpty());

    const QStringList lines = TextLines(PdfText(pdf));
    ASSERT_FALSE(lines.isEmpty()) << "pdftotext gave nothing";
    // Compares the first word of a line, not any part of it, because digits like a tag's may also
    // stand inside a content. Gives -1 when no line matches, so callers assert before they index.
    const auto at = [&](const QString& tag) {
        for (int i = 0; i < lines.size(); ++i)
            if (Words(lines[i]).value(0) == tag) return i;
        return -1;
    };
    const int l008 = at("008");
    ASSERT_GE(l008, 0) << lines.join("\n").toStdString();
    // A control field prints no indicators, so its content is the second word, here all 60
    // characters unbroken.
    EXPECT_EQ(Words(lines[l008]).value(1), "012345678901234567890123456789012345678901234567890123456789");

    const int l245 = at("245");
    ASSERT_GE(l245, 0);
    EXPECT_EQ(Words(lines[l245]), QStringList({"245", "10", "|a" + QString(38, 'T')}));
    // The 41st character stands alone on the continuation line, without tag or indicators. value()
    // gives an empty string past the last line, so a lost piece fails the check and does not
    // crash.
    EXPECT_EQ(lines.value(l245 + 1), "Q");

    const int l500 = at("500");
    ASSERT_GE(l500, 0);
    // The two blank indicators of 500 vanish in the split, so its content is word 1, where that of
    // 245 is word 2.
    EXPECT_EQ(Words(lines[l500]).value(1), "|a" + QString(38, 'N'));
    EXPECT_EQ(lines.value(l500 + 1), QString(40, 'M'));

    const int l650 = at("650");
    ASSERT_GE(l650, 0);
    EXPECT_TRUE(lines[l650].contains("|a红楼梦研究|x评论")) << lines[l650].toStdString();
}

TEST(RecordPrint, ThreeHundredFieldsSpanPagesAndSeveralRecordsShareTheJob) {
    colfield big;
    big.marctype = "cnmarc";
    big.append("000", "", "nam0 22", "cnmarc", "nothing");
    // Numbers are padded to three digits so that no word is part of another: unpadded, "Line1"
    // would also be counted in "Line10" and "Line100".
    for (int i = 1; i <= 300; ++i)
        big.append("500", "1 ", QString("|aLine%1").arg(i, 3, 10, QChar('0')), "cnmarc", "nothing");
    const QString pdf = QDir(TestTempDir()).filePath("big.pdf");
    ScopedScriptedPrompts prompts;
    RecordPrinter printer({pdf});
    printer.SetPrinterFont();
    ASSERT_TRUE(printer.PrintRecord(big, "one", "end of one"));
    ASSERT_TRUE(printer.PrintRecord(CnmarcBook(), "two", "end of two"));
    ASSERT_TRUE(printer.EndDoc());
    EXPECT_GT(printer.PagesPrinted(), 3);

    const QString text = PdfText(pdf);
    // One form feed per page, so the file must hold as many pages as the printer counted.
    EXPECT_EQ(text.count('\f'), printer.PagesPrinted());
    for (int i = 1; i <= 300; ++i) {
        const QString word = QString("|aLine%1").arg(i, 3, 10, QChar('0'));
        // Exactly one hit shows that a field at a page break is neither lost nor printed twice.
        EXPECT_EQ(text.count(word), 1) << word.toStdString();
    }
    // The records follow each other in order in one file.
    const qsizetype endFirst = text.indexOf("end of one");
    // Starts behind "end of one", which is 10 characters long.
    const qsizetype second = text.indexOf("two", endFirst + 10);
    EXPECT_GT(endFirst, text.indexOf("|aLine300")) << text.mid(text.indexOf("|aLine300"), 300).toStdString();
    EXPECT_GT(second, endFirst);
    // The second record's title must come after "two"; this would fail if the search above had
    // found only "end of two".
    EXPECT_GT(text.indexOf("红楼梦"), second);
}

class PrintCommand : public EditorFrameFixture {};

TEST_F(PrintCommand, WindowRecordPrintsAndReportsSuccess) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    const QString pdf = QDir(TestTempDir()).filePath("window.pdf");
    // Set up before printing, so that the command's message is recorded here.
    ScopedScriptedPrompts prompts;
    PrintWindowRecord(*w, {pdf});
    EXPECT_EQ(prompts.messages(), QStringList({"打印正确提交"}));
    const QStringList lines = TextLines(PdfText(pdf));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(Words(lines[0]).value(0), "000");
    EXPECT_TRUE(lines.join("\n").contains("|a红楼梦|f曹雪芹著"));
}

TEST_F(PrintCommand, UnwritableTargetReportsAnErrorAndNoSuccess) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    // The parent folders do not exist, so the file cannot be created.
    const QString pdf = QDir(TestTempDir()).filePath("no/such/folder/x.pdf");
    ScopedScriptedPrompts prompts;
    PrintWindowRecord(*w, {pdf});
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains(pdf)) << prompts.messages()[0].toStdString();
    EXPECT_FALSE(prompts.messages().contains("打印正确提交"));
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // The job stays aborted: later records print nothing and say nothing more.
    prompts.clear();
    RecordPrinter printer({pdf});
    EXPECT_FALSE(printer.PrintRecord(CnmarcBook()));
    EXPECT_FALSE(printer.PrintRecord(CnmarcBook()));
    // Three calls fail on this printer, yet one message is recorded in all, since the first
    // failure alone is reported.
    EXPECT_FALSE(printer.EndDoc());
    EXPECT_EQ(prompts.messages().size(), 1);
}

TEST_F(PrintCommand, NoPrinterSaysSo) {
    // Without a PDF path the command goes to a real printer, so the test runs only where none is
    // installed.
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed here";
    Formbm* w = Open();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    PrintWindowRecord(*w);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains("没有可用的打印机")) << prompts.messages()[0].toStdString();
}

}  // namespace
