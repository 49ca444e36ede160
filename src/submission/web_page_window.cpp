/*
 * Chooses a web page window's size and timer by exact title, and recognises the page's closing
 * value.
 */
#include "submission/web_page_window.h"

WebPageWindowRule WebPageRule(const QString& str_webtitle) {
    if (str_webtitle == kMarcDocumentationTitle || str_webtitle == kRdaDocumentationTitle)
        return {12500, 8800, false};
    return {6000, 4000, true};
}

bool PageAsksToClose(const std::optional<QString>& messValue) {
    return messValue && *messValue == kWebPageEndValue;
}
