#pragma once
// Building records and raw ISO 2709 bytes for the codec tests, and a flat
// view of a record's fields for comparing two of them.
#include "records/charsets.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

struct FieldSpec {
    QString tag;
    QString indicator;  // empty: control field
    QString content;    // display content ("|aTitle|bsub")
};

// A record built the way the editors build one: appended in display form.
inline colfield MakeRecord(const QString& type, std::initializer_list<FieldSpec> fields) {
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    for (const auto& f : fields) r.append(f.tag, f.indicator, f.content, type, QStringLiteral("nothing"));
    return r;
}

// One field as the tests compare them: tag, indicators, and either the
// control field's content or the subfields as "code=data".
struct FlatField {
    QString tag, indicator, content;
    QStringList subfields;
    bool control = true;
    bool operator==(const FlatField& o) const {
        return tag == o.tag && indicator == o.indicator && content == o.content && subfields == o.subfields &&
               control == o.control;
    }
};

inline std::vector<FlatField> Flat(const colfield& r, bool withLeader = false) {
    std::vector<FlatField> out;
    for (int i = 1; i <= r.count(); ++i) {
        const field& f = r.Item(i);
        if (f.id == QLatin1String("000") && !withLeader) continue;
        FlatField ff;
        ff.tag = f.id;
        ff.indicator = f.indicator;
        if (f.subfields) {
            ff.control = false;
            for (int k = 1; k <= f.subfields->count(); ++k) {
                const subfield& s = f.subfields->Item(k);
                if (s.subid.isEmpty()) continue;
                ff.subfields << s.subid.mid(1) + u'=' + s.subcontent;
            }
        } else {
            ff.content = f.content;
        }
        out.push_back(ff);
    }
    return out;
}

inline std::string Show(const std::vector<FlatField>& fields) {
    QString s;
    for (const auto& f : fields)
        s += f.tag + u' ' + (f.control ? QStringLiteral("[%1]").arg(f.content)
                                       : QStringLiteral("<%1> %2").arg(f.indicator, f.subfields.join(u'|'))) +
             u'\n';
    return s.toStdString();
}

// The fields of `yaz-marcdump -o line` output, one record (values without
// " $" in them): "TAG value" for control fields, "TAG IND $a v $b v".
inline std::vector<std::vector<FlatField>> ParseYazLines(const QString& text, QStringList* leaders = nullptr) {
    std::vector<std::vector<FlatField>> records;
    std::vector<FlatField> current;
    bool inRecord = false;
    for (const QString& line : text.split(u'\n')) {
        if (line.isEmpty()) {
            if (inRecord) records.push_back(current);
            current.clear();
            inRecord = false;
            continue;
        }
        if (!inRecord) {
            if (leaders) *leaders << line;
            inRecord = true;
            continue;
        }
        FlatField f;
        f.tag = line.left(3);
        const qsizetype dollar = line.indexOf(QStringLiteral(" $"));
        if (f.tag.startsWith(QStringLiteral("00")) || dollar < 0) {
            f.content = line.mid(4);
        } else {
            f.control = false;
            f.indicator = line.mid(4, 2);
            const QStringList parts = line.mid(dollar + 2).split(QStringLiteral(" $"));
            for (const QString& p : parts) f.subfields << p.left(1) + u'=' + p.mid(2);
        }
        current.push_back(f);
    }
    if (inRecord) records.push_back(current);
    return records;
}

// Raw ISO 2709 bytes made by hand (not by the writer under test): fields are
// given as the text between the directory and their terminator; lengths are
// counted in bytes of `charset`.  `leader1718` may hold /19 as a third
// character (a blank otherwise).
struct RawField {
    QString tag;
    QString text;  // without the field terminator
};
inline QByteArray RawIso(const QString& charset, const QString& leader0509, const QString& leader1718,
                         const std::vector<RawField>& fields, bool recordTerminator = true,
                         int baseAdjust = 0) {
    const Charset cs = ResolveCharset(charset, CharsetUse::Write);
    const int b = cs.unitWidth();
    auto enc = [&](const QString& t) {
        QByteArray out;
        EncodeText(cs, t, out);
        return out;
    };
    QString directory;
    QByteArray data;
    for (const auto& f : fields) {
        const QByteArray bytes = enc(f.text + QChar(0x1E));
        directory += f.tag + QString::number(bytes.size()).rightJustified(4, u'0') +
                     QString::number(data.size()).rightJustified(5, u'0');
        data += bytes;
    }
    directory += QChar(0x1E);
    const qsizetype base = 24 * b + directory.size() * b;
    const qsizetype total = base + data.size() + (recordTerminator ? b : 0);
    const QString leader = QString::number(total).rightJustified(5, u'0') + leader0509 + QStringLiteral("22") +
                           QString::number(base + baseAdjust).rightJustified(5, u'0') +
                           leader1718.leftJustified(3, u' ') + QStringLiteral("4500");
    QByteArray out = enc(leader + directory) + data;
    if (recordTerminator) out += enc(QString(QChar(0x1D)));
    return out;
}
