#pragma once
// What an opener asks of a new editor window (bibliographic or authority):
// how the window starts and, for a record handed over, the record and where
// it came from.  The opener fills one and passes it to OpenEditorWindow or
// OpenAuthorityEditorWindow (shell/ui/window_openers.h); the window reads it
// once, at its load step, and keeps what it needs as its own state, so a
// window opened later never changes an earlier one.  Which slot of the
// window table the window takes is the opener's business.
#include <QString>

#include <memory>

class Database;
class colfield;

struct EditorOpenRequest {
    // How the window starts.
    enum class Start {
        DefaultTemplate,   // the default template (the program's when none is set)
        ChosenTemplate,    // the template the user picks in the chooser
        RecordFile,        // a record file the user picks
        HandedOverRecord,  // `record`, handed over by the opener
    };
    Start start = Start::DefaultTemplate;

    std::shared_ptr<const colfield> record;  // the record handed over (read once, at load)
    QString marcType;         // its type word ("usmarc", "cnmarc", "usmarc-rus" ...)
    bool original = false;    // opened for original cataloguing (原编)
    QString sourceHost;       // the host the record came from
    QString sourceDb;         // that host's database
    int marcClass = 0;        // the class number the server gave the record
    QString editId;           // editid of the local-database row the record came from
    int recordId = 0;         // recordid of that row (0 none)
    std::shared_ptr<Database> localDb;  // the local database file that row is in
    bool forEditing = false;  // the user's own record (else opened for proof-reading)
    bool newAuthorityRecord = false;  // a new authority record from the default authority template
    bool templateEditing = false;     // an authority window that edits a template

    // A record handed over by the opener.
    static EditorOpenRequest HandedOver(std::shared_ptr<const colfield> record, const QString& marcType) {
        EditorOpenRequest r;
        r.start = Start::HandedOverRecord;
        r.record = std::move(record);
        r.marcType = marcType;
        return r;
    }
    // A window that starts from a template or a record file.
    static EditorOpenRequest Starting(Start start, bool original = false) {
        EditorOpenRequest r;
        r.start = start;
        r.original = original;
        return r;
    }

    bool HandsOverRecord() const { return start == Start::HandedOverRecord; }
};
