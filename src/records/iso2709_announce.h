#pragma once
// Telling the user how the reading of an ISO 2709 record went.
#include "records/iso2709_reader.h"

// Shows what a read found, in this order: the notice naming illegal
// directory tags (whenever there were any), then, when the read failed, the
// message box "marc记录出错" and the error through the shared error reporter
// (its number and text).  A clean or merely damaged read shows nothing more.
void AnnounceIso2709Result(const Iso2709ReadResult& result);
