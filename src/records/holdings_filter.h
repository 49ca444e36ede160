#pragma once
// The holdings filter and the re-encoding of a received record.
//
// Records of the union catalogue carry one holdings field 920 per library,
// with the library's six-character code in subfield a.  While the holdings
// switch is off (setting "del920" of section "treat920" exactly "True"), the
// holdings of other libraries are removed before a record is shown, saved or
// exported; the field of the own library (setting "name" of section
// "institution") stays.
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QString>

// Removes, in place, every 920 whose first subfield a has exactly six
// characters and differs from the own library code (letter case counts).
// Does nothing unless the filter is on.
void RemoveForeign920Fields(colfield& record, const QString& recordType);

struct ConvertRecordResult {
    bool ok = true;
    Iso2709ReadResult read;    // how the source record read
    Iso2709WriteResult write;  // how the target record was written
    QString errorText;         // why the conversion failed
};

// Re-encodes one ISO 2709 record: reads `data` in `sourceCharset` (faults are
// announced), removes foreign holdings, marks a USMARC record as Unicode
// (leader/09 "a") for the targets "unicode", "utf-8", "ucs-2" and "GBK", and
// writes it in `targetCharset` (failures are announced).  A record of which
// nothing could be read gives an empty result (and ok false) instead of a
// record without a leader.
QByteArray ConvertRecordCharset(const QString& recordType, const QString& sourceCharset,
                                const QString& targetCharset, const QByteArray& data,
                                ConvertRecordResult* result = nullptr);
