// A server's answer decoded (our BER check, then YAZ) and read into the
// values the client's events carry, by the reader of its kind (Read*), in
// each code page a connection can have and with UCS-2 records and hex scan
// entries on and off; and read as a large answer is, its records a slice at
// a time.  Never a crash, a leak or a hang.
#include "search/z_codec.h"

#include <yaz/odr.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace {

// GBK, UTF-8, and the locale ids of CP932, CP949, CP950 and CP1251.
const char* const kCodePages[] = {"GBK", "utf-8", "1041", "1042", "1028", "1049"};

void ReadAnswer(const Z_APDU* apdu, const zcodec::ReadContext& ctx) {
    zcodec::ApduReferenceId(apdu);
    zcodec::ApduName(apdu->which);
    switch (apdu->which) {
    case Z_APDU_initResponse:
        zcodec::ReadInitResponse(apdu->u.initResponse, QStringLiteral("ref"), ctx.codePage);
        break;
    case Z_APDU_searchResponse: {
        zcodec::SearchOp op;
        op.refId = QStringLiteral("ref");
        op.setName = QStringLiteral("Set1");
        op.databases = {QStringLiteral("demo_cn"), QStringLiteral("demo_us")};
        zcodec::ReadSearchResponse(apdu->u.searchResponse, op, ctx);
        break;
    }
    case Z_APDU_presentResponse: {
        zcodec::PresentOp op;
        op.setName = QStringLiteral("Set1");
        op.ranges = {{1, 10}, {11, 5}};
        zcodec::ReadPresentResponse(apdu->u.presentResponse, &op, ctx);
        op.rangeIndex = 1;
        zcodec::ReadPresentResponse(apdu->u.presentResponse, &op, ctx);
        break;
    }
    case Z_APDU_scanResponse:
        zcodec::ReadScanResponse(apdu->u.scanResponse, ctx);
        break;
    case Z_APDU_extendedServicesResponse:
        zcodec::ReadUpdateResponse(apdu->u.extendedServicesResponse, ctx);
        break;
    case Z_APDU_close:
        zcodec::ReadClose(apdu->u.close, ctx.codePage);
        break;
    case Z_APDU_accessControlRequest:
        zcodec::ReadAccessChallenge(apdu->u.accessControlRequest, ctx.codePage);
        break;
    case Z_APDU_segmentRequest:
        zcodec::ReadSegment(apdu->u.segmentRequest, ctx);
        break;
    default:
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ODR dec = odr_createmem(ODR_DECODE);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));  // YAZ reads from a writable copy
    QString why;
    const Z_APDU* apdu = zcodec::DecodeApdu(dec, bytes.data(), int(bytes.size()), &why);
    if (apdu) {
        for (const char* codePage : kCodePages) {
            for (int flags = 0; flags < 4; ++flags) {
                zcodec::ReadContext ctx;
                ctx.codePage = QString::fromLatin1(codePage);
                ctx.ucs2Records = flags & 1;
                ctx.hexScanEntries = flags & 2;
                ctx.updateDatabase = QStringLiteral("demo_cn");
                ReadAnswer(apdu, ctx);
            }
        }
    }
    odr_reset(dec);
    // The same bytes read as a large answer is, a few records per slice:
    // whatever it is, what remains of it decodes or is refused.
    QByteArray sliced(reinterpret_cast<const char*>(data), qsizetype(size));
    zcodec::SlicedAnswer answer;
    if (answer.start(sliced)) {
        static ODR records = odr_createmem(ODR_DECODE);
        zcodec::RecordList got;
        zcodec::SlicedAnswer::Step step;
        int slices = 0;
        do step = answer.next(records, zcodec::ReadContext(), 64, &got, &why);
        while (step == zcodec::SlicedAnswer::Step::More && ++slices < 100000);
        if (step == zcodec::SlicedAnswer::Step::Done) {
            Z_APDU* rest = zcodec::DecodeApdu(dec, answer.shell().data(), int(answer.shell().size()), &why);
            if (rest) ReadAnswer(rest, zcodec::ReadContext());
            odr_reset(dec);
        }
    }
    return 0;
}
