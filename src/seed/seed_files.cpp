/*
 * Turns the text of seed files into sections, rule trees and name=value pairs, and stops with a
 * RuntimeError at the first line it cannot place. Both parsers walk the numbered lines and keep a
 * current position: a value belongs to the header last seen above it, so the order of lines
 * matters. ParseSeedSettings returns a new list, while ParseSeedRules merges into the list the
 * caller passes in, so that calls for several files build up one tree. A throw in the middle
 * leaves that list partly merged.
 */
#include "seed/seed_files.h"

#include "platform/runtime_error.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

[[noreturn]] void Fail(const QString& source, int line, const QString& what) {
    throw RuntimeError(ErrNo::PathFileAccess,
                       QStringLiteral("缺省配置文件有误 %1 第%2行: %3").arg(source).arg(line).arg(what));
}

// The element at index i is line i + 1 of the file, which the error messages rely on. Text ending
// in a line break yields one more, empty element, and IsComment passes over it.
QStringList Lines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

// The mark is looked for after trimming, so an indented "#" also starts a comment and no value
// name can begin with "#".
bool IsComment(const QString& line) {
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char('#'));
}

// name=value with a non-empty name; the value keeps its blanks.
bool SplitValue(const QString& line, SeedPair& out) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // -1 means there is no "=", 0 means the name is empty. "a=b=c" splits into "a" and "b=c".
    if (eq <= 0) return false;
    out.first = line.left(eq);
    out.second = line.mid(eq + 1);
    // A name with blanks at either end, as in "a =b", is refused, since it would be stored as a
    // different name from "a".
    return !out.first.trimmed().isEmpty() && out.first == out.first.trimmed();
}

bool IsTag(const QString& tag) {
    return tag.size() == 3 && std::all_of(tag.begin(), tag.end(), [](QChar c) { return c.isDigit(); });
}

// Accepts the printable ASCII characters 33 to 126 after the bar, except a second bar.
bool IsSubfieldCode(const QString& code) {
    return code.size() == 2 && code[0] == QLatin1Char('|') && code[1].unicode() > 32 && code[1].unicode() < 127 &&
           code[1] != QLatin1Char('|');
}

}  // namespace

void SetSeedValue(QList<SeedPair>& values, const QString& name, const QString& value) {
    for (SeedPair& p : values) {
        // A replaced pair keeps its place in the list and the spelling of its first name; only the
        // value changes.
        if (QString::compare(p.first, name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    values.append({name, value});
}

QString SeedValue(const QList<SeedPair>& values, const QString& name) {
    const QString folded = name.toCaseFolded();
    for (const SeedPair& p : values)
        if (p.first.toCaseFolded() == folded) return p.second;
    return {};
}

QList<SeedSection> ParseSeedSettings(const QString& text, const QString& source) {
    QList<SeedSection> out;
    const QStringList lines = Lines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (IsComment(line)) continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // "[]" puts the bracket at 1 and a missing one gives -1, so both fail; the shortest
            // accepted header, "[a]", has it at 2.
            if (close < 2) Fail(source, i + 1, QStringLiteral("节名不完整"));
            SeedSection s;
            s.path = line.mid(1, close - 1).trimmed();
            const QString rest = line.mid(close + 1).trimmed();
            if (rest == QLatin1String("list")) s.list = true;
            else if (!rest.isEmpty()) Fail(source, i + 1, QStringLiteral("节名后只能写 list"));
            // The path is checked again after trimming, because "[ ]" passes the test above and
            // leaves nothing.
            if (s.path.isEmpty() || s.path.startsWith(QLatin1Char('\\')) || s.path.endsWith(QLatin1Char('\\')))
                Fail(source, i + 1, QStringLiteral("节名不完整"));
            out.append(s);
            continue;
        }
        SeedPair pair;
        if (!SplitValue(line, pair)) Fail(source, i + 1, QStringLiteral("应为 名称=值"));
        if (out.isEmpty()) Fail(source, i + 1, QStringLiteral("值前没有节名"));
        // Names must differ within one header's values, letter case ignored. A second header with
        // the same path opens a separate section and is not compared with the first.
        for (const SeedPair& p : out.last().values)
            if (p.first.toCaseFolded() == pair.first.toCaseFolded())
                Fail(source, i + 1, QStringLiteral("值名重复: %1").arg(pair.first));
        out.last().values.append(pair);
    }
    return out;
}

void ParseSeedRules(const QString& text, const QString& source, QList<SeedRuleFormat>& formats,
                    const QStringList& only) {
    SeedRuleFormat* format = nullptr;
    SeedFieldRule* field = nullptr;
    SeedSubfieldRule* sub = nullptr;
    bool skipping = false;  // inside a format that `only` leaves out
    const QStringList lines = Lines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // This test comes before all the others, so the lines of a left-out format are not checked
        // for errors either.
        if (skipping && !line.startsWith(QLatin1String("format"))) continue;
        if (IsComment(line)) continue;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        // The keyword must start in the first column and ends at the first blank. A value such as
        // "caption=a b" gives the word "caption=a", matches no keyword and reaches the last
        // branch.
        const QStringView word = blank < 0 ? QStringView(line) : QStringView(line).left(blank);
        const QString arg = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
        if (word == QLatin1String("format")) {
            if (arg.isEmpty()) Fail(source, i + 1, QStringLiteral("缺少格式名"));
            skipping = !only.isEmpty() && !only.contains(arg);
            if (skipping) {
                format = nullptr;
                field = nullptr;
                sub = nullptr;
                continue;
            }
            format = nullptr;
            for (SeedRuleFormat& f : formats)
                if (f.name == arg) format = &f;
            if (!format) {
                formats.append(SeedRuleFormat{arg, {}});
                // Appending may move the elements, so the pointer is taken from the list
                // afterwards. The field and subfield pointers are cleared for the same reason as
                // on a skip: they belong to the previous format.
                format = &formats.last();
            }
            field = nullptr;
            sub = nullptr;
        } else if (word == QLatin1String("field")) {
            if (!format) Fail(source, i + 1, QStringLiteral("字段前没有 format"));
            if (!IsTag(arg)) Fail(source, i + 1, QStringLiteral("字段号应为三位数字: %1").arg(arg));
            field = nullptr;
            for (SeedFieldRule& f : format->fields)
                if (f.tag == arg) field = &f;
            if (!field) {
                format->fields.append(SeedFieldRule{arg, {}, {}});
                field = &format->fields.last();
            }
            // Naming a field again selects the existing rule and closes the subfield, which is how
            // a plain value can be set on the field after its subfields.
            sub = nullptr;
        } else if (word == QLatin1String("sub")) {
            if (!field) Fail(source, i + 1, QStringLiteral("子字段前没有 field"));
            if (!IsSubfieldCode(arg)) Fail(source, i + 1, QStringLiteral("子字段代码应为 | 加一个字符: %1").arg(arg));
            sub = nullptr;
            for (SeedSubfieldRule& s : field->subfields)
                if (s.code == arg) sub = &s;  // "|a" and "|A" are different codes
            if (!sub) {
                field->subfields.append(SeedSubfieldRule{arg, {}});
                sub = &field->subfields.last();
            }
        } else if (line.startsWith(QLatin1Char('*'))) {
            // "*name=value": the field and every subfield it has so far.
            SeedPair pair;
            // The current subfield stays open after a starred line, so a plain value that follows
            // still goes to that subfield.
            if (!SplitValue(line.mid(1), pair)) Fail(source, i + 1, QStringLiteral("应为 *名称=值"));
            if (!field) Fail(source, i + 1, QStringLiteral("值前没有 field"));
            SetSeedValue(field->values, pair.first, pair.second);
            for (SeedSubfieldRule& s : field->subfields) SetSeedValue(s.values, pair.first, pair.second);
        } else {
            SeedPair pair;
            if (!SplitValue(line, pair)) Fail(source, i + 1, QStringLiteral("应为 名称=值"));
            if (sub) SetSeedValue(sub->values, pair.first, pair.second);
            else if (field) SetSeedValue(field->values, pair.first, pair.second);
            else Fail(source, i + 1, QStringLiteral("值前没有 field"));
        }
    }
    // Sorting waits until the end because the pointers used above would otherwise point at other
    // fields. Tags have three digits each, so comparing them as text gives numeric order.
    for (SeedRuleFormat& f : formats)
        std::stable_sort(f.fields.begin(), f.fields.end(),
                         [](const SeedFieldRule& a, const SeedFieldRule& b) { return a.tag < b.tag; });
}

QString ReadSeedText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw RuntimeError(ErrNo::FileNotFound, QStringLiteral("读不到缺省配置文件 %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// A folder that does not exist gives an empty list, not an error. The suffix is compared with
// regard to case.
QStringList SeedFolderFiles(const QString& folder, const QString& suffix) {
    QDir dir(folder);
    QStringList out;
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& n : names)
        if (n.endsWith(suffix)) out << dir.filePath(n);
    return out;
}
