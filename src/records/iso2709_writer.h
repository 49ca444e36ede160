#pragma once
// `colfield` to ISO 2709 bytes in a named character set.
//
// The leader keeps what the pseudo-field "000" holds (leader/05-09 and
// 17-18, and /19 in a MARC 21 record: records/leader_field.h), except that
// a MARC 21 ("usmarc") record written in Unicode ("ucs-2", "unicode",
// "utf-8") has "a" at leader/09 whatever the field held, as its bytes are
// Unicode (a blank there says MARC-8, which reads many UTF-8 sequences as
// other characters); everything else is fixed or computed: indicator count
// and subfield code count "22", /19 blank in any other record type, "45" at
// 20-21, and "00" (or "0 " for CNMARC) at 22-23.
// All numbers are byte counts of the target encoding; in UTF-16 every leader
// and directory character takes two bytes.  Accepted names: "ucs-2",
// "unicode", "utf-8", "GBK" (any case), "default" and decimal locale ids.
//
// The writer knows the record's kind (records/record_model.h): in the 4xx
// and 604 of a CNMARC bibliographic record each "|" inside subfield data
// becomes the delimiter 0x1F (the embedded fields of linking fields); every
// other "|" is data, written as it stands (0x7C), the 4xx of an authority
// record too.  The kind is the caller's where it knows it (the authority
// window's record is an authority record whatever its leader says), else
// what the record's leader says (RecordKindOf).
//
// The writer refuses, with a message, rather than write a record that would
// not read back as it is: a field over 9,999 bytes, a record over 99,999
// bytes, a tag that is not three digits, indicators longer than two
// characters, a data field without a subfield list, a subfield code that is
// not exactly one ASCII character (one byte in every character set written:
// a code such as "|出" would take two or more, and a reader would take the
// rest of it for data), a field tagged "000" other than the record's first
// (a second leader, which no reader would take for one), a record that holds
// nothing besides its leader (written, it would have no directory), and a
// character
// that the target character set cannot hold (the messages name the field
// and the code or character).
#include "records/leader_field.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct Iso2709WriteResult {
    bool ok = true;
    int errorNumber = 0;
    QString errorText;  // what was wrong, naming the field and character when it is one
    QString tag;        // the field at fault, when it is one
};

// Returns the record's bytes, or an empty result after a failure, which is
// always announced: the message box "marc记录出错", then the shared error
// reporter with the reason.  Never throws.
QByteArray WriteIso2709Record(const QString& charset, const QString& recordType, const colfield& record,
                              Iso2709WriteResult* result = nullptr, std::optional<MarcRecordKind> kind = std::nullopt);

// The same without any message, for callers that report failures themselves.
QByteArray EncodeIso2709Record(const QString& charset, const QString& recordType, const colfield& record,
                               Iso2709WriteResult* result, std::optional<MarcRecordKind> kind = std::nullopt);

// Sets a MARC 21 ("usmarc") record's leader/09 -- the fifth character of the
// pseudo-field "000" -- to what bytes in `charset` are: "a" for Unicode
// ("ucs-2", "unicode", "utf-8", "unicode(utf-8)"), so a reader that follows
// leader/09 reads them as Unicode whatever the record said; for any other
// character set (GBK, a code page) the record's own value stays, except
// that "a" becomes blank: "a" never stands over bytes that are not Unicode.
// Other record types and a leader of five characters or fewer are left as
// they are.
void SetMarc21CodingFor(colfield& record, const QString& recordType, const QString& charset);

