#pragma once
// Records written as lists of fields for the submission tests, and the
// seeded configuration (settings and the local temporary database) they run
// on.
#include "platform/settings_store.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "submission/submission_session.h"
#include "test_env.h"

#include <QFile>

#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(" / ").toStdString() << ']'; }

// One field: tag, indicators (empty for a control field and "000"), display
// content.
struct F {
    const char* tag;
    const char* indicators;
    const char* content;
};

// A record of format `marc` with these fields, in exactly this order.
inline colfield MakeRecord(const QString& marc, std::initializer_list<F> fields) {
    colfield record;
    record.marctype = marc;
    for (const F& f : fields) {
        colfield one;
        one.marctype = marc;
        one.append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators), QString::fromUtf8(f.content), marc,
                   QStringLiteral("nothing"));
        record.append_field(one.Item(1));
    }
    return record;
}

// The fields of a record as "tag|indicators|content" lines.
inline QStringList Lines(const colfield& record) {
    QStringList lines;
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        lines << f.id + QLatin1Char('[') + f.indicator + QLatin1Char(']') + f.content;
    }
    return lines;
}

// The same lines as written in a test table.
inline QStringList Lines(std::initializer_list<F> fields) {
    QStringList lines;
    for (const F& f : fields)
        lines << QString::fromUtf8(f.tag) + QLatin1Char('[') + QString::fromUtf8(f.indicators) + QLatin1Char(']') +
                     QString::fromUtf8(f.content);
    return lines;
}

// The settings of a fresh installation.
inline void SeedTestSettings() {
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedSettings(o);
}

// The upload targets as the settings name them ("True"/"False"; the further
// target "", "server" or "file") and, when given, the starting charset.
inline void SetUploadTargets(const char* unionHost, const char* localHost, const char* localDb, const char* further,
                             const char* defaultlan = nullptr) {
    const QString section = QStringLiteral("uploadtarget");
    SaveSetting(kAppMy, section, QStringLiteral("defaulthost1"), QString::fromLatin1(unionHost));
    SaveSetting(kAppMy, section, QStringLiteral("localehost"), QString::fromLatin1(localHost));
    SaveSetting(kAppMy, section, QStringLiteral("localedb"), QString::fromLatin1(localDb));
    SaveSetting(kAppMy, section, QStringLiteral("localetarget"), QString::fromLatin1(further));
    if (defaultlan) SaveSetting(kAppMy, section, QStringLiteral("defaultlan"), QString::fromLatin1(defaultlan));
}

inline void SetRegionCode(const QString& code) {
    SaveSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("regioncode"), code);
}

// A record file the test union catalogue server reads with
// "--db NAME=FILE,syntax=unimarc,charset=gbk": CNMARC records in GBK.
inline QString WriteServerDatabaseFile(const QString& name, const QList<colfield>& records) {
    const QString path = TestTempDir() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    for (const colfield& r : records) f.write(EncodeUploadRecord(QStringLiteral("GBK"), QStringLiteral("cnmarc"), r));
    return path;
}
