#pragma once
// The record of the authority benchmarks: a CNMARC authority record ("鲁迅")
// of 1,000 fields, about 3,000 grid rows: after 000, 001, 100 and 200, fields
// the seeded CNMARC authority rules know, two subfields each.
#include "records/record_model.h"

#include <iterator>

inline constexpr int kAuthorityBenchFields = 1000;

inline colfield LargeAuthorityRecord() {
    struct Sample {
        const char* tag;
        const char* ind;
        const char* content;
    };
    static constexpr Sample kSamples[] = {
        {"400", " 0", "|a周树人|f1881-1936"}, {"410", "01", "|a北京大学|b中文系"}, {"500", " 0", "|a周作人|f1885-1967"},
        {"810", "  ", "|a中国人名大辞典|b第1页"}, {"830", "  ", "|a笔名|a又名"},
    };
    colfield rec;
    const QString cn = QStringLiteral("gfcnmarc");
    const QString nothing = QStringLiteral("nothing");
    rec.append(QStringLiteral("000"), QString(), QStringLiteral("00000nz  2200000   450 "), cn, nothing);
    rec.append(QStringLiteral("001"), QString(), QStringLiteral("CAL n2001000001"), cn, nothing);
    rec.append(QStringLiteral("100"), QStringLiteral("  "), QStringLiteral("|a20011111acHIS"), cn, nothing);
    rec.append(QStringLiteral("200"), QStringLiteral(" 0"), QStringLiteral("|a鲁迅|f1881-1936"), cn, nothing);
    for (int i = rec.count(); i < kAuthorityBenchFields; ++i) {
        const Sample& s = kSamples[i % std::size(kSamples)];
        rec.append(QString::fromLatin1(s.tag), QString::fromLatin1(s.ind), QString::fromUtf8(s.content), cn, nothing);
    }
    return rec;
}
