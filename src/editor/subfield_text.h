#pragma once
// Typed field text to subfields.  When a cataloguer types the whole content
// of a field in the grid, the text arrives in display form ("|a" code and
// data run together); ParseSubfieldText brings it into the form the record
// model takes: blanks around each subfield's data are removed by the
// subfield's `specialflag` rule, each embedded field of a CNMARC linking
// field (4xx, 604) stays one "|1" subfield, and 099 $a keeps the value the
// union catalogue assigned.
#include <QString>
#include <optional>

class colfield;
class field;

// What a cell shows of the record's text, and what each character it shows
// stands for: the one rule both ways, which every path that shows record
// text or takes text back from a cell, a box or the field clipboard uses.
//
// Shown: characters a cell cannot show as they stand show by a sign of
// their own -- the tab as "⇥", the non-sort marks of MARC-8 records (U+0098,
// U+009C) as "⟪" "⟫", those of UNIMARC and CNMARC records (U+0088, U+0089)
// as "⦃" "⦄" -- and a "|" in subfield data (the fill character of CNMARC and
// UNIMARC coded data, "||||") as the broken bar "¦" (U+00A6), so that a bar
// in a field row's content always marks a subfield.  Fields whose data
// embed other fields with their own bars (CNMARC 4xx and 604) show their
// bars as they stand.
//
// Taken back: the text an edit leaves is the record's own characters where
// the cataloguer touched nothing -- a sign the record's control character,
// a real sign or broken bar itself -- and each character typed or pasted
// for what it looks like, "¦" being the way to type a data bar.  So an
// edit changes only what was typed: each change is taken where its editor
// made it (editor/typed_text.h).
//
// Between the two stands the edit form, the text the editing commands hand
// to the record edits (typed content before it is split into subfields,
// FieldEditState::str_updatetext, the field clipboard): the record's
// characters, with a data bar as "¦" (where data bars show so) and a real
// broken bar there as kBrokenBarMark, so that neither is taken for a
// subfield delimiter or for the other.
inline constexpr char16_t kGridDataBar = 0x00A6;
// A real broken bar in the edit form (a Unicode noncharacter: no text
// holds it).
inline constexpr char16_t kBrokenBarMark = 0xFDD0;
bool ShowsDataBars(const QString& marc, const QString& tag);

// Text as a cell shows it, beside what each character shown stands for in
// the edit form (the two of equal length, position for position).
struct ShownText {
    QString shown;
    QString stands;
};
// Subfield data of field `tag`, as its row shows it.
ShownText ShowData(const QString& marc, const QString& tag, const QString& data);
// A field row's content: `content` (the field's display content) with each
// subfield's data shown as ShowData shows it; the data of a field without
// subfields with its signs.
ShownText ShowFieldContent(const QString& marc, const field& f, const QString& content);

// Subfield data in the edit form, and back (the bars above; every other
// character is itself).
QString GridData(const QString& marc, const QString& tag, const QString& data);
QString DataFromGrid(const QString& marc, const QString& tag, const QString& text);
// A field's content in the edit form: `content` (the field's display
// content) with each subfield's data in it.
QString GridFieldContent(const QString& marc, const field& f, const QString& content);
// A field just built from edit-form text: its data and content take "|" for
// each data bar and "¦" for each kBrokenBarMark back.
void TakeGridDataBars(const QString& marc, field& f);

// Text trimmed by a `specialflag` rule letter: "T" unchanged, "B" trailing
// blanks removed, "H" leading blanks removed, anything else both.  Only the
// blank (32) counts.
QString TrimBySpecialFlag(const QString& text, const QString& flag);
QString TrimTrailingBlanks(const QString& text);
QString TrimLeadingBlanks(const QString& text);

// True when `text` holds a control character: one that would break the
// record when it is written in the exchange format (the subfield delimiter
// U+001F, the field and record separators U+001E and U+001D), a line break
// (CR, LF, NEL U+0085, U+2028, U+2029), or any other C0 or C1 control
// (tab, vertical tab, form feed, NUL, DEL ...), which no field holds and
// the grid does not show as it stands.  Typed or pasted content holding one
// is refused as a whole (kControlCharactersRefused says why).
bool HoldsRecordControls(const QString& text);
// Whether `typed` holds a control character that `original` (the text the
// edit began from) did not hold as many times: one typed or pasted, which
// is refused, where those the record already held are kept.
bool AddsRecordControls(const QString& typed, const QString& original);
extern const QString kControlCharactersRefused;

// Why typed content is refused where a bar is followed by a character that
// is no letter or digit (%1: the bar and that character): a subfield code
// is one letter or digit.
extern const QString kSubfieldCodeRefused;

// Why a typed leader longer than the positions the record keeps of it
// (kKeptLeaderLength) is refused: the rest would show in the row and never
// be saved.
extern const QString kLeaderTooLong;

// The subfield form of `text`, the typed content of field `tag` (without
// indicators) in a window of format Ms_marcstring:
// - a text shorter than two characters gives the empty text; a text without
//   a delimiter comes back unchanged;
// - the delimiter is "|1" in CNMARC 4xx and 604, "|" otherwise;
// - the text before each delimiter loses its blanks at both ends (so a
//   subfield followed by another never keeps trailing blanks); the data of
//   each subfield, with all that follows it, is trimmed by the subfield's
//   `specialflag` ("configuration\<marc>\<tag>\|<code>", the code as typed):
//   "T" untouched, "B" at the end, "H" at the start, anything else at both
//   ends.  Only the blank (32) counts;
// - each search for the next delimiter starts right after the code just
//   handled in the text as rewritten so far, so no subfield escapes trimming
//   when blanks before its delimiter were removed;
// - in 099 every typed $a, wherever it stands, takes the record's stored
//   first 099 $a (empty when there is none).
// A "|" delimiter as the text's last character cannot start a subfield: the
// message "字段内容有误，无法识别子字段" is shown and the answer is nullopt,
// so the caller refuses the commit and keeps the typed text.  So is a bar
// followed by a character that is no ASCII letter or digit, nor one of the
// authority lookup's marks "=" and "?" (kSubfieldCodeRefused).
std::optional<QString> ParseSubfieldText(const QString& text, const QString& tag, const QString& Ms_marcstring,
                                         const colfield& Mcolfield_allRecord);
