#pragma once
// The record pieces of a duplicate answer from the union catalogue: the rows
// the duplicate dialog (FormRepDlg) shows of the server's record, the copy
// that is resubmitted for manual handling, and the merged record that
// replaces the window's copies after a merge.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class colfield;

// One row of the duplicate dialog's grid.
struct DuplicateDialogRow {
    QString tag;
    QString indicators;
    QString content;
    bool operator==(const DuplicateDialogRow&) const = default;
};

// The rows of a delivered record: row 0 the first field's tag ("000") and
// content (the kept leader positions), then every further field whose
// content is not empty, in order.  An empty record gives no rows.
QList<DuplicateDialogRow> DuplicateDialogRows(const colfield& record);

// The copy resubmitted after the answer "否": every field of the working
// record, in order (tag, indicators, content), in a new record of format
// `marc` with submarclen 1.  The working record is not changed.
colfield CopyForResubmission(const colfield& working, const QString& marc);

// Western records: every 020 loses its $c; the subfield in front of a
// removed $c that ends, trailing blanks aside, with ":" or "：" loses those
// trailing colons with the blanks around them; a 020 left empty goes.
void DropIsbnPrices(colfield& copy);

// Appends 997 "  " with $a "u" and, when `email` is not empty, $b `email`
// (kept as one subfield's data whatever it holds).
void AppendManualHandlingField(colfield& copy, const QString& email, const QString& marc);

// The charset a delivered record is read in: "unicode(utf-8)" for a USMARC
// window on a "utf-8" union-catalogue link, else the host's charset.
QString DeliveredRecordCharset(const QString& Ms_marcstring, const QString& str_hostcharset, bool unionCatalogServer);

// The merged record of a merge answer, read whole, or nullopt after the
// reader's messages when it does not read whole (fields skipped, cut or
// unreadable): the window's copies are then left as they are.
std::optional<colfield> ReadMergedRecord(const QByteArray& bytes, const QString& charset, const QString& marc);

// The height of a row of the duplicate dialog's grid, in twips, for a
// content of `contentLength` characters in a content column `columnTwips`
// wide: lines = the length divided by the number of whole 190-twip
// characters the column holds; up to 1 line 300, above 10 lines 3000, else
// 280 times (1 + the whole lines).  A column narrower than one character
// counts as one character wide.
int DuplicateRowHeightTwips(int contentLength, int columnTwips);

// The question of the duplicate dialog for the duplicate's control number.
QString DuplicateQuestion(const QString& str_dupnumber);

// What the cataloguer chose in the duplicate dialog.
struct DuplicateChoice {
    // n_repanswer: -1 no choice (cancelled or closed), 1 download and
    // maintain the server's record, 0 submit the own record anyway.
    int n_repanswer = -1;
    // str_repemail: the e-mail address typed, trimmed; set with the answer 0 only.
    QString str_repemail;
    bool operator==(const DuplicateChoice&) const = default;
};
