#pragma once
// Small helpers over YAZ's ODR that the client's codec and the demo
// catalogue server share: octet strings as bytes, appending other
// information, and encoding one APDU.  Header only, on YAZ and Qt Core, so
// the server can use it without the program's libraries.
#include <QByteArray>

#include <yaz/odr.h>
#include <yaz/proto.h>

#include <cstring>

namespace zodr {

// The bytes of an octet string; empty for a missing or empty one.
inline QByteArray OctBytes(const Odr_oct* o) {
    if (!o || !o->buf || o->len <= 0) return {};
    return QByteArray(o->buf, o->len);
}

// Appends a new unit to an other-information list (yaz_oi_update would
// reuse a unit of the same category, and units without one all match).
inline Z_OtherInformationUnit* AppendOtherInfo(ODR o, Z_OtherInformation** oi) {
    if (!*oi) {
        *oi = static_cast<Z_OtherInformation*>(odr_malloc(o, sizeof(Z_OtherInformation)));
        (*oi)->num_elements = 0;
        (*oi)->list = nullptr;
    }
    const int n = (*oi)->num_elements;
    auto** list = static_cast<Z_OtherInformationUnit**>(odr_malloc(o, sizeof(Z_OtherInformationUnit*) * (n + 1)));
    for (int i = 0; i < n; ++i) list[i] = (*oi)->list[i];
    auto* unit = static_cast<Z_OtherInformationUnit*>(odr_malloc(o, sizeof(Z_OtherInformationUnit)));
    std::memset(unit, 0, sizeof *unit);
    list[n] = unit;
    (*oi)->list = list;
    (*oi)->num_elements = n + 1;
    return unit;
}

// Encodes `apdu` with the encode stream `enc` into `out` and resets the
// stream.  False (the stream reset, `out` untouched) when it cannot be
// encoded.
inline bool EncodeApdu(ODR enc, Z_APDU* apdu, QByteArray* out) {
    if (!z_APDU(enc, &apdu, 0, 0)) {
        odr_reset(enc);
        return false;
    }
    int len = 0;
    char* buf = odr_getbuf(enc, &len, nullptr);
    *out = QByteArray(buf, len);
    odr_reset(enc);
    return true;
}

}  // namespace zodr
