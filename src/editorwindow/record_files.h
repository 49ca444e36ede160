#pragma once
// Record files of the editor window, without widgets: what a file's name
// says about it, reading one record file into the window's three record
// copies, the names "save as" accepts and the dialog filters, and restoring
// the working copy from the record as opened.
//
// Names carry their kind at the end: the first letter of the three-letter
// extension is the format (u USMARC, c CNMARC, m the mckmarc templates), the
// second what wrote it (s saved, o export, m template), the last the
// encoding (u UCS-2, f UTF-8, l or g GBK); ".txt" appended marks the text
// form, which is written only.  Files of other names (".mrc", ".dat", ".iso")
// are read too, their encoding decided by each record.
#include "records/byte_order_mark.h"
#include "records/iso2709_reader.h"
#include "records/record_file_names.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QString>

class EditorFormState;

// How reading a record file went.
enum class RecordFileRead {
    Ok,         // a record with at least one field was read into the copies
    BadName,    // no "." in the file name, or a text form (".txt"): "文件格式不对"
    Missing,    // no such file
    NoRecord,   // empty, unreadable, or the bytes gave no field
};

// Whether the reader reads a file of this name: one with a "." in its name
// that is not a text form (".txt").
bool IsReadableRecordFileName(const QString& path);

// The charset name the reader is handed for a window format: "unicode" and
// "ucs-2" → "ucs-2"; "locale", "", "GBK", "gbk" → "GBK"; a USMARC window's
// "utf-8" → "unicode(utf-8)" (UTF-8 whatever leader/09 says); others as given.
QString RecordReaderCharset(const QString& charset, const QString& marcstring);

// Parses `buf_record` once into the working copy (the reader's notices are
// shown once, for it) and makes col_origrecord and col_serverrecord
// independent copies of it.  The copies held before are dropped.
void ParseRecordBuffer(EditorFormState& state, const QString& charset);

// Reads `path` into the state: on Ok buf_record and the three copies hold
// the file's first record; on any other result nothing in the state
// changes.  The record's character set is the record file rule's
// (records/record_file_charset.h: the program's own names by the name, any
// other by what the record declares and its bytes; the question asked at
// most once, where the bytes read both ways), its format the state's
// Ms_marcstring.  The record is kept as it was read, and the cataloguer told
// what in it is not as the file has it: the fields that hold bytes their
// character set does not define (shown as U+FFFD), fields lost to a damaged
// record, and a MARC 21 record read as UTF-8 under a leader/09 that says
// MARC-8.  A file that holds only padding holds no record.  `read`, when
// given, receives how the reading went.
RecordFileRead ReadRecordFileInto(EditorFormState& state, const QString& path, Iso2709ReadResult* read = nullptr);

// The record's kind as the window holds it: what a read that sets the kind
// from a file name first puts back when the read fails.
struct RecordFileKind {
    QString Ms_marcstring;
    int n_marcformat = 0;
    int n_language = 0;
    int n_material = 0;
    int n_subm = 0;
    QString str_filename;
    static RecordFileKind Of(const EditorFormState& state);
    void RestoreTo(EditorFormState& state) const;
};

// The MARC format a file name's extension names ("usmarc", "cnmarc",
// "mckmarc"), or `current` when the letter names none or the name is not one
// of the program's own (".mrc" is no "mckmarc" template).
QString RecordFileMarcString(const QString& path, const QString& current);

// True when both records hold the same fields (tag, indicators, display
// content) in the same order.
bool SameRecordFields(const colfield& a, const colfield& b);

// True when the working copy differs from the record as opened
// (col_origrecord) by more than the entry date that showing the record
// wrote into blank date positions (008/00-05, or the first 8 characters of
// 100 $a): a record nobody touched has no edits to lose.  Once the record
// was saved, it compares with the record as saved (col_savedrecord).
bool WorkingCopyEdited(const EditorFormState& state);

// The working record as it stands now is saved (to a file, the local
// database or the union catalogue): it has no edits to lose until it
// changes again.
void NoteRecordSaved(EditorFormState& state);

// Replaces the working copy by the fields of col_origrecord, display
// content parsed again into subfields; the other two copies stay.
void RestoreWorkingCopy(EditorFormState& state);

// "save as": the dialog filter (Qt form; empty for a format with none) and
// whether a chosen name fits the window's format and the kind of save
// (case-sensitive: "x.USL" is refused).
QString SaveAsFilter(const QString& marcstring, bool asText);
bool IsValidSaveName(const QString& path, const QString& marcstring, bool asText);

// The endings a save-as name may have, for the message that asks for one
// (".csl、.csu、.csf").  A name typed without its ending takes the chosen
// filter's (ChooseFileType, records/file_type_choice.h).
QString SaveNameEndings(const QString& marcstring, bool asText);

// Export: the dialog filter (Qt form; empty for a format with none).
QString ExportFilter(const QString& marcstring);
