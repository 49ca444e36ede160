#pragma once
// The local-records list of a search window (a window in the LocalRecords
// mode): the user's own table_marc rows or the rows waiting for this user's
// proof-reading, shown a page at a time in the window's rows, coloured by
// status; the jump to a record number, the refresh, and the export of the
// marked rows into a record file.
//
// One LocalRecordsPages is attached to each window that lists local rows
// (SearchWindowContext::Attached); the window's context gives it the rows,
// the batch and jump boxes and the record view.  A local row is held with
// its record, record number (the number column), owner and status.
#include "localdb/local_record_list.h"
#include "searchwindow/search_window_context.h"

#include <memory>

class LocalRecordsPages {
public:
    explicit LocalRecordsPages(SearchWindowContext& window);
    ~LocalRecordsPages();

    // The list on show; null before a list was read or after an empty one.
    LocalRecordList* list() const { return m_list.get(); }
    // The list the window shows: its own records or the records to proof-read.
    LocalListKind kind() const;
    // The local database file the listed rows were read from: every command
    // on a listed row acts on that file, also after another file has been
    // chosen for the program.  Before a list is read, the file chosen now
    // (RequireLocalDatabase, which throws when none is open).
    std::shared_ptr<Database> rowsDatabase() const;

    // Reads the list of the window's kind from `from` (null: the file chosen
    // now) and shows its first page; an empty list says "没有记录" and leaves
    // the rows empty.  A database failure throws.
    void ListLocalRecords(std::shared_ptr<Database> from = nullptr);
    // Lays the rows out again and shows the list's current page, coloured by
    // status, its range in the batch box; the first row is selected and its
    // record shown.  A row deleted since the list was read says
    // "记录被删除"; any other database failure ends its row without a word.
    // A record that fails to read, or holds bytes its character set does not
    // define, is told in a box naming the row ("记录5出错（…）"); illegal tags
    // are not told (the import named them once).
    void ShowLocalPage();

    // Paging: the next or previous page (nothing at either end, nor before a
    // list is laid out; each ends a pending download or jump); the page
    // that begins at the record number typed into the jump box
    // ("输入的序号不是数字", "没找到该记录"); the page again as the table
    // holds it now (a page of more than one row).
    void NextPage();
    void PreviousPage();
    void Jump();
    void Refresh();
    // Reads the list again after rows were added elsewhere (an import): the
    // page on show, or the first page, with the rows there are now; an
    // empty list leaves an empty grid.
    void ListAgain();

    // Exports the marked rows (as stored, converted for the file) into a
    // record file chosen in the save dialog "下载" (the chosen type gives the
    // name its ending and decides the encoding); a change of MARC type asks
    // "marc类型不同，是否停止导出".  The file is written whole or not at all.
    // A row that cannot be written is passed over; after the run one box
    // names every such row with why ("记录5（…）没有导出。"), and one the rows
    // written without the fields of their illegal tags (IllegalFieldsMessage).
    void ExportMarkedRows();

    int n_transfercount = 0;  // records exported (or printed) by the last command

private:
    // The start of the paging commands: ends a pending download or jump;
    // false when there is no list laid out to page.
    bool BeginPaging();
    void ShowLocalRow(const LocalListRow& row);

    SearchWindowContext& m_window;
    std::unique_ptr<LocalRecordList> m_list;
};

