// MARC-8 decoding of arbitrary bytes: never a crash, never an escape
// character in the text, and the text is in normalization form C.
#include "records/marc8_decoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = DecodeMarc8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (text.contains(QChar(0x1B))) std::abort();
    if (text.normalized(QString::NormalizationForm_C) != text) std::abort();
    return 0;
}
