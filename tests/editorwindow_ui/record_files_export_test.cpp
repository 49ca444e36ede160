// Export from a real editor window: one dialog, every later export appends
// to the same file; the export file becomes the window's file.
#include "record_files_support.h"

#include "records/record_file_writer.h"

#include <QFile>

using namespace rftest;

namespace {

using RecordFilesExport = RecordFilesWindow;

TEST_F(RecordFilesExport, ThreeExportsAppendToOneFileAfterOneDialog) {
    const struct {
        const char* name;
        const char* mark;  // the byte-order mark before the first record only
    } cases[] = {
        {"out.cof", ""},
        {"out.cou", "\xFF\xFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Formbm* w = Open(CnRecord(), "cnmarc");
        ASSERT_TRUE(w);
        const QString path = Home() + "download/" + c.name;
        RecordingPrompts prompts;
        prompts.answerText(path);
        for (int i = 0; i < 3; ++i) commands->mnuexport_Click();

        int dialogs = 0;
        for (const AskedPrompt& p : prompts.asked())
            if (p.kind == AskedPrompt::SaveFile) {
                ++dialogs;
                EXPECT_EQ(p.extra, ExportFilter("cnmarc"));
            }
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(prompts.proposed, QStringList{Home() + "download/"});
        EXPECT_EQ(prompts.messages(), QStringList(3, "保存到" + path));

        bool ok = false;
        const QByteArray one = BuildRecordFileBytes(w->state.Mcolfield_allRecord, "cnmarc", path, false, {}, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(ReadFileBytes(path), QByteArray(c.mark) + one + one + one);

        // The export file is the window's file: the File menu shows it and
        // save as proposes it.
        EXPECT_EQ(w->mnulastfile1->text(), "&1 " + path);
        EXPECT_EQ(w->state.str_filename, path);
        prompts.proposed.clear();
        prompts.answerCancel();
        commands->SaveRecordAs(0);
        EXPECT_EQ(prompts.proposed, QStringList{path});

        w->UnloadSelf();
        QApplication::processEvents();
    }
    // yaz-marcdump finds the three records of the UTF-8 file.
    const QString xml = MarcDump({"-f", "utf-8", "-t", "utf-8", "-o", "marcxml", Home() + "download/out.cof"});
    EXPECT_EQ(xml.count("<record"), 3) << xml.toStdString();
}

TEST_F(RecordFilesExport, CancelledFirstExportAsksAgainNextTime) {
    Formbm* w = Open(CnRecord(), "cnmarc");
    ASSERT_TRUE(w);
    RecordingPrompts prompts;
    prompts.answerCancel();
    commands->mnuexport_Click();
    EXPECT_TRUE(w->state.str_exportfile.isEmpty());
    EXPECT_TRUE(prompts.messages().isEmpty());
    prompts.answerText(Home() + "download/later.cof");
    commands->mnuexport_Click();
    EXPECT_EQ(prompts.proposed.size(), 2);
    EXPECT_TRUE(QFile::exists(Home() + "download/later.cof"));
}

}  // namespace
