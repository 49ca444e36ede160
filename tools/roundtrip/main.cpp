// brelmio-roundtrip --via import|editor [-t utf-8|gbk|ucs-2] [-m usmarc|cnmarc] IN OUT
// brelmio-roundtrip --compare [-m usmarc|cnmarc] IN OUT
//
// Takes a record file through the program's own paths, as a user would:
//
// --via import: imports IN into a fresh local database in a temporary folder
//   exactly as the import command does (the character set decided from IN's
//   name and records, the MARC format answered by -m), then exports every
//   row to OUT (replaced) as ISO 2709 in the -t character set exactly as the
//   local export does ("无条件导出所有记录").
// --via editor: reads each record of IN as the editor window reads a record
//   file (the name's letters give its format, or -m; the record file rule
//   its encoding) and writes it to
//   OUT as the editor's "save as" does, the first replacing OUT and the
//   others appended, in the form OUT's extension names (a final ".txt": the
//   text form).  -t, when given, must agree with OUT's extension.
//
// After a run that wrote OUT as ISO 2709, each record written is compared
// with the record it came from -- its bytes in IN, in the character set IN's
// name and the record's own leader and bytes declare (the record file rule,
// records/record_file_charset.h, worked out by the tool itself: a path that
// misread its input is seen in what it wrote) -- and every difference is
// printed, one line each, beginning "第N记录" (N counts the records written):
// each leader
// position, directory entry and run of field bytes that differs (in two
// character sets, the leader positions other than lengths and base address,
// the tags and the fields' text: record_compare.h).  The last line says how
// many records were compared and how many differ.  A text form is not
// compared.
//
// --compare: the same comparison of the records of two files, in order (each
// record's character set as the record file rule decides it, from its file's
// name and first bytes and its own leader and bytes, and MARC-8 where the
// reader reads it).  Exit status 0 when every record is the same, 1 when one differs or
// the files hold different numbers of records, 2 for bad options or a file
// that cannot be read.
//
// Every message box the program would show is printed on standard output,
// one line each, and answered as a user going on would: "是否是usmarc记录？"
// by -m (default usmarc), "是否继续导入记录" with Yes, others with their
// default button.
//
// A record the program does not take whole is refused, never written
// different: one that is not stored (import), or that the editor read with
// fields it could not decode or lost (editor; the editor's own message names
// the fields, the tool's line "第N记录没有写出" the record).  OUT is written
// only when a record goes into it: a run that refuses every record leaves no
// OUT.
//
// Padding after IN's last record (blanks, zero bytes, line breaks) is no
// record.
//
// Exit status: 0 when every record of IN was written to OUT, 1 when one was
// refused (not read, not stored or not written), 2 for bad options.  --help
// (-h) prints the usage and exits 0.
#include "config/record_settings.h"
#include "editorwindow/editor_form_state.h"
#include "editorwindow/record_files.h"
#include "localdb/local_schema.h"
#include "localdb/record_export.h"
#include "localdb/record_export_filter.h"
#include "localdb/record_import.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "records/byte_order_mark.h"
#include "records/charsets.h"
#include "records/record_file_charset.h"
#include "records/iso2709_reader.h"
#include "records/record_file_writer.h"
#include "record_compare.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

constexpr char kUsage[] =
    "usage: brelmio-roundtrip --via import|editor [-t utf-8|gbk|ucs-2] [-m usmarc|cnmarc] IN OUT\n"
    "       brelmio-roundtrip --compare [-m usmarc|cnmarc] IN OUT\n";

// Bad options: why, and the usage, on standard error; exit status 2.
int Usage(const char* why = nullptr) {
    if (why) std::fprintf(stderr, "brelmio-roundtrip: %s\n", why);
    std::fputs(kUsage, stderr);
    return 2;
}

void PrintLine(const QString& text) {
    QString one = text;
    one.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray b = one.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

// Prints every message box and answers it as a user going on would.
class PrintingPrompts : public UserPrompts {
public:
    explicit PrintingPrompts(bool usmarc) : m_usmarc(usmarc) {}
    MsgResult MsgBox(const QString& text, int style, const QString&) override {
        PrintLine(text);
        if (text == QStringLiteral("是否是usmarc记录？")) return m_usmarc ? vbYes : vbNo;
        if (text == QStringLiteral("是否继续导入记录")) return vbYes;
        return DefaultButtonOf(style);
    }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&, QString*) override {
        return {};
    }
    std::optional<quint32> ChooseColour(quint32, const QString&) override { return {}; }

private:
    bool m_usmarc;
};

// A record of IN as the record file rule reads it: its bytes and the
// character set its fields are in, from IN's name and the record's own
// leader and bytes (records/record_file_charset.h; where the rule asks, as
// the tool answers its boxes, by the default button Yes: bytes that read
// both as UTF-8 and as GBK as UTF-8, a MARC 21 record under a blank
// leader/09 whose bytes read both as MARC-8 and as GBK as MARC-8), MARC-8
// where the reader reads a MARC 21 record's blank leader/09 so.  Worked out
// here from the file, never taken from the path under test, so a path that
// misreads its input is seen in what it wrote.
ComparedRecord AsDeclared(const RecordFileEncoding& encoding, const QByteArray& bytes, const QString& marctype) {
    const QString format = marctype == QLatin1String("usmarc") ? marctype : QStringLiteral("cnmarc");
    const QString charset = RecordFileRecordCharset(encoding, format, bytes, RecordFileAnswers{true, true});
    const Iso2709ReadResult read = CheckIso2709Record(charset, format, bytes);
    return {bytes, read.charset.isEmpty() ? charset : read.charset};
}

// IN's encoding, from its name and first bytes.
RecordFileEncoding EncodingOf(const QString& path) {
    QFile file(path);
    return DetectRecordFileEncoding(path, file.open(QIODevice::ReadOnly) ? file.read(3) : QByteArray());
}

// The records of a file the program wrote in `charset`.
QList<ComparedRecord> WrittenRecords(const QString& path, const QString& charset) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<ComparedRecord> records;
    for (const QByteArray& r : SplitRecordFile(StripByteOrderMark(file.readAll(), charset), CharsetUnitWidth(charset)))
        records << ComparedRecord{r, charset};
    return records;
}

// A record that went in, by its number in the input.
struct InputRecord {
    int number = 0;
    ComparedRecord record;
};

// Prints every difference between each record that went in and the record
// written for it (the n-th written for the n-th input), then the counts.
// True when every record is the same and there are as many of each.
bool PrintComparison(const QList<InputRecord>& inputs, const QList<ComparedRecord>& outputs) {
    int differing = 0;
    const qsizetype n = std::min(inputs.size(), outputs.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QStringList lines =
            CompareRecords(QStringLiteral("第%1记录").arg(inputs[i].number), inputs[i].record, outputs[i]);
        for (const QString& line : lines) PrintLine(line);
        if (!lines.isEmpty()) ++differing;
    }
    if (inputs.size() != outputs.size())
        PrintLine(QStringLiteral("输入有%1条记录，输出有%2条记录").arg(inputs.size()).arg(outputs.size()));
    PrintLine(differing == 0 ? QStringLiteral("比较了%1条记录：输出与输入相同").arg(n)
                             : QStringLiteral("比较了%1条记录：%2条输出与输入不同").arg(n).arg(differing));
    return differing == 0 && inputs.size() == outputs.size();
}

int ViaImport(const QString& in, const QString& out, const QString& charset) {
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "brelmio-roundtrip: no temporary folder\n");
        return 2;
    }
    std::shared_ptr<Database> db = Database::Create(home.filePath(QStringLiteral("ravodad.mdb")));
    CreateLocalDatabaseSchema(*db);
    EnsureLocalAdministrator(*db, QStringLiteral("admin"), QStringLiteral("1"), 1);
    ProcessState& state = AppState();
    state.db_local = db;
    state.str_username = QStringLiteral("admin");
    state.str_password = QStringLiteral("1");
    state.n_userid = 1;

    const RecordImportResult imported = ImportRecordFile(*db, in);
    if (!imported.ran) return 1;
    QFile::remove(out);
    if (imported.imported() == 0) {
        // Nothing stored, nothing to export: no file.
        state.db_local.reset();
        return 1;
    }
    LocalExportFilter everything;
    everything.everything = true;
    LocalExportOptions options;
    options.targetCharset = charset;
    const LocalExportResult exported = ExportLocalRecords(*db, everything, out, options);
    if (exported.ok) {
        // The records as the import stored them (byte for byte as the file
        // holds them), in the export's order; the row number is the
        // record's number in the file.
        // Their character set is the one IN's name and each record declare,
        // not the one the import stored with the row.
        QList<InputRecord> inputs;
        namespace col = export_column;
        const bool proof = ExportsProofVersion(everything);
        const RecordFileEncoding encoding = EncodingOf(in);
        QSqlQuery q = LocalRecordStore(*db).OpenExportRows(everything, false);
        while (q.next()) {
            QByteArray bytes = q.value(proof ? col::kCheckMarc : col::kEditMarc).toByteArray();
            bytes.truncate(Iso2709RecordSize(bytes.constData(), bytes.size(), encoding.unitWidth, true));
            inputs << InputRecord{q.value(col::kRecordId).toInt(),
                                  AsDeclared(encoding, bytes, q.value(col::kMarcType).toString())};
        }
        PrintComparison(inputs, WrittenRecords(out, charset));
    }
    state.db_local.reset();
    return imported.failed == 0 && exported.ok && exported.written == imported.read ? 0 : 1;
}

int ViaEditor(const QString& in, const QString& out, const QString& marctype) {
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) {
        PrintLine(QStringLiteral("文件没找到"));
        return 1;
    }
    const QByteArray content = file.readAll();
    file.close();
    const RecordFileEncoding encoding = DetectRecordFileEncoding(in, content.left(3));
    const QByteArray all = content.mid(encoding.start);
    const int width = encoding.unitWidth;
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "brelmio-roundtrip: no temporary folder\n");
        return 2;
    }
    // Each record goes through the editor's own reading: a file of its own
    // under IN's name (its letters give the format and the encoding).
    const QString one = scratch.filePath(QFileInfo(in).fileName());
    QFile::remove(out);  // replaced by the first record written
    const bool asText = out.endsWith(QLatin1String(".txt"));
    bool allWritten = true;
    int records = 0;
    int written = 0;
    QList<InputRecord> inputs;  // the records written, as the editor read them
    // Line breaks between records are not part of either; nor is a
    // terminator with nothing before it or a zero byte (files often end in a
    // few), as the import passes them over.
    for (const QByteArray& bytes : SplitRecordFile(all, width)) {
        ++records;
        QFile piece(one);
        if (!piece.open(QIODevice::WriteOnly) ||
            piece.write(width == 2 ? QByteArray("\xFF\xFE", 2) + bytes : bytes) < 0) {
            std::fprintf(stderr, "brelmio-roundtrip: cannot write a scratch file\n");
            return 2;
        }
        piece.close();
        EditorFormState state;
        state.Ms_marcstring = RecordFileMarcString(in, marctype);
        state.n_marcformat = state.Ms_marcstring == QLatin1String("usmarc") ? 0 : 1;
        Iso2709ReadResult read;
        if (ReadRecordFileInto(state, one, &read) != RecordFileRead::Ok) {
            PrintLine(QStringLiteral("第%1记录没有读出").arg(records));
            allWritten = false;
            continue;
        }
        // The editor told what in the record is not as the file has it; a
        // user going on would not save it as the file's record.
        if (!read.complete() || !read.undecodedFields.isEmpty()) {
            PrintLine(QStringLiteral("第%1记录没有写出").arg(records));
            allWritten = false;
            continue;
        }
        // The writer "save as" uses, with the captions and holdings filter of
        // the user's settings (read only: the tool does not become the
        // user's last file).
        if (WriteRecordFile(state.Mcolfield_allRecord, state.Ms_marcstring, out, written == 0 ? 0 : -1, asText,
                            RecordFileSettingsFromSettings(state.Ms_marcstring, state.n_language))) {
            ++written;
            inputs << InputRecord{records, AsDeclared(encoding, bytes, state.Ms_marcstring)};
        } else {
            PrintLine(QStringLiteral("第%1记录没有写出").arg(records));
            allWritten = false;
        }
    }
    if (records == 0) {
        PrintLine(QStringLiteral("文件中没有记录"));
        return 1;
    }
    if (written > 0 && !asText) PrintComparison(inputs, WrittenRecords(out, RecordFileCharset(out)));
    return allWritten ? 0 : 1;
}

// The records of a record file, each in the character set its name and
// its own leader and bytes declare.
std::optional<QList<ComparedRecord>> FileRecords(const QString& path, const QString& marctype) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = file.readAll();
    const RecordFileEncoding encoding = DetectRecordFileEncoding(path, all.left(3));
    QList<ComparedRecord> records;
    for (const QByteArray& r : SplitRecordFile(all.mid(encoding.start), encoding.unitWidth))
        records << AsDeclared(encoding, r, marctype);
    return records;
}

int CompareFiles(const QString& in, const QString& out, const QString& marctype) {
    const auto a = FileRecords(in, marctype), b = FileRecords(out, marctype);
    if (!a || !b) {
        PrintLine(QStringLiteral("文件没找到"));
        return 2;
    }
    QList<InputRecord> inputs;
    for (qsizetype i = 0; i < a->size(); ++i) inputs << InputRecord{int(i + 1), a->at(i)};
    return PrintComparison(inputs, *b) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString via, target, marctype = QStringLiteral("usmarc");
    QStringList files;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString* into) {
            if (i + 1 >= args.size()) return false;
            *into = args[++i];
            return true;
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == QLatin1String("--via")) {
            if (!value(&via)) return Usage("--via needs import or editor");
        } else if (a == QLatin1String("--compare")) {
            via = a;
        } else if (a.startsWith(QLatin1String("--via="))) {
            via = a.mid(6);
        } else if (a == QLatin1String("-t")) {
            if (!value(&target)) return Usage("-t needs a character set");
        } else if (a == QLatin1String("-m")) {
            if (!value(&marctype)) return Usage("-m needs usmarc or cnmarc");
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return Usage("unknown option");
        } else {
            files << a;
        }
    }
    const bool compare = via == QLatin1String("--compare");
    if (via != QLatin1String("import") && via != QLatin1String("editor") && !compare)
        return Usage("--via import, --via editor or --compare");
    if (files.size() != 2) return Usage("IN and OUT are needed");
    if (marctype != QLatin1String("usmarc") && marctype != QLatin1String("cnmarc")) return Usage("-m usmarc or cnmarc");
    if (compare) {
        if (!target.isEmpty()) return Usage("--compare takes no -t");
        return CompareFiles(files[0], files[1], marctype);
    }
    QString charset;
    const QString t = target.toLower();
    if (t == QLatin1String("utf-8")) charset = QStringLiteral("utf-8");
    else if (t == QLatin1String("gbk")) charset = QStringLiteral("GBK");
    else if (t == QLatin1String("ucs-2")) charset = QStringLiteral("ucs-2");
    else if (!target.isEmpty() || via == QLatin1String("import")) return Usage("-t utf-8, gbk or ucs-2");
    if (via == QLatin1String("editor") && !charset.isEmpty() && RecordFileCharset(files[1]) != charset)
        return Usage("OUT's extension names another character set than -t");

    PrintingPrompts prompts(marctype == QLatin1String("usmarc"));
    SetPrompts(&prompts);
    try {
        return via == QLatin1String("import") ? ViaImport(files[0], files[1], charset)
                                              : ViaEditor(files[0], files[1], marctype);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brelmio-roundtrip: %s\n", e.what());
        return 1;
    }
}
