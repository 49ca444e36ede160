#pragma once
// Record preparation before a record leaves the editor window (for the union
// catalogue or the local temporary database): empty subfields and fields
// are removed, and line breaks left at the end of subfield data are cut off.
// Works on the record passed in, never on the window's grid or tree.
#include "records/record_model.h"

// Removes, from `record`:
// - every field after the first whose display content is blank (empty after
//   the removal of leading and trailing spaces); the first field, the leader
//   pseudo-field "000", always stays;
// - every subfield without a code;
// - the carriage returns and line feeds at the end of each subfield's data,
//   and then every subfield whose data is blank;
// - a data field left without subfields.
// Each changed field's display content is rebuilt from its subfields.
// Always answers true (the callers' test for a failure never fires).
bool DropEmptyFields(colfield& record);
