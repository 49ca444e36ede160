// The record model parses a field's content into texts that share one
// allocation and keeps fields and subfields in blocks.  These tests hold the
// parsed result to a plain reference parser (one QString::mid per part, the
// straightforward reading of the rules) and check that the shared texts
// behave as independent QStrings.
#include "records/record_model.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

namespace {

struct Sub {
    QString id, data;
};

QString Code(QStringView chars) {
    return QLatin1Char('|') + chars.toString();
}

// Exchange content: the code characters after each delimiter (delimiter and
// '1' in embedded mode), the data up to the next one; the first code stands
// at index 1.
std::vector<Sub> ReferenceExchange(const QString& content, int submarclen, QChar delim, bool embedded) {
    std::vector<Sub> subs;
    const qsizetype L = content.size();
    if (L < 2) return {{QString(), QString()}};
    const qsizetype codeLen = std::max(submarclen, 0);
    QString start(delim);
    if (embedded) start += QLatin1Char('1');
    qsizetype pos = 1;
    while (pos < L) {
        const QString code = Code(QStringView(content).mid(pos, codeLen));
        pos += codeLen;
        const qsizetype next = pos < L ? content.indexOf(start, pos) : -1;
        QString data = next >= 0 ? content.mid(pos, next - pos) : (pos < L ? content.mid(pos) : QString());
        if (embedded) data.replace(QChar(0x1F), QLatin1Char('|'));
        subs.push_back({code, data});
        if (next < 0) break;
        pos = next + 1;
    }
    return subs;
}

// Display content: a subfield starts at each bar ("|1" in embedded mode);
// its code is the bar and the submarclen characters after it.
std::vector<Sub> ReferenceDisplay(const QString& content, int submarclen, bool embedded) {
    std::vector<Sub> subs;
    const qsizetype L = content.size();
    if (L == 0) return {{QString(), QString()}};
    const qsizetype w = std::max(submarclen, 0) + 1;
    const QString start = embedded ? QStringLiteral("|1") : QStringLiteral("|");
    qsizetype pos = 0;
    while (pos < L - 1) {
        const QString code = content.mid(pos, w);
        const qsizetype next = pos + w < L ? content.indexOf(start, pos + w) : -1;
        if (next >= 0) {
            subs.push_back({code, content.mid(pos + w, next - (pos + w))});
            pos = next;
        } else {
            subs.push_back({code, pos + w < L ? content.mid(pos + w) : QString()});
            break;
        }
    }
    return subs;
}

QString Joined(const std::vector<Sub>& subs) {
    QString out;
    for (const Sub& s : subs) out += s.id + s.data;
    return out;
}

// A text's characters, and whether it is null, for comparing.
QString Shown(const QString& s) {
    if (s.isNull()) return QStringLiteral("<null>");
    QString out;
    for (QChar c : s) out += c == QChar(0x1F) ? QStringLiteral("^") : QString(c);
    return QLatin1Char('[') + out + QLatin1Char(']');
}

bool Terminated(const QString& s) {
    return s.isNull() || s.utf16()[s.size()] == 0;
}

TEST(RecordStorage, ParsedFieldsMatchTheReferenceParser) {
    const QChar alphabet[] = {QLatin1Char('|'), QLatin1Char('1'), QLatin1Char('a'), QLatin1Char('$'),
                              QChar(0x1F),      QChar(0x4E2D),    QChar(0x00E9)};
    const char* types[] = {"usmarc", "cnmarc", "usmarc-rus"};
    const char* tags[] = {"245", "461", "604", "410"};
    std::mt19937 rng(20240612);
    for (int round = 0; round < 20000; ++round) {
        QString content;
        const int len = static_cast<int>(rng() % 16);
        for (int i = 0; i < len; ++i) content += alphabet[rng() % std::size(alphabet)];
        const bool exchange = rng() % 2 == 0;
        if (exchange && !content.isEmpty() && rng() % 4 != 0) content[0] = QChar(0x1F);
        const QString type = QString::fromLatin1(types[rng() % std::size(types)]);
        const QString tag = QString::fromLatin1(tags[rng() % std::size(tags)]);
        const int submarclen = static_cast<int>(rng() % 3);
        const int separator = rng() % 4 == 0 ? '$' : 31;

        colfield r;
        r.marctype = type;
        r.submarclen = submarclen;
        r.subseparator = separator;
        const bool embedded = type == QLatin1String("cnmarc") && (tag == QLatin1String("604") || tag.startsWith('4'));
        const std::vector<Sub> expected = exchange ? ReferenceExchange(content, submarclen, QChar(separator), embedded)
                                                   : ReferenceDisplay(content, submarclen, embedded);
        // Through the QString and the view overloads alike.
        const bool asView = round % 3 == 0;
        field* f = asView ? r.append(tag, "  ", QStringView(content), type, exchange ? "org" : "nothing")
                          : r.append(tag, "  ", content, type, exchange ? "org" : "nothing");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->subfields.has_value());
        const std::string trace = (exchange ? "org " : "display ") + type.toStdString() + " " + tag.toStdString() +
                                  " submarclen " + std::to_string(submarclen) + " sep " + std::to_string(separator) +
                                  " " + Shown(content).toStdString();
        ASSERT_EQ(f->subfields->count(), static_cast<int>(expected.size())) << trace;
        for (int i = 0; i < f->subfields->count(); ++i) {
            const subfield& s = f->subfields->Item(i + 1);
            EXPECT_EQ(Shown(s.subid), Shown(expected[size_t(i)].id)) << trace << " subfield " << i + 1;
            EXPECT_EQ(Shown(s.subcontent), Shown(expected[size_t(i)].data)) << trace << " subfield " << i + 1;
            EXPECT_TRUE(Terminated(s.subid) && Terminated(s.subcontent)) << trace;
        }
        const QString expectedContent = exchange ? Joined(expected) : content;
        EXPECT_EQ(f->content, expectedContent) << trace;
        EXPECT_EQ(f->contentrefresh(), Joined(expected)) << trace;
        EXPECT_TRUE(Terminated(f->content)) << trace;
    }
}

// The content and the data of the subfields share storage, yet each behaves
// as a QString of its own: a change to one never shows in another, and any
// of them outlives the record.
TEST(RecordStorage, SharedTextsChangeAndLiveIndependently) {
    const QChar d(0x1F);
    QString keptData, keptContent;
    {
        colfield r;
        r.marctype = "usmarc";
        r.subseparator = 31;
        field* f = r.append("245", "10", QString(d) + "aTitle" + d + "bsub" + d + "cwho", "usmarc", "org");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->content, "|aTitle|bsub|cwho");
        subfield& a = f->subfields->Item(1);
        subfield& b = f->subfields->Item(2);
        a.subcontent += "!";  // copies it first
        b.subcontent[0] = QLatin1Char('S');
        b.subcontent.resize(2);
        EXPECT_EQ(a.subcontent, "Title!");
        EXPECT_EQ(b.subcontent, "Su");
        EXPECT_EQ(f->subfields->Item(3).subcontent, "who");
        EXPECT_EQ(f->content, "|aTitle|bsub|cwho");
        EXPECT_TRUE(Terminated(f->subfields->Item(3).subcontent));
        f->content.append("x");
        EXPECT_EQ(f->subfields->Item(3).subcontent, "who");
        EXPECT_EQ(f->contentrefresh(), "|aTitle!|bSu|cwho");

        // A copy of the record is independent too.
        colfield copy = r;
        copy.Item(1).subfields->Item(3).subcontent.replace(0, 1, "W");
        EXPECT_EQ(r.Item(1).subfields->Item(3).subcontent, "who");
        EXPECT_EQ(copy.Item(1).subfields->Item(3).subcontent, "Who");
        keptData = r.Item(1).subfields->Item(3).subcontent;
        keptContent = copy.Item(1).content;
    }
    // The record is gone; what was taken from it stays.
    EXPECT_EQ(keptData, "who");
    EXPECT_EQ(keptContent, "|aTitle|bsub|cwhox");
    keptData.append("m");
    EXPECT_EQ(keptData, "whom");
}

// Every QString change callers make to a parsed text, applied to each kind
// of shared part (the display content, which starts the allocation; the
// data of the first, a middle and the last subfield) while the record lives,
// when the part is the last holder of the allocation (changed in place, into
// the room of parts that are gone), and when another kept part still holds
// it.  Each time the result is what the same change gives on a plain QString,
// it ends in a NUL for utf16(), and the other parts keep their text.
TEST(RecordStorage, EveryChangeToASharedPartActsOnThatPartOnly) {
    struct Change {
        const char* name;
        void (*apply)(QString&);
    };
    const Change changes[] = {
        {"append", [](QString& s) { s.append(QStringLiteral("+tail")); }},
        {"operator+=", [](QString& s) { s += QChar(0x4E2D); }},
        {"prepend", [](QString& s) { s.prepend(QStringLiteral("head+")); }},
        {"insert", [](QString& s) { s.insert(1, QStringLiteral("<in>")); }},
        {"replace range", [](QString& s) { s.replace(0, 2, QStringLiteral("R")); }},
        {"replace text", [](QString& s) { s.replace(QLatin1Char('e'), QStringLiteral("EE")); }},
        {"truncate then append",
         [](QString& s) {
             s.truncate(1);
             s.append(QStringLiteral("xyz"));
         }},
        {"clear", [](QString& s) { s.clear(); }},
        {"squeeze", [](QString& s) { s.squeeze(); }},
        {"data", [](QString& s) { s.data()[0] = QLatin1Char('D'); }},
    };
    const QChar d(0x1F);
    struct Source {
        const char* name;
        QString content;
        const char* flag;
    } sources[] = {
        {"exchange", QString(d) + "aTitle one" + d + "bsecond text" + d + "celeven", "org"},
        {"display", QStringLiteral("|aTitle one|bsecond text|celeven"), "nothing"},
    };
    // The parts of a field: its content and the data of its three subfields.
    auto parts = [](field& f) -> std::vector<QString*> {
        return {&f.content, &f.subfields->Item(1).subcontent, &f.subfields->Item(2).subcontent,
                &f.subfields->Item(3).subcontent};
    };
    const char* partNames[] = {"content", "first data", "middle data", "last data"};
    enum Situation { RecordAlive, LastHolder, AnotherPartKept };
    for (const Source& source : sources) {
        for (const Change& change : changes) {
            for (int part = 0; part < 4; ++part) {
                for (Situation situation : {RecordAlive, LastHolder, AnotherPartKept}) {
                    SCOPED_TRACE(std::string(source.name) + " " + change.name + " on " + partNames[part] +
                                 " situation " + std::to_string(situation));
                    QString target, other;
                    QStringList before;
                    {
                        colfield r;
                        r.marctype = "usmarc";
                        r.subseparator = 31;
                        field* f = r.append("245", "10", source.content, "usmarc", source.flag);
                        ASSERT_NE(f, nullptr);
                        ASSERT_EQ(f->subfields->count(), 3);
                        const std::vector<QString*> texts = parts(*f);
                        for (const QString* t : texts) before << QString(t->constData(), t->size());  // deep
                        ASSERT_EQ(before[2], "second text");
                        QString expected = before[part];
                        change.apply(expected);
                        if (situation == RecordAlive) {
                            change.apply(*texts[size_t(part)]);
                            EXPECT_EQ(*texts[size_t(part)], expected);
                            EXPECT_TRUE(Terminated(*texts[size_t(part)]));
                            for (int i = 0; i < 4; ++i) {
                                if (i == part) continue;
                                EXPECT_EQ(*texts[size_t(i)], before[i]) << partNames[i];
                                EXPECT_TRUE(Terminated(*texts[size_t(i)])) << partNames[i];
                            }
                            continue;
                        }
                        target = *texts[size_t(part)];
                        if (situation == AnotherPartKept) other = *texts[size_t((part + 2) % 4)];
                    }
                    // The record is gone; `target` holds the allocation alone
                    // or with `other`.
                    QString expected = before[part];
                    change.apply(expected);
                    change.apply(target);
                    EXPECT_EQ(target, expected);
                    EXPECT_TRUE(Terminated(target));
                    if (situation == AnotherPartKept) {
                        EXPECT_EQ(other, before[(part + 2) % 4]);
                        EXPECT_TRUE(Terminated(other));
                        change.apply(other);  // now each holds its own text or the last of the allocation
                        QString expectedOther = before[(part + 2) % 4];
                        change.apply(expectedOther);
                        EXPECT_EQ(other, expectedOther);
                        EXPECT_TRUE(Terminated(other));
                        EXPECT_EQ(target, expected);
                    }
                }
            }
        }
    }
}

// Fields and subfields keep their address while others come and go (slots
// of removed ones are used again) and when the record is moved.
TEST(RecordStorage, ObjectsKeepTheirAddressThroughChangesAndMoves) {
    colfield r;
    r.marctype = "usmarc";
    r.reserve(3);
    field* f245 = r.append("245", "10", "|aTitle|bsub", "usmarc", "nothing");
    field* f100 = r.append("100", "1 ", "|aName", "usmarc", "nothing");
    subfield* b = &f245->subfields->Item(2);
    for (int round = 0; round < 50; ++round) {
        r.append("500", "  ", QStringLiteral("|anote %1").arg(round), "usmarc", "nothing");
        f245->subfields->insert("|6", "880", 1);
        if (round % 2 == 0) {
            EXPECT_TRUE(r.Delete(r.count()));
            EXPECT_EQ(f245->subfields->Delete(1, true), 1);
        }
    }
    colfield moved = std::move(r);
    EXPECT_EQ(&moved.Item(2), f245);
    EXPECT_EQ(&moved.Item(1), f100);
    EXPECT_EQ(b->subcontent, "sub");
    EXPECT_EQ(&f245->subfields->Item(f245->subfields->count()), b);
    EXPECT_EQ(moved.count(), 2 + 25);
    EXPECT_EQ(f245->subfields->count(), 2 + 25);

    colsubfield subs = *f245->subfields;  // a deep copy
    subs.Item(subs.count()).subcontent = "changed";
    EXPECT_EQ(b->subcontent, "sub");
    moved.sort();
    EXPECT_EQ(&moved.Item(1), f100);
    EXPECT_EQ(&moved.Item(2), f245);
}

}  // namespace
