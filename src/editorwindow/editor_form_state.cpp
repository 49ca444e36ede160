#include "editorwindow/editor_form_state.h"

#include "platform/process_state.h"

namespace {
const QString kUsmarc = QStringLiteral("usmarc");
const QString kCnmarc = QStringLiteral("cnmarc");
const QString kUsmarcRus = QStringLiteral("usmarc-rus");
}  // namespace

EditorFormState::EditorFormState() {
    RecordGridContext& c = grid.context();
    c.record = &Mcolfield_allRecord;
    // Both read the window's format when they run, so they follow it.
    c.isSeparateEditField = [this](const QString& tag) { return IsSeparateEditField(Ms_marcstring, tag); };
    c.stampEntryDate = [this](colfield& record, const QString& tag) {
        return StampEntryDateInGrid(grid, record, Ms_marcstring, tag);
    };
    SyncGridContext();
}

void EditorFormState::SyncGridContext() {
    RecordGridContext& c = grid.context();
    c.marcType = Ms_marcstring;
    c.language = n_language;
    c.colours = RecordGridColours::FromAppState();
}

void EditorFormState::ResetEditState() {
    str_pinyinbuf.clear();
    str_exportfile.clear();
    str_filename.clear();
    str_authoritytag.clear();
    flag_gridedit = 0;
    flag_forediting = -1;
    str_authoritycontent.clear();
    node_authority = 0;
    aatempfield = colfield();
    grid.Edit().changed = 0;
    flag_editing = 0;
    str_editid.clear();
    flag_newrow = 0;
    flag_newrowgrid = 0;
    n_material = 0;
    grid.n_editcol = 0;
    grid.n_rowkind = 0;
    flag_overwritten = 0;
    flag_closing = 0;
}

QString EditorFormState::MarcStringOfType(const QString& type) {
    if (type == kUsmarc || type == kCnmarc) return type;
    // A USMARC record catalogued in Russian keeps its format: read as CNMARC
    // its block order and 4xx parsing would rewrite it.
    if (type == kUsmarcRus) return kUsmarc;
    return kCnmarc;
}

colfield EditorFormState::ParsedCopy(const colfield& rec) const {
    colfield copy;
    copy.submarclen = 1;
    copy.marctype = Ms_marcstring;
    copy.reserve(rec.count());
    const QString nothing = QStringLiteral("nothing");
    // A record of this format keeps its subfields as they are: parsing the
    // display content again would turn a "|" in the data (the fill
    // character of coded data) into subfield marks.
    // (A field whose content was changed without its subfields is parsed
    // from the content, as the content is what it says.)
    const bool sameFormat = rec.marctype == Ms_marcstring && rec.submarclen == 1;
    for (int i = 1; i <= rec.count(); ++i) {
        const field& f = rec.Item(i);
        if (sameFormat && f.subfields && f.content.trimmed() == f.contentrefresh().trimmed()) {
            // Placed as append places it, then the field as it stands.
            if (field* placed = copy.append(f.id, f.indicator, QString(), Ms_marcstring, nothing)) *placed = f;
        } else {
            copy.append(f.id, f.indicator, f.content, Ms_marcstring, nothing);
        }
    }
    return copy;
}

void EditorFormState::FillRecordCopies(const colfield& rec) {
    Mcolfield_allRecord = ParsedCopy(rec);
    col_origrecord = ParsedCopy(rec);
    col_serverrecord = ParsedCopy(rec);
    col_savedrecord.reset();
}

void EditorFormState::ReadOpenRequest(const EditorOpenRequest& request) {
    // A window that serves a freed slot starts as a new one would.
    // The grid lets go of the old record's fields and of the nodes the last
    // window remembered before the record goes.
    grid.SetupEditorGrid(0);
    grid.node_current = nullptr;
    grid.node_curfield = nullptr;
    grid.node_lastsub = nullptr;
    grid.n_currow = 0;
    grid.n_editrow = 0;
    grid.n_editcol = 0;
    grid.n_savedcolor = 0;
    grid.holder = CurrentRowHolder();
    grid.SetStatusText(QString());
    // The window's view and the shared clipboard stay.
    EditorView* windowView = view;
    const FieldClipboard* sharedClipboard = clipboard;
    static_cast<EditorFormVariables&>(*this) = EditorFormVariables();
    view = windowView;
    clipboard = sharedClipboard;

    ResetEditState();
    n_vocabmenu = 0;
    str_reporttext.clear();
    const bool handedOver = request.HandsOverRecord();
    flag_haverecord = handedOver ? -1 : 0;
    flag_kindbyopener = flag_haverecord;
    str_openertype = request.marcType;
    flag_origin = request.original ? -1 : 0;
    flag_spansubfields = -1;
    str_sourcehost = request.sourceHost;
    str_sourcedb = request.sourceDb;
    MarcClass = request.marcClass;
    flag_forediting = request.forEditing ? -1 : 0;
    str_editid = request.editId;
    n_recordid = request.recordId;
    // An opener that names no file means the one chosen now.
    db_record = request.recordId == 0 ? nullptr : request.localDb ? request.localDb : AppState().db_local;

    if (!handedOver) {
        SyncGridContext();
        return;
    }

    Ms_marcstring = MarcStringOfType(request.marcType);
    if (request.record) FillRecordCopies(*request.record);
    else FillRecordCopies(colfield());

    // The format index and the cataloguing language the format implies; the
    // detection from the record's own fields refines the language later.
    n_marcformat = Ms_marcstring == kUsmarc ? 0 : 1;
    if (request.marcType == kUsmarcRus) n_language = 3;
    else n_language = n_marcformat == 0 ? 1 : 0;
    SyncGridContext();
}
