#include "aids/entry_date.h"

#include "platform/error_reporter.h"
#include "records/field_lookup.h"
#include "records/record_model.h"

#include <exception>
#include <optional>

namespace {

std::function<QDate()>& Clock() {
    static std::function<QDate()> clock;
    return clock;
}

// True when text[0 .. n-1] holds blanks only.
bool BlankStart(const QString& text, int n) {
    for (int i = 0; i < n; ++i)
        if (text.at(i) != QLatin1Char(' ')) return false;
    return true;
}

// The content with today's date (in `format`, `width` characters) in front:
// a content shorter than the date becomes the date followed by blanks up to
// `total` characters; one whose first `width` characters are blank keeps the
// rest.  nullopt when a date is already there.
std::optional<QString> Stamped(const QString& c, const QString& format, int width, int total) {
    const QString today = EntryDateToday().toString(format);
    if (c.size() < width) return today + QString(total - width, QLatin1Char(' '));
    if (!BlankStart(c, width)) return std::nullopt;
    return today + c.mid(width);
}

int Stamp(const QString& tag, colfield& record, const QString& marc, EntryDateGrid& grid) {
    const int index = LocateFieldIndex(record, tag, marc, 1, QStringLiteral("find"));
    if (index < 1) return 0;
    field& f = record.Item(index);
    const int row = grid.FindTagRow(tag);
    // The grid shows the field's rows; the date goes into the record, which
    // they read.
    if (tag == QLatin1String("008")) {
        if (row < 2) return -1;
        const std::optional<QString> value = Stamped(f.content, QStringLiteral("yyMMdd"), 6, 40);
        if (!value) return 0;
        f.content = *value;
        return -1;
    }
    if (row < 2 || row + 1 >= grid.Rows() || grid.TextMatrix(row + 1, 4) != QLatin1String("|a")) return -1;
    if (!f.subfields || f.subfields->count() < 1) return -1;
    const std::optional<QString> value = Stamped(f.subfields->Item(1).subcontent, QStringLiteral("yyyyMMdd"), 8, 36);
    if (!value) return 0;
    f.subfields->Item(1).subcontent = *value;
    f.content = f.contentrefresh();
    return -1;
}

}  // namespace

void SetEntryDateClock(std::function<QDate()> clock) {
    Clock() = std::move(clock);
}

QDate EntryDateToday() {
    return Clock() ? Clock()() : QDate::currentDate();
}

int StampEntryDate(const QString& tag, colfield& record, const QString& marc, EntryDateGrid& grid) {
    try {
        return Stamp(tag, record, marc, grid);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return 0;
    }
}
