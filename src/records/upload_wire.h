#pragma once
// The wire form of a record sent in a Z39.50 update, and which character set
// an upload host takes.  Shared by every upload of the program (the
// bibliographic editor's links and the authority editor's), so that they
// agree on one rule.
//
// Character set names are those of GetCodecCharset: "ucs-2" (also written
// "unicode"), "utf-8", "GBK" or a locale id.  A host's setting "language"
// names its character set: "unicode" and "unicode(UCS-2)" are UCS-2,
// "unicode(UTF-8)" is UTF-8, anything else (also empty) is GBK.
#include "records/record_model.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Whether a character set name is UCS-2 ("ucs-2" or "unicode").
bool IsUcs2Charset(const QString& charset);

// Whether a host whose "language" setting reads `hostLanguage` takes a record
// encoded in `charset`: the host's character set and the record's are the
// same, UCS-2 under either of its names.
bool HostTakesCharset(const QString& hostLanguage, const QString& charset);

// Encodes a record for the wire: for UCS-2 the bytes FE FF followed by
// big-endian UTF-16, else the writer's bytes.  The MARC format ("usmarc" or
// "cnmarc") decides the leader the writer gives the record; `kind` the
// record's kind where the caller knows it (the authority upload), else the
// record's leader says it: the 4xx of a CNMARC authority record are written
// with their data bars as data.  Empty, with `error` set, when the writer
// cannot encode the record (the writer has shown why).
QByteArray EncodeUploadRecord(const QString& charset, const QString& marcFormat, const colfield& record,
                              QString* error = nullptr, std::optional<MarcRecordKind> kind = std::nullopt);
