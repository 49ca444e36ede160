#pragma once
// The one rule by which every save and export dialog of the program turns
// the user's answer into a file name and the encoding written.
//
// A dialog offers its file types as Qt filters, "<label> (*.<ending>)",
// joined by ";;".  The answer is a typed name and the chosen filter:
// - a name that already ends in the ending of one of the offered types (any
//   case) is of that type and is kept as typed;
// - any other name, with or without a dot in it, takes the ending of the
//   chosen type (an unknown or empty chosen filter stands for the first
//   type), so "exp2" with "Unicode(UTF-8) Text (*.opf)" is "exp2.opf";
// - the encoding is the one the type's ending names (RecordFileCharset:
//   its last letter, a final ".txt" set aside: "l" or "g" GBK, "u" UCS-2,
//   "f" UTF-8).
// So a file's name always tells what its bytes are, and every reader of the
// program, which goes by the name, reads them back as they were written.
#include <QString>
#include <QStringList>

#include <optional>

class UserPrompts;

struct FileTypeChoice {
    QString path;     // the name with its type's ending; empty for an empty name
    QString ending;   // the type's ending (".opf"); empty when the dialog offers none
    QString charset;  // "GBK", "ucs-2", "utf-8"; empty when the ending names none
};

// The endings of a dialog's filters, in order ("(*.usl.txt)" gives
// ".usl.txt"); patterns without an ending ("*", "*.*") are no type.
QStringList FileTypeEndings(const QString& filters);

// The rule above.  With no type offered the name is kept and its own
// ending names the encoding.
FileTypeChoice ChooseFileType(const QString& typed, const QString& filters, const QString& chosenFilter);

// The save dialog of a file that records are appended to, titled `title`,
// offering `filters` from `folder`: the answer goes through ChooseFileType,
// and a file that does not exist yet is taken only when the user agrees to
// create it ("<path>\n该文件不存在。\n要创建该文件吗？"; No shows the dialog
// again).  nullopt when the dialog is cancelled.
std::optional<FileTypeChoice> ChooseFileToAppendTo(UserPrompts& prompts, const QString& title, const QString& filters,
                                                   const QString& folder);
