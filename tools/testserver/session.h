#pragma once
// One association of brelmio-testserver, on its own thread: reads requests
// and answers them from the catalogue, misbehaving where told to.
#include "server.h"

#include <yaz/comstack.h>

#include <map>
#include <vector>

class Session {
public:
    explicit Session(COMSTACK link);
    ~Session();
    void run();

private:
    // output
    bool encode(Z_APDU* apdu, QByteArray* out);
    bool putBytes(const QByteArray& b);
    bool send(Z_APDU* apdu);
    void sendClose(int reason, const char* text);

    // dispatch
    bool handle(Z_APDU* apdu);
    // flood modes
    bool flood();
    // After a search answer: Segment APDUs with records nobody asked for.
    bool segmentFlood(const ResultSet& set);

    // init
    QString charInfo(Z_OtherInformation* oi);
    bool onInit(Z_InitRequest* req);

    // search
    // Terms arrive in UTF-8 when the init negotiated a Unicode character
    // set; otherwise in the character set of the database searched (GBK for
    // a GBK database, UTF-8 for UTF-8 and MARC-8 databases), as they would
    // at separate hosts.
    QString termText(const QByteArray& b, int db) const;
    bool termOf(Z_AttributesPlusTerm* apt, SearchTerm* t, int* diag, QString* addinfo);
    std::vector<Hit> evaluate(Z_RPNStructure* s, const std::vector<int>& dbs, int* diag, QString* addinfo);
    bool onSearch(Z_SearchRequest* req);

    // present
    Z_External* explainRecord(int dbIndex);
    QByteArray bigRecord();
    QByteArray wireRecord(const Database& db, const QByteArray& stored) const;
    Z_NamePlusRecord* namePlusRecord(const Hit& h, bool explain);
    bool onPresent(Z_PresentRequest* req);

    // scan
    bool onScan(Z_ScanRequest* req);

    // delete, close
    bool onDelete(Z_DeleteResultSetRequest* req);
    bool onClose(Z_Close* c);

    // record update
    Z_DiagRec* textDiag(int code, const QString& text);
    bool onUpdate(Z_ExtendedServicesRequest* req);
    static int UpdateStatusOf(bool ok);
    void LogStoredUpdate(int db, const Catalogue::UpdateResult& result);

    // state
    COMSTACK m_link;
    ODR m_enc = nullptr;
    ODR m_dec = nullptr;
    char* m_buf = nullptr;
    int m_bufLen = 0;
    bool m_initDone = false;
    int m_version = 3;
    bool m_namedSets = false;
    bool m_explain = false;
    bool m_challenged = false;
    QString m_wireCharset;  // "utf-8" or "ucs-2" once negotiated
    std::map<QString, ResultSet> m_sets;
    QString m_clientHost;  // the client's address without its port
    std::map<QString, bool> m_setIsExplain;
};
