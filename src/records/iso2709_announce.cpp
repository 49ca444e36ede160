/*
 * Shows the outcome of a record's reading in message boxes, illegal tags first because they are
 * reported whatever the status. After that a failed read gets its error, and any other read at
 * most the notice of undecoded fields.
 */
#include "records/iso2709_announce.h"

#include "platform/error_reporter.h"
#include "platform/user_prompts.h"

QString Iso2709UndecodedShownNotice(const Iso2709ReadResult& result, const QString& record) {
    const QString notice = Iso2709UndecodedNotice(result, record);
    // Without this check the ending about U+FFFD would stand alone.
    if (notice.isEmpty()) return {};
    return notice + QStringLiteral("，无法识别的字节显示为 \uFFFD。");
}

void AnnounceIso2709Result(const Iso2709ReadResult& result, bool tellUndecoded, const QString& record) {
    const QString notice = Iso2709IllegalTagsNotice(result, record);
    if (!notice.isEmpty()) MsgBox(notice, vbOKOnly, ProductTitle());
    // Damaged reads leave here too, without their errorText being shown.
    if (result.status != Iso2709ReadResult::Failed) {
        if (tellUndecoded && !result.undecodedFields.isEmpty())
            MsgBox(Iso2709UndecodedShownNotice(result, QStringLiteral("记录")), vbOKOnly | vbExclamation,
                   ProductTitle());
        return;
    }
    MsgBox(QStringLiteral("marc记录出错"), vbOKOnly, ProductTitle());
    ShowErrorMessage(result.errorNumber, QString(), result.errorText);
}
