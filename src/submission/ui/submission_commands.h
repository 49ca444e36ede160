#pragma once
// The submission subsystem's commands in the editor and search windows
// (registered once at start-up by the application):
//
// editor window
//   ResubmitAsUpdate   Ctrl+F: sends a union record as an update whatever its
//                      099 $b asked for (the submission command mnuSubmit
//                      sends it), then gives the 099 its $b back;
//   DelRecord          the deletion request of the record (web page window);
//   ReportRecord       the problem report of the record (web page window);
//   pop_ReportRecord   adds the current field's label to the window's report
//                      text and lets the cataloguer edit it (frmReport);
//   mnu_replace        the overwrite command: the record takes the identity
//                      of the union record open in another editor;
//   pop_HelpMarc       the MARC 21 page of the current field;
//   pop_RDAtoolkit     the RDA Toolkit's guidance for the current field or
//                      subfield;
// search window
//   MergeRecord        the merge request of the marked union records;
//   DelRecord          the deletion request of the marked union records.
#include "submission/record_requests.h"
#include "submission/source_fields.h"

class EditorWindowContext;
class SearchWindowContext;

void RegisterSubmissionCommands();

// The members of an editor window the source-field steps read: its working
// and server copies, format, language and material, and its grid.
SourceFieldsWindow SourceFieldsWindowOf(EditorWindowContext& w);

// Shows the request's page in the web page window (FormNotify1).
void ShowWebRequest(const WebRequest& request);

// The marked rows of a search window as the merge and deletion requests
// read them, and whether the window may ask (a remote window whose search
// command is enabled).
QList<MarkedResultRow> MarkedResultRows(SearchWindowContext& w);
bool SearchWindowMaySendRequests(SearchWindowContext& w);
