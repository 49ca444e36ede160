/*
 * Shows the fallback notice here, so the template header needs no message-box include.
 */
#include "platform/command_registry.h"

#include "platform/user_prompts.h"

void SayNotAvailable(const QString& caption) {
    MsgBox(caption + QStringLiteral("尚不可用。"), vbOKOnly, ProductTitle());
}
