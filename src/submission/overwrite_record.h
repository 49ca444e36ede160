#pragma once
// The overwrite command ("覆盖记录"): the record of the current editor window
// takes over the identity of a union record open in another editor window
// (the overwrite target): its 001, 003 and 005, its 099 as an update
// request ($b "u") and its holdings fields 920 when the working record has
// none.  Submitted afterwards, the record goes out as an update of the
// union record.
//
// By default only a record that the cataloguer's own library submitted may
// be overwritten; the settings key "Level" of the application "BM" lifts
// that rule on a workstation.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class colfield;

// The overwrite target: the editor window that was activated last holding a
// record of the union-catalogue host (`str_unionwin` names it).
struct OverwriteTarget {
    QString windowTag;                 // str_unionwin: the target window's slot
    const colfield* record = nullptr;  // its working record
    QString marcType;                  // its Ms_marcstring
    int marcClass = 0;                 // its MarcClass (the data level the server delivered)
};

// Asks the window layer which target `str_unionwin` names now; nullopt when
// none.  The command asks at its start and again after each question, and
// goes on only while the answer is the window and record it checked.
using OverwriteTargetLookup = std::function<std::optional<OverwriteTarget>()>;

// Puts one field into the working record: an existing field with the tag at
// that occurrence takes the new content, otherwise the field is added at its
// place in tag order.  The editor window passes its InsertFieldInOrder,
// which also shows the field in the grid and tree.
using OverwriteFieldPlacement =
    std::function<void(const QString& tag, const QString& content, const QString& indicators, int occurrence)>;

// The placement on the record alone (no grid): `record`'s occurrence-th
// field tagged `tag` takes `content` (its indicators stay), or a new field
// is appended in tag order with the record format `marc`.
void PlaceFieldInOrder(colfield& record, const QString& marc, const QString& tag, const QString& content,
                       const QString& indicators, int occurrence);

// The own-library rule: true when the target may be overwritten.  Always
// when the settings key "BM\Level" exists or the target's first 099 holds
// no $a beginning "VSK " (with the blank); otherwise when the region code
// ("regioncode" of "institution", trimmed) is empty or equals, in upper
// case, the first subfield of the target's last 998; otherwise when the
// target's 001 has at least 16 characters, ends in "m" and its record class
// is below 6.
bool OwnLibraryRuleAllows(const OverwriteTarget& target);

// True when the two records differ by ISBN or title, which the command
// asks about: ISBNs are the first $a of each 010 (CNMARC) or 020 (other
// formats) without "-" and blanks; a target ISBN that is not empty differs
// when any ISBN of the working record differs from it.  Titles are every
// $a of the 200 (CNMARC), each trimmed and joined, or the first $a of the
// 245, trimmed, with punctuation deleted; each title field of the target is
// compared with the working record's title.  Comparisons are exact.
bool OverwriteRecordsDiffer(const colfield& working, const QString& Ms_marcstring, const colfield& target);

// One field the overwrite copies.
struct OverwriteField {
    QString tag;
    QString content;
    QString indicators;
    int occurrence = 1;
    bool operator==(const OverwriteField&) const = default;
};

// The fields the overwrite copies into `working`, in order: the target's
// 001, 003 and 005 when not empty (no indicators); its first 099 up to its
// first "|b", trimmed, followed by "|bu" (indicators two blanks); and, when
// `working` has no 920, every 920 of the target with its indicators
// (occurrence 1, 2, ...).
QList<OverwriteField> OverwriteFields(const colfield& working, const colfield& target);

// The command (mnu_replace, toolbar key "replace"), after the window has
// finished a pending cell edit.  Shows (title "Brelmio") "没有选中记录!",
// "MARC类型不同!", "详盖详操作仅限于本馆提交的记录！" and ends; asks
// "当前已经做过覆盖，是否再做一次?" (OK/Cancel) when `flag_overwritten` is
// set, and "题名或ISBN不同，要覆盖吗?" (Yes/No) when the records differ;
// after a question, a target that is no longer the one checked gives
// "没有可替换记录".  Then copies the fields through `place` (unset: the
// record alone, PlaceFieldInOrder), sets `flag_overwritten` to -1 and
// answers true.  A run-time error is reported through ShowErrorMessage; the
// fields copied before it stay and the flag is not set.
bool RunOverwrite(colfield& Mcolfield_allRecord, const QString& Ms_marcstring, int& flag_overwritten,
                  const OverwriteTargetLookup& currentTarget, const OverwriteFieldPlacement& place = {});
