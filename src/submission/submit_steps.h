#pragma once
// The submission command (提交) of an editor window, step by step: the
// standard numbers, the operation the 099 asks for, the targets, the
// classification of the record, the template chooser with the material
// check, and the upload copy.  SubmissionSession::Submit runs them in this
// order and sends the copy; each step returns false when the command stops
// there (its reason has been said; nothing asked or chosen before is
// undone).
#include "records/record_model.h"

#include <QString>

#include <optional>

class SubmissionHost;
struct SubmissionState;

// Runs the window's local save; the upload options its dialog was
// confirmed with (update action, charset) govern the upload.
void SaveLocallyForUpload(SubmissionHost& host, SubmissionState& state);

class SubmitSteps {
public:
    SubmitSteps(SubmissionHost& host, SubmissionState& state);

    // The ISBNs (MARC 21 020, CNMARC 010) and ISSNs (022, 011): the first $a
    // of each field is checked; an empty one is said, an invalid one may be
    // moved to $z.  ISBNs are checked only while no 099 names a union record
    // without an operation (an $a "VSK " or "VSKB" and no $b, letters in any
    // case).  After a finding: "是否继续提交数据？".  A record of another
    // format has no number tags.
    bool CheckStandardNumbers();
    // The question of the operation the first 099 $b asks for ("u" update or
    // overwrite, "n" new, "m" merge, "d" delete; none: holdings when the 099
    // names a union record).  A merge sets str_submitmode "m1" and
    // str_dupnumber its 099 $a before the question.
    bool ConfirmOperation();
    // The upload targets from the settings; none of union host, local host
    // and local database: "请设置上载目的地".
    bool ReadTargets();
    // A new record: its language, the duplicate search and its level; an
    // update ($b "u"): the language may not change, and its level.  Both go
    // through the template chooser.  The subtype starts at 0.
    bool ClassifyRecord();
    // The template chooser and the material check, until the check passes.
    bool ChooseMaterial();
    // The update action and charset, the registry rule check, the upload copy
    // of the working record, the local save, and for the union host alone
    // the data check, the ISBN prices, the source fields and the fields not
    // sent.  nullopt when the command stops.
    std::optional<colfield> PrepareUploadCopy();

    // What the steps settled.
    QString level;        // cataloguing level: "", "X", "J" or "S"
    QString chooserMode;  // the chooser's three digits after "sel"
    bool chooser = false;     // the record goes through the chooser and the data check
    bool newRecord = false;   // the record is new to the union catalogue

private:
    SubmissionHost& m_host;
    SubmissionState& m_state;
};
