#include "submission/drop_empty_fields.h"

namespace {

// Blank: nothing but spaces.
bool IsBlank(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

bool EndsWithLineBreak(const QString& text) {
    return text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
}

// Walks the subfields of a data field; see the header.
void DropEmptySubfields(field& f) {
    colsubfield& subs = *f.subfields;
    int j = 1;
    while (j <= subs.count()) {
        subfield& s = subs.Item(j);
        if (s.subid.isEmpty()) {
            subs.Delete(j, true);
            if (!IsBlank(f.content)) f.content = f.contentrefresh();
            continue;  // the next subfield now stands at j
        }
        if (EndsWithLineBreak(s.subcontent)) {
            while (EndsWithLineBreak(s.subcontent)) s.subcontent.chop(1);
            f.content = f.contentrefresh();
        }
        if (IsBlank(s.subcontent)) {
            // An only subfield becomes the codeless placeholder, which the
            // next look at this position removes.
            subs.Delete(j, false);
            f.content = f.contentrefresh();
            continue;
        }
        ++j;
    }
}

}  // namespace

bool DropEmptyFields(colfield& record) {
    int i = 1;
    while (i <= record.count()) {
        field& f = record.Item(i);
        if (i > 1 && IsBlank(f.content)) {
            record.Delete(i);
            continue;
        }
        if (f.subfields) DropEmptySubfields(f);
        // The leader stays even when blank: without it the next field would
        // be taken for the leader.
        if (i > 1 && IsBlank(f.content)) {
            record.Delete(i);
            continue;
        }
        ++i;
    }
    return true;
}
