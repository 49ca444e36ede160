#pragma once
// Writing a record to a file: one ISO 2709 record, or text lines (one a
// field), in the encoding the file name's extension names.
//
// The extension: a final ".txt" is set aside; the last letter before it
// names the encoding: "u" UTF-16 little-endian ("ucs-2"), "f" UTF-8
// ("utf-8"), "l" or "g" the system code page ("GBK"); any other letter names
// none (the text form is then written in the system code page, and the ISO
// 2709 form fails with the writer's message).
//
// Text lines: caption TAB (a second TAB when the caption has at most five
// characters), tag TAB indicators TAB display content, then LF CR.  The
// captions and the holdings filter come from the caller (config/
// record_settings.h reads them from the user's settings).
//
// The file is written safely: a replaced file is written under a temporary
// name and renamed, so a failed save keeps the old file; an append that
// fails is cut back to the old end.  A UTF-16 file that is empty when
// written to begins with FF FE.  Files have no size limit beyond the disk.
#include "records/holdings_filter.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// What the caller's settings say about writing a record file.
struct RecordFileSettings {
    HoldingsFilter holdings;  // foreign holdings are left out of the file
    // The caption of a field's text line, by tag (empty: none; unset: none).
    std::function<QString(const QString& tag)> caption;
    // Whether a written file is confirmed with "保存到" + path.
    bool confirmSaved = true;
    // The record's kind, where the caller knows it (an authority window's
    // record); unset: what the record's leader says.  In a bibliographic
    // CNMARC record the 4xx and 604 embed fields, in an authority record a
    // "|" in their data is data (records/iso2709_writer.h).
    std::optional<MarcRecordKind> kind;
};

// The character-set name the extension names ("ucs-2", "utf-8", "GBK"), or
// empty.
QString RecordFileCharset(const QString& path);

// The bytes that WriteRecordFile puts into the file for the record (without
// the byte-order mark).  Failures are announced (the ISO 2709 writer's
// "marc记录出错", a character the code page cannot hold, or fields holding
// U+FFFD -- bytes a reading could not decode, never written as the mark,
// and in ISO 2709 a record that holds nothing besides its leader once the
// holdings filter has run: "记录中除记录头标外没有字段，没有保存。", or "没有导出"
// when `appending` to a file) and give ok = false.  The text form writes
// such a record's leader line: it is a listing, never read back.
QByteArray BuildRecordFileBytes(const colfield& record, const QString& marctype, const QString& path, bool asText,
                                const RecordFileSettings& settings, bool* ok, bool appending = false);

// Writes a copy of `record` (the editor's working record, which is never
// changed: foreign holdings fields are left out of the file only) to `path`;
// `append` -1 adds it after the file's last byte, 0 replaces the file.  On
// success shows "保存到" + path and returns true (the caller remembers the
// last file); settings.confirmSaved false says nothing.  A failure is reported through the error reporter (or the
// writer's own message) and returns false; nothing is said about success.
bool WriteRecordFile(const colfield& record, const QString& marctype, const QString& path, int append, bool asText,
                     const RecordFileSettings& settings);

// The message of a record file that could not be written: "不能写入文件" with
// the path and the system's reason.
QString WriteFailureMessage(const QString& path, const QString& why);
