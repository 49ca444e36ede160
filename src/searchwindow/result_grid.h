#pragma once
// The search window's result grid: its layout for a record list or a scan
// list, the column mapping that says which part of a record each display
// column shows, and the display cells of one record.
//
// Nothing here touches a widget: the layout comes back as column widths (in
// twips) and headers that the window applies to Grid1, and the cells as
// texts that the window writes into its rows.
#include "records/record_model.h"

#include <QList>
#include <QString>
#include <QStringList>

// The tooltip of the toolbar button "select" after a record list is laid out.
inline const QString kSelectAllTooltip = QStringLiteral("全选");

struct GridColumnLayout {
    int width = 0;    // twips; 0 hides the column
    QString header;   // the text of header row 0 ("" for none)
    int alignment = -1;  // 0 (left) for display columns, -1 where nothing is set
};

struct GridLayout {
    QList<GridColumnLayout> columns;  // Cols = columns.size()
    int rows = 2;                     // one header row and one empty data row
    int classColumn = -1;             // "记录级别" (remote windows), -1 when absent
    int markerColumn = -1;            // the marker column ("*" on marked rows)
    int cols() const { return static_cast<int>(columns.size()); }
};

// A record list of n = captions.size() display columns (caption i at index
// i - 1) in a grid `gridWidth` twips wide.  Column 0 (400) is headed "序号",
// or "记录号" in a local-records window; the display columns take 800 for
// "封面", "目次" and "题名页", 1200 for "出版日期", and share what the grid
// has left (never below 0); five hidden columns follow, then, in a remote
// window, "记录级别" (800), and last the marker column (300).  When every
// caption has a fixed width there is nothing to share and nothing is shared.
GridLayout SetupRecordGrid(const QStringList& captions, int gridWidth, bool localWindow);

// A scan list: the term column (6000) headed by the browsed access point,
// "记录数" (600), and six hidden columns.
GridLayout SetupScanGrid(const QString& scan_pointstr);

// --- column mapping -----------------------------------------------------------

// The text that marks an absent part of a column spec.
inline const QString kNothing = QStringLiteral("nothing");

// One display column's definition, split at its first blank: the tag part
// before, the subfield part after; "nothing" for a part that is absent.  How
// its cell is made is worked out once, when the definition is read.
struct ColumnSpec {
    QString tag = kNothing;
    QString subfields = kNothing;
    enum class Kind {
        Empty,                // both parts absent: an empty cell
        IndicatorPreference,  // "260 |b 264ind": the first tag's subfield, else the preferred one of the second
        NameHeading,          // "100 |a 700 |a": the first name heading of the format's name tags
        Plain,                // the tag's subfields `codes`, joined by blanks
    };
    Kind kind = Kind::Empty;
    QStringList codes;  // the subfield codes of a plain spec
};
ColumnSpec SplitColumnSpec(const QString& value);

// The display captions of the window: the value names of section
// "lstcustomdisplay" of "D3950Urodir" (of "D3950Urodir\gf_tree" in an
// authority lookup window), in stored order.
QStringList ReadDisplayCaptions(bool authorityWindow);

class ColumnMapping {
public:
    // Sets the display columns (n_dispcols, str_dispcols) and empties the
    // loaded mapping, so the next LoadColumnMapping reads the settings.
    void SetDisplayColumns(const QStringList& captions, bool authorityWindow);

    // Loads str_colmap for a MARC type: "cnmarc" reads section "tree_cn" and
    // sets str_marctype "cnmarc", anything else "tree_us" and "usmarc".  A
    // second call for the loaded type reads nothing.
    void LoadColumnMapping(const QString& marctype);

    // The display cells of a record under the loaded mapping, one per display
    // column; each cell has its tabs turned into blanks and is trimmed.
    QStringList BuildCells(const colfield& record) const;

    int n_dispcols = 0;           // number of display columns
    QStringList str_dispcols;     // their captions, caption i at index i - 1
    QList<ColumnSpec> str_colmap; // their specs; empty until loaded
    QString str_marctype;         // the type whose mapping is loaded
    bool authorityWindow = false; // read from "D3950Urodir\gf_tree"
    int loadCount = 0;            // how many times the settings were read
};

// The name headings of every `tag` field of the record: the trimmed, non-empty
// data of each subfield whose code is in `codes` ("|a,|b,..."), run together
// per field, the fields joined by ";".
QString GetNameHeadingText(const colfield& record, const QString& codes, const QString& tag,
                           const QString& marctype);
