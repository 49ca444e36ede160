#pragma once
// The cataloguing-source marks of a record that goes to the union
// catalogue, and the resubmission of a union record as an update.
//
// The institution's region code (setting "regioncode" of section
// "institution" under "D3950Urodir", always written in upper case) marks the
// record: a new CNMARC record gets an 801 " 0" ("|aCN|b" code "|c" date); an
// update of a union record (099 $a "VSK " or "VSKB", $b "u") whose key
// access points changed, at level "X" or catalogued in Russian, gets an
// 801 " 2" (CNMARC) or a 040 $d (USMARC), and its leader/05 goes from "n"
// to "c".  An empty region code marks nothing.
#include <QDate>
#include <QString>

#include <functional>

class colfield;
class RecordGrid;

// The members of the bibliographic editor window that these steps read.
struct SourceFieldsWindow {
    const colfield* Mcolfield_allRecord = nullptr;  // the working copy
    const colfield* col_serverrecord = nullptr;     // the server's copy; null counts as an empty record
    QString Ms_marcstring;                          // "usmarc", "cnmarc" or "mckmarc"
    int n_language = 0;                             // 0 Chinese, 1 Western, 2 Japanese, 3 Russian
    int n_material = 0;                             // material code, for the cataloguing level
    // The window's grid and tree over the working copy; used only when the
    // record marked is the working copy (refreshGrid).  Null: nothing shown.
    RecordGrid* grid = nullptr;
    // Marks the editing strip's boxes unchanged (their Tag "0") before the
    // grid is rebuilt; unset: the window has no strip to reset.
    std::function<void()> resetEditingStrip;
};

// Marks `record` with the cataloguing source.  `refreshGrid` is true when
// `record` is the working copy shown in the window, whose grid and tree then
// follow: an 801 change rebuilds them (the editing state reset first), a new
// 040 $d gets its folded subfield row and tree node in place, the 040 and
// leader rows their content and the status "update".  `catalogLevel` is "X"
// for a full-level record.  Throws what the record model throws.
void AddSourceFields(colfield& record, bool refreshGrid, const QString& catalogLevel,
                     const SourceFieldsWindow& window);

// Where a new 801 goes in `record`: an index for colfield::insert (the new
// field goes right after that field: after the last 801, or in front of the
// first 8XX or 9XX field when there is no 801), or -1 for colfield::append
// (an empty record, no 801 and no 8XX/9XX field, or the last 801 is the
// last field).
int SourceFieldPosition(const colfield& record);

// Gives the record about to be sent as an update the source fields and
// status of the working copy again, under the conditions under which
// AddSourceFields marks an update: CNMARC all 8XX fields (in the working
// copy's order, in front of the first 9XX field), USMARC the first 040 (in
// the place of the record's own, or by tag order; none when the working copy
// has none), and leader/05.  Anything else stays as prepared.
void RestoreSourceFields(colfield& record, const SourceFieldsWindow& window);

// Sends a union record as an update whatever its 099 $b asked for (Ctrl+F):
// removes every $b of the working copy's first 099, and, for a union record,
// adds $b "u" and runs `runSubmission` (the submission command, which
// prepares the record to send from the working copy before it returns).
// Afterwards the 099 holds its former content again, in the same field with
// its indicators; the grid rows of the 099 are rebuilt from it when a grid
// is given.  Without a 099 nothing happens.  The caller finishes a pending
// cell edit first.
void ResubmitAsUpdate(colfield& Mcolfield_allRecord, RecordGrid* grid, const std::function<void()>& runSubmission);

// The date the marks carry (tests set a fixed one; empty restores today).
void SetSourceFieldsClock(std::function<QDate()> clock);
