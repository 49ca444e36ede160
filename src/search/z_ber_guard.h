#pragma once
// A check of the BER of an incoming APDU before YAZ decodes it.
//
// YAZ's decoder trusts a few shapes a hostile or broken server can send: a
// string element in constructed encoding with no component string leaves
// the decoded string without its bytes, and the charset conversion after it
// writes through a null pointer.  Z39.50 peers send every string primitive,
// so such shapes are refused here, together with any identifier or length
// that does not fit the bytes.  The check knows BER, not the Z39.50 schema:
//
// - every identifier and length is well formed (tag numbers up to 2^28,
//   lengths in at most four bytes, indefinite length only for constructed
//   elements, ending in end-of-contents) and every element lies inside its
//   parent; nesting is at most kMaxBerDepth deep; nothing follows the APDU;
// - a universal string type (OCTET STRING, BIT STRING and the character
//   string types) is never constructed;
// - a constructed element of another class is never empty, and never holds
//   nothing but OCTET STRING elements -- the shapes of a string element in
//   constructed encoding under an implicit tag.  The one constructed tag
//   that holds a single element of any kind, the "single-ASN1-type" [0] of
//   an EXTERNAL (an element beside an OBJECT IDENTIFIER), is exempt.
#include <QString>

constexpr int kMaxBerDepth = 100;

// True when `buf` holds exactly one APDU that passes the check; otherwise
// false with what was wrong in `why`.
bool CheckIncomingBer(const char* buf, int len, QString* why);
