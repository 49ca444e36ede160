// The one rule by which every save and export dialog turns its answer into a
// file name and an encoding: each dialog's offered types, a name typed
// without an ending, with another ending and with one of the offered ones.
#include "authority/authority_files.h"
#include "editorwindow/record_files.h"
#include "records/file_type_choice.h"
#include "searchwindow/transfer_run.h"

#include <gtest/gtest.h>

namespace {

struct Offered {
    const char* dialog;
    QString filters;
    QStringList endings;   // the types' endings, in the dialog's order
    QStringList charsets;  // the encoding each type writes
};

QList<Offered> EveryDialog() {
    const QString gbk = QStringLiteral("GBK"), ucs = QStringLiteral("ucs-2"), utf = QStringLiteral("utf-8");
    return {
        {"search window 选择性导出 (下载)", ExportFileFilter(), {".opl", ".opu", ".opf"}, {gbk, ucs, utf}},
        {"local records 选择性导出 (下载)",
         QStringLiteral("Simple GBK Text (*.opl);;Unicode(UCS-2) Text (*.opu);;Unicode(UTF-8) Text (*.opf)"),
         {".opl", ".opu", ".opf"},
         {gbk, ucs, utf}},
        {"数据导出, GBK CNMARC", QStringLiteral("GBK CNMARC Text (*.col)"), {".col"}, {gbk}},
        {"数据导出, UTF-8 USMARC", QStringLiteral("Unicode(UTF-8) USMARC Text (*.uof)"), {".uof"}, {utf}},
        {"数据导出, UCS-2, any type", QStringLiteral("Unicode(UCS-2) Text (*.sou)"), {".sou"}, {ucs}},
        {"editor 另存为 cnmarc", SaveAsFilter("cnmarc", false), {".csl", ".csu", ".csf"}, {gbk, ucs, utf}},
        {"editor 另存为 usmarc text", SaveAsFilter("usmarc", true), {".usl.txt", ".usu.txt", ".usf.txt"}, {gbk, ucs, utf}},
        {"editor 导出 usmarc", ExportFilter("usmarc"), {".uol", ".uou", ".uof"}, {gbk, ucs, utf}},
        {"editor 模板另存为", QStringLiteral("cnmarc record unicode Text (*.cmu)"), {".cmu"}, {ucs}},
        {"authority 另存为 usmarc", AuthorityRecordFileFilter("usmarc"), {".usl", ".usu", ".csl", ".csu"}, {gbk, ucs, gbk, ucs}},
        {"authority 另存为 cnmarc", AuthorityRecordFileFilter("cnmarc"), {".csl", ".csu", ".usl", ".usu"}, {gbk, ucs, gbk, ucs}},
        {"submission 上载 record", QStringLiteral("unicode(UTF-8) Text (*.opf)"), {".opf"}, {utf}},
    };
}

TEST(FileTypeChoice, EveryDialogsTypeGivesItsEndingAndEncoding) {
    for (const Offered& d : EveryDialog()) {
        SCOPED_TRACE(d.dialog);
        const QStringList filters = d.filters.split(QStringLiteral(";;"));
        ASSERT_EQ(FileTypeEndings(d.filters), d.endings);
        for (int t = 0; t < filters.size(); ++t) {
            SCOPED_TRACE(filters[t].toStdString());
            // A name without an ending, and one with a dot that is no
            // offered ending: the chosen type's ending is added.
            for (const QString& typed : {QStringLiteral("/d/exp2"), QStringLiteral("/d/exp2.v1")}) {
                const FileTypeChoice c = ChooseFileType(typed, d.filters, filters[t]);
                EXPECT_EQ(c.path, typed + d.endings[t]);
                EXPECT_EQ(c.ending, d.endings[t]);
                EXPECT_EQ(c.charset, d.charsets[t]);
            }
            // A name with an offered ending keeps it, in any case, and is of
            // that type whichever was chosen.
            for (int k = 0; k < d.endings.size(); ++k) {
                for (const QString& typed : {"/d/x" + d.endings[k], "/d/X" + d.endings[k].toUpper()}) {
                    const FileTypeChoice c = ChooseFileType(typed, d.filters, filters[t]);
                    EXPECT_EQ(c.path, typed);
                    EXPECT_EQ(c.charset, d.charsets[k]) << typed.toStdString();
                }
            }
        }
        // An unknown or empty chosen filter stands for the first type.
        EXPECT_EQ(ChooseFileType("/d/x", d.filters, {}).path, "/d/x" + d.endings[0]);
        EXPECT_EQ(ChooseFileType("/d/x", d.filters, "All (*)").charset, d.charsets[0]);
    }
}

TEST(FileTypeChoice, EdgesOfTheName) {
    const QString filters = ExportFileFilter();
    // Nothing typed is no file.
    EXPECT_TRUE(ChooseFileType({}, filters, {}).path.isEmpty());
    // The ending alone is no name: it gets the ending once more.
    EXPECT_EQ(ChooseFileType("/d/.opf", filters, {}).path, "/d/.opf.opl");
    EXPECT_EQ(ChooseFileType(".opf", filters, {}).path, ".opf.opl");
    // A text type's ending is recognised before the plain one it holds.
    const QString text = SaveAsFilter("usmarc", true);
    EXPECT_EQ(ChooseFileType("/d/x.usl", text, {}).path, "/d/x.usl.usl.txt");
    // A dialog that offers no type keeps the name; its ending names the encoding.
    const FileTypeChoice none = ChooseFileType("/d/x.usf", QString(), {});
    EXPECT_EQ(none.path, "/d/x.usf");
    EXPECT_EQ(none.charset, "utf-8");
    EXPECT_TRUE(FileTypeEndings(QStringLiteral("所有文件 (*);;Any (*.*)")).isEmpty());
}

}  // namespace
