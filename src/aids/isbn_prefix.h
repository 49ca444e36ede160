#pragma once
// The ISBN prefix lookup: the place of publication, the publisher and the
// place code that an ISBN names through the reference database, with the
// offer to register a prefix the database lacks (the prefix dialog
// `frmISBN`, reached through IsbnPrefixDialogs so that core code shows no
// window).
#include <QString>

class ReferenceStore;

// What the prefix dialog and the place dialog hand over (`str_isbnpub`,
// `str_cbd`); the caller of a dialog owns it.
struct IsbnHandOver {
    // In: the prefix to register.  Out: place, "||" and publisher after an
    // addition; empty after a cancel.
    QString str_isbnpub;
    // The place that the place dialog added or the prefix dialog registered;
    // empty after a cancel of the place dialog.
    QString str_cbd;
};

// The prefix dialog, shown modally.
class IsbnPrefixDialogs {
public:
    virtual ~IsbnPrefixDialogs() = default;
    // `frmISBN` on hand.str_isbnpub; afterwards hand holds its answer.
    virtual void RegisterIsbnPrefix(IsbnHandOver& hand) = 0;
};

// The key an ISBN is looked up by: the ISBN without hyphens and without a
// leading "978" or "979", cut after the publisher code, group digits
// included.  The ISBN ranges decide where the publisher code ends; outside
// them the second character does ("0" 3 characters, "1"-"3" 4, "4"-"7" 5,
// "8", "9" 6).  Empty when fewer than 10 characters remain without hyphens,
// and when the ranges do not hold the number and its second character is
// not a digit.
QString IsbnPrefixKey(const QString& isbn);

// The lookup result: place, "||", publisher, "||", place code; empty when
// there is none.  Messages (OK or Yes/No, titled Brelmio): "ISBN号输入有误"
// (no key: too short, or letters where the digits stand),
// "没找到出版地和出版社,是否现在增加？" (prefix missing; Yes shows the
// prefix dialog through `dialogs`, none: as No), "没找到出版地代码" (place
// missing: the code is empty).  Database failures throw RuntimeError.
QString LookupIsbnPrefix(const QString& isbn, ReferenceStore& store, IsbnPrefixDialogs* dialogs);

// The library code (setting "name" of section "institution", application
// "D3950Urodir"), empty when unset.
QString ReadLibraryCode();
// Saves the library code trimmed (the holdings filter compares it whole).
void SaveLibraryCode(const QString& code);
// The loan type (setting "loadtype" of section "loadtype" of the second
// application), "1" when unset.
QString ReadLoanType();

// The authority host's character set (GetCodecCharset of its "language"),
// its "URL" written into str_sourcehost; "False" after the configuration
// message "配置表中无缺省主机信息。" when section "normhost" names no host.
QString ReadAuthorityHost(QString& str_sourcehost);
