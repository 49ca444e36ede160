/*
 * Looks up fields by tag and subfields by code with linear scans over 1-based lists. The index
 * searches do the work for the pointer and content lookups; as no position is 0, that value can
 * stand for nothing found. Returned pointers refer to the record's own fields and last only as
 * long as those fields do.
 */
#include "submission/record_reading.h"

#include "records/record_model.h"

int FirstFieldIndex(const colfield& record, const QString& tag) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == tag) return i;
    return 0;
}

const field* FirstField(const colfield& record, const QString& tag) {
    const int at = FirstFieldIndex(record, tag);
    return at ? &record.Item(at) : nullptr;
}

field* FirstField(colfield& record, const QString& tag) {
    const int at = FirstFieldIndex(record, tag);
    return at ? &record.Item(at) : nullptr;
}

int LastFieldIndex(const colfield& record, const QString& tag) {
    for (int i = record.count(); i >= 1; --i)
        if (record.Item(i).id == tag) return i;
    return 0;
}

QString FirstSubfieldData(const field& f, const QString& code) {
    if (!f.subfields) return {};
    // The first match ends the search even when its data is empty and a later one is filled.
    for (int s = 1; s <= f.subfields->count(); ++s)
        if (f.subfields->Item(s).subid == code) return f.subfields->Item(s).subcontent;
    return {};
}

QString FirstNonEmptySubfieldData(const field& f, const QString& code) {
    if (!f.subfields) return {};
    for (int s = 1; s <= f.subfields->count(); ++s) {
        const subfield& sf = f.subfields->Item(s);
        if (sf.subid == code && !sf.subcontent.isEmpty()) return sf.subcontent;
    }
    return {};
}

QString LastSubfieldData(const field& f, const QString& code) {
    QString data;
    if (!f.subfields) return data;
    // Each match overwrites the one before, so an empty last subfield gives "" even after a filled
    // one.
    for (int s = 1; s <= f.subfields->count(); ++s)
        if (f.subfields->Item(s).subid == code) data = f.subfields->Item(s).subcontent;
    return data;
}

QString FirstFieldContent(const colfield& record, const QString& tag) {
    const field* f = FirstField(record, tag);
    return f ? f->content : QString();
}

bool TagStartsWith(const QString& tag, char digit) {
    return !tag.isEmpty() && tag.at(0) == QLatin1Char(digit);
}
