#include "records/record_file_writer.h"

#include "platform/error_reporter.h"
#include "platform/runtime_error.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"
#include "records/iso2709_writer.h"
#include "records/leader_field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

const QByteArray kUtf16Mark("\xFF\xFE", 2);

QString TextLines(const colfield& copy, const RecordFileSettings& settings) {
    QString text;
    for (int i = 1; i <= copy.count(); ++i) {
        const field& f = copy.Item(i);
        const QString caption = settings.caption ? settings.caption(f.id) : QString();
        text += caption + QLatin1Char('\t');
        if (caption.size() <= 5) text += QLatin1Char('\t');
        text += f.id + QLatin1Char('\t') + f.indicator + QLatin1Char('\t') + f.content;
        text += QStringLiteral("\n\r");
    }
    return text;
}

// A file that could not be written.  A missing folder is the reporter's
// "路径没找到"; any other failure (a name too long, a folder in the way, no
// rights, a full disk) says that the file could not be written, and why.
struct WriteFailure {
    QString path;
    QString why;
};

[[noreturn]] void ThrowFileError(const QString& path, const QString& what) {
    if (!QFileInfo(path).absoluteDir().exists())
        throw RuntimeError(ErrNo::PathNotFound, QStringLiteral("%1：%2").arg(what, path));
    throw WriteFailure{path, what};
}

void ReplaceFile(const QString& path, const QByteArray& head, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) ThrowFileError(path, out.errorString());
    // The file is buffered: a write that fails while the buffer is flushed
    // is seen only by flush() (commit() would rename the cut file into place).
    if (out.write(head) != head.size() || out.write(bytes) != bytes.size() || !out.flush()) {
        const QString why = out.errorString();
        out.cancelWriting();
        ThrowFileError(path, why);
    }
    if (!out.commit()) ThrowFileError(path, out.errorString());
}

void AppendToFile(const QString& path, bool utf16, const QByteArray& bytes) {
    QFile out(path);
    // Unbuffered: a failed write is seen at once, and cutting the file back
    // has no buffer left to flush first.
    if (!out.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        ThrowFileError(path, out.errorString());
    const qint64 oldEnd = out.size();
    const QByteArray head = utf16 && oldEnd == 0 ? kUtf16Mark : QByteArray();
    const bool written = out.write(head) == head.size() && out.write(bytes) == bytes.size() && out.flush();
    if (!written) {
        // Cut the file back to what it held, so no half record stays in it.
        const QString why = out.errorString();
        out.resize(oldEnd);
        out.close();
        ThrowFileError(path, why);
    }
    out.close();
    if (out.error() != QFileDevice::NoError) ThrowFileError(path, out.errorString());
}

}  // namespace

QString RecordFileCharset(const QString& path) {
    QString name = path;
    if (name.endsWith(QLatin1String(".txt"))) name.chop(4);
    if (name.isEmpty()) return {};
    switch (name.back().unicode()) {
    case 'u': return QStringLiteral("ucs-2");
    case 'f': return QStringLiteral("utf-8");
    case 'l':
    case 'g': return QStringLiteral("GBK");
    default: return {};
    }
}

QByteArray BuildRecordFileBytes(const colfield& record, const QString& marctype, const QString& path, bool asText,
                                const RecordFileSettings& settings, bool* ok, bool appending) {
    *ok = false;
    const QString charset = RecordFileCharset(path);

    // A field holding U+FFFD holds bytes a reading could not decode (the
    // cataloguer was told which when the record was read): written, the
    // mark would stand in the file for text that is lost.  The cataloguer
    // corrects the fields first.  The content is what is written (below).
    QStringList undecoded;
    const QChar mark(0xFFFD);
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if ((f.indicator.contains(mark) || f.content.contains(mark)) && !undecoded.contains(f.id)) undecoded << f.id;
    }
    if (!undecoded.isEmpty()) {
        QStringList shown = undecoded.mid(0, 20);
        if (undecoded.size() > shown.size()) shown << QStringLiteral("…");
        MsgBox(QStringLiteral("记录的字段 %1 中有未能读出的字节（显示为 \uFFFD），不能保存；请先改正这些字段。")
                   .arg(shown.join(QStringLiteral("、"))),
               vbOKOnly | vbExclamation);
        return {};
    }

    // A copy in the file's format, its fields in tag order.
    colfield copy;
    copy.submarclen = 1;
    copy.marctype = marctype;
    // Each field goes over with its subfields as they are (placed in tag
    // order): parsing its display content again would turn a "|" in the data
    // (the fill character of CNMARC and UNIMARC coded data, a data bar) into
    // subfield marks.
    for (int i = 1; i <= record.count(); ++i) AppendFieldAsItStands(copy, record.Item(i), marctype);
    RemoveForeign920Fields(copy, marctype, settings.holdings);

    // A MARC 21 record's leader/09 says what the file's bytes are: "a" over
    // UTF-8 or UCS-2, never "a" over GBK.
    if (!charset.isEmpty()) SetMarc21CodingFor(copy, marctype, charset);

    if (!asText) {
        // Nothing besides the leader (every field cut, or only foreign
        // holdings left out above): the record would have no directory and
        // could not be opened again.  The file is not touched.
        if (HoldsNothingButItsLeader(copy)) {
            MsgBox(kIso2709NothingButLeader + (appending ? QStringLiteral("，没有导出。") : QStringLiteral("，没有保存。")),
                   vbOKOnly | vbExclamation, ProductTitle());
            return {};
        }
        QByteArray bytes = WriteIso2709Record(charset, marctype, copy, nullptr, settings.kind);
        *ok = !bytes.isEmpty();
        return bytes;
    }

    const QString text = TextLines(copy, settings);
    QByteArray bytes;
    if (charset == QLatin1String("ucs-2")) {
        bytes.resize(text.size() * 2);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            bytes[2 * i] = char(u & 0xFF);
            bytes[2 * i + 1] = char(u >> 8);
        }
    } else {
        const Charset target = ResolveCharset(charset == QLatin1String("utf-8") ? charset : QStringLiteral("GBK"),
                                              CharsetUse::Write);
        const qsizetype bad = EncodeText(target, text, bytes);
        if (bad >= 0) {
            // Never replace a character silently: say which one cannot be kept.
            MsgBox(QStringLiteral("记录中的字符 %1 不能以 %2 编码保存。")
                       .arg(DescribeCharacterAt(text, bad), charset.isEmpty() ? QStringLiteral("GBK") : charset),
                   vbOKOnly);
            return {};
        }
    }
    *ok = true;
    return bytes;
}

bool WriteRecordFile(const colfield& record, const QString& marctype, const QString& path, int append, bool asText,
                     const RecordFileSettings& settings) {
    try {
        bool ok = false;
        const QByteArray bytes = BuildRecordFileBytes(record, marctype, path, asText, settings, &ok, append != 0);
        if (!ok) return false;
        const bool utf16 = RecordFileCharset(path) == QLatin1String("ucs-2");
        if (append == 0) ReplaceFile(path, utf16 ? kUtf16Mark : QByteArray(), bytes);
        else AppendToFile(path, utf16, bytes);
        if (settings.confirmSaved) MsgBox(QStringLiteral("保存到") + path, vbOKOnly, ProductTitle());
        return true;
    } catch (const WriteFailure& e) {
        MsgBox(WriteFailureMessage(e.path, e.why), vbOKOnly, ProductTitle());
        return false;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
}

QString WriteFailureMessage(const QString& path, const QString& why) {
    return why.isEmpty() ? QStringLiteral("不能写入文件%1").arg(QDir::toNativeSeparators(path))
                         : QStringLiteral("不能写入文件%1：%2").arg(IsolatedText(QDir::toNativeSeparators(path)), why);
}
