#pragma once
// The holdings filter and the re-encoding of a received record.
//
// Records of the union catalogue carry one holdings field 920 per library,
// with the library's six-character code in subfield a.  While the holdings
// filter is on, the holdings of other libraries are removed before a record
// is shown, saved or exported; the field of the own library stays.  The
// filter comes from the caller, which reads it from the user's settings.
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QString>

struct HoldingsFilter {
    bool removeForeign = false;  // on: foreign holdings go
    QString ownLibrary;          // the own library's code (may be empty)
};

// Removes, in place, every 920 whose first subfield a has exactly six
// characters and differs from the own library code (letter case counts).
// Does nothing unless the filter is on.
void RemoveForeign920Fields(colfield& record, const QString& recordType, const HoldingsFilter& filter);

struct ConvertRecordResult {
    bool ok = true;
    Iso2709ReadResult read;    // how the source record read
    Iso2709WriteResult write;  // how the target record was written
    QString errorText;         // why the conversion failed
    // The record holds nothing besides its leader (stored so, or left so by
    // the holdings filter): not written, as it would have no directory.
    bool nothingButLeader = false;
    // The conversion failed in reading the source record (not in writing).
    bool readFailed() const { return !ok && write.ok && !nothingButLeader; }
};

// Re-encodes one ISO 2709 record: reads `data` in `sourceCharset` (what the
// read found is announced with AnnounceIso2709Result), removes foreign
// holdings as `filter` says, sets a USMARC record's leader/09 to what the
// target's bytes are (SetMarc21CodingFor: "a" for a Unicode target, never
// "a" for GBK or another code page), and writes it
// in `targetCharset` (failures are announced).  A record that did not read
// whole is never written as what it is not: one whose read failed, lost
// fields (skipped, cut, left unread) or holds bytes the source character
// set cannot decode (its text would hold U+FFFD where the bytes were) gives
// an empty result and ok false, with the reason announced and in errorText.
// So does a record that holds nothing besides its leader, once the holdings
// filter has run (nothingButLeader: "记录中除记录头标外没有字段，没有导出。").
// With `announceFailure` false a failure is not announced (a caller that
// tells it in one message of its own reads errorText); the notice of
// illegal tags of a record that converts is shown all the same, unless
// `announceIllegalTags` is false (a caller that names the records itself
// reads result->read.illegalTags).
QByteArray ConvertRecordCharset(const QString& recordType, const QString& sourceCharset,
                                const QString& targetCharset, const QByteArray& data, const HoldingsFilter& filter,
                                ConvertRecordResult* result = nullptr, bool announceFailure = true,
                                bool announceIllegalTags = true);
