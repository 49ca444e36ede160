#pragma once
// The upload targets of an editor window, read from the settings section
// "uploadtarget" of the application "d3950urodir\myapp".
#include <QString>

#include <array>

// Target flags (-1 on, 0 off): [0] the union host (defaulthost1), [1] the
// local Z39.50 host (localehost), [2] also the local temporary database
// (localedb), [3] a further server and [4] a file (localetarget "server" or
// "file").
using UploadTargetFlags = std::array<int, 5>;

// Reads the section into `flags`.  Value names are compared exactly; a
// defaulthost1, localehost or localedb of "False" or "" is off, any other
// text on; localetarget "" clears [3] and [4], "file" and "server" set one of
// them, any other value leaves both.  An empty section shows "请设置上载设置"
// and leaves `flags` as they were.
void ReadUploadTargets(UploadTargetFlags& flags);

// The charset option (0 GBK, 1 UCS-2, 2 UTF-8) that the setting "defaultlan"
// of the section preselects: "unicode" or "ucs-2" (any case) 1, "utf-8" (any
// case) 2, anything else, also a missing setting, 0.
int DefaultUploadCharsetOption();
