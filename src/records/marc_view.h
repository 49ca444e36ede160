#pragma once
// Views of a record for code that reads many fields, and the writing side
// for code that changes them.  Reading:
//
//     const MarcRecordView record(rec);
//     const QString title = record.field("245").subfield('a');
//     if (!record.field("001")) ...                              // no 001
//     for (const MarcFieldView f : record.fields("6XX")) ...     // 600-699, in record order
//     for (const MarcFieldView f : record.fields({"100", "110", "111"})) ...
//     for (const MarcSubfieldView s : record.field("020")) ...   // s.code 'a', s.data "9787..."
//     for (const auto [code, data] : record.field("245")) ...
//
// Tags and patterns.  A field is asked for by its tag ("245") or by a
// pattern in which X (or x) stands for any digit ("6XX", "1X0", "XXX").  A
// pattern has three characters; any other text matches no field.  Lookups
// scan the record in its order and rely on no ordering of the tags; they
// allocate nothing but their answer (the list subfields() answers; a range
// of more than four patterns keeps them in an allocation of its own).
//
// Nothing found gives an empty answer, never a sentinel or an exception: an
// empty MarcFieldView (false, with an empty tag and content and no
// subfields), the empty text, a null QChar, an empty list or range.
//
// Subfields.  A field's subfields are those of the record model, in order,
// each with its code ('a' for "|a") and its data as stored; the data may
// hold a '|' (an embedded field of a CNMARC 4XX, or a bar read from an ISO
// 2709 record).  Control fields and the leader pseudo-field "000" have no
// subfields; the empty placeholder a data field keeps when it holds no
// subfield has no code and is not listed.
//
// Writing (MarcRecordEdit, MarcFieldEdit: the same reads, and changes made
// in place):
//
//     MarcRecordEdit record(rec);
//     record.field("099").setSubfield('b', "u");      // the first $b, or a new one at the end
//     record.field("040").addSubfield('d', "CN");     // a new $d at the end
//     record.field("099").removeSubfields('b');       // every $b
//     record.addField("997", "  ", "|au");            // placed by tag, subfields parsed
//     record.removeFields("8XX");                     // every 800-899
//
// A change of a field's subfields rebuilds its display content.  Data is
// stored as given: a '|' in it stays data.  A data field whose last subfield
// goes keeps the empty placeholder subfield of the record model.
//
// Lifetime.  The views copy nothing: they point into the record.  A
// MarcRecordView, and every view, range and iterator it hands out, must not
// outlive the record.  The model keeps each field and subfield at one place,
// so a MarcFieldView stays valid while other fields are added, removed or
// sorted, until its own field goes (or the record is assigned to); a range
// or an iterator must not be used across a change of the record or field it
// walks.  A range keeps its patterns by value, so a temporary list of tags
// may be passed to fields().
#include "records/record_model.h"

#include <QAnyStringView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace marc_view_detail {

// A compiled tag or tag pattern (see above).
class TagPattern {
public:
    TagPattern() = default;
    explicit TagPattern(QAnyStringView pattern);
    bool matches(const QString& tag) const;

private:
    char16_t m_chars[3] = {};
    bool m_valid = false;
};

}  // namespace marc_view_detail

// One subfield: its code (the character after the bar) and its data.
struct MarcSubfieldView {
    QChar code;
    const QString& data;
};

// One field of a record, or no field.
class MarcFieldView {
public:
    class iterator;

    // No field.
    MarcFieldView() = default;
    explicit MarcFieldView(const ::field& f) : m_field(&f) {}
    explicit MarcFieldView(const ::field&&) = delete;

    bool exists() const { return m_field != nullptr; }
    explicit operator bool() const { return exists(); }

    // The tag ("245", "000" for the leader pseudo-field).
    QString tag() const { return m_field ? m_field->id : QString(); }
    // Indicator 1 or 2; the null QChar for a field without indicators (a
    // control field, "000") and for any other position.
    QChar indicator(int position) const;
    // Both indicators as stored (empty for a control field and "000").
    QString indicators() const { return m_field ? m_field->indicator : QString(); }
    // The display content: a control field's data as it stands, a data
    // field's subfields as "|aTitle|bsub" (without the indicators).
    QString content() const { return m_field ? m_field->content : QString(); }

    // The data of the first subfield coded `code`, or "".
    QString subfield(QChar code) const;
    // Whether the field has a subfield coded `code`.
    bool hasSubfield(QChar code) const;
    // The data of every subfield coded `code`, in order.
    QStringList subfields(QChar code) const;

    // The subfields, in order.
    iterator begin() const;
    iterator end() const;

protected:
    const ::field* m_field = nullptr;
};

class MarcFieldView::iterator {
public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::forward_iterator_tag;
    using value_type = MarcSubfieldView;
    using reference = MarcSubfieldView;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    MarcSubfieldView operator*() const;
    iterator& operator++() {
        m_at = NextCoded(m_subfields, m_at);
        return *this;
    }
    iterator operator++(int) {
        iterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const iterator& other) const { return m_at == other.m_at; }

private:
    friend class MarcFieldView;
    iterator(const colsubfield* subfields, int at) : m_subfields(subfields), m_at(at) {}
    // The position after `at` of the next subfield that has a code, or one
    // past the last.
    static int NextCoded(const colsubfield* subfields, int at);

    const colsubfield* m_subfields = nullptr;
    int m_at = 0;  // 1-based position in the list
};

// The fields of a record that match a set of tag patterns, in record order.
// Made by MarcRecordView::fields().
class MarcFieldRange {
public:
    // Walks the fields of a record, or of a range when it has one.
    class iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::forward_iterator_tag;
        using value_type = MarcFieldView;
        using reference = MarcFieldView;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        MarcFieldView operator*() const { return MarcFieldView(m_record->Item(m_at)); }
        iterator& operator++() {
            m_at = Next(m_record, m_range, m_at);
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }

    private:
        friend class MarcFieldRange;
        friend class MarcRecordView;
        iterator(const colfield* record, const MarcFieldRange* range, int at)
            : m_record(record), m_range(range), m_at(at) {}
        // The position after `at` of the next field that the range (every
        // field when it is null) holds, or count() + 1.
        static int Next(const colfield* record, const MarcFieldRange* range, int at);

        const colfield* m_record = nullptr;
        const MarcFieldRange* m_range = nullptr;
        int m_at = 0;  // 1-based position in the record
    };

    iterator begin() const { return iterator(m_record, this, iterator::Next(m_record, this, 0)); }
    iterator end() const { return iterator(m_record, this, m_record->count() + 1); }

private:
    friend class MarcRecordView;
    MarcFieldRange(const colfield* record, QAnyStringView pattern);
    MarcFieldRange(const colfield* record, std::initializer_list<QAnyStringView> patterns);

    bool Matches(const QString& tag) const;

    const colfield* m_record;
    QVarLengthArray<marc_view_detail::TagPattern, 4> m_patterns;
};

// A record, read in place.
class MarcRecordView {
public:
    explicit MarcRecordView(const colfield& record) : m_record(&record) {}
    explicit MarcRecordView(const colfield&&) = delete;

    // The first field whose tag matches, or an empty MarcFieldView.
    MarcFieldView field(QAnyStringView tag) const;
    // The position (1 to the record's count, as colfield counts) of the
    // first or the last field whose tag matches; 0 when none does.
    int position(QAnyStringView tag) const;
    int lastPosition(QAnyStringView tag) const;
    // Every field whose tag matches the pattern, or any one of the patterns.
    MarcFieldRange fields(QAnyStringView pattern) const { return MarcFieldRange(m_record, pattern); }
    MarcFieldRange fields(std::initializer_list<QAnyStringView> patterns) const {
        return MarcFieldRange(m_record, patterns);
    }

    // Every field, "000" included, in record order.
    MarcFieldRange::iterator begin() const { return MarcFieldRange::iterator(m_record, nullptr, 1); }
    MarcFieldRange::iterator end() const { return MarcFieldRange::iterator(m_record, nullptr, m_record->count() + 1); }

protected:
    const colfield* m_record;
};

// One field of a record, changed in place, or no field (then every change
// does nothing).
class MarcFieldEdit : public MarcFieldView {
public:
    MarcFieldEdit() = default;
    explicit MarcFieldEdit(::field& f) : MarcFieldView(f), m_edit(&f) {}

    // Replaces the data of the first subfield coded `code`; adds one at the
    // end when there is none.
    void setSubfield(QChar code, const QString& data);
    // Adds a subfield at the end.
    void addSubfield(QChar code, const QString& data);
    // Removes every subfield coded `code` (with Qt::CaseInsensitive also
    // those coded with the letter's other case); returns how many went.
    int removeSubfields(QChar code, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // The field of the record model (nullptr for no field).
    ::field* get() const { return m_edit; }

private:
    ::field* m_edit = nullptr;
};

// A record, changed in place.
class MarcRecordEdit : public MarcRecordView {
public:
    explicit MarcRecordEdit(colfield& record) : MarcRecordView(record), m_edit(&record) {}
    explicit MarcRecordEdit(colfield&&) = delete;

    // The first field whose tag matches, or an empty MarcFieldEdit.
    MarcFieldEdit field(QAnyStringView tag);
    // Adds a field from its display content ("|aTitle|bsub" for a data
    // field), parsed into subfields and placed by its tag as colfield::append
    // places it.  An empty MarcFieldEdit when the tag is no tag.
    MarcFieldEdit addField(const QString& tag, const QString& indicators, const QString& content);
    // Removes every field whose tag matches the pattern; returns how many went.
    int removeFields(QAnyStringView pattern);

private:
    colfield* m_edit;
};
