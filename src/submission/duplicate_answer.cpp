/*
 * Carries a duplicate answer from display to its two outcomes. The server's record is turned into
 * grid rows, with a question and row heights to go with them. For a resubmission the working
 * record is copied first, and the price removal and the 997 field are then applied to that copy,
 * leaving the window's record alone. For a merge the returned bytes are parsed and accepted only
 * when complete.
 */
#include "submission/duplicate_answer.h"

#include "platform/user_prompts.h"
#include "records/iso2709_announce.h"
#include "records/iso2709_reader.h"
#include "records/marc_view.h"
#include "records/record_model.h"

QList<DuplicateDialogRow> DuplicateDialogRows(const colfield& record) {
    QList<DuplicateDialogRow> rows;
    if (record.count() == 0) return rows;
    // The first field gets its row even when its content is empty, and its indicator cell is left
    // blank.
    rows.append({record.Item(1).id, QString(), record.Item(1).content});
    for (int i = 2; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        if (!f.content.isEmpty()) rows.append({f.id, f.indicator, f.content});
    }
    return rows;
}

colfield CopyForResubmission(const colfield& working, const QString& marc) {
    colfield copy;
    copy.submarclen = 1;
    copy.marctype = marc;
    for (int i = 1; i <= working.count(); ++i) AppendFieldAsItStands(copy, working.Item(i), marc);
    return copy;
}

namespace {

// U+FF1A is the full-width colon.
bool IsColon(QChar c) { return c == QLatin1Char(':') || c == QChar(0xFF1A); }

// The data without its trailing colons and the blanks around them, when it
// ends, trailing blanks aside, with a colon.
QString WithoutTrailingColons(const QString& data) {
    qsizetype end = data.size();
    while (end > 0 && data.at(end - 1) == QLatin1Char(' ')) --end;
    // Data without a final colon is returned untouched, trailing blanks included. "7-80 : " ends
    // in a colon once its last blank is passed over, and the second loop cuts it to "7-80".
    if (end == 0 || !IsColon(data.at(end - 1))) return data;
    while (end > 0 && (data.at(end - 1) == QLatin1Char(' ') || IsColon(data.at(end - 1)))) --end;
    return data.left(end);
}

}  // namespace

void DropIsbnPrices(colfield& copy) {
    // Neither loop advances by itself: after a deletion the next item stands at the same position,
    // and stepping on would skip it.
    for (int i = 1; i <= copy.count();) {
        field& f = copy.Item(i);
        if (f.id != QLatin1String("020") || !f.subfields) {
            ++i;
            continue;
        }
        colsubfield& subs = *f.subfields;
        for (int s = 1; s <= subs.count();) {
            if (subs.Item(s).subid != QLatin1String("|c")) {
                ++s;
                continue;
            }
            subs.Delete(s, true);
            // With two $c in a row, both deletions happen at the same s, so the same preceding
            // subfield is checked twice. A $c in first position has nothing before it to clean.
            if (s > 1) subs.Item(s - 1).subcontent = WithoutTrailingColons(subs.Item(s - 1).subcontent);
        }
        // The content must be rebuilt before the emptiness test, which would otherwise see the
        // text from before the removal. Once the field is deleted, f must not be used again.
        f.content = f.contentrefresh();
        if (f.content.isEmpty()) copy.Delete(i);
        else ++i;
    }
}

void AppendManualHandlingField(colfield& copy, const QString& email, const QString& marc) {
    field* f = copy.append(QStringLiteral("997"), QStringLiteral("  "), QStringLiteral("|au"), marc,
                           QStringLiteral("nothing"));
    // The address is added as a subfield of its own rather than written into the "|au" text, where
    // a bar inside it could be taken for the start of another subfield.
    if (f && !email.isEmpty()) MarcFieldEdit(*f).addSubfield(u'b', email);
}

QString DeliveredRecordCharset(const QString& Ms_marcstring, const QString& str_hostcharset, bool unionCatalogServer) {
    if (Ms_marcstring == QLatin1String("usmarc") && str_hostcharset == QLatin1String("utf-8") && unionCatalogServer)
        return QStringLiteral("unicode(utf-8)");
    return str_hostcharset;
}

std::optional<colfield> ReadMergedRecord(const QByteArray& bytes, const QString& charset, const QString& marc) {
    Iso2709ReadResult result;
    colfield record = ParseIso2709Record(charset, marc, -1, bytes, &result);
    // A successful status is not enough: a record without fields is refused as well.
    if (result.ok() && record.count() > 0) return record;
    AnnounceIso2709Result(result);
    // A Failed status gets only the reader's announcement; other refusals also get this box, with
    // the reader's error text on a second line when there is one.
    if (result.status != Iso2709ReadResult::Failed) {
        QString text = QStringLiteral("marc记录出错");
        if (!result.errorText.isEmpty()) text += QLatin1Char('\n') + result.errorText;
        MsgBox(text, vbOKOnly, ProductTitle());
    }
    return std::nullopt;
}

int DuplicateRowHeightTwips(int contentLength, int columnTwips) {
    const int perLine = qMax(1, columnTwips / 190);
    // Dividing as double keeps the part line. A column of 3800 twips holds 20 characters, so 45
    // characters make 2.25 lines and a height of 280 * 3 = 840; 21 characters make 1.05 lines and
    // 560.
    const double lines = double(contentLength) / perLine;
    if (lines <= 1) return 300;
    if (lines > 10) return 3000;
    return 280 * (1 + int(lines));
}

QString DuplicateQuestion(const QString& str_dupnumber) {
    return QStringLiteral("系统判断VESKA库中已有相同记录") + str_dupnumber +
           QStringLiteral("（请见下方简单MARC），是否下载维护该记录？");
}
