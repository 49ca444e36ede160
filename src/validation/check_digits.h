#pragma once
// Check digits of ISBN and ISSN numbers as a cataloguer types them into an
// ISBN (020, 010) or ISSN (022, 011) $a.
#include <QString>

#include <functional>

// True when `number` has a correct check digit for `kind` ("isbn" or
// "issn").  Hyphens are removed first; text after the number's 13 (ISBN-13),
// 10 (ISBN-10) or 8 (ISSN) characters is ignored.  An ISBN is read as an
// ISBN-13 only when its hyphen-free form begins with 978 or 979 and has a
// digit as its 11th character; otherwise it is an ISBN-10 (so an ISBN-10 of
// the groups 978 and 979 is tested as one).  A blank, a sign or a letter
// other than X among the positions of an ISBN-10 or ISSN shows the message
// box "ISBN有误" / "ISSN有误" through UserPrompts, then calls `afterMessage`
// (the editor window gives its grid the focus there) and answers False.
// Every other fault answers False without a message.
bool CheckIsbnIssn(const QString& number, const QString& kind,
                   const std::function<void()>& afterMessage = {});
