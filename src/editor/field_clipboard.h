#pragma once
// The field clipboard shared by every editor window of the process (and by
// the authority editor): copy and cut fill it, paste reads it and never
// empties it, closing a window leaves it alone.
//
// It lives here, beside the editor, rather than in the process state: the
// process state belongs to the platform layer, which may not know the
// editor's clipboard type (FieldClipboard, which ApplyFieldEdit reads).  One
// object serves the whole process; ResetEditorClipboard gives tests a fresh
// one.
#include "editor/field_edits.h"

#include <QString>

class RecordGrid;

struct SharedFieldClipboard : FieldClipboard {
    // Tag of a copied single field, or of the field a copied single subfield
    // belongs to; always three characters.  Three NUL characters before
    // anything was copied, three blanks after rows were copied.
    QString str_cliptag = QString(3, QChar(0));
    QString str_clipcode;     // code of a copied single subfield with its bar ("|a"); empty otherwise
    QString str_clipcaption;  // caption (grid column 1) of the copied single item

    // Assigns str_cliptag padded with blanks on the right, or cut, to three
    // characters (an empty text gives three blanks).
    void SetClipTag(const QString& tag);
    // What a paste would take: 1 rows, 2 a single subfield, 3 a single field,
    // 0 nothing (three blanks or nothing copied yet).
    int Kind() const;
};

// The process's clipboard.
SharedFieldClipboard& EditorClipboard();
// Empties it as at program start (tests).
void ResetEditorClipboard();

// Replaces the process clipboard's rows with the grid's rows firstRow to
// firstRow + count (a field row and its subfield rows), columns 1 to 5 of
// each.
void CopyRowsToClipboard(const RecordGrid& grid, int count, int firstRow);
