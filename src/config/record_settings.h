#pragma once
// The user's settings that the record readers and writers of records/ are
// given by their callers: the holdings filter, the captions of a record
// file's text lines, and the last record file written.
#include "records/holdings_filter.h"
#include "records/record_file_writer.h"
#include "records/record_model.h"

#include <QString>

#include <functional>

// The holdings filter: on while "del920" of section "treat920" is exactly
// "True" (letter case counts); the own library is "name" of section
// "institution" of the main application.
HoldingsFilter HoldingsFilterFromSettings();

// A field's caption in a record file's text lines: the field's rule value
// "caption"; for a Russian window (`language` 3) "cncaption", and only on
// fields whose "Rusupdate" or "Rusdefine" is "True".
std::function<QString(const QString& tag)> FieldCaptionsFromSettings(const QString& marctype, int language);

RecordFileSettings RecordFileSettingsFromSettings(const QString& marctype, int language);

// WriteRecordFile with the settings above; on success the path is stored as
// the last file (setting "lastfile1" of section "lastfile"), on failure no
// setting changes.  A settings store that cannot be read or written is
// reported through the error reporter, like a file that cannot be written.
bool SaveRecordFile(const colfield& record, const QString& marctype, int language, const QString& path, int append,
                    bool asText);
