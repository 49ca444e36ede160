// Reading a record file into the editor: only the first record's bytes are
// kept, however much follows it, and the reader bounds a record's text by
// the record's own size, not by the bytes that follow it.  What the file's
// leader holds that the record keeps is saved back as it was.
#include "config/record_settings.h"
#include "editorwindow/editor_form_state.h"
#include "editorwindow/record_files.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/record_file_writer.h"
#include "records/record_model.h"
#include "raw_marc21.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QString Path(const QString& name) { return TestTempDir() + "/" + name; }

colfield SmallRecord() {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "nam0 22", "cnmarc", "nothing");
    r.append("001", "", "012005000001", "cnmarc", "nothing");
    r.append("200", "1 ", "|a红楼梦|f曹雪芹著", "cnmarc", "nothing");
    return r;
}

}  // namespace

// A record followed by a large run of zeros (the file is sparse, so the test
// costs no disk): the window keeps the record's own bytes and nothing more.
TEST(RecordFileRead, OnlyTheFirstRecordIsKept) {
    Iso2709WriteResult w;
    const QByteArray record = EncodeIso2709Record("GBK", "cnmarc", SmallRecord(), &w);
    ASSERT_FALSE(record.isEmpty());
    for (const char* name : {"padded.csl", "two.csl"}) {
        SCOPED_TRACE(name);
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(record);
        if (QByteArray(name) == "two.csl") f.write(record);
        ASSERT_TRUE(f.resize(qint64(300) << 20));  // 300 MB, zeros after the records
        f.close();
        EditorFormState s;
        s.Ms_marcstring = "cnmarc";
        s.n_marcformat = 1;
        ScopedScriptedPrompts prompts;
        ASSERT_EQ(ReadRecordFileInto(s, Path(name)), RecordFileRead::Ok);
        EXPECT_EQ(s.buf_record, record);
        EXPECT_LE(s.buf_record.capacity(), record.size() + 64);
        EXPECT_TRUE(SameRecordFields(s.Mcolfield_allRecord, SmallRecord()));
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    }
}

// A record whose directory points again and again at bytes beyond its own
// end (padding after it in the buffer): its fields stop at four times the
// record's own length, not four times the buffer's.
TEST(RecordFileRead, ExpansionIsBoundedByTheRecordsOwnLength) {
    constexpr int kEntries = 400;
    const int base = 24 + 12 * kEntries + 1;
    const int length = base + 11;  // the record's own length, as its leader says
    QByteArray rec = QByteArray::number(length).rightJustified(5, '0') + "nam0 22" +
                     QByteArray::number(base).rightJustified(5, '0') + "   450 ";
    ASSERT_EQ(rec.size(), 24);
    for (int i = 0; i < kEntries; ++i) rec += "2000999" + QByteArray("00000");  // 999 bytes from the data's start
    rec += '\x1e';
    rec += "1 \x1f" "a" + QByteArray(6, 'x');
    ASSERT_EQ(rec.size(), length - 1);
    rec += '\x1d';
    // 1 MB of text after the record, which the directory reaches into.
    const QByteArray buffer = rec + QByteArray(1 << 20, 'y');
    Iso2709ReadResult result;
    const colfield read = ParseIso2709Record("GBK", "cnmarc", 0, buffer, &result);
    qint64 units = 0;
    for (int i = 1; i <= read.count(); ++i) units += read.Item(i).content.size();
    EXPECT_LE(units, qint64(kIso2709ExpansionLimit) * length + 999) << read.count() << " fields";
    EXPECT_GT(result.unreadFields, kEntries / 2);
    // The record alone: every field is cut at the record's end, and all of
    // them fit within the bound.
    Iso2709ReadResult alone;
    const colfield own = ParseIso2709Record("GBK", "cnmarc", 0, rec, &alone);
    EXPECT_EQ(own.count(), kEntries + 1);
    EXPECT_EQ(alone.cutFields, kEntries);
    EXPECT_EQ(alone.unreadFields, 0);
}

// MARC 21 leader/19 through the editor's record files: a file of each MARC
// 21 ending whose leader/19 is "a" is read into the window with /19 as the
// eighth character of the leader field and saved as "save as" saves it to
// the same kind of file: the bytes are the file's own.  Saved in the text
// form, the leader line holds the eight characters.
TEST(RecordFileRead, Marc21Leader19IsReadAndSavedAsTheFileHasIt) {
    for (const char* name : {"set.usl", "set.usf", "set.usu"}) {
        SCOPED_TRACE(name);
        const QString charset = RecordFileCharset(Path(name));
        // Leader/09 as the program writes it in the file's character set.
        const QString leader = charset == "GBK" ? QStringLiteral("nam  7ia") : QStringLiteral("nam a7ia");
        colfield record;
        record.marctype = "usmarc";
        record.append("000", "", leader, "usmarc", "nothing");
        record.append("001", "", "ocm19a", "usmarc", "nothing");
        record.append("245", "10", "|a红楼梦 :|b一百二十回 /|c曹雪芹著.", "usmarc", "nothing");
        Iso2709WriteResult w;
        const QByteArray bytes = EncodeIso2709Record(charset, "usmarc", record, &w);
        ASSERT_TRUE(w.ok) << w.errorText.toStdString();
        const bool utf16 = charset == "ucs-2";
        ASSERT_TRUE(WriteFileBytes(Path(name), (utf16 ? QByteArray("\xFF\xFE") : QByteArray()) + bytes));
        EditorFormState s;
        s.Ms_marcstring = "usmarc";
        ScopedScriptedPrompts prompts;
        ASSERT_EQ(ReadRecordFileInto(s, Path(name)), RecordFileRead::Ok);
        EXPECT_EQ(s.Mcolfield_allRecord.Item(1).content, leader);
        const QString saved = Path(QStringLiteral("saved.") + QString(name).section('.', 1));
        ASSERT_TRUE(SaveRecordFile(s.Mcolfield_allRecord, "usmarc", 1, saved, 0, false));
        EXPECT_EQ(ReadFileBytes(saved), ReadFileBytes(Path(name)));
        ASSERT_TRUE(SaveRecordFile(s.Mcolfield_allRecord, "usmarc", 1, saved + ".txt", 0, true));
        const QByteArray lines = ReadFileBytes(saved + ".txt");
        const QString text = utf16 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(lines.constData() + 2),
                                                        (lines.size() - 2) / 2)
                                   : DecodeBytes(ResolveCharset(charset, CharsetUse::Read), lines.constData(),
                                                 lines.size());
        EXPECT_TRUE(text.contains(QLatin1Char('\t') + leader + QLatin1Char('\n'))) << text.toStdString();
    }
}

// A record file whose record holds a subfield code no save writes back (a
// MARC-8 diacritic, U+FFFD in UTF-8 where the code stands) opens as the file
// has it, and one box says which field and code to mend before saving.
TEST(RecordFileRead, ACodeNoSaveWritesIsNamedWhenTheFileOpens) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString notice;
    } cases[] = {
        {"bad_subfield_code.dat", RawMarc21Record(' ', {{"001", "x"}, {"245", "10\x1f\xE1" "ActivePerl /\x1f" "cT."}}),
         QStringLiteral("文件 bad_subfield_code.dat 中的记录：字段 245 的子字段代码“|À”（U+00C0）不是单字节的 ASCII "
                        "字符，改正该代码后才能保存或提交。")},
        {"utf8_invalid.mrc", RawMarc21Record('a', {{"001", "x"}, {"260", "  \x1f" "aD.C.:\x1f\xEF\xBF\xBD" "bA."}}),
         QStringLiteral("文件 utf8_invalid.mrc 中的记录：字段 260 的子字段代码“|\uFFFD”（U+FFFD）不是单字节的 ASCII "
                        "字符，改正该代码后才能保存或提交。")},
        {"plain.mrc", RawMarc21Record('a', {{"001", "x"}, {"245", "10\x1f" "aT."}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(Path(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EditorFormState s;
        s.Ms_marcstring = "usmarc";
        ScopedScriptedPrompts prompts;
        ASSERT_EQ(ReadRecordFileInto(s, Path(c.name)), RecordFileRead::Ok);
        EXPECT_EQ(prompts.messages(), c.notice.isEmpty() ? QStringList{} : QStringList{c.notice});
        EXPECT_EQ(s.buf_record, c.bytes);
    }
}
