#pragma once
// The numbering of child windows.  Search windows, bibliographic editors and
// authority editors each live in a table of numbered slots (slot 0 unused).
// The free flags of the slots are process state (-1 free, 0 in use); the
// windows themselves are kept by the frame (shell/ui/window_openers.h).
// A window's Tag and the end of its caption hold its slot number.
#include <QString>
#include <QVector>

// Creates the search-window table with slots 0 and 1, slot 1 in use (for
// search window 1, which start-up opens).
void CreateSearchWindowTable();

// The lowest free slot of a table, marked in use; when none is free the
// table grows by one slot, which is returned in use.  The search-window slot
// is 0 when its table does not exist yet; the editor tables are created on
// first use with slots 0 and 1.
int GetFreeSearchWindowSlot();
int GetFreeEditorSlot();
int GetFreeAuthorityEditorSlot();

// Marks a slot free (a window's unload).  Slots outside the table are ignored.
void FreeSearchWindowSlot(int slot);
void FreeEditorSlot(int slot);
void FreeAuthorityEditorSlot(int slot);

// The lowest free slot of a free-flag table (shared by the three above).
int TakeFreeSlot(QVector<int>& flags, bool createWhenMissing);

// Window modes of a search window ("select", "gf_default1", "gf_default2").
// True for exactly "gf_default1" and "gf_default2": an authority lookup.
bool IsAuthorityLookupMode(const QString& winstate);

// Captions.
// "规范查找窗体" + slot for an authority lookup, "本地记录" + slot for a
// local-records window, else "查找窗体" + slot.
QString SearchWindowCaption(const QString& winstate, bool localRecords, int slot);
// "规范模板窗体：" + slot in template mode (-1), else "规范编目窗体：" + slot.
QString AuthorityEditorCaption(int templateMode, int slot);
// Base captions of the bibliographic editor: a handed-over record keeps the
// window's own caption; a template or a record file starts with "编目窗体：".
QString EditorRecordCaption();   // "编目窗体"
QString EditorFileCaption();     // "编目窗体："
