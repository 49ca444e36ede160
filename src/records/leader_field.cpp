/*
 * One case-sensitive test of the record type decides both the kept leader length and the message's
 * wording.
 */
#include "records/leader_field.h"

bool KeepsLeader19(const QString& marctype) { return marctype == QLatin1String("usmarc"); }

qsizetype KeptLeaderLength(const QString& marctype) {
    return KeepsLeader19(marctype) ? kKeptLeaderLength + 1 : kKeptLeaderLength;
}

QString LeaderTooLongMessage(const QString& marctype) {
    // Both texts spell out their count, 8 or 7, so they must change with kKeptLeaderLength.
    if (KeepsLeader19(marctype))
        return QStringLiteral("头标区只保存8个字符（头标05-09、17、18、19位），请删除多余的字符后再输入");
    return QStringLiteral("头标区只保存7个字符（头标05-09、17、18位），请删除多余的字符后再输入");
}
