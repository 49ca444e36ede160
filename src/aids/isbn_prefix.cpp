/*
 * Turns an ISBN into place, publisher and place code, and reads or writes a few related settings.
 * LookupIsbnPrefix cuts the number to its key, asks the store for it, offers the dialog when the
 * key is missing, and finally fetches the code by the place name found either way. A missing key
 * or a declined registration gives an empty result.
 */
#include "aids/isbn_prefix.h"

#include "aids/isbn_ranges.h"
#include "aids/reference_store.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"

QString IsbnPrefixKey(const QString& isbn) {
    QString digits = isbn;
    digits.remove(QLatin1Char('-'));
    if (digits.size() < 10) return {};
    // The ranges know 13-digit numbers; a 10-digit ISBN is a 978 one.
    const bool withEan = digits.startsWith(QLatin1String("978")) || digits.startsWith(QLatin1String("979"));
    // An ISBN-10 keeps its own check character here, which does no harm because the range lookup
    // does not read it: "711123456X" goes in as "978711123456X".
    const QString byRanges = IsbnPublisherPrefixByRanges(withEan ? digits.left(13) : QStringLiteral("978") + digits.left(10));
    if (!byRanges.isEmpty()) return byRanges;
    if (withEan) digits = digits.mid(3);
    const QChar second = digits.size() > 1 ? digits.at(1) : QChar();
    int length = 0;
    // The length includes the group digit: "7040..." gives "704", "7111..." gives "7111".
    if (second == QLatin1Char('0')) length = 3;
    else if (second >= QLatin1Char('1') && second <= QLatin1Char('3')) length = 4;
    else if (second >= QLatin1Char('4') && second <= QLatin1Char('7')) length = 5;
    else if (second == QLatin1Char('8') || second == QLatin1Char('9')) length = 6;
    // Letters where the group and publisher digits stand: no key, as for a
    // number too short, so the cataloguer gets the same plain refusal.
    else return {};
    return digits.left(length);
}

QString LookupIsbnPrefix(const QString& isbn, ReferenceStore& store, IsbnPrefixDialogs* dialogs) {
    const QString prefix = IsbnPrefixKey(isbn);
    if (prefix.isEmpty()) {
        MsgBox(QStringLiteral("ISBN号输入有误"), vbOKOnly, ProductTitle());
        return {};
    }
    QString place, publisher;
    if (const auto row = store.FindIsbnPrefix(prefix)) {
        place = row->cbd;
        publisher = row->cbs;
    } else {
        if (MsgBox(QStringLiteral("没找到出版地和出版社,是否现在增加？"), vbYesNo, ProductTitle()) != vbYes || !dialogs)
            return {};
        // The prefix goes in and the answer comes back in the same member, so the dialog must
        // replace or clear it; a prefix left there would be taken as the place below.
        IsbnHandOver hand;
        hand.str_isbnpub = prefix;
        dialogs->RegisterIsbnPrefix(hand);
        if (hand.str_isbnpub.isEmpty()) return {};
        const qsizetype bars = hand.str_isbnpub.indexOf(QLatin1String("||"));
        place = bars < 0 ? hand.str_isbnpub : hand.str_isbnpub.left(bars);
        publisher = bars < 0 ? QString() : hand.str_isbnpub.mid(bars + 2);
    }
    QString code;
    // An unknown place is reported but does not end the lookup: the result then closes with "||"
    // and an empty code, so it still splits into three parts.
    if (const auto row = store.FindPlace(place)) code = row->cbdcode;
    else MsgBox(QStringLiteral("没找到出版地代码"), vbOKOnly, ProductTitle());
    return place + QStringLiteral("||") + publisher + QStringLiteral("||") + code;
}

QString ReadLibraryCode() { return GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("name")); }

void SaveLibraryCode(const QString& code) {
    SaveSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("name"), code.trimmed());
}

QString ReadLoanType() {
    return GetSetting(AppState().str_appname, QStringLiteral("loadtype"), QStringLiteral("loadtype"), QStringLiteral("1"));
}

QString ReadAuthorityHost(QString& str_sourcehost) {
    const QString host = GetSetting(kAppMain, QStringLiteral("normhost"), QStringLiteral("hostname"));
    // str_sourcehost keeps its old value on this path, and the failure is the text "False", not a
    // bool.
    if (host.isEmpty()) {
        ShowConfigError(0);
        return QStringLiteral("False");
    }
    const QString section = QStringLiteral("hosts\\") + host;
    str_sourcehost = GetSetting(kAppMain, section, QStringLiteral("URL"));
    return GetCodecCharset(GetSetting(kAppMain, section, QStringLiteral("language")));
}
