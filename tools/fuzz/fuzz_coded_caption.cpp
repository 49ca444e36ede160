// The captions of the coded-field editor's position groups ("…(9-12)…"),
// and the tables it reads them by, for any code, type digit and format.
#include "aids/coded_positions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const CodedGroupInfo info = CodedGroupFromCaption(text);
    if (info.first < 0 || info.length < 0) std::abort();
    // The first bytes as a code, a type digit and a group.
    if (size >= 3) {
        const QString code = text.left(4);
        const int type = data[0] % 16;
        const int group = data[1] % 40;
        for (const char* marc : {"usmarc", "cnmarc", "usmarc-rus"}) {
            CodedCaptionId(code, type, QString::fromLatin1(marc), group);
            const CodedGroupInfo g = CodedGroup(code, type, QString::fromLatin1(marc), group);
            if (g.first < 0 || g.length < 0) std::abort();
        }
        if (const std::optional<CodedFieldSpec> spec = FindCodedFieldSpec(code, type)) {
            for (int k = 0; k < spec->groups && k < 64; ++k) CodedGroup(spec->code, spec->typeDigit, QStringLiteral("cnmarc"), k);
        }
        CodedListKey(code, type);
    }
    return 0;
}
