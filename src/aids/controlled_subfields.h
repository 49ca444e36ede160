#pragma once
// Authority-controlled subfields of name headings.  A heading linked to an
// authority record keeps the subfields that came from it; the editor refuses
// to change them by hand and, when the cataloguer rewrites the heading,
// merges the other subfields around them.
#include <QString>
#include <QStringList>

class colsubfield;

// The controlled subfield code letters of `tag` in format Ms_marcstring
// (compared case-sensitively: "A" is the pinyin subfield $A):
// CNMARC 701/702 "aAbcdgf37", 711/712 "aAbBcdefgh37", 721/722 "aAf37",
// 500 "aAbhiklmnqrsuw37"; USMARC 100/700/110/710/111/711 "abcdq907"; any other
// format or tag "".
QString GetControlledSubfields(const QString& Ms_marcstring, const QString& tag);

// Adds the subfields written in `text` (display content: "|", code, data) to
// `target`.  With `others` only the pieces whose code is not in `codes` are
// taken, without it only those whose code is.  Placement, in text order:
// - others and atEnd: before the first subfield of target whose code is one
//   of the digits that end `order` (the anchors), appended when none;
// - atEnd alone: appended;
// - not atEnd: before the first subfield of target whose code comes after the
//   piece's code in `order`; appended when the code is not in order, is its
//   last letter, or no such subfield exists.
// Empty pieces (two bars running) are skipped.
void MergeHeadingSubfields(colsubfield& target, const QString& text, const QString& order, const QString& codes,
                           bool others, bool atEnd);

// Position (1-based) of the first subfield whose code letter (the character
// after the bar) is one of `letters`; 0 when none or the list is empty.
int FindSubfieldByCodes(const colsubfield& subfields, const QString& letters);

// `content` without the first subfield that `marker` ("|0", "|3", "|7")
// begins: the text from the marker up to the next bar goes; when no bar
// follows, everything from the marker on.  Unchanged when the marker does not
// occur (or is empty).
QString RemoveSubfieldText(const QString& content, const QString& marker);

// The same for every occurrence of the marker.
QString RemoveSubfieldAll(const QString& content, const QString& marker);

// The heading an authority lookup hands back (`accepted`, display content:
// the authority record's subfields and the link marker "|=" with its number,
// or the mark "|?") merged with the field's own heading (`own`): every
// subfield of `own` the authority record does not control (its code neither
// in `controlled` nor in `accepted`: a relator, a linking subfield, a local
// note) is kept, in its order, in front of the link marker (appended when
// `accepted` has none).  A pinyin subfield of `own` (an upper-case code) that
// `accepted` does not bring is kept after its source subfield (the
// lower-case code) when that reads the same in both; when the source
// changed, the pinyin is left out and the source's code ("|a") listed in
// `pinyinToRedo`, in order.
QString MergeAcceptedHeading(const QString& own, const QString& accepted, const QString& controlled,
                             QStringList* pinyinToRedo);
