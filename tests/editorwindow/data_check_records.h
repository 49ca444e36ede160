#pragma once
// Records for the data-check tests, as (tag, indicators, display content)
// rows; control fields and the leader "000" (its seven stored characters)
// take empty indicators.
#include "records/record_model.h"

#include <QString>

#include <vector>

struct FieldSpec {
    QString tag;
    QString indicators;
    QString content;
};

// A record of the format `marc` holding `fields`, each placed by tag order.
inline colfield BuildRecord(const QString& marc, const std::vector<FieldSpec>& fields) {
    colfield r;
    r.marctype = marc;
    for (const FieldSpec& f : fields) r.append(f.tag, f.indicators, f.content, marc, QStringLiteral("nothing"));
    return r;
}

// 008 of a Western book: entered 2001-01-01, language "eng", 40 characters.
inline const QString kWestern008 = QStringLiteral("200101s2001    xxu           000 1 eng d");

// A new USMARC Western book that passes the data check at level "X": a
// classification number (095 $a), a subject (650 $a) and an English 008.
inline std::vector<FieldSpec> CleanWesternBook() {
    return {{"000", "", "nam a a"},         {"008", "", kWestern008},  {"040", "  ", "|aDLC"},
            {"095", "  ", "|aQ1"},          {"245", "10", "|aTitle"},   {"260", "  ", "|aPlace"},
            {"300", "  ", "|a200 p.|c24 cm"}, {"650", " 0", "|aSubject"}};
}

// The first case: the clean book with leader/05 "x" and an ISBN whose check
// digit is wrong (0-306-40615-2 is right).
inline std::vector<FieldSpec> FaultyWesternBook() {
    std::vector<FieldSpec> fields = CleanWesternBook();
    fields[0].content = QStringLiteral("xam a a");
    fields.insert(fields.begin() + 2, {"020", "  ", "|a0-306-40615-3"});
    return fields;
}

// The field of `fields` tagged `tag` (the first), to change before loading.
inline FieldSpec& FieldOf(std::vector<FieldSpec>& fields, const char* tag) {
    for (FieldSpec& f : fields)
        if (f.tag == QLatin1String(tag)) return f;
    fields.push_back({QString::fromLatin1(tag), {}, {}});
    return fields.back();
}
