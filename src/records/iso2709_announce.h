#pragma once
// Telling the user how the reading of an ISO 2709 record went.
#include "records/iso2709_reader.h"

// Shows what a read found, in this order: the notice naming illegal
// directory tags (whenever there were any; `record` names the record in it,
// as Iso2709IllegalTagsNotice does), then, when the read failed, the
// message box "marc记录出错" and the error through the shared error reporter
// (its number and text); when it did not fail but fields held bytes their
// character set does not define, the notice naming those fields
// (Iso2709UndecodedNotice) -- unless `tellUndecoded` is false, for a caller
// that says it in its own words.  A clean or merely damaged read shows
// nothing more.
void AnnounceIso2709Result(const Iso2709ReadResult& result, bool tellUndecoded = true,
                           const QString& record = QStringLiteral("该记录"));

// The notice of fields that could not be decoded as the reader's callers
// show it: Iso2709UndecodedNotice, then "，无法识别的字节显示为" and the
// replacement character U+FFFD; empty when every field decoded.
QString Iso2709UndecodedShownNotice(const Iso2709ReadResult& result, const QString& record);
