/*
 * Merges the subfields of one heading into another and cuts subfields out of text such as
 * "|aX|bY". MergeHeadingSubfields changes a subfield collection in place, finding the spot for
 * each piece with FindSubfieldByCodes, while MergeAcceptedHeading splits two texts into pieces and
 * builds a new text from them. GetControlledSubfields lists codes as single characters, the form
 * in which MergeAcceptedHeading takes its controlled codes.
 */
#include "aids/controlled_subfields.h"

#include "records/authority_link.h"
#include "records/record_model.h"

#include <QStringList>

namespace {

bool IsOneOf(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text == QLatin1String(w)) return true;
    return false;
}

// The digits that end `order` ("abcq9defgklnptu407" gives "407").
QString TrailingDigits(const QString& order) {
    // isDigit also takes digits of other scripts, so the bound of 128 keeps the run to ASCII
    // digits.
    qsizetype start = order.size();
    while (start > 0 && order.at(start - 1).isDigit() && order.at(start - 1).unicode() < 128) --start;
    return order.mid(start);
}

}  // namespace

QString GetControlledSubfields(const QString& Ms_marcstring, const QString& tag) {
    if (Ms_marcstring == QLatin1String("cnmarc")) {
        if (IsOneOf(tag, {"701", "702"})) return QStringLiteral("aAbcdgf37");
        if (IsOneOf(tag, {"711", "712"})) return QStringLiteral("aAbBcdefgh37");
        if (IsOneOf(tag, {"721", "722"})) return QStringLiteral("aAf37");
        if (tag == QLatin1String("500")) return QStringLiteral("aAbhiklmnqrsuw37");
    } else if (Ms_marcstring == QLatin1String("usmarc")) {
        if (IsOneOf(tag, {"100", "700", "110", "710", "111", "711"})) return QStringLiteral("abcdq907");
    }
    return {};
}

// Answers an index from 1, so that 0 can mean none. The order of the subfields decides, not that
// of the letters: "407" finds whichever of the three comes first in the collection.
int FindSubfieldByCodes(const colsubfield& subfields, const QString& letters) {
    for (int i = 1; i <= subfields.count(); ++i) {
        const QString& subid = subfields.Item(i).subid;
        if (subid.size() >= 2 && letters.contains(subid.at(1))) return i;
    }
    return 0;
}

void MergeHeadingSubfields(colsubfield& target, const QString& text, const QString& order, const QString& codes,
                           bool others, bool atEnd) {
    const QString anchors = others && atEnd ? TrailingDigits(order) : QString();
    // The text is expected to begin with a bar, since anything before the first one is read here
    // as a piece too.
    for (const QString& piece : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QChar code = piece.at(0);
        // With others false just the listed codes pass, with others true just the rest.
        if (codes.contains(code) == others) continue;
        const QString subid = QStringLiteral("|") + code;
        const QString data = piece.mid(1);
        int before = 0;  // the subfield the piece goes in front of; 0 appends
        if (others && atEnd) {
            before = FindSubfieldByCodes(target, anchors);
        } else if (!atEnd) {
            const qsizetype at = order.indexOf(code);
            // With order "abcdq907" a piece c goes before the first subfield that has one of the
            // codes "dq907". A code that is last in the order, or not in it, is appended.
            if (at >= 0 && at < order.size() - 1) before = FindSubfieldByCodes(target, order.mid(at + 1));
        }
        if (before > 0) target.insert(subid, data, before);
        else target.append(subid, data);
    }
}

QString RemoveSubfieldText(const QString& content, const QString& marker) {
    if (marker.isEmpty()) return content;
    const qsizetype at = content.indexOf(marker);
    if (at < 0) return content;
    const qsizetype next = content.indexOf(QLatin1Char('|'), at + 1);
    return next < 0 ? content.left(at) : content.left(at) + content.mid(next);
}

QString RemoveSubfieldAll(const QString& content, const QString& marker) {
    // An empty marker is contained in every text, so without this return the loop below would
    // never end.
    if (marker.isEmpty()) return content;
    QString out = content;
    // Each pass removes at least the marker's first character, so it ends.
    while (out.contains(marker)) out = RemoveSubfieldText(out, marker);
    return out;
}

namespace {

struct HeadingPiece {
    QChar code;
    QString data;
};

// The subfields of display content, in order (text before the first bar
// and empty pieces are no subfields).
QList<HeadingPiece> HeadingPieces(const QString& content) {
    QList<HeadingPiece> out;
    QStringList parts = content.split(QLatin1Char('|'));
    parts.removeFirst();
    for (const QString& p : parts)
        if (!p.isEmpty()) out.append({p.at(0), p.mid(1)});
    return out;
}

// The data of the first subfield of `code`; null when there is none.
const QString* FirstData(const QList<HeadingPiece>& pieces, QChar code) {
    for (const HeadingPiece& p : pieces)
        if (p.code == code) return &p.data;
    return nullptr;
}

bool IsPinyinCode(QChar code) { return code >= QLatin1Char('A') && code <= QLatin1Char('Z'); }

}  // namespace

// The accepted heading wins where both have a code. If A is no link code, own "|aX|AY" with
// accepted "|aX|bB" gives "|aX|AY|bB"; with accepted "|aZ" the A is dropped and "|a" is added to
// pinyinToRedo when the caller passed a list.
QString MergeAcceptedHeading(const QString& own, const QString& accepted, const QString& controlled,
                             QStringList* pinyinToRedo) {
    const QList<HeadingPiece> mine = HeadingPieces(own);
    QList<HeadingPiece> out = HeadingPieces(accepted);
    auto brought = [&out](QChar code) { return FirstData(out, code) != nullptr; };
    // The link marker, where the kept subfields go in front of.
    qsizetype marker = out.size();
    for (qsizetype i = 0; i < out.size(); ++i)
        if (IsAuthorityLinkCode(out[i].code)) {
            marker = i;
            break;
        }
    QList<HeadingPiece> kept;
    for (const HeadingPiece& p : mine) {
        // The test looks at out as it stands now, so a second pinyin subfield of a code already
        // put back is dropped. Repeated subfields that go to kept all survive, because kept joins
        // out only at the end.
        if (brought(p.code) || IsAuthorityLinkCode(p.code)) continue;
        if (IsPinyinCode(p.code)) {
            const QChar source = p.code.toLower();
            const QString* before = FirstData(mine, source);
            // Points into out, so it must be read before the insert below changes that list.
            const QString* now = FirstData(out, source);
            if (!before || !now) {
                if (!controlled.contains(p.code)) kept.append(p);
                continue;
            }
            if (*before == *now) {
                // After the source, and after any pinyin already placed there.
                qsizetype at = 0;
                while (out[at].code != source) ++at;
                ++at;
                while (at < out.size() && IsPinyinCode(out[at].code)) ++at;
                out.insert(at, p);
                // An insert at or before the marker moves it on by one; without this the kept
                // subfields would land one place too early.
                if (at <= marker) ++marker;
            } else if (pinyinToRedo) {
                const QString code = QStringLiteral("|") + source;
                if (!pinyinToRedo->contains(code)) pinyinToRedo->append(code);
            }
            continue;
        }
        if (!controlled.contains(p.code)) kept.append(p);
    }
    for (qsizetype i = 0; i < kept.size(); ++i) out.insert(marker + i, kept[i]);
    QString text;
    for (const HeadingPiece& p : out) text += QLatin1Char('|') + p.code + p.data;
    return text;
}
