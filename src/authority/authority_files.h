#pragma once
// Authority record files and the template commands of the authority editor,
// without widgets.
//
// A window writes its working record as one ISO 2709 record.  The last
// character of the name, exactly, says how: "u" bytes FF FE then UTF-16LE
// (.usu, .csu), "l" the system code page, no byte-order mark (.usl, .csl).
// The record is written as its own MARC type ("usmarc" or "cnmarc", never
// the authority kind), so a CNMARC authority record has "0 " at leader/22-23
// like any CNMARC record; the name's first letter is not read.  The file is
// written by the record file writer (records/record_file_writer.h): under a
// temporary name and renamed, so a failed save keeps the old file and says
// why.
#include "records/record_model.h"

#include <QString>

#include <memory>

class AuthorityEditor;

// --- Record files -------------------------------------------------------------

// The save dialog's filter (Qt form): the two types of the record's own MARC
// type ("usmarc" or "cnmarc") first, code page then UTF-16 (.csl, .csu or
// .usl, .usu), then the other two.
QString AuthorityRecordFileFilter(const QString& marcType);
// True when the name's last character is "u" or "l" (case counts: "a.USU"
// is no authority record file name).
bool IsAuthorityRecordFileName(const QString& path);
// Writes the editor's working record to `path` in the layout the name's last
// character gives, and says nothing when it is written.  False, with
// nothing written, for any other name or a failed write (the writer has
// said why).
bool SaveRecordFile(const AuthorityEditor& editor, const QString& path);
// 保存 and 另存为: the save dialog (in the program folder's "temp"); a name
// without one of the offered endings takes the chosen type's (ChooseFileType,
// records/file_type_choice.h); until the name ends in "u" or "l" (an
// upper-case ending does not: "文件名有误，请重新选择！" and the dialog
// again); an existing file is replaced only when the user
// answers Yes to "文件" + path + "已存在，是否替换？" (No: the dialog again).
// Cancel ends it with nothing written.  True when a file was written.
bool SaveRecordFileAs(const AuthorityEditor& editor);

// --- The record handed over last ----------------------------------------------
// 加载 opens a further window on the last record handed to an authority
// window; the load step of a window that is handed a record remembers it.
struct HandedOverAuthorityRecord {
    std::shared_ptr<const colfield> record;  // null while none was handed over
    QString marcType;
};
void RememberHandedOverAuthorityRecord(std::shared_ptr<const colfield> record, const QString& marcType);
HandedOverAuthorityRecord LastHandedOverAuthorityRecord();
// Forgets it, as at program start (tests).
void ForgetHandedOverAuthorityRecord();

// --- Templates ------------------------------------------------------------------

// The built-in authority template of a chooser result, relative to the
// program folder ("module/usbk.uml" for language 1 Western and material 0
// book; "module/cn…" for 0 Chinese and 2 Japanese); empty when there is none
// (3 Russian, or a material without a built-in template).
QString BuiltInAuthorityTemplate(int language, int material);
// The open dialog's filter (Qt form) for a template of the user's own choice:
// .uml/.umu for language 1, .cml/.cmu for 0 and 2, .mml otherwise.
QString CustomAuthorityTemplateFilter(int language);
// 设置缺省模板: the window's template file becomes the default authority
// template (defaultmodule\gfdefaultmodule, filename); "没有模板文件" when the
// window has none.  True when it was written.
bool SetDefaultAuthorityTemplate(const AuthorityEditor& editor);
