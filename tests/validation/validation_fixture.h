#pragma once
// Records for the validation tests, built from (tag, indicators, display
// content) triples; "000" and control fields take empty indicators.
#include "records/record_model.h"

#include <QStringList>

#include <array>
#include <initializer_list>

inline colfield MakeRecord(const QString& marc, std::initializer_list<std::array<const char*, 3>> fields) {
    colfield r;
    r.marctype = marc;
    for (const auto& f : fields) r.append_field([&] {
        field built;
        built.id = QString::fromUtf8(f[0]);
        built.indicator = QString::fromUtf8(f[1]);
        built.content = QString::fromUtf8(f[2]);
        if (!built.indicator.isEmpty()) {
            colsubfield subs;
            const QStringList parts = built.content.split(QLatin1Char('|'), Qt::SkipEmptyParts);
            for (const QString& p : parts) subs.append(QLatin1Char('|') + p.left(1), p.mid(1));
            built.subfields = subs;
        } else {
            built.subfields.reset();
        }
        return built;
    }());
    return r;
}

// The validator's list shape: one entry per field and the record entry.
inline QStringList EmptyLists(const colfield& record) {
    QStringList lists;
    for (int i = 0; i <= record.count(); ++i) lists << QString();
    return lists;
}
