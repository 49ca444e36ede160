#pragma once
// Readers of the plain-text seed files in resources/seed/.  They check the
// files strictly: a line they cannot place is an error naming the file and
// line, so that a broken seed never writes half a configuration.
//
// Settings files (settings/*.txt):
//
//     # a comment
//     [D3950Urodir\Query_Points] list
//     4=题名
//
//   A header names the full settings path (application and section joined
//   by backslashes).  "list" marks a section that is one list: it is written
//   as a whole and only when it holds no value yet.  Other sections are
//   written value by value, each only when it is missing.  A value line is
//   name=value; the value is everything after the first "=", blanks
//   included.  "${apppath}" in a value stands for the program folder and
//   "${version}" for the version of the program.
//
// Rule files (rules/*.rules): the MARC rule tree of one format.
//
//     format usmarc
//     field 245
//     caption=题名与责任说明
//     sub |a
//     caption=题名
//
//   "field" opens the rule of a tag, "sub" the rule of a subfield of the
//   current field (written as the record shows the code: "|a", "|A").
//   "*name=value" sets the value on the current field and on every subfield
//   it has so far.
//   Several files may describe one format; later values replace earlier
//   ones and new fields and subfields join the lists.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

using SeedPair = QPair<QString, QString>;

struct SeedSection {
    QString path;  // application and section, as written
    bool list = false;
    QList<SeedPair> values;
};

struct SeedSubfieldRule {
    QString code;  // display form, "|a" or "|A"
    QList<SeedPair> values;
};

struct SeedFieldRule {
    QString tag;
    QList<SeedPair> values;
    QList<SeedSubfieldRule> subfields;
};

struct SeedRuleFormat {
    QString name;  // "usmarc", "cnmarc", "gfusmarc", "gfcnmarc"
    QList<SeedFieldRule> fields;  // in tag order
};

// Parse one settings file; `source` names it in error messages.  Throws
// RuntimeError on a malformed line.
QList<SeedSection> ParseSeedSettings(const QString& text, const QString& source);

// Parse rule files into formats (merged in file order).  Throws RuntimeError
// on a malformed line.
// `only` names the formats to read (empty: every one); the lines of any
// other format are passed over unread.
void ParseSeedRules(const QString& text, const QString& source, QList<SeedRuleFormat>& formats,
                    const QStringList& only = {});

// The text of a file read as UTF-8 (":/seed/..." or a plain path); throws
// RuntimeError when it cannot be read.
QString ReadSeedText(const QString& path);

// Files of a seed folder with the given suffix, sorted by name.
QStringList SeedFolderFiles(const QString& folder, const QString& suffix);

// Sets a value of a pair list, replacing one of the same name (names
// compare without regard to case) or appending it.
void SetSeedValue(QList<SeedPair>& values, const QString& name, const QString& value);
QString SeedValue(const QList<SeedPair>& values, const QString& name);
