// MARC-8 decoding of arbitrary bytes: never a crash, the text is in
// normalization form C, and a decoding that says it was whole left neither
// an escape character nor U+FFFD in the text.
#include "records/marc8_decoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString text;
    const bool whole = AppendMarc8(reinterpret_cast<const char*>(data), qsizetype(size), text);
    if (whole && (text.contains(QChar(0x1B)) || text.contains(QChar::ReplacementCharacter))) std::abort();
    if (text.normalized(QString::NormalizationForm_C) != text) std::abort();
    return 0;
}
