#pragma once
// The ISBN ranges of the International ISBN Agency: where an ISBN's
// registration group and its registrant (publisher) code end.
// isbn_range_table.cpp is written by tools/gen_isbn_ranges.py from the range
// table of python-stdnum.
#include <QString>

#include <span>

// Under `prefix` (digits: an EAN prefix "978", or an EAN prefix and a group
// "9787") the digits that follow lie from `low` to `high`; the length of the
// bounds is the length of the element they delimit.
struct IsbnRange {
    const char* prefix;
    const char* low;
    const char* high;
};

// The whole table, sorted by prefix, then by low.
std::span<const IsbnRange> IsbnRangeTable();

// The group and registrant code of a 13-digit ISBN (EAN prefix included),
// without the EAN prefix: "9787111234567" gives "7111".  Empty when the text
// is not 13 characters, 12 digits and a check character, or the ranges do
// not hold it.
QString IsbnPublisherPrefixByRanges(const QString& isbn13);
