#pragma once
// A MARC 21 record made by hand from bytes (not by the writer under test):
// leader/09 and the fields as (tag, the bytes before the field terminator),
// a data field's bytes starting with its indicators.
#include <QByteArray>

#include <utility>
#include <vector>

inline QByteArray RawMarc21Record(char leader09, const std::vector<std::pair<QByteArray, QByteArray>>& fields) {
    QByteArray dir, data;
    for (const auto& [tag, body] : fields) {
        const QByteArray field = body + "\x1e";
        dir += tag + QByteArray::number(field.size()).rightJustified(4, '0') +
               QByteArray::number(data.size()).rightJustified(5, '0');
        data += field;
    }
    dir += "\x1e";
    const int base = 24 + dir.size();
    const int total = base + data.size() + 1;
    return QByteArray::number(total).rightJustified(5, '0') + "nam " + leader09 + "22" +
           QByteArray::number(base).rightJustified(5, '0') + "   4500" + dir + data + "\x1d";
}
