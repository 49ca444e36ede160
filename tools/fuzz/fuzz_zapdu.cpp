// A server's answer as the client decodes it: our BER check, then YAZ's
// decoder on whatever passes.  Never a crash, a leak or a hang; whatever the
// check lets through YAZ must take or refuse cleanly.
#include "search/z_codec.h"

#include <yaz/odr.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ODR dec = odr_createmem(ODR_DECODE);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));  // YAZ reads from a writable copy
    QString why;
    zcodec::DecodeApdu(dec, bytes.data(), int(bytes.size()), &why);
    odr_reset(dec);
    return 0;
}
