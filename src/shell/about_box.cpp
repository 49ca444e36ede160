/*
 * Steps the credits scroll from a counter the caller keeps, and formats the version text.
 */
#include "shell/about_box.h"

std::optional<int> AboutScrollTick(int& c) {
    if (c <= 700) {
        ++c;
        return -2 * c;
    }
    if (c <= 760) {
        ++c;
        return std::nullopt;
    }
    // -32 is -2 * 16, so the next tick continues with -34.
    c = 16;
    return -32;
}

QString AboutVersionText() {
    return QStringLiteral("版本： %1.%2.%3").arg(BRELMIO_VERSION_MAJOR).arg(BRELMIO_VERSION_MINOR).arg(BRELMIO_VERSION_PATCH);
}
