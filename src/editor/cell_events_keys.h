#pragma once
// The record rule the grid's popup menu shares with the requests on union
// records (deletion request, problem report): whether the record stands in
// the union catalogue.
class colfield;

// True when the first $a of the record's first 099 begins with "VSK " (with
// the blank) or "VSKB", exact case.  The popup offers the problem report
// only then, and the record requests refuse any other record.
bool IsUnionRecord(const colfield& record);
