// brelmio-checkrecords [--rules[=FAMILIES]] [-f CHARSET] [-t usmarc|cnmarc] FILE
//
// Checks every ISO 2709 record of FILE and prints "record N" followed by what
// the check found, one line each, in UTF-8.
//
// Without --rules each record is validated as the data check of an editor
// window validates it at cataloguing level "X": material type and
// cataloguing language come from the record, a grid that holds the leader on
// row 2 and field i on row i + 1 stands in for the window's grid, and the
// lines are those of the check report ("(n)ERROR:" TAB text ...).
//
// With --rules the registry rule checker runs instead: all five families, or
// with --rules=FAMILIES only the families named by their digits ("--rules=2"
// runs the per-field rules alone, "--rules=25" two of them).  The messages a
// run would show in its boxes are printed, line by line.
//
// Every message box either check would show (the ISBN box, "注册表出错",
// the rule checker's messages and confirmations) is printed in its place and
// answered with its default button.
//
// The rule trees are read from the user's settings.  When they hold no rule
// tree for the format, the delivered defaults are read into a settings store
// held in memory and checked against (a note on standard error says so); the
// user's settings are never written.
//
// CHARSET is a character-set name as the reader takes it.  Without -f the
// record file rule decides, as for every path that reads a record file: the
// program's own file names by their name, any other name each record by
// what it declares and its bytes.  Where the rule would ask, the check takes
// the question's Yes and says so once on standard error: records whose bytes
// read both as UTF-8 and as GBK are read as UTF-8, MARC 21 records under a
// blank leader/09 whose bytes read both as MARC-8 and as GBK as MARC-8.
//
// Without -t the MARC format is the one 打开记录 takes from FILE's name (the
// program's own record-file names say it); of any other name 打开记录 asks,
// which the check cannot: its records are checked as MARC 21, and standard
// error says once that -t names the format.  Padding
// after the last record is no record.  Exit status: 0 when every record was read, 1 when
// a record could not be read (the others are still checked), 2 for a usage,
// file or settings error.
#include "aids/material_language.h"
#include "editorwindow/record_files.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"
#include "records/iso2709_reader.h"
#include "records/record_file_charset.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "validation/record_classification.h"
#include "validation/record_validator.h"
#include "validation/rule_checker.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: brelmio-checkrecords [--rules[=FAMILIES]] [-f CHARSET] [-t usmarc|cnmarc] FILE\n"
                 "  --rules           the registry rule checker (families 1-5) instead of the data check\n"
                 "  --rules=FAMILIES  only the families named by their digits, e.g. --rules=2\n");
    return 2;
}

// Output gathered per record and written in large pieces.
class Output {
public:
    void line(const QString& text) {
        m_bytes += text.toUtf8();
        m_bytes += '\n';
        if (m_bytes.size() >= (1 << 16)) flush();
    }
    // Each line of a text (LF, CR or both end lines); empty lines are left out.
    void lines(const QString& text) {
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
            if (i > start) line(text.mid(start, i - start));
            start = i + 1;
        }
    }
    bool flush() {
        const bool ok = std::fwrite(m_bytes.constData(), 1, size_t(m_bytes.size()), stdout) == size_t(m_bytes.size());
        m_bytes.clear();
        return ok;
    }

private:
    QByteArray m_bytes;
};

// Prompts that print every message box and answer with its default button;
// nothing else is ever asked by the checks.
class PrintingPrompts : public UserPrompts {
public:
    explicit PrintingPrompts(Output& out) : m_out(out) {}
    MsgResult MsgBox(const QString& text, int style, const QString&) override {
        m_out.lines(text);
        return DefaultButton(style);
    }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&, QString*) override {
        return {};
    }
    std::optional<quint32> ChooseColour(quint32, const QString&) override { return {}; }

private:
    static MsgResult DefaultButton(int style) {
        static const MsgResult buttons[][3] = {
            {vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel}, {vbAbort, vbRetry, vbIgnore},
            {vbYes, vbNo, vbCancel},     {vbYes, vbNo, vbNo},        {vbRetry, vbCancel, vbCancel},
        };
        const int set = style & 7;
        const int which = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
        return set < 6 ? buttons[set][which] : vbOK;
    }
    Output& m_out;
};

// The grid the data check marks: the leader on row 2, field i on row i + 1.
class PlainRows : public ValidationRows {
public:
    explicit PlainRows(int fields) : m_fields(fields) {}
    int RowCount() const override { return m_fields + 2; }
    int RowOfField(int fieldIndex) const override {
        return fieldIndex >= 1 && fieldIndex <= m_fields ? fieldIndex + 1 : 0;
    }
    bool IsRowMarked(int) const override { return false; }
    void ResetRowMark(int) override {}
    void MarkRow(int, const QString&) override {}

private:
    int m_fields;
};

struct Options {
    QString charset;
    QString type;  // empty: by the file's name
    QString families;  // switch string of the rule checker; empty: the data check
    const char* path = nullptr;
};

// Parses FAMILIES of --rules=FAMILIES into a switch string; empty when a
// character is not a family number.
QString SwitchString(const char* digits) {
    QString switches = QStringLiteral("00000");
    if (!*digits) return {};
    for (const char* c = digits; *c; ++c) {
        if (*c < '1' || *c > '5') return {};
        switches[*c - '1'] = u'1';
    }
    return switches;
}

// The data check of one record at level "X", its report lines printed.
void ValidateOne(const colfield& working, const QString& marc, Output& out) {
    const bool cnmarc = marc == QLatin1String("cnmarc");
    int language = cnmarc ? kLanguageChinese : kLanguageWestern;
    if (cnmarc)
        DetectCnmarcLanguage(working, language);
    else
        DetectUsmarcLanguage(working, language);
    int material = kMaterialBook;
    if (working.count() >= 1 && working.Item(1).id == QLatin1String("000")) {
        const QString& leader = working.Item(1).content;  // leader/05-09 and 17-18
        SetMaterialType(leader.mid(1, 1), leader.mid(2, 1), marc, material);
    }
    colfield copy = working;
    PlainRows rows(working.count());
    QString report;
    ValidationTarget target{copy, working, marc, rows, report};
    ValidateRecord(target, language, material, -1, QStringLiteral("X"), IsNewRecord(working), true);
    out.lines(report);
}

// Makes sure the rule tree of `marc` can be read: the user's settings when
// they hold it, else the delivered defaults, written into a store held in
// memory (no file is made, and the start stays quick).  False (with a
// message) when neither can be had.
bool PrepareRuleTree(const QString& marc) {
    if (QFile::exists(SettingsStore::DefaultPath()) && !RuleFieldMembers(marc).isEmpty()) return true;
    SettingsStore::setInstance(SettingsStore::OpenInMemory());
    SeedOptions o;
    o.store = &SettingsStore::instance();
    o.ruleFormats = {marc};
    SeedSettings(o);
    if (RuleFieldMembers(marc).isEmpty()) {
        std::fprintf(stderr, "brelmio-checkrecords: the delivered settings hold no %s rule tree\n",
                     qPrintable(marc));
        return false;
    }
    std::fprintf(stderr, "brelmio-checkrecords: no %s rule tree in the settings; checking against the delivered rules\n",
                 qPrintable(marc));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options opt;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
            opt.charset = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "-t") == 0 && i + 1 < argc) {
            opt.type = QString::fromLocal8Bit(argv[++i]).toLower();
        } else if (std::strcmp(argv[i], "--rules") == 0) {
            opt.families = QStringLiteral("11111");
        } else if (std::strncmp(argv[i], "--rules=", 8) == 0) {
            opt.families = SwitchString(argv[i] + 8);
            if (opt.families.isEmpty()) return Usage();
        } else if (argv[i][0] == '-' || opt.path) {
            return Usage();
        } else {
            opt.path = argv[i];
        }
    }
    if (!opt.path) return Usage();
    // Without -t the format as 打开记录 takes it from the name, else MARC 21,
    // said once.
    bool formatUnsaid = false;
    if (opt.type.isEmpty()) {
        const QString byName = RecordFileMarcString(QString::fromLocal8Bit(opt.path), QString());
        formatUnsaid = byName.isEmpty();
        opt.type = byName.isEmpty() || byName == QLatin1String("usmarc") ? QStringLiteral("usmarc")
                                                                         : QStringLiteral("cnmarc");
    }
    if (opt.type != QLatin1String("usmarc") && opt.type != QLatin1String("cnmarc")) {
        std::fprintf(stderr, "brelmio-checkrecords: unknown record type \"%s\" (usmarc or cnmarc)\n",
                     qPrintable(opt.type));
        return 2;
    }
    int width = 1;
    if (!opt.charset.isEmpty()) {
        try {
            width = ResolveCharset(opt.charset, CharsetUse::Read).unitWidth();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "brelmio-checkrecords: %s\n", e.what());
            return 2;
        }
    }

    std::FILE* in = std::fopen(opt.path, "rb");
    if (!in) {
        std::fprintf(stderr, "brelmio-checkrecords: %s: %s\n", opt.path, std::strerror(errno));
        return 2;
    }
    if (formatUnsaid)
        std::fprintf(stderr,
                     "brelmio-checkrecords: %s: the file's name does not say its MARC format; its records are "
                     "checked as MARC 21 (-t usmarc; -t cnmarc checks them as CNMARC)\n",
                     opt.path);
    // Without -f: the file's encoding by its name and first bytes; the
    // records start after a byte-order mark.
    RecordFileEncoding encoding;
    if (opt.charset.isEmpty()) {
        char head[3];
        const size_t got = std::fread(head, 1, sizeof head, in);
        encoding = DetectRecordFileEncoding(QString::fromLocal8Bit(opt.path), QByteArray(head, qsizetype(got)));
        width = encoding.unitWidth;
        if (std::fseek(in, encoding.start, SEEK_SET) != 0) {
            std::fprintf(stderr, "brelmio-checkrecords: %s: %s\n", opt.path, std::strerror(errno));
            std::fclose(in);
            return 2;
        }
    }
    bool toldBothWays = false, toldMarc8OrGbk = false;

    Output out;
    PrintingPrompts prompts(out);
    UserPrompts* previous = SetPrompts(&prompts);
    try {
        if (!PrepareRuleTree(opt.type)) {
            std::fclose(in);
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brelmio-checkrecords: settings: %s\n", e.what());
        std::fclose(in);
        return 2;
    }

    constexpr qsizetype kChunk = 1 << 20;
    QByteArray buffer;
    qsizetype pos = 0;
    bool eof = false;
    bool first = true;
    bool unreadable = false;
    long long number = 0, offset = opt.charset.isEmpty() ? encoding.start : 0;
    for (;;) {
        qsizetype avail = buffer.size() - pos;
        // Between records: line ends some files carry, and a UTF-16 byte-order mark at the start.
        auto skip = [&](qsizetype n) { pos += n; offset += n; avail -= n; };
        if (first && width == 2 && avail >= 2 && uchar(buffer[pos]) == 0xFF && uchar(buffer[pos + 1]) == 0xFE) skip(2);
        while (avail >= width && (buffer[pos] == '\r' || buffer[pos] == '\n') && (width == 1 || buffer[pos + 1] == 0))
            skip(width);
        // Padding after the last record is no record.
        if (eof && avail > 0 && IsRecordFilePadding(buffer.constData() + pos, avail, width)) break;
        const qsizetype n = avail > 0 ? Iso2709RecordSize(buffer.constData() + pos, avail, width, eof) : 0;
        if (n == 0) {
            if (eof) break;
            buffer.remove(0, pos);
            pos = 0;
            const qsizetype old = buffer.size();
            buffer.resize(old + kChunk);
            const size_t got = std::fread(buffer.data() + old, 1, size_t(kChunk), in);
            buffer.resize(old + qsizetype(got));
            if (got == 0) {
                if (std::ferror(in)) {
                    out.flush();
                    std::fprintf(stderr, "brelmio-checkrecords: %s: read error\n", opt.path);
                    std::fclose(in);
                    return 2;
                }
                eof = true;
            }
            continue;
        }
        first = false;
        ++number;
        const QByteArray bytes = QByteArray::fromRawData(buffer.constData() + pos, n);
        QString charset = opt.charset;
        if (charset.isEmpty()) {
            charset = RecordFileRecordCharset(encoding, opt.type, bytes, RecordFileAnswers{});
            if (charset.isEmpty()) {
                // The questions' Yes: UTF-8, and MARC-8 as leader/09 says.
                const RecordFileQuestion question = RecordFileRecordQuestion(encoding, opt.type, bytes);
                charset = RecordFileRecordCharset(encoding, opt.type, bytes, RecordFileAnswers{true, true});
                const bool utf8OrGbk = question == RecordFileQuestion::Utf8OrGbk ||
                                       question == RecordFileQuestion::Utf8OrGbkUnderBlankLeader;
                if (utf8OrGbk && !toldBothWays)
                    std::fprintf(stderr,
                                 "brelmio-checkrecords: record %lld: its bytes read both as UTF-8 and as GBK and the "
                                 "file's name says neither; such records are read as UTF-8 (-f GBK reads them as GBK)\n",
                                 number);
                if (question == RecordFileQuestion::Marc8OrGbk && !toldMarc8OrGbk)
                    std::fprintf(stderr,
                                 "brelmio-checkrecords: record %lld: its bytes read both as MARC-8 and as GBK and the "
                                 "file's name says neither; such records are read as MARC-8, as leader/09 says "
                                 "(-f GBK reads them as GBK)\n",
                                 number);
                toldBothWays = toldBothWays || utf8OrGbk;
                toldMarc8OrGbk = toldMarc8OrGbk || question == RecordFileQuestion::Marc8OrGbk;
            }
        }
        Iso2709ReadResult result;
        const colfield record = ParseIso2709Record(charset, opt.type, 0, bytes, &result);
        out.line(QStringLiteral("record %1").arg(number));
        if (result.status == Iso2709ReadResult::Failed) {
            // What came before the fault is not a record to judge.
            unreadable = true;
            out.flush();
            std::fprintf(stderr, "brelmio-checkrecords: record %lld at byte %lld: %s\n", number, offset,
                         result.errorText.toUtf8().constData());
        } else {
            if (!result.ok())
                std::fprintf(stderr, "brelmio-checkrecords: record %lld at byte %lld: %s\n", number, offset,
                             result.errorText.toUtf8().constData());
            if (opt.families.isEmpty())
                ValidateOne(record, opt.type, out);
            else
                CheckMarc(record, opt.type, 0, opt.families);
        }
        pos += n;
        offset += n;
    }
    std::fclose(in);
    SetPrompts(previous);
    if (!out.flush() || std::fflush(stdout) != 0) return 2;
    if (number == 0 && offset > 0) {
        std::fprintf(stderr, "brelmio-checkrecords: %s: no ISO 2709 record found\n", opt.path);
        return 1;
    }
    return unreadable ? 1 : 0;
}
