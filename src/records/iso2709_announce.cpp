#include "records/iso2709_announce.h"

#include "platform/error_reporter.h"
#include "platform/user_prompts.h"

void AnnounceIso2709Result(const Iso2709ReadResult& result) {
    const QString notice = Iso2709IllegalTagsNotice(result);
    if (!notice.isEmpty()) MsgBox(notice, vbOKOnly, ProductTitle());
    if (result.status != Iso2709ReadResult::Failed) return;
    MsgBox(QStringLiteral("marc记录出错"), vbOKOnly, ProductTitle());
    ShowErrorMessage(result.errorNumber, QString(), result.errorText);
}
