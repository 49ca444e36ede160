#pragma once
// The local-records side of a search window (flag_localwin -1): the list of
// the user's own table_marc rows or of the rows waiting for proof-reading,
// its pages coloured by status, the jump to a record number and the
// refresh, opening a row in a new editor, the popup menu of the grid, the
// export and print of marked rows and the refusal to save them again.
//
// One LocalRecordsWindow belongs to each search window (a child object made
// on first use, LocalRecordsOf); the list commands "查看临时库记录" and
// "校对临时库记录" work in every search window and open a local-records
// window from a remote one.  InstallLocalRecordsCommands registers the
// set-up that connects them to every new search window.
//
// Grid row of a local record (N display columns): 0 recordid, 1..N the
// display cells, N+1 the row's slot k (record in col_records slot k - 1),
// N+2 editid, N+3 the MARC type T, N+4 empty, N+5 recordid, N+6 the mark.
#include "editorwindow/ui/record_printer.h"
#include "localdb/local_record_list.h"

#include <QColor>
#include <QObject>

#include <memory>

class frmqueryresult;
class QAction;
class QMenu;

class LocalRecordsWindow : public QObject {
    Q_OBJECT
public:
    explicit LocalRecordsWindow(frmqueryresult& window);
    ~LocalRecordsWindow() override;

    frmqueryresult& window() const { return m_window; }
    // The list on show; null before a list was read or after an empty one.
    LocalRecordList* list() const { return m_list.get(); }
    LocalListKind kind() const;

    // Reads the list of the window's kind (flag_ownrecords) and shows its
    // first page.  Every caller passes 0 and 0 (the whole list).
    void ListLocalRecords(int mode = 0, int recordid = 0);
    // Lays the grid out again and shows the list's current page (paging,
    // jump, refresh; and after rows were deleted).
    void ShowLocalPage();
    // Writes one row of the page into grid row index + 1 and colours it; a
    // vanished row says "记录被删除".
    void ShowLocalRow(const LocalListRow& row, int index);
    // Writes the row's grid row (row 1 when flag_firstrow is set, else
    // appended) and keeps its record; returns the grid row, 0 when none was
    // written (no record text, a full page).
    int AddLocalGridRow(const LocalListRow& row);
    // Selects row 1 and shows its record (end of a page).
    void SelectFirstRow();
    // Highlights a grid row (the row painted before gets its status colour
    // back) and shows its record.
    void ShowRow(int row);

    // A click in the header row: the rows sorted by the columns from
    // `column` to the last display column; the highlighted row stays
    // highlighted where it went.
    void SortRows(int column);

    // Commands.
    void mnueditrecord_Click();
    void mnuCheckData_Click();
    void NextPage();
    void PreviousPage();
    void Jump();
    void Refresh();
    // Double click or Enter on the current row: "是否编辑记录？", then a new
    // editor on the row.
    void OpenCurrentRow();
    void mnusavetodb_Click();
    void mnuExport_Click();
    void mnuPrint_Click();

    // The grid rows whose mark column holds "*" (1-based grid rows).
    QList<int> MarkedRows() const;
    // Hidden cells of a grid row.
    QString RowEditid(int row) const;
    int RowRecordid(int row) const;

    // -1: the next row is written into grid row 1; 0: rows are appended.
    int flag_firstrow = 0;
    int n_selslot = 0;  // slot k of the selected row's record
    int n_selrow = 0;   // the highlighted grid row (0 none)
    QColor n_selrowcolor;  // its back colour before it was highlighted

    int n_transfercount = 0;  // records exported or printed by the last command
    // Where the print command prints (empty: the default printer).
    RecordPrintOptions printOptions;
    // The export file chosen last (the save dialog starts from it).
    QString str_exportfile;

    // The grid's popup menu (right button): 删除, 查看, 下载.
    QMenu* mnupop = nullptr;
    QAction* popdelete = nullptr;
    QAction* popshow = nullptr;
    QAction* popdownload = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor StatusColour(int status) const;
    void ClearGrid();
    void MarkRow(int row);

    frmqueryresult& m_window;
    std::unique_ptr<LocalRecordList> m_list;
};

// The window's local-records side (made on first use).
LocalRecordsWindow& LocalRecordsOf(frmqueryresult& window);

// Registers the set-up that connects the local-records commands to every new
// search window (start-up; tests call it directly).  Runs once.
void InstallLocalRecordsCommands();
