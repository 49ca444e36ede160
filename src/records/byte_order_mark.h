#pragma once
// The byte-order mark of a file that is read as text or as ISO 2709 bytes.
#include <QByteArray>
#include <QString>

// The file's bytes for a reader: the whole file less a byte-order mark that
// is really there (FF FE in a "ucs-2" file, EF BB BF in a "utf-8" one).  A
// file without the mark keeps every byte, so its first character is read.
QByteArray StripByteOrderMark(const QByteArray& bytes, const QString& charset);
