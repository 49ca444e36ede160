// The union catalogue's answer text to an update, split into status,
// control number and message: the three parts put together are the text,
// and the control number is never longer than the first 20 characters allow.
#include "submission/submission_session.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const UpdateAnswerParts parts = SplitUpdateAnswer(text);
    if (parts.status + parts.controlNumber + parts.message != text || parts.status.size() > 1 ||
        parts.controlNumber.size() > 20)
        std::abort();
    return 0;
}
