#include "editorwindow/record_files.h"

#include "editorwindow/editor_form_state.h"
#include "platform/shown_text.h"
#include "records/iso2709_announce.h"
#include "records/charsets.h"
#include "records/iso2709_reader.h"
#include "records/record_file_charset.h"
#include "platform/user_prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {
const QString kUsmarc = QStringLiteral("usmarc");
const QString kCnmarc = QStringLiteral("cnmarc");
const QString kUcs2 = QStringLiteral("ucs-2");
const QString kUtf8 = QStringLiteral("utf-8");
const QString kGbk = QStringLiteral("GBK");

// The three encodings' letters in the order the dialogs list them.
struct SaveKind {
    const char* letter;
    const char* label;
};
const SaveKind kSaveKinds[] = {
    {"l", "record GBK Text"},
    {"u", "unicode(UCS-2) Text"},
    {"f", "unicode(UTF-8) Text"},
};

// A record file is read in blocks of this size until its first record's
// end is found: a byte-order mark and the largest record a leader can
// declare fit in the first; a record longer than its leader can state
// takes more, up to Iso2709RecordSize's scan for its terminator.
constexpr qint64 kRecordFileBlock = qint64(1) << 20;

// A record read with at least one field besides the leader pseudo-field.
bool HasDataField(const colfield& record) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id != QStringLiteral("000")) return true;
    return false;
}
}  // namespace

QString RecordReaderCharset(const QString& charset, const QString& marcstring) {
    QString c = charset;
    if (c == QStringLiteral("unicode") || c == kUcs2) c = kUcs2;
    else if (c == QStringLiteral("locale") || c.isEmpty() || c == kGbk || c == QStringLiteral("gbk")) c = kGbk;
    if (marcstring == kUsmarc && c == kUtf8) c = QStringLiteral("unicode(utf-8)");
    return c;
}

namespace {
// The reader's format for a window format: USMARC stays, every other
// window format reads as CNMARC.
QString ReaderFormat(const QString& marcstring) { return marcstring == kUsmarc ? kUsmarc : kCnmarc; }

// Parses `bytes` once: the working copy and the result of the read.
colfield ParseOnce(const QByteArray& bytes, const QString& charset, const QString& marcstring,
                   Iso2709ReadResult* result) {
    return ParseIso2709Record(RecordReaderCharset(charset, marcstring), ReaderFormat(marcstring), -1, bytes, result);
}

void CommitCopies(EditorFormState& state, colfield&& record) {
    // Copies of a colfield are deep (fields and subfields are copied), so
    // the three records share nothing.
    state.col_origrecord = record;
    state.col_serverrecord = record;
    state.Mcolfield_allRecord = std::move(record);
    state.col_savedrecord.reset();
}
}  // namespace

void ParseRecordBuffer(EditorFormState& state, const QString& charset) {
    Iso2709ReadResult result;
    colfield record = ParseOnce(state.buf_record, charset, state.Ms_marcstring, &result);
    AnnounceIso2709Result(result);
    CommitCopies(state, std::move(record));
}

bool IsReadableRecordFileName(const QString& path) {
    const QString name = RecordFileBaseName(path);
    return name.contains(QLatin1Char('.')) && !name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
}

RecordFileRead ReadRecordFileInto(EditorFormState& state, const QString& path, Iso2709ReadResult* read) {
    if (!IsReadableRecordFileName(path)) return RecordFileRead::BadName;
    const QString name = RecordFileBaseName(path);
    QFile file(path);
    if (!QFileInfo(path).isFile()) return RecordFileRead::Missing;
    if (!file.open(QIODevice::ReadOnly)) return RecordFileRead::NoRecord;
    // The window shows the file's first record: only its bytes are read and
    // kept, however large the file (a record followed by padding, or many
    // records).  An ISO 2709 record is found within its leader's length, or
    // where that ends no record up to its terminator, which
    // Iso2709RecordSize looks for within its scan limit.
    QByteArray bytes = file.read(kRecordFileBlock);
    const RecordFileEncoding encoding = DetectRecordFileEncoding(path, bytes.left(3));
    bytes.remove(0, encoding.start);
    qsizetype size = 0;
    for (;;) {
        const bool atEnd = file.atEnd() || bytes.size() >= kIso2709RecordScanLimit;
        size = Iso2709RecordSize(bytes.constData(), bytes.size(), encoding.unitWidth, atEnd);
        if (size > 0 || atEnd) break;
        const QByteArray more = file.read(kRecordFileBlock);
        if (more.isEmpty()) {  // a read that failed ends the file here
            size = Iso2709RecordSize(bytes.constData(), bytes.size(), encoding.unitWidth, true);
            break;
        }
        bytes += more;
    }
    file.close();
    bytes.truncate(size);
    bytes.squeeze();
    if (bytes.isEmpty() || IsRecordFilePadding(bytes.constData(), bytes.size(), encoding.unitWidth))
        return RecordFileRead::NoRecord;

    // The character set by the one rule for record files: the program's own
    // names by the name, any other by what the record declares and its
    // bytes, asked about only where the bytes read both ways.
    const QString format = ReaderFormat(state.Ms_marcstring);
    RecordFileAnswers answers;
    RecordFileReading reading = RecordFileRecordReading(encoding, format, bytes, answers);
    if (reading.charset.isEmpty()) {
        answers.set(reading.question,
                    MsgBox(RecordFileCharsetQuestion(encoding, reading.question, name, 1), vbYesNo) == vbYes);
        reading = RecordFileRecordReading(encoding, format, bytes, answers);
    }
    const QString readAs = reading.charset;
    Iso2709ReadResult result;
    colfield record = ParseIso2709Record(readAs, format, -1, bytes, &result);
    if (read) *read = result;
    // Whatever the reader found is told once, for the working copy; what is
    // not as the file has it is named.
    AnnounceIso2709Result(result, /*tellUndecoded=*/false);
    const QString where = QStringLiteral("文件 %1 中的记录").arg(IsolatedText(name));
    if (result.status != Iso2709ReadResult::Failed && HasDataField(record)) {
        if (!result.complete())
            MsgBox(QStringLiteral("%1已损坏（%2），部分字段未能读出。").arg(where, result.errorText),
                   vbOKOnly | vbExclamation);
        if (!result.undecodedFields.isEmpty())
            MsgBox(Iso2709UndecodedShownNotice(result, where), vbOKOnly | vbExclamation);
        // A code no save or submission writes back is shown as the record
        // holds it; the cataloguer is told before the save refuses it.
        if (!result.writable())
            MsgBox(QStringLiteral("%1：%2%3，改正该代码后才能保存或提交。")
                       .arg(where, Iso2709UnwritableCodesText(result), kIso2709UnwritableCodeReason),
                   vbOKOnly | vbExclamation);
        // Under a name that says UTF-8 a UTF-8 record is what the file says
        // it holds, whatever its leader says.
        // Bytes that read as GBK too were read as UTF-8 by the user's answer,
        // and the notice says so.
        if (result.utf8UnderBlankLeader && !(encoding.named && encoding.charset == kUtf8))
            MsgBox(reading.question == RecordFileQuestion::Utf8OrGbkUnderBlankLeader
                       ? QStringLiteral("%1的记录头标（leader/09 为空格）说明是MARC-8编码，其字节按UTF-8和GBK都能读出，"
                                        "已依您的选择按UTF-8读出。")
                             .arg(where)
                       : QStringLiteral("%1的记录头标（leader/09 为空格）说明是MARC-8编码，其内容却不是MARC-8而是UTF-8，"
                                        "已按UTF-8读出。")
                             .arg(where),
                   vbOKOnly);
    }
    if (!HasDataField(record)) return RecordFileRead::NoRecord;
    state.buf_record = std::move(bytes);
    CommitCopies(state, std::move(record));
    return RecordFileRead::Ok;
}

RecordFileKind RecordFileKind::Of(const EditorFormState& state) {
    RecordFileKind k;
    k.Ms_marcstring = state.Ms_marcstring;
    k.n_marcformat = state.n_marcformat;
    k.n_language = state.n_language;
    k.n_material = state.n_material;
    k.n_subm = state.n_subm;
    k.str_filename = state.str_filename;
    return k;
}

void RecordFileKind::RestoreTo(EditorFormState& state) const {
    state.Ms_marcstring = Ms_marcstring;
    state.n_marcformat = n_marcformat;
    state.n_language = n_language;
    state.n_material = n_material;
    state.n_subm = n_subm;
    state.str_filename = str_filename;
    state.SyncGridContext();
}

QString RecordFileMarcString(const QString& path, const QString& current) {
    const QString name = RecordFileBaseName(path);
    if (name.size() < 3 || !IsOwnRecordFileName(name)) return current;
    const QChar letter = name.at(name.size() - 3).toLower();
    if (letter == QLatin1Char('u')) return kUsmarc;
    if (letter == QLatin1Char('c')) return kCnmarc;
    if (letter == QLatin1Char('m')) return QStringLiteral("mckmarc");
    return current;
}

bool SameRecordFields(const colfield& a, const colfield& b) {
    if (a.count() != b.count()) return false;
    for (int i = 1; i <= a.count(); ++i) {
        const field& x = a.Item(i);
        const field& y = b.Item(i);
        if (x.id != y.id || x.indicator != y.indicator || x.content != y.content) return false;
    }
    return true;
}

static bool SameButEntryDate(const field& now, const field& orig) {
    if (now.id != orig.id || now.indicator != orig.indicator) return false;
    if (now.content == orig.content) return true;
    if (now.id == QLatin1String("008"))
        return orig.content.left(6).trimmed().isEmpty() && now.content.mid(6).trimmed() == orig.content.mid(6).trimmed();
    if (now.id == QLatin1String("100"))
        return now.content.left(2) == orig.content.left(2) && orig.content.mid(2, 8).trimmed().isEmpty() &&
               now.content.mid(10).trimmed() == orig.content.mid(10).trimmed();
    return false;
}

bool WorkingCopyEdited(const EditorFormState& s) {
    const colfield& a = s.Mcolfield_allRecord;
    if (s.col_savedrecord) return !SameRecordFields(a, *s.col_savedrecord);
    const colfield& b = s.col_origrecord;
    if (a.count() != b.count()) return true;
    for (int i = 1; i <= a.count(); ++i)
        if (!SameButEntryDate(a.Item(i), b.Item(i))) return true;
    return false;
}

void NoteRecordSaved(EditorFormState& state) { state.col_savedrecord = state.Mcolfield_allRecord; }

void RestoreWorkingCopy(EditorFormState& state) {
    state.Mcolfield_allRecord = state.ParsedCopy(state.col_origrecord);
}

namespace {
// "usmarc"/"cnmarc" pattern letters ("us"/"cs") of a window format: every
// format but CNMARC is held to the USMARC names.
QString SavePrefix(const QString& marcstring) {
    return marcstring == kCnmarc ? QStringLiteral("cs") : QStringLiteral("us");
}
}  // namespace

QString SaveAsFilter(const QString& marcstring, bool asText) {
    if (marcstring != kUsmarc && marcstring != kCnmarc) return {};
    const QString prefix = SavePrefix(marcstring);
    const QString tail = asText ? QStringLiteral(".txt") : QString();
    QStringList parts;
    for (const SaveKind& k : kSaveKinds)
        parts << QStringLiteral("%1 %2 (*.%3%4%5)").arg(marcstring, QLatin1String(k.label), prefix,
                                                         QLatin1String(k.letter), tail);
    return parts.join(QStringLiteral(";;"));
}

bool IsValidSaveName(const QString& path, const QString& marcstring, bool asText) {
    const QString prefix = SavePrefix(marcstring);
    const QString tail = asText ? QStringLiteral(".txt") : QString();
    for (const SaveKind& k : kSaveKinds) {
        const QString ending = QLatin1Char('.') + prefix + QLatin1String(k.letter) + tail;
        if (path.endsWith(ending, Qt::CaseSensitive)) return true;
    }
    return false;
}

QString SaveNameEndings(const QString& marcstring, bool asText) {
    const QString prefix = SavePrefix(marcstring);
    const QString tail = asText ? QStringLiteral(".txt") : QString();
    QStringList endings;
    for (const SaveKind& k : kSaveKinds) endings << QLatin1Char('.') + prefix + QLatin1String(k.letter) + tail;
    return endings.join(QStringLiteral("、"));
}

QString ExportFilter(const QString& marcstring) {
    if (marcstring != kUsmarc && marcstring != kCnmarc) return {};
    const QString p = marcstring == kUsmarc ? QStringLiteral("u") : QStringLiteral("c");
    return QStringLiteral("%1 record simple Text (*.%2ol);;%1 record unicode(UCS-2) (*.%2ou);;"
                          "%1 record unicode(UTF-8) (*.%2of)")
        .arg(marcstring, p);
}
