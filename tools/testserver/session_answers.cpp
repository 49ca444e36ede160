// Association of brelmio-testserver: present, scan, delete, close and record update.
#include "session.h"

#include <yaz/charneg.h>
#include <yaz/diagbib1.h>
#include <yaz/oid_db.h>
#include <yaz/oid_util.h>
#include <yaz/otherinfo.h>
#include <yaz/pquery.h>
#include <yaz/proto.h>
#include <yaz/querytowrbuf.h>
#include <yaz/wrbuf.h>

#include <chrono>
#include <thread>
#include <yaz/xmalloc.h>
#include <yaz/z-exp.h>
#include <yaz/z-uifr1.h>
#include <yaz/zes-update.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

// Turns one catalogue entry into an Explain database-info record. All the pieces come from
// odr_malloc on m_enc, so nothing here is freed singly; the record stays valid until that ODR
// stream is reset and has to be encoded before then.
Z_External* Session::explainRecord(int dbIndex) {
    const Database& db = g_catalogue.database(dbIndex);
    auto* info = static_cast<Z_DatabaseInfo*>(odr_malloc(m_enc, sizeof(Z_DatabaseInfo)));
    // odr_malloc does not clear memory. Zeroing leaves the optional fields null, which the encoder
    // takes as absent; without it stray pointers would be followed.
    memset(info, 0, sizeof *info);
    info->name = OdrText(m_enc, db.name.toUtf8());
    info->userFee = odr_booldup(m_enc, 0);
    info->available = odr_booldup(m_enc, 1);
    // The selector and the union member have to agree: actualNumber says that the record count is
    // exact.
    info->which = Z_DatabaseInfo_actualNumber;
    info->u.actualNumber = odr_intdup(m_enc, static_cast<Odr_int>(db.records.size()));
    auto* title = static_cast<Z_HumanString*>(odr_malloc(m_enc, sizeof(Z_HumanString)));
    title->num_strings = 1;
    title->strings = static_cast<Z_HumanStringUnit**>(odr_malloc(m_enc, sizeof(Z_HumanStringUnit*)));
    title->strings[0] = static_cast<Z_HumanStringUnit*>(odr_malloc(m_enc, sizeof(Z_HumanStringUnit)));
    title->strings[0]->language = nullptr;
    // A database named books with syntax unimarc and charset gbk gets the title "books (UNIMARC,
    // GBK)".
    const QString text = QStringLiteral("%1 (%2, %3)").arg(db.name, db.syntax.toUpper(), db.charset.toUpper());
    title->strings[0]->text = OdrText(m_enc, text.toUtf8());
    info->titleString = title;
    auto* rec = static_cast<Z_ExplainRecord*>(odr_malloc(m_enc, sizeof(Z_ExplainRecord)));
    rec->which = Z_Explain_databaseInfo;
    rec->u.databaseInfo = info;
    auto* ext = static_cast<Z_External*>(odr_malloc(m_enc, sizeof(Z_External)));
    ext->direct_reference = odr_oiddup(m_enc, yaz_oid_recsyn_explain);
    ext->indirect_reference = nullptr;
    ext->descriptor = nullptr;
    ext->which = Z_External_explainRecord;
    ext->u.explainRecord = rec;
    return ext;
}

// Builds a record close to the largest that ISO 2709 can describe, whose leader holds the total
// length in five digits (up to 99999). The ten 500 fields alone take about 90 KB.
QByteArray Session::bigRecord() {
    std::vector<MarcField> fields;
    fields.push_back({"001", "big000000001"});
    fields.push_back({"245", QByteArray("10\x1F" "aA very large record", 22)});
    // Each 500 field has 4 bytes of indicators and subfield code plus 8990 of filler, 8994 in all,
    // which stays within the four-digit field length of the directory. The literal is split after
    // \x1F because the hex escape would otherwise swallow the letter a as another digit.
    for (int i = 0; i < 10; ++i)
        fields.push_back({"500", QByteArray("  \x1F" "a", 4) + QByteArray(8990, static_cast<char>('a' + i))});
    return BuildIso2709("00000nam a2200000 a 4500", fields);
}

// Gives the bytes to send for a stored record. With no negotiated character set they go out
// exactly as stored; otherwise they are converted from the database's set, for example from GBK to
// UTF-8. It takes no lock itself, so a caller passing bytes that live in the catalogue must hold
// the mutex.
QByteArray Session::wireRecord(const Database& db, const QByteArray& stored) const {
    if (m_wireCharset.isEmpty()) return stored;
    return ConvertRecord(stored, db.charset, m_wireCharset);
}

// Wraps one hit for a present answer. The meaning of h.record depends on the flag: in an Explain
// set it is the index of a database, otherwise the index of a record within database h.db. Mixing
// up the two would read the wrong entry or run past the end.
Z_NamePlusRecord* Session::namePlusRecord(const Hit& h, bool explain) {
    auto* npr = static_cast<Z_NamePlusRecord*>(odr_malloc(m_enc, sizeof(Z_NamePlusRecord)));
    npr->which = Z_NamePlusRecord_databaseRecord;
    if (explain) {
        npr->databaseName = odr_strdup(m_enc, "IR-Explain-1");
        npr->u.databaseRecord = explainRecord(h.record);
        return npr;
    }
    // db and r below are references into the shared catalogue, so the lock is held until the
    // record's bytes and class have been taken over into the answer.
    std::lock_guard<std::mutex> lock(g_catalogue.mutex());
    const Database& db = g_catalogue.database(h.db);
    const ServerRecord& r = db.records[static_cast<size_t>(h.record)];
    npr->databaseName = OdrText(m_enc, db.name.toUtf8());
    const QByteArray bytes = Misbehaves("big-record") ? bigRecord() : wireRecord(db, r.bytes);
    // Everything that is not unimarc is labelled as USMARC.
    const Odr_oid* syntax = db.syntax == QLatin1String("unimarc") ? yaz_oid_recsyn_unimarc : yaz_oid_recsyn_usmarc;
    npr->u.databaseRecord = z_ext_record_oid(m_enc, syntax, bytes.constData(), static_cast<int>(bytes.size()));
    // A nonzero record class travels in the indirect reference of the external; zero adds nothing.
    if (r.recordClass) npr->u.databaseRecord->indirect_reference = odr_intdup(m_enc, r.recordClass);
    return npr;
}

// Answers a present in stages: find the set, check the range, build the records, encode, then
// write. A false return ends the association, and some of the misbehaviours use it on purpose
// after a good or half-sent answer.
bool Session::onPresent(Z_PresentRequest* req) {
    const QString setName = Str(req->resultSetId);
    const int start = static_cast<int>(*req->resultSetStartPoint);
    const int number = static_cast<int>(*req->numberOfRecordsRequested);
    Log(QStringLiteral("present set=%1 start=%2 count=%3 ranges=%4").arg(setName).arg(start).arg(number).arg(req->num_ranges));
    if (Misbehaves("stall-present")) {
        // The fetch is never answered; the association stays open.
        Log(QStringLiteral("present left unanswered"));
        return true;
    }
    if (Misbehaves("unexpected-apdu")) {  // an init request, which only origins send
        Z_APDU* stray = zget_APDU(m_enc, Z_APDU_initRequest);
        // The real answer still follows the stray APDU, so a client that skips the stray one can
        // go on.
        if (!send(stray)) return false;
    }
    Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_presentResponse);
    Z_PresentResponse* resp = apdu->u.presentResponse;
    resp->referenceId = req->referenceId;
    auto it = m_sets.find(setName);
    ResultSet kept;
    // In version-2 mode a result set can outlast its association. It is looked up by client host
    // and set name only when this session does not hold it, then copied into m_sets so that later
    // presents find it directly.
    if (it == m_sets.end() && g_config.version2 && KeptResultSet(m_clientHost, setName, &kept))
        it = m_sets.emplace(setName, kept).first;
    int diag = 0;
    QString addinfo;
    if (it == m_sets.end()) {
        diag = YAZ_BIB1_SPECIFIED_RESULT_SET_DOES_NOT_EXIST;
        // Start positions count from 1. With 5 hits, 5 is the last valid start and 6 gives the
        // out-of-range diagnostic; with an empty set every start is out of range.
        addinfo = setName;
    } else if (start < 1 || start > static_cast<int>(it->second.hits.size())) {
        diag = YAZ_BIB1_PRESENT_REQUEST_OUT_OF_RANGE;
        addinfo = QString::number(start);
    }
    // Both errors end in the same answer: one non-surrogate diagnostic in place of the record
    // list, with no records counted.
    if (diag) {
        resp->records = static_cast<Z_Records*>(odr_malloc(m_enc, sizeof(Z_Records)));
        resp->records->which = Z_Records_NSD;
        resp->records->u.nonSurrogateDiagnostic = zget_DefaultDiagFormat(m_enc, diag, addinfo.toUtf8().constData());
        *resp->numberOfRecordsReturned = 0;
        *resp->presentStatus = Z_PresentStatus_failure;
        return send(apdu);
    }
    // operator[] adds a false entry for a name it does not know, so a set without a flag is served
    // as ordinary records.
    const bool explain = m_setIsExplain[setName];
    const std::vector<Hit>& hits = it->second.hits;
    // The last position to send, counted from 1 and inclusive, cut off at the end of the set. With
    // 10 hits, start 8 and count 5 it is min(10, 12) = 10, so 3 records go out. A count of zero or
    // less gives start - 1 and thus an empty list.
    const int end = std::min(static_cast<int>(hits.size()), start + std::max(0, number) - 1);
    auto* list = static_cast<Z_NamePlusRecordList*>(odr_malloc(m_enc, sizeof(Z_NamePlusRecordList)));
    list->num_records = std::max(0, end - start + 1);
    // The extra slot keeps the allocation size above zero when the list is empty.
    list->records = static_cast<Z_NamePlusRecord**>(odr_malloc(m_enc, sizeof(Z_NamePlusRecord*) * (list->num_records + 1)));
    // start - 1 turns the protocol's position into a vector index.
    for (int i = 0; i < list->num_records; ++i) list->records[i] = namePlusRecord(hits[static_cast<size_t>(start - 1 + i)], explain);
    resp->records = static_cast<Z_Records*>(odr_malloc(m_enc, sizeof(Z_Records)));
    resp->records->which = Z_Records_DBOSD;
    // The list is always true to its own length; wrong-count raises only the stated number, by 3.
    // The next position is end + 1, or 0 once the last hit has been sent: with 10 hits, end 9
    // gives 10 and end 10 gives 0.
    resp->records->u.databaseOrSurDiagnostics = list;
    *resp->numberOfRecordsReturned = list->num_records + (Misbehaves("wrong-count") ? 3 : 0);
    *resp->nextResultSetPosition = end < static_cast<int>(hits.size()) ? end + 1 : 0;
    *resp->presentStatus = Z_PresentStatus_success;
    // Encoding is kept apart from writing here, unlike in the other answers, because
    // close-mid-present needs the finished bytes to send just the first half.
    QByteArray b;
    if (!encode(apdu, &b)) return false;
    if (Misbehaves("close-mid-present")) {
        putBytes(b.left(b.size() / 2));
        Log(QStringLiteral("closing in the middle of a present"));
        return false;
    }
    if (!putBytes(b)) return false;
    if (Misbehaves("close-after-present")) {
        // The association ends after each present answer (as a restarting
        // target ends it); version-2 mode keeps the result sets.
        Log(QStringLiteral("closing after a present"));
        // The Close APDU belongs to version 3 of the protocol; under version 2 the connection
        // simply drops.
        if (m_version >= 3) sendClose(Z_Close_lackOfActivity, "the server restarts");
        // Leaves the client a moment to read the answer before the connection goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return false;
    }
    return true;
}

// Answers a scan. Databases are resolved first, then the term is parsed and decoded, and errors
// from either step collect in diag to be answered in one place. The list is fetched only when diag
// is still zero.
bool Session::onScan(Z_ScanRequest* req) {
    std::vector<int> dbs;
    QStringList names;
    Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_scanResponse);
    Z_ScanResponse* resp = apdu->u.scanResponse;
    resp->referenceId = req->referenceId;
    int diag = 0;
    QString addinfo;
    for (int i = 0; i < req->num_databaseNames; ++i) {
        names << Str(req->databaseNames[i]);
        const int d = g_catalogue.find(names.back());
        // An unknown name still pushes its negative index, which is harmless because a set diag
        // ends the request before the indexes are used. With several unknown names the last one is
        // reported.
        if (d < 0) {
            diag = YAZ_BIB1_DATABASE_DOES_NOT_EXIST;
            addinfo = names.back();
        }
        dbs.push_back(d);
    }
    SearchTerm t;
    // Cleared before the term is read, so that a value left by an earlier request does not carry
    // over into this one.
    m_explain = false;
    if (!diag) termOf(req->termListAndStartPoint, &t, &diag, &addinfo);
    // The raw bytes can be decoded only once the database is known, since its character set may
    // decide how to read them. When several databases are scanned, the first one decides for all.
    if (!diag && !dbs.empty()) t.text = termText(t.raw, dbs[0]);
    // The preferred position is optional in the request; without it the term is wanted in first
    // place.
    const int position = req->preferredPositionInResponse ? static_cast<int>(*req->preferredPositionInResponse) : 1;
    const int count = static_cast<int>(*req->numberOfTermsRequested);
    Log(QStringLiteral("scan db=%1 term=%2 use=%3 position=%4 count=%5")
            .arg(names.join(QLatin1Char('+')), t.text).arg(t.use).arg(position).arg(count));
    auto* entries = static_cast<Z_ListEntries*>(odr_malloc(m_enc, sizeof(Z_ListEntries)));
    // Zeroed so that the entry list and the diagnostics both start out absent; each of the two
    // paths below fills in just its own half.
    memset(entries, 0, sizeof *entries);
    resp->entries = entries;
    if (diag) {
        *resp->scanStatus = Z_Scan_failure;
        entries->num_nonsurrogateDiagnostics = 1;
        entries->nonsurrogateDiagnostics = static_cast<Z_DiagRec**>(odr_malloc(m_enc, sizeof(Z_DiagRec*)));
        entries->nonsurrogateDiagnostics[0] = zget_DiagRec(m_enc, diag, addinfo.toUtf8().constData());
        *resp->numberOfEntriesReturned = 0;
        return send(apdu);
    }
    // The result is a list of its own, so the lock covers just the scan and the answer is built
    // without holding up other sessions.
    std::vector<Catalogue::ScanEntry> list;
    {
        std::lock_guard<std::mutex> lock(g_catalogue.mutex());
        // A term without a use attribute arrives as use 0 and is scanned as UseAny.
        list = g_catalogue.scan(dbs, t.use == 0 ? UseAny : t.use, t.text, position, count);
    }
    // Once any character set is negotiated, terms go out in UTF-8, even when records go out in
    // UCS-2. Otherwise they go out in the set of the first database, matching the way the
    // request's term was read.
    const QString charset = m_wireCharset.isEmpty() ? g_catalogue.database(dbs[0]).charset : QStringLiteral("utf-8");
    entries->num_entries = static_cast<int>(list.size());
    entries->entries = static_cast<Z_Entry**>(odr_malloc(m_enc, sizeof(Z_Entry*) * (list.size() + 1)));
    for (size_t i = 0; i < list.size(); ++i) {
        auto* e = static_cast<Z_Entry*>(odr_malloc(m_enc, sizeof(Z_Entry)));
        e->which = Z_Entry_termInfo;
        auto* ti = static_cast<Z_TermInfo*>(odr_malloc(m_enc, sizeof(Z_TermInfo)));
        memset(ti, 0, sizeof *ti);
        const QByteArray bytes = EncodeText(list[i].term, charset == QLatin1String("ucs-2") ? QStringLiteral("utf-8") : charset);
        ti->term = static_cast<Z_Term*>(odr_malloc(m_enc, sizeof(Z_Term)));
        ti->term->which = Z_Term_general;
        ti->term->u.general = odr_create_Odr_oct(m_enc, bytes.constData(), static_cast<int>(bytes.size()));
        ti->globalOccurrences = odr_intdup(m_enc, list[i].count);
        e->u.termInfo = ti;
        entries->entries[i] = e;
    }
    *resp->numberOfEntriesReturned = static_cast<Odr_int>(list.size());
    // The position is echoed as requested, not worked out from the list. The status depends on the
    // number of entries: 12 found for 20 requested is partial, 20 for 20 is success.
    resp->positionOfTerm = odr_intdup(m_enc, position);
    *resp->scanStatus = static_cast<int>(list.size()) < count ? Z_Scan_partial_5 : Z_Scan_success;
    return send(apdu);
}

// Drops the named sets from this session. Erasing a name that is not held does nothing, and the
// answer reports success all the same.
bool Session::onDelete(Z_DeleteResultSetRequest* req) {
    QStringList names;
    for (int i = 0; i < req->num_resultSetList; ++i) {
        names << Str(req->resultSetList[i]);
        m_sets.erase(names.back());
    }
    // The delete-all function empties the map whether or not the request named any sets.
    if (*req->deleteFunction == Z_DeleteResultSetRequest_all) m_sets.clear();
    Log(QStringLiteral("delete %1").arg(names.join(QLatin1Char(' '))));
    Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_deleteResultSetResponse);
    apdu->u.deleteResultSetResponse->referenceId = req->referenceId;
    *apdu->u.deleteResultSetResponse->deleteOperationStatus = Z_DeleteStatus_success;
    return send(apdu);
}

// Answers a Close with a Close that carries the same reference id, then returns false to end the
// association. The result of send is not looked at because the association ends either way.
bool Session::onClose(Z_Close* c) {
    Log(QStringLiteral("close reason=%1 ref=%2").arg(static_cast<int>(*c->closeReason)).arg(QString::fromUtf8(OctBytes(c->referenceId))));
    if (Misbehaves("ignore-close")) return true;  // neither answer nor hang up
    Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_close);
    *apdu->u.close->closeReason = Z_Close_finished;
    apdu->u.close->referenceId = c->referenceId;
    send(apdu);
    return false;
}

// The text goes out in UTF-8 whatever character set was negotiated for records.
Z_DiagRec* Session::textDiag(int code, const QString& text) {
    return zget_DiagRec(m_enc, code, text.toUtf8().constData());
}

// The update status of an answer: with "--update partial" a stored record is
// reported as partly done.
int Session::UpdateStatusOf(bool ok) {
    // Failure is tested first, so partial mode changes the status of successful updates only.
    if (!ok) return Z_IUTargetPart_failure;
    return g_config.updateMode == QLatin1String("partial") ? Z_IUTargetPart_partial : Z_IUTargetPart_success;
}

// Where a record went and its heading as the database now holds it, so that
// a test sees what arrived, in the database's own character set.
void Session::LogStoredUpdate(int db, const Catalogue::UpdateResult& result) {
    // Without a database or a record there is no heading to show; the test also keeps a negative
    // index away from the catalogue.
    if (db < 0 || result.record.isEmpty()) return;
    const Database& d = g_catalogue.database(db);
    Log(QStringLiteral("update stored db=%1 syntax=%2 charset=%3 heading=%4")
            .arg(d.name, d.syntax, d.charset, Catalogue::Heading(d, result.record)));
}

// Answers a record update: checks the request type, takes out the record, converts it to the
// database's character set, stores it, and reports the outcome at several levels of a nested task
// package. Even a failed update gets the full package; only a request of the wrong type gets the
// short refusal.
bool Session::onUpdate(Z_ExtendedServicesRequest* req) {
    Z_APDU* apdu = zget_APDU(m_enc, Z_APDU_extendedServicesResponse);
    Z_ExtendedServicesResponse* resp = apdu->u.extendedServicesResponse;
    resp->referenceId = req->referenceId;
    const Z_External* tsp = req->taskSpecificParameters;
    // The order matters: each test makes the next dereference valid, since u.update may be read
    // only after the selector has been checked.
    if (!tsp || tsp->which != Z_External_update || tsp->u.update->which != Z_IUUpdate_esRequest) {
        *resp->operationStatus = Z_ExtendedServicesResponse_failure;
        resp->num_diagnostics = 1;
        resp->diagnostics = static_cast<Z_DiagRec**>(odr_malloc(m_enc, sizeof(Z_DiagRec*)));
        resp->diagnostics[0] = textDiag(YAZ_BIB1_ES_IMMEDIATE_EXECUTION_UNSUPP_FOR_THIS_SERVICE, QStringLiteral("只支持记录更新"));
        Log(QStringLiteral("update refused: not a database update"));
        return send(apdu);
    }
    Z_IUUpdateEsRequest* esr = tsp->u.update->u.esRequest;
    // toKeep is optional; without it the action is 0 and the database name empty.
    const int action = esr->toKeep && esr->toKeep->action ? static_cast<int>(*esr->toKeep->action) : 0;
    const QString dbName = esr->toKeep ? Str(esr->toKeep->databaseName) : QString();
    QByteArray record;
    QString syntax;
    // Just the first record of the request is used. Its bytes are taken only from an octet-aligned
    // external; in any other form the record stays empty, though its syntax is still read.
    if (esr->notToKeep && esr->notToKeep->num > 0 && esr->notToKeep->elements[0]->record) {
        const Z_External* e = esr->notToKeep->elements[0]->record;
        if (e->which == Z_External_octet) record = OctBytes(e->u.octet_aligned);
        if (e->direct_reference) {
            char buf[OID_STR_MAX];
            syntax = Str(oid_oid_to_dotstring(e->direct_reference, buf));
        }
    }
    const QString info = charInfo(req->otherInfo);
    Log(QStringLiteral("update db=%1 action=%2 syntax=%3 info=%4 length=%5").arg(dbName).arg(action).arg(syntax, info).arg(record.size()));

    // This comes after the request is logged but before the catalogue is touched, so a hang-up
    // stores nothing.
    if (g_config.updateMode == QLatin1String("hang-up")) {
        Log(QStringLiteral("update hang-up"));
        return false;  // the connection ends without an answer
    }
    // The syntax takes part in the choice of database along with the name; a negative result means
    // that none fits.
    const int db = g_catalogue.findForUpdate(dbName, syntax);
    Catalogue::UpdateResult result;
    if (db < 0) result.message = QStringLiteral("数据库 %1 不存在").arg(dbName);
    else {
        const QString dbCharset = g_catalogue.database(db).charset;
        // A leading FE FF marks the record as UCS-2 and outranks the negotiated character set; the
        // two mark bytes are cut off before conversion. With neither a mark nor a negotiated set,
        // the bytes are taken to be in the database's own set already.
        if (record.startsWith("\xFE\xFF")) record = ConvertRecord(record.mid(2), QStringLiteral("ucs-2"), dbCharset);
        else if (!m_wireCharset.isEmpty()) record = ConvertRecord(record, m_wireCharset, dbCharset);
        result = g_catalogue.update(db, action, record, g_config.updateMode);
    }
    // A duplicate counts as done, not as failed; the client can tell it from a stored record by
    // the first character of the text. A record stored under control number 000123 with an empty
    // message gives "1000123", a duplicate gives "0" and the message, and a failure gives the bare
    // message.
    const bool ok = result.kind != Catalogue::UpdateResult::Failed;
    QString resultText;
    switch (result.kind) {
    case Catalogue::UpdateResult::Stored:
    case Catalogue::UpdateResult::Replaced: resultText = QStringLiteral("1") + result.controlNumber + result.message; break;
    case Catalogue::UpdateResult::Duplicate: resultText = QStringLiteral("0") + result.message; break;
    case Catalogue::UpdateResult::Failed: resultText = result.message; break;
    }
    Log(QStringLiteral("update answer %1").arg(resultText));
    LogStoredUpdate(db, result);

    *resp->operationStatus = ok ? Z_ExtendedServicesResponse_done : Z_ExtendedServicesResponse_failure;
    auto* target = static_cast<Z_IUTargetPart*>(odr_malloc(m_enc, sizeof(Z_IUTargetPart)));
    memset(target, 0, sizeof *target);
    target->updateStatus = odr_intdup(m_enc, UpdateStatusOf(ok));
    target->num_taskPackageRecords = 1;
    target->taskPackageRecords = static_cast<Z_IUTaskPackageRecordStructure**>(odr_malloc(m_enc, sizeof(void*)));
    auto* tpr = static_cast<Z_IUTaskPackageRecordStructure*>(odr_malloc(m_enc, sizeof(Z_IUTaskPackageRecordStructure)));
    memset(tpr, 0, sizeof *tpr);
    // A record comes back only when the catalogue returned one, which also means that db is a
    // valid index here.
    if (!result.record.isEmpty()) {
        const Database& d = g_catalogue.database(db);
        const QByteArray wire = wireRecord(d, result.record);
        tpr->which = Z_IUTaskPackageRecordStructure_record;
        tpr->u.record = z_ext_record_oid(m_enc, d.syntax == QLatin1String("unimarc") ? yaz_oid_recsyn_unimarc : yaz_oid_recsyn_usmarc,
                                         wire.constData(), static_cast<int>(wire.size()));
    }
    tpr->recordStatus = odr_intdup(m_enc, ok ? Z_IUTaskPackageRecordStructure_success : Z_IUTaskPackageRecordStructure_failure);
    // The result text travels in a diagnostic even on success, then with code 0, so a diagnostic
    // alone does not mean failure.
    tpr->num_supplementalDiagnostics = 1;
    tpr->supplementalDiagnostics = static_cast<Z_DiagRec**>(odr_malloc(m_enc, sizeof(Z_DiagRec*)));
    tpr->supplementalDiagnostics[0] = textDiag(ok ? 0 : YAZ_BIB1_ES_IMMEDIATE_EXECUTION_FAILED, resultText);
    target->taskPackageRecords[0] = tpr;

    // From here the answer is wrapped from the inside out: update package, update external, task
    // package, and an outer external that becomes resp->taskPackage.
    auto* pkg = static_cast<Z_IUUpdateTaskPackage*>(odr_malloc(m_enc, sizeof(Z_IUUpdateTaskPackage)));
    // Points into the request instead of copying it, so the request has to stay alive until send
    // has encoded the answer.
    pkg->originPart = esr->toKeep;
    pkg->targetPart = target;
    auto* update = static_cast<Z_IUUpdate*>(odr_malloc(m_enc, sizeof(Z_IUUpdate)));
    update->which = Z_IUUpdate_taskPackage;
    update->u.taskPackage = pkg;
    auto* tspExt = static_cast<Z_External*>(odr_malloc(m_enc, sizeof(Z_External)));
    // The inner external and the package type both carry the update service's OID, while the outer
    // external carries the one for extended-services records. Each label has to match the union
    // member chosen beside it.
    tspExt->direct_reference = odr_oiddup(m_enc, yaz_oid_extserv_database_update);
    tspExt->indirect_reference = nullptr;
    tspExt->descriptor = nullptr;
    tspExt->which = Z_External_update;
    tspExt->u.update = update;
    auto* tp = static_cast<Z_TaskPackage*>(odr_malloc(m_enc, sizeof(Z_TaskPackage)));
    memset(tp, 0, sizeof *tp);
    tp->packageType = odr_oiddup(m_enc, yaz_oid_extserv_database_update);
    // The task is reported complete even when the update failed; the outcome is in the operation,
    // update and record statuses.
    tp->taskStatus = odr_intdup(m_enc, Z_TaskPackage_complete);
    tp->taskSpecificParameters = tspExt;
    auto* tpExt = static_cast<Z_External*>(odr_malloc(m_enc, sizeof(Z_External)));
    tpExt->direct_reference = odr_oiddup(m_enc, yaz_oid_recsyn_extended);
    tpExt->indirect_reference = nullptr;
    tpExt->descriptor = nullptr;
    tpExt->which = Z_External_extendedService;
    tpExt->u.extendedService = tp;
    resp->taskPackage = tpExt;
    return send(apdu);
}
