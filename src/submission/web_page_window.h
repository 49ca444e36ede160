#pragma once
// The rule of the web page window (FormNotify1): the pages of the union
// catalogue's web service and the online documentation are shown in one
// window of the process, sized and timed by the kind of page.
//
// A service page (a deletion, merge or problem-report request) gets a small
// window whose timer asks the page every 7 seconds whether it is done: the
// page says so by giving its element "Mess" the value "关闭", and the window
// then closes.  A documentation page ("MARC21 Format", "RDA Toolkit") gets a
// large window without the timer; it stays until the cataloguer closes it.
#include <QString>

#include <optional>

// The titles of the documentation pages.
inline const QString kMarcDocumentationTitle = QStringLiteral("MARC21 Format");
inline const QString kRdaDocumentationTitle = QStringLiteral("RDA Toolkit");

// The caption the window keeps whatever page it shows.
inline const QString kWebPageWindowCaption = QStringLiteral("相关电子资源");

// The page element a service page signals its end in, and the value that
// closes the window.
inline const QString kWebPageEndElement = QStringLiteral("Mess");
inline const QString kWebPageEndValue = QStringLiteral("关闭");

// The timer's interval (milliseconds).
constexpr int kWebPageTimerInterval = 7000;

// How the window shows a page of the given title.
struct WebPageWindowRule {
    int widthTwips = 0;
    int heightTwips = 0;
    bool closingTimer = false;  // the timer runs (restarted) while the page shows
    bool operator==(const WebPageWindowRule&) const = default;
};

// "MARC21 Format" and "RDA Toolkit": 12500 x 8800 twips, no timer; any
// other title (the request titles included): 6000 x 4000 twips, timer on.
WebPageWindowRule WebPageRule(const QString& str_webtitle);

// True when a tick's reading of the page's "Mess" element asks the window to
// close: the element's value is exactly "关闭".  No reading (no document
// yet, no element, no value) never closes.
bool PageAsksToClose(const std::optional<QString>& messValue);
