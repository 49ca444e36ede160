#pragma once
// The record view of a search window (ListBox1): one record field by field,
// as rows of a caption column and a content column, with a header row naming
// host, database and record class.  The window's marcshow fills its view
// widget from the lines built here.
#include "records/record_model.h"

#include <QList>
#include <QString>

// The longest text one view row holds; a longer field continues on further
// rows whose caption column holds two blanks.
constexpr int kRecordViewPiece = 2040;

enum class RecordViewKind {
    Remote,     // a remote search window
    Authority,  // an authority lookup window ("gf_default1"/"gf_default2")
    Local,      // a local-records window
};

// Where the shown record came from.
struct RecordViewSource {
    RecordViewKind kind = RecordViewKind::Remote;
    QString hostAddress;          // HostAddress of the record's connection
    QString dbname;               // the record's database; "" for all of the connection's
    QString connectionDatabases;  // the connection's databases (comma list), used when dbname is ""
    QString dbClass;              // the record class text; "" for none
    QString authdb;               // str_authdb of an authority lookup window
};

struct RecordViewLine {
    QString caption;  // column 0
    QString content;  // column 1
};

struct RecordView {
    QList<RecordViewLine> lines;  // header row, field rows, empty last row
    int captionWidth = 30;        // ColumnWidths, in points
    int contentWidth = 0;
};

// The header text of the view (row 0, content column).
QString RecordViewHeader(const RecordViewSource& source);

// The caption section of the rule tree for a record type in a window kind:
// "cnmarc"/"usmarc", or "gfcnmarc"/"gfusmarc" in an authority lookup window.
QString RecordViewCaptionFormat(const QString& marctype, RecordViewKind kind);

// The lines of the view.  flag_explain -1 shows the rule tree's captions
// instead of bare tags.
RecordView BuildRecordView(const colfield& record, const QString& marctype, const RecordViewSource& source,
                           int flag_explain);

// The field-explanation switch: flips flag_explain (-1 on, 0 off) and returns
// the message to show ("打开字段解释" or "取消字段解释").
QString ToggleFieldExplanation(int& flag_explain);

// The holdings switch: flips the setting "del920" ("True" <-> "false") and
// returns whether the menu item is now checked (foreign holdings kept).
bool ToggleHoldingsSwitch();
// Whether the holdings switch's menu item is checked (del920 is not "True").
bool HoldingsSwitchChecked();
