#pragma once
// The in-memory MARC record: a `colfield` is one record, an ordered list of
// `field` objects; a data field holds its subfields as `subfield` objects in a
// `colsubfield`.  Every other part of the program reads and changes records
// only through these classes.
//
// Positions are 1-based at this interface (1 to count()), plain int inside.
//
// Ownership and identity.  A record owns its fields and a colsubfield owns its
// subfields; Item(), append() and colsubfield::insert() hand out the stored
// object itself, so a change made through the returned reference changes the
// record.  Each field and subfield keeps its place in memory: a reference
// stays valid while other fields or subfields are added, inserted, removed or
// sorted (and when its container is moved), and becomes invalid only when
// that very object is removed (Delete), when its container is assigned to or
// destroyed, or when the field's `subfields` member is reassigned.
//
// Copies are deep and independent: copying a colfield copies every field and
// subfield, and a change to the copy never shows in the original.
//
// Storage.  Fields of a record and subfields of a field are made in blocks
// owned by their container (one block for a whole record or field when its
// size is known), and the texts that a parsed field hands out (its content
// and the data of its subfields) share one allocation: each is an ordinary
// implicitly shared QString over its own part of it, copied on the first
// change like any shared QString.  Reading a field therefore costs a few
// allocations in all, not several per subfield.  (A text kept from a parsed
// field keeps that field's allocation, at most twice the field's size, until
// it goes.)
//
// Display content: a data field's `content` shows each subfield as its code
// with the bar followed by its data ("|aTitle :|bsubtitle"), without the
// indicators.  Exchange content (what the ISO 2709 reader hands over) has the
// delimiter character `subseparator` (31) in place of the bar.  In the 4xx
// and 604 of a CNMARC bibliographic record every embedded field is one
// subfield "|1" whose data shows the embedded field with "|" for its own
// delimiters.  The record's leader says whether it is one (RecordKindOf):
// the 4xx of an authority record are tracings that embed nothing, parsed as
// any other field.
#include "records/stable_list.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

class OrderKey;

// A record's kind: bibliographic or authority.  It decides what a CNMARC
// 4xx holds: in a bibliographic record the linking fields (4xx, 604) embed
// whole fields; in an authority record the 4xx are see-from tracings with
// subfields of their own, and a "|" in their data is data, as it is in
// every other field.
enum class MarcRecordKind { Bibliographic, Authority };

class colfield;

// The kind a leader gives: `leader` is the content of the pseudo-field
// "000", whose second character is leader/06.  An authority record has "x",
// "y" or "z" there (an authority, reference or general explanatory entry)
// in CNMARC and any type but "usmarc", "z" in MARC 21 ("usmarc"); anything
// else, and a leader too short to hold /06, is a bibliographic record.
MarcRecordKind RecordKindOfLeader(const QString& marctype, QStringView leader);
// The kind of `record`, a record of type `marctype`, by its leader: its
// first field when that is "000"; a record without one is bibliographic.
MarcRecordKind RecordKindOf(const colfield& record, const QString& marctype);
// Whether field `tag` of a record of type `marctype` and kind `kind`
// embeds whole fields: 4xx and 604 of a CNMARC bibliographic record.
bool EmbedsFields(const QString& marctype, MarcRecordKind kind, const QString& tag);

// Throws RuntimeError 9 (subscript out of range) for Item().
[[noreturn]] void ThrowSubscriptOutOfRange();

// One subfield: its code with the leading bar ("|a"; empty for the empty
// placeholder subfield) and its data.
class subfield {
public:
    QString subid;
    QString subcontent;
};

// The ordered subfields of one field.
class colsubfield {
public:
    colsubfield() = default;
    colsubfield(const colsubfield& other);
    colsubfield& operator=(const colsubfield& other);
    colsubfield(colsubfield&&) noexcept = default;
    colsubfield& operator=(colsubfield&&) noexcept = default;
    ~colsubfield() = default;

    // The stored subfield at Index (1 to count()); throws RuntimeError 9
    // (subscript out of range) for any other position.
    subfield& Item(int Index) {
        if (Index < 1 || Index > count()) ThrowSubscriptOutOfRange();
        return m_items.at(Index - 1);
    }
    const subfield& Item(int Index) const {
        if (Index < 1 || Index > count()) ThrowSubscriptOutOfRange();
        return m_items.at(Index - 1);
    }

    int count() const { return m_items.size(); }

    // Inserts a new subfield at position subindex (1 to count()); the one that
    // held it and all after it move up by one.  Outside 1 to count() nothing
    // is inserted and the result is nullptr (so insert never adds at the end).
    subfield* insert(const QString& subid, const QString& subcontent, int subindex);

    // Removes the subfield at Index.  Returns 0 when Index lies outside 1 to
    // count() (nothing changed); 1 when the subfield was removed (realflag
    // true, or there were other subfields); 2 when it was the only subfield
    // and realflag was false: it is then replaced by one empty subfield, so a
    // data field keeps at least one subfield unless the caller insists.
    int Delete(int Index, bool realflag);

    // Adds a subfield at the end and returns it.
    subfield& append(const QString& subid, const QString& subcontent);

    // Makes room for n subfields without changing the list.
    void reserve(int n);

private:
    friend class colfield;
    friend class field;

    StableList<subfield> m_items;
};

// One field.  `id` is the tag (three digits, "000" for the leader
// pseudo-field); `indicator` the two indicator characters of a data field
// (empty for control fields and "000"); `content` the display content (a
// control field's data as it stands); `subfields` the data field's subfields,
// none (std::nullopt) for control fields and "000".  Setting a member stores
// the value as given and rebuilds nothing: whoever changes the subfields
// assigns contentrefresh() to `content` afterwards.
class field {
public:
    // Empty texts and an empty colsubfield.
    field();

    QString id;
    QString indicator;
    QString content;
    std::optional<colsubfield> subfields;

    // The display content rebuilt from the subfields: each subfield's subid
    // followed by its subcontent, in order (the empty placeholder adds
    // nothing).  It does not store the result.  A data field whose subfield
    // list is empty gives the empty text; a field without a subfield list (a
    // control field, "000") gives its `content` unchanged, so assigning the
    // result back never loses a control field's data.
    QString contentrefresh() const;
};

// One record.
class colfield {
public:
    // Character code of the subfield delimiter in exchange content: 31 in
    // records given their format by the ISO 2709 reader, otherwise 0.
    int subseparator = 0;
    // Number of code characters after a delimiter or bar (always 1).
    int submarclen = 1;
    // "usmarc" or "cnmarc"; any other value ("usmarc-rus", "mckmarc" ...)
    // behaves as neither in the ordering and parsing rules.
    QString marctype;
    // Set (-1/0) when a record is given its format; nothing reads it.
    int constraintflag = 0;

    colfield() = default;
    colfield(const colfield& other);
    colfield& operator=(const colfield& other);
    colfield(colfield&&) noexcept = default;
    colfield& operator=(colfield&&) noexcept = default;
    ~colfield() = default;

    // The stored field at Index (1 to count(), "000" included); throws
    // RuntimeError 9 (subscript out of range) for any other position.  The
    // field may be changed through the result, its tag too, so placement
    // forgets what it knew about the order of the tags.
    field& Item(int Index) {
        if (Index < 1 || Index > count()) ThrowSubscriptOutOfRange();
        m_tagOrder.known = false;
        return m_fields.at(Index - 1);
    }
    const field& Item(int Index) const {
        if (Index < 1 || Index > count()) ThrowSubscriptOutOfRange();
        return m_fields.at(Index - 1);
    }

    int count() const { return m_fields.size(); }

    // Adds the given field at the end, without ordering and without parsing.
    void append_field(field f);

    // Places a built field: at position findex + 1 when 0 <= findex <=
    // count() - 1, otherwise by order (binary search; the 246 rule in records
    // that are neither "usmarc" nor "cnmarc").
    void add(field newfield, int findex);

    // Builds a field from tag, indicators and display content (judged with
    // the record's own marctype), keeps `content` as given, parses it into
    // subfields for a data field, and places it with add().
    void insert(const QString& id, const QString& indicator, const QString& content, int findex);

    // Builds a field with the given marctype (not the record's member) from
    // display content, or from exchange content when contentflag is "org",
    // and places it after the last field whose ordering key is not greater
    // than its own.  Finding that place takes O(log n) steps whatever order
    // the fields arrive in (see TagOrder), and one step for a field that
    // arrives in tag order.  Returns the new field, or nullptr, leaving the
    // record unchanged, when the tag is empty or holds a non-digit.
    field* append(const QString& id, const QString& indicator, const QString& content,
                  const QString& marctype, const QString& contentflag);
    // The same with the content as a view (the ISO 2709 reader hands over part
    // of its buffer); the field keeps copies of what it needs.
    field* append(const QString& id, const QString& indicator, QStringView content,
                  const QString& marctype, const QString& contentflag);

    // Makes room for n more fields without changing the record.
    void reserve(int n);

    // An in-place update of field `f` (a field of this record) from display
    // content: `content` becomes its content and, for a data field (judged
    // as insert() judges it, with the record's marctype), its subfields are
    // parsed from it as insert() parses them; a field that is no data field
    // is left without subfields.  The field object keeps its address, so
    // whatever is bound to it stays valid.  Subfield objects are kept where
    // the change allows: the unchanged subfields (same code and data) at the
    // start and the end of the list keep their objects; between them,
    // subfields are paired by position from either end while the old and new
    // codes agree, and each pair keeps the old object with the new data; the
    // remaining old subfields are removed (references to them become
    // invalid) and the remaining new ones are made afresh.
    void RebuildSubfields(field& f, const QString& content);

    // Removes the field at findex and returns true; false and no change when
    // findex lies outside 1 to count().
    bool Delete(int findex);

    // Reorders the fields by the numeric value of their tags, keeping the
    // order of fields with equal tags.
    void sort();

private:
    // What placement by append knows about the order of the tags, so that it
    // can find "the last field whose key is not greater than k" by binary
    // search.  For each of the two keys a field can be placed by (its tag's
    // first digit, its tag's numeric value; see OrderKey) a cap such that the
    // keys, each lowered to the cap, never decrease from the first field to
    // the last.  For any k below the cap the fields with a key not greater
    // than k are then exactly the first ones, and the binary search finds the
    // same place as a scan from the end; for k at or above the cap placement
    // scans.  Fields in tag order, and the records the ISO 2709 reader builds
    // in any arrival order, keep every cap above the keys that are placed by
    // it.  The caps are worked out, in one pass, when a field first arrives
    // out of order (a record that arrives in order never needs them); from
    // then on each insertion lowers a cap just enough for the new field and
    // its two neighbours, and a removal keeps the caps right.  When the tags
    // may have changed behind the record's back (Item() hands out a field to
    // change, sort() reorders) `known` is cleared and they are worked out
    // again when next needed.  A tag changed through a pointer or reference
    // kept from earlier, with no Item() call since, goes unnoticed until the
    // next one; callers change tags through Item().
    struct TagOrder {
        std::int64_t digitCap = INT64_MAX;
        std::int64_t valueCap = INT64_MAX;
        bool known = false;
        int lastAt = 0;  // where the last field went (fields out of order often go to one place)
    };
    void LearnTagOrder();
    void NotePlaced(int at);
    int PlaceAfter(const OrderKey& order, std::int64_t key);

    // Whether field `tag` embeds whole fields in this record read as a
    // record of type `type`: by the type and the kind its leader (its first
    // field) gives.
    bool Embeds(const QString& type, const QString& tag) const;
    void ParseDisplayContent(field& f, QStringView content) const;
    void ParseExchangeContent(field& f, QStringView content, bool embedded) const;
    // Fills f (a new field) from tag, indicators and content; `shared` is the
    // content as a QString when the caller has one (kept without a copy).
    void BuildField(field& f, const QString& id, const QString& indicator, QStringView content,
                    const QString* shared, const QString& type, bool exchange) const;
    field* AppendBuilt(const QString& id, const QString& indicator, QStringView content, const QString* shared,
                       const QString& type, const QString& contentflag);

    StableList<field> m_fields;
    TagOrder m_tagOrder;
};

// Appends a copy of `f`, a field of another record, to `record`, placed as
// append() places a field of type `marctype`, with its subfields as they
// stand: parsing its display content again would take each "|" in its data
// (the fill character of coded data, a data bar) for a subfield mark.  A
// field whose content no longer says what its subfields hold (changed
// without them) is built from its content, as append() builds it; one that
// is a data field there and no data field under `marctype` keeps its content.
// Returns the new field, or nullptr as append() does.
field* AppendFieldAsItStands(colfield& record, const field& f, const QString& marctype);

// The same for a copy placed as colfield::insert() places it, at position
// findex + 1 (or by order when findex is out of range), judged with the
// record's own marctype.
void InsertFieldAsItStands(colfield& record, const field& f, int findex);

// Whether the record holds nothing besides its leader (the pseudo-field
// "000"): no field at all, or the leader alone.  Written as ISO 2709 such a
// record has no directory, and no reader opens it again, so every path that
// writes a record (record files, the local database and its export, the
// submission) refuses it, each saying so in its own words.
bool HoldsNothingButItsLeader(const colfield& record);

// Ordering keys shared by the record's placement rules and the field lookup.
//
// A tag compares by its numeric value: its leading decimal digits (at most
// nine are read), 0 when it has none.
std::int64_t TagValue(const QString& tag);

// Block mode holds for a USMARC tag 1xx-9xx and a CNMARC tag 2xx-9xx: every
// comparison then uses only the first digit of each tag, so such fields are
// grouped by their first digit and keep their placing order inside a block.
// Any other tag, and every tag of any other record type, compares whole.
class OrderKey {
public:
    OrderKey(const QString& marctype, const QString& tag);
    bool block() const { return m_block; }
    // The key of any field's tag in this mode.
    std::int64_t keyOf(const QString& tag) const;

private:
    bool m_block = false;
};
