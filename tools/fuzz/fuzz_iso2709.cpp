// The ISO 2709 reader on arbitrary bytes in one character set (FUZZ_CHARSET),
// as USMARC and as CNMARC, with its result announced, then the writer on
// what it read: never a crash, a hang or a sanitizer report, the fields'
// text within the reader's expansion limit, a record read as UTF-8 under a
// blank leader/09 only when UTF-8 decoded it whole, and a record the writer
// accepts reads back.  A subfield code the reader made of a byte beyond
// ASCII (a GBK or UTF-8 character, U+FFFD) is never written, in UTF-16 nor
// in the input's own character set: the writer refuses the record, naming a
// field, with its error number and reason; the reader names such a code
// exactly when the record it made holds one.  Cut out of its illegal-tag
// fields, a record reads with no illegal tag, and one with none comes back
// as it was.
//
// The record file rule then decides the bytes' character set as a file named
// ".mrc" holds them (records/record_file_charset.h, with the evidence of
// records/marc8_evidence.h and utf8_evidence.h): with no answer given it
// names a character set exactly when it waits for no question, with every
// answer given it always names one the reader takes, and the reader reads
// the bytes in it.
#include "records/iso2709_announce.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/record_file_charset.h"

#include <cstdint>
#include <cstdlib>

#ifndef FUZZ_CHARSET
#define FUZZ_CHARSET "GBK"
#endif

namespace {

// Whether a subfield of the record has a code that is not one ASCII character.
bool HasWideCode(const colfield& record) {
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (!f.subfields) continue;
        for (int k = 1; k <= f.subfields->count(); ++k) {
            const QString& code = f.subfields->Item(k).subid;
            if (!code.isEmpty() && (code.size() != 2 || code[1].unicode() >= 0x80)) return true;
        }
    }
    return false;
}

// A refusal says what and where; a record with such a code is refused.
void CheckRefusal(const Iso2709WriteResult& written, bool wideCode) {
    if (written.ok && wideCode) std::abort();
    if (!written.ok && (written.errorNumber == 0 || written.errorText.isEmpty())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString charset = QStringLiteral(FUZZ_CHARSET);
    for (const char* type : {"usmarc", "cnmarc"}) {
        Iso2709ReadResult read;
        const colfield record = ParseIso2709Record(charset, QString::fromLatin1(type), 0, bytes, &read);
        if (read.status == Iso2709ReadResult::Failed && read.errorNumber == 0) std::abort();
        // A record read as UTF-8 under a blank leader/09 decoded whole in UTF-8.
        if (read.utf8UnderBlankLeader && (read.charset != QLatin1String("utf-8") || !read.undecodedFields.isEmpty()))
            std::abort();
        AnnounceIso2709Result(read);
        qint64 text = 0;
        for (int i = 2; i <= record.count(); ++i) text += record.Item(i).content.size() + record.Item(i).indicator.size();
        if (text > qint64(kIso2709ExpansionLimit) * bytes.size()) std::abort();
        // Written in UTF-16 (which holds every character) and read back: the
        // same number of fields.
        const bool wideCode = HasWideCode(record);
        if (read.writable() == wideCode) std::abort();
        // (A read that stopped early saw only some of the directory.)
        const QByteArray cut = Iso2709WithoutIllegalTags(charset, bytes);
        const bool wholeDirectory = read.status != Iso2709ReadResult::Failed && read.unreadFields == 0;
        if (wholeDirectory && read.illegalTags.isEmpty() && !cut.isEmpty() && cut != bytes) std::abort();
        if (wholeDirectory && !read.illegalTags.isEmpty() && !cut.isEmpty()) {
            Iso2709ReadResult again;
            ParseIso2709Record(charset, QString::fromLatin1(type), 0, cut, &again);
            if (!again.illegalTags.isEmpty()) std::abort();
        }
        Iso2709WriteResult written;
        const QByteArray again = EncodeIso2709Record(QStringLiteral("ucs-2"), QString::fromLatin1(type), record, &written);
        CheckRefusal(written, wideCode);
        Iso2709WriteResult own;
        EncodeIso2709Record(charset, QString::fromLatin1(type), record, &own);
        CheckRefusal(own, wideCode);
        if (written.ok) {
            Iso2709ReadResult reread;
            const colfield back = ParseIso2709Record(QStringLiteral("ucs-2"), QString::fromLatin1(type), 0, again, &reread);
            if (record.count() > 1 && back.count() != record.count()) std::abort();
        }
    }
    static const RecordFileEncoding unnamed = DetectRecordFileEncoding(QStringLiteral("r.mrc"), QByteArray("000"));
    for (const char* type : {"usmarc", "cnmarc"}) {
        const QString format = QString::fromLatin1(type);
        const QString unanswered = RecordFileRecordCharset(unnamed, format, bytes, RecordFileAnswers{});
        const RecordFileQuestion question = RecordFileRecordQuestion(unnamed, format, bytes);
        if (unanswered.isEmpty() != (question != RecordFileQuestion::None)) std::abort();
        for (const bool yes : {true, false}) {
            const QString charset = RecordFileRecordCharset(unnamed, format, bytes, RecordFileAnswers{yes, yes});
            if (charset != QLatin1String("utf-8") && charset != QLatin1String("GBK")) std::abort();
            if (!unanswered.isEmpty() && charset != unanswered) std::abort();
            Iso2709ReadResult read;
            ParseIso2709Record(charset, format, 0, bytes, &read);
            if (read.status == Iso2709ReadResult::Failed && read.errorNumber == 0) std::abort();
        }
    }
    return 0;
}
