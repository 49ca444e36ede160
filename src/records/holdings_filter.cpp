/*
 * Re-encodes a record in a fixed order: parse, refuse what did not read whole, drop foreign
 * holdings, set the leader's coding, write. Each stage leaves its outcome in the result structure,
 * which is reset at the start, so a caller may reuse one. Refusals before the writing return empty
 * bytes with ok false and a reason in errorText.
 */
#include "records/holdings_filter.h"

#include "platform/user_prompts.h"
#include "records/iso2709_announce.h"

void RemoveForeign920Fields(colfield& record, const QString& /*recordType*/, const HoldingsFilter& filter) {
    if (!filter.removeForeign) return;
    const QString& own = filter.ownLibrary;
    // Every 920 is judged on its own, wherever it stands among the others.
    for (int i = record.count(); i >= 1; --i) {
        const field& f = record.Item(i);
        if (f.id != QLatin1String("920")) continue;
        QString code;
        if (f.subfields) {
            for (int k = 1; k <= f.subfields->count(); ++k) {
                const subfield& s = f.subfields->Item(k);
                if (s.subid == QLatin1String("|a")) {
                    // The first subfield a decides even when it is empty; later ones are not
                    // looked at.
                    code = s.subcontent;
                    break;
                }
            }
        }
        // Deleting while counting down leaves the positions still to be visited unchanged. A code
        // of any other length keeps its field, as does a missing one; with an empty own code every
        // six-character code is foreign.
        if (code.size() == 6 && code != own) record.Delete(i);
    }
}

QByteArray ConvertRecordCharset(const QString& recordType, const QString& sourceCharset,
                                const QString& targetCharset, const QByteArray& data, const HoldingsFilter& filter,
                                ConvertRecordResult* result, bool announceFailure, bool announceIllegalTags) {
    ConvertRecordResult local;
    ConvertRecordResult& r = result ? *result : local;
    r = ConvertRecordResult{};
    colfield record = ParseIso2709Record(sourceCharset, recordType, -1, data, &r.read);
    // A record stored with nothing but its leader has no directory: said
    // below as such, not as a fault of the reading.
    const auto nothingButLeader = [&] {
        r.ok = false;
        r.nothingButLeader = true;
        r.errorText = kIso2709NothingButLeader;
        if (announceFailure)
            MsgBox(kIso2709NothingButLeader + QStringLiteral("，没有导出。"), vbOKOnly | vbExclamation, ProductTitle());
        return QByteArray();
    };
    // Must come before the announcement: the reader reports this case as Failed too (one-byte
    // units, base address 25: 25 - 25 leaves no directory bytes), and the user would get the
    // general error instead.
    if (r.read.nothingButLeader) return nothingButLeader();
    if (announceFailure || r.read.status != Iso2709ReadResult::Failed) {
        // A copy is trimmed, so the caller still finds the illegal tags in r.read. Undecoded
        // fields are left out here because the refusal below names them.
        Iso2709ReadResult told = r.read;
        if (!announceIllegalTags) told.illegalTags.clear();
        AnnounceIso2709Result(told, /*tellUndecoded=*/false);
    }
    if (record.count() == 0 || r.read.status == Iso2709ReadResult::Failed) {
        // The fault has been announced; what was read before it is no record.
        r.ok = false;
        r.errorText = r.read.errorText.isEmpty() ? QStringLiteral("记录中没有字段") : r.read.errorText;
        return {};
    }
    QString refusal;
    if (!r.read.complete())
        refusal = QStringLiteral("记录已损坏（%1）").arg(r.read.errorText);
    else if (!r.read.undecodedFields.isEmpty())
        refusal = Iso2709UndecodedNotice(r.read, QStringLiteral("记录"));
    // Illegal tags alone are meant to pass; lost or undecodable content stops the conversion
    // before anything is removed or written.
    if (!refusal.isEmpty()) {
        r.ok = false;
        r.errorText = refusal;
        if (announceFailure) MsgBox(refusal + QStringLiteral("，不能导出。"), vbOKOnly, ProductTitle());
        return {};
    }
    RemoveForeign920Fields(record, recordType, filter);
    // Asked again because the filter may just have deleted the last field after the leader.
    if (HoldsNothingButItsLeader(record)) return nothingButLeader();
    // The converted record's leader/09 says what its new bytes are.
    SetMarc21CodingFor(record, recordType, targetCharset);
    QByteArray bytes = announceFailure ? WriteIso2709Record(targetCharset, recordType, record, &r.write)
                                       : EncodeIso2709Record(targetCharset, recordType, record, &r.write);
    // The writer's bytes are returned in this case as well, so callers should go by ok rather than
    // by whether the array is empty. With write.ok false, readFailed() answers false.
    if (!r.write.ok) {
        r.ok = false;
        r.errorText = r.write.errorText;
    }
    return bytes;
}
