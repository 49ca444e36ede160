#pragma once
// A seeded random-input run over shown editor windows (two bibliographic
// editors or two authority windows on the same record, the run switching
// between them): real key and mouse events drawn from what a cataloguer
// uses, sent to the shown window -- keys, text through the input method,
// text pasted from other programs, clicks on the grid, the tree and the
// authority window's strip, the grid's and the tree's popups, the menus and
// the toolbar by mouse, resizes of the frame and the window, text that
// comes to the open editor without a key (dropped from another program, the
// X selection pasted by a middle click, an input method's commit alone or
// replacing characters around the caret) -- every
// message and input box answered by clicking the shown box, every other
// dialog a button or Esc, all drawn from the same seed.  After each event
// the run checks that no handler showed an error box (whether it caught the
// error itself or the application's guard did); that what was typed landed
// where it was typed -- an edit that ended, by a key, a click or a command,
// is stored in the field and subfield its editor belonged to as a commit
// makes it (each character as the run followed the editor's own report of
// its changes), or was refused with a box or given up, and no other field
// changed but those its rules derive, by their tags (monkey_landing.h);
// that a command changed no field but the edit's, where the edit reaches,
// and those the command reaches (the field under the cursor, its own tags,
// pinyin subfields, the record shown anew); that only a box refusing the
// typing explains typing dropped, and only the text it refused; that no
// popup stays up once the event's own were answered; that
// each record holds one leader and a non-repeatable tag once; that each
// window shows its record -- every cell of its grid outside the one open
// cell editor (tag, indicators, content, subfield code and data, the leader
// row, the cells a row leaves blank), the rows in the tree's order, each
// line of its tree -- and that the open editor shows a cell; that each
// record writes and reads back as ISO 2709; that what its 保存 would write
// reads back as the record and the leader row; that a file or row of the
// local database a save wrote holds the record (a row of another record
// is never written over); and that a window takes its record for saved
// exactly when it holds what it last saved.  The
// first fault ends the run and is reported with the seed
// and the events that led to it; only delivered events are counted and kept,
// so sending the kept events again gives the same fault.
//
// Sent again, the kept events stand the windows as they stood after each of
// them when drawn (the run compares a dump of grid, record, cursor, focus
// and scroll after every event, and reports where it first drifted).  What
// the drawn run decided on the spot goes with the event: the window made
// active when a key found the focus gone, the click into the grid such a key
// needed (the key following at once), the answers given to the boxes,
// dialogs, popups and prompts it opened.  What the clock would decide is
// settled the same way in every run: a box is answered once it is up in
// front, a popup before the next input, the tree's scroll to a clicked line
// (due half a second after the click) is made before the next event,
// letters typed into the tree search on from the letters before however
// far apart they came, the pointer starts each run at the same place, and
// a lookup's answer is waited for.
//
// What is left out, and why: the popup's two web help items and the help
// menu (an outside web site in the browser view); the menu items and toolbar
// keys that leave the window (a new query or record window, settings
// windows, closing, exit, printing, submitting to a catalogue host); a file
// to open is never chosen (the answer is cancel: another record is not this
// window's editing); the file dialogs are answered behind the interface
// (the chosen name is the run's folder); catalogue hosts point at a port
// where nothing listens, so a lookup is refused the same way on every
// machine, and the wide mix leaves Ctrl+L out (the refusal comes at a time
// no run decides, and rewrites the field when it comes; the narrow mix,
// which has it, waits for the refusal before its next event).  A seed gives
// the same run every time: nothing waits on the clock.
//
// Used by the window tests (a few seeds) and by tools/monkey_editors (as
// many seeds and events as asked).  It reports; it asserts nothing itself.
#include "monkey_landing.h"
#include "ui_input.h"

#include "app/app_wiring.h"
#include "authority/authority_editor.h"
#include "authority/authority_window_commands.h"
#include "authority/ui/Formgf.h"
#include "config/record_settings.h"
#include "editor/cell_commit.h"
#include "editor/cell_events.h"
#include "editor/field_clipboard.h"
#include "editor/grid_edit.h"
#include "editor/record_grid.h"
#include "editor/subfield_text.h"
#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_control.h"
#include "editor/ui/record_grid_views.h"
#include "editorwindow/editor_open_request.h"
#include "editorwindow/editor_window_commands.h"
#include "editorwindow/record_files.h"
#include "localdb/record_store.h"
#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/editor_frame.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/ui/guarded_application.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"
#include "records/holdings_filter.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/leader_field.h"
#include "records/record_file_writer.h"
#include "records/record_model.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "wait_limits.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSocketNotifier>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStyleHints>
#include <QTcpServer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <utility>

#include <sys/stat.h>

namespace monkey {

// The window a run drives, reached through what both editor windows have.
struct Target {
    EditorFrame* window = nullptr;        // the editor window (its MDI child around it)
    QAbstractItemView* grid = nullptr;    // fg3
    QTreeView* tree = nullptr;            // tvwdb
    std::function<RecordGrid&()> model;   // the grid and tree model
    std::function<colfield&()> record;    // the working record
    std::function<QString()> marcType;    // "usmarc" or "cnmarc", for writing the record
    // The grid row of the inserted row that waits for its tag (no node
    // yet), or 0 when none waits.
    std::function<int()> waitingRow;
    // Control keys of this window (letters).
    QString ctrlLetters;
    // The authority window (its grid draws a record's text as it stands).
    bool authority = false;
    // The settings its 保存 writes a record file with (the holdings filter).
    std::function<RecordFileSettings()> fileSettings;
    // The in-grid editors that may be open over a cell of its grid.
    std::function<QList<QWidget*>()> cellEditors;
    // Texts another program may leave on the clipboard for this window's
    // record, besides those every run's may (ClipboardTexts).
    QStringList clipboardTexts;
};

inline Target BibliographicTarget(Formbm& w) {
    Target t;
    t.window = &w;
    t.grid = w.fg3;
    t.tree = w.tvwdb;
    t.model = [&w]() -> RecordGrid& { return w.state.grid; };
    t.record = [&w]() -> colfield& { return w.state.Mcolfield_allRecord; };
    t.marcType = [&w] { return w.state.Mcolfield_allRecord.marctype; };
    t.waitingRow = [&w] { return w.state.flag_newrow == -1 ? w.state.n_newrow : 0; };
    t.ctrlLetters = QStringLiteral("AZDSEPL");
    t.fileSettings = [&w] { return RecordFileSettingsFromSettings(w.state.Ms_marcstring, w.state.n_language); };
    t.cellEditors = [&w] {
        auto* c = qobject_cast<RecordGridControl*>(w.fg3);
        return c && c->EditorWidget() ? QList<QWidget*>{c->EditorWidget()} : QList<QWidget*>{};
    };
    return t;
}

inline Target AuthorityTarget(Formgf& w) {
    Target t;
    t.window = &w;
    t.grid = w.fg3;
    t.tree = w.tvwdb;
    t.model = [&w]() -> RecordGrid& { return w.recordGrid(); };
    t.record = [&w]() -> colfield& { return w.editor->col_record; };
    t.marcType = [&w] { return w.editor->str_marctype; };
    t.waitingRow = [&w] { return w.editor->flag_newrow == -1 ? w.editor->n_newrow : 0; };
    t.ctrlLetters = QStringLiteral("AZDSEPL");
    t.authority = true;
    // 保存 writes the record as it stands: no holdings filter.
    t.fileSettings = [] { return RecordFileSettings(); };
    // Full-screen editing lays its text editor and code list over a cell.
    t.cellEditors = [&w] {
        QList<QWidget*> open;
        for (QWidget* e : {w.Pictext, static_cast<QWidget*>(w.Combo1)})
            if (e && !e->isHidden()) open << e;
        return open;
    };
    return t;
}

// One event as sent, so that a run can be sent again (and cut down to the
// events its fault needs).
struct Event {
    enum Kind {
        Key,          // a key (text: its name; clip: a text another program copied first)
        InputMethod,  // text committed through the input method
        GridClick,    // row, col; clicks 1, 2 (double) or -1 (right)
        TreeClick,    // the tree line showing text (the row-th of them); clicks 1 or 2
        TreePopup,    // a right click on that tree line: its popup
        BoxClick,     // a click on the window's box named text (the authority strip's)
        MenuItem,     // the frame's menu bar, then the window's menu item named text, by mouse
        ToolKey,      // the toolbar key named text, by mouse
        Resize,       // clicks 0: the frame to row x col; 1: the window restored to row x col; 2: maximised
        Switch,       // clicks 0: this window brought back to the front; else the other window of the pair made active
        Drop,         // text dropped from another program onto the open text editor, at row, col (percent of its width, height)
        MiddleClick,  // the X selection (text) pasted by a middle click on the open text editor, at row, col (percent)
    } kind = Key;
    static constexpr int kKinds = MiddleClick + 1;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods;
    QString text;     // the key's name, the input-method text, the tree line's text, a box, item or key name
    QString clip;     // for a key: put on the clipboard just before it (empty: the clipboard as it is)
    int row = 0;      // grid row, or which of the tree's visible lines with that text, or a width; an input
                      // method's text: where the text it replaces begins, counted from the caret (0 or less)
    int col = 0;      // grid column, or a height; an input method's text: how many characters it replaces
    int clicks = 1;   // 1 click, 2 double click, -1 right click; the kind of a resize
    // What the drawn run decided around the event, kept with it so that
    // sending it again decides the same.
    bool activate = false;     // the window was made active just before it (a key found the focus gone)
    bool keyNext = false;      // a click into the grid a key needed (the focus had gone): the key followed at once
    std::vector<int> answers;  // the choices answering what it opened (boxes, dialogs, popups, prompts), in order
    QString landed;            // where it landed: the widget a key went to, the point a click hit
    QString after;             // the windows as they stood after it (grid, record, cursor, focus, scroll)
};

// What a run found.
struct Report {
    quint32 seed = 0;
    int events = 0;          // events sent (delivered)
    int dialogs = 0;         // modal dialogs answered, message and input boxes among them
    int prompts = 0;         // file and colour dialogs (narrow mix: boxes too) answered behind the interface
    int popupItems = 0;      // popup menu items chosen
    QString fault;           // empty when none
    QStringList lastEvents;  // the events up to the fault, the last of them last
    std::vector<Event> sent; // every event sent, in order
    // A run of events sent again: the first of them after which the windows
    // stood otherwise than when they were first sent ("event N: ..."), or
    // empty when they stood the same after every one.
    QString drift;
    bool ok() const { return fault.isEmpty(); }
    // How many of the sent events were of each kind (Event::Kind).
    std::array<int, Event::kKinds> KindCounts() const {
        std::array<int, Event::kKinds> n{};
        for (const Event& e : sent) ++n[e.kind];
        return n;
    }
    static const char* KindName(int kind) {
        static const char* kNames[] = {"keys", "input-method texts", "grid clicks", "tree clicks", "tree popups",
                                       "box clicks", "menu items", "toolbar keys", "resizes", "window switches",
                                       "drops", "middle-click pastes"};
        return kNames[kind];
    }
    QString Describe() const {
        QString s = QStringLiteral("seed %1: %2 events, %3 dialogs, %4 answered behind the interface, %5 popup items")
                        .arg(seed)
                        .arg(events)
                        .arg(dialogs)
                        .arg(prompts)
                        .arg(popupItems);
        if (!ok()) s += QStringLiteral("\nFAULT after event %1: %2\nlast events:\n  %3")
                            .arg(events)
                            .arg(fault, lastEvents.join(QStringLiteral("\n  ")));
        return s;
    }
};

// An error box: what the shared error reporter shows for a numbered error
// ("错误 9", "错误 9：Subscript out of range", or a number's own text),
// whether the handler caught the error or the application's guard did.  The
// writer's refusal of a character the character set cannot hold, of a field
// or record over the ISO 2709 limits and of a leader it cannot write are its
// answers to what was typed, not faults.
inline bool IsErrorBox(const QString& text) {
    static const QRegularExpression answer(QStringLiteral(
        "^错误 [56]：(字段 \\S+ 中的字符 .* 无法用字符集|字段 \\S+ 长 \\d+ 字节，超过 ISO 2709 的上限|"
        "记录长 \\d+ 字节，超过 ISO 2709 的上限|记录头标中的字符)"));
    static const QRegularExpression numbered(QStringLiteral("^错误 \\d+(：|$)"));
    if (answer.match(text).hasMatch()) return false;
    if (numbered.match(text).hasMatch()) return true;
    for (int n : {ErrNo::OutOfMemory, ErrNo::FileNotFound, ErrNo::FileAlreadyOpen, ErrNo::PathFileAccess,
                  ErrNo::PathNotFound, ErrNo::ObjectNotSet, ErrNo::DuplicateKey, ErrNo::DbFileNotFound,
                  ErrNo::TableNotFound})
        if (text == ErrorMessageText(n)) return true;
    return false;
}

// A box that answers what was typed into a cell or a box of an editor
// window: a commit's refusal of it (the field rules' messages, a tag,
// indicators, subfield code or content the editors cannot store, a right
// the user has not) or the authority window's question whether to keep the
// changed cell.  Only such a box explains typing the record does not hold
// once its edit ended; any other box shown meanwhile (a save's message, a
// command's question) explains nothing of it.
inline bool IsTypingRefusal(const QString& text) {
    // The editors' message table: a tag or code without rules (3, 4), a
    // repeat the rules forbid (6, 7), no right to change it (22), the
    // questions about a changed tag, code, indicators or content (23-26),
    // content that does not begin with a bar (46), a tag the field's data
    // does not fit (57).
    for (int n : {3, 4, 6, 7, 22, 23, 24, 25, 26, 46, 57})
        if (text == Message(n)) return true;
    // The indicator rule's message names the tag and the values allowed.
    if (text.contains(Message(17))) return true;
    if (text == kControlCharactersRefused) return true;
    for (const QString& marc : {QStringLiteral("usmarc"), QStringLiteral("cnmarc")})
        if (text == LeaderTooLongMessage(marc)) return true;
    // The refused bar and character stand where the message has its place
    // holder.
    const QString before = kSubfieldCodeRefused.section(QStringLiteral("%1"), 0, 0);
    const QString after = kSubfieldCodeRefused.section(QStringLiteral("%1"), 1);
    if (text.startsWith(before) && text.endsWith(after) && text.size() > before.size() + after.size()) return true;
    // The commits' own words where the program keeps no constant of them:
    // content whose subfields cannot be read, the union catalogue's 099,
    // a new field or subfield with no place to go.
    static const QStringList kCommits = {
        QStringLiteral("字段内容有误，无法识别子字段"), QStringLiteral("不可添加099字段!"),
        QStringLiteral("请选择添加字段的位置"), QStringLiteral("请选择添加子字段的位置")};
    return kCommits.contains(text);
}

// The events a run draws from.  Wide: everything the header lists, on two
// windows of a kind.  Narrow: the mix of the earlier runs, so that the seeds
// that found faults with it draw the same events again -- keys (letters,
// digits, "|", Space, Backspace, Enter, Esc, Tab, arrows, the window's Ctrl
// keys), Chinese through the input method, grid and tree clicks, the grid's
// popup, on one window, the message and input boxes answered behind the
// interface (an error box among them still counts).
enum class Mix { Wide, Narrow };

// In the wide mix, message and input boxes are the real ones, shown and
// answered by a click on the shown box (the run's dialog answerer); in the
// narrow one they are answered behind the interface by a choice drawn from
// the prompts' generator, `errorBox` takes the first error box and `texts`
// the text of each box.  A file dialog is answered behind the interface,
// cancelled or given a file in `folder`, a colour dialog cancelled.
class ShownBoxPrompts : public UserPrompts {
public:
    // `pick(n)` chooses one of n answers.
    ShownBoxPrompts(Mix mix, std::function<int(int)> pick, QString folder, int& count, QStringList& log, QString& errorBox,
                    QStringList& texts)
        : m_behind(mix == Mix::Narrow), m_pick(std::move(pick)), m_folder(std::move(folder)), m_count(count), m_log(log),
          m_errorBox(errorBox), m_texts(texts) {}

    MsgResult MsgBox(const QString& text, int style, const QString& title) override {
        if (!m_behind) return m_shown.MsgBox(text, style, title);
        if (m_errorBox.isEmpty() && IsErrorBox(text)) m_errorBox = text;
        m_texts << text;
        static const QList<QList<MsgResult>> kButtons = {
            {vbOK}, {vbOK, vbCancel}, {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel}, {vbYes, vbNo}, {vbRetry, vbCancel}};
        const QList<MsgResult>& offered = kButtons.value(style & 7, kButtons.first());
        const MsgResult answer = offered.at(Pick(offered.size()));
        Note(QStringLiteral("box \"%1\" -> %2").arg(text.left(60)).arg(int(answer)));
        return answer;
    }
    std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) override {
        if (!m_behind) return m_shown.InputBox(prompt, title, defaultText);
        if (Pick(2) == 0) {
            Note(QStringLiteral("input \"%1\" -> cancel").arg(prompt.left(40)));
            return std::nullopt;
        }
        const QString text = Pick(2) ? defaultText : QStringLiteral("a1");
        Note(QStringLiteral("input \"%1\" -> \"%2\"").arg(prompt.left(40), text));
        return text;
    }
    std::optional<QString> OpenFileName(const QString& title, const QString&, const QString&) override {
        Note(QStringLiteral("open file \"%1\" -> cancel").arg(title));
        return std::nullopt;
    }
    std::optional<QString> SaveFileName(const QString& title, const QString& filter, const QString&,
                                        QString* chosenFilter) override {
        if (chosenFilter) *chosenFilter = filter.section(QStringLiteral(";;"), 0, 0);
        if (Pick(2) == 0) {
            Note(QStringLiteral("save file \"%1\" -> cancel").arg(title));
            return std::nullopt;
        }
        const QString path = m_folder + QStringLiteral("/monkey%1").arg(Pick(3));
        Note(QStringLiteral("save file \"%1\" -> %2").arg(title, path));
        return path;
    }
    std::optional<quint32> ChooseColour(quint32, const QString&) override {
        Note(QStringLiteral("colour -> cancel"));
        return std::nullopt;
    }

private:
    int Pick(int n) { return m_pick(n); }
    void Note(const QString& what) {
        ++m_count;
        m_log << QStringLiteral("  (%1)").arg(what);
    }
    QtPrompts m_shown;
    bool m_behind;
    std::function<int(int)> m_pick;
    QString m_folder;
    int& m_count;
    QStringList& m_log;
    QString& m_errorBox;
    QStringList& m_texts;
};

// What the windows' grids say of their one edit under way while a run
// lives (editor/grid_edit.h): a write into a cell that shows the record from
// anything but that cell's edit (refused where it was made), and text an
// edit left in its cell after its editor closed (given up by the step that
// settles the windows after every event).  Either is a fault the check
// reports, whatever the windows show after the settle step.
class GridEditWatch {
public:
    GridEditWatch()
        : m_before(SetGridEditFaultHandler([this](const GridEditFault& f) {
              if (m_fault.isEmpty()) m_fault = f.Describe();
          })) {}
    ~GridEditWatch() { SetGridEditFaultHandler(m_before); }
    GridEditWatch(const GridEditWatch&) = delete;
    GridEditWatch& operator=(const GridEditWatch&) = delete;
    // The first fault since the last call, or empty.
    QString Take() { return std::exchange(m_fault, QString()); }

private:
    GridEditFaultHandler m_before;
    QString m_fault;
};

// Hears every event the application delivers, before its receiver does
// (`seen`), while it lives; takes none of them.
class EventTap : public QObject {
public:
    explicit EventTap(std::function<void(QObject*, QEvent*)> seen) : m_seen(std::move(seen)) { qApp->installEventFilter(this); }
    ~EventTap() override { qApp->removeEventFilter(this); }
    EventTap(const EventTap&) = delete;
    EventTap& operator=(const EventTap&) = delete;

protected:
    bool eventFilter(QObject* to, QEvent* e) override {
        m_seen(to, e);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_seen;
};

class Run {
public:
    // Runs on `targets` (one window, or two of the same kind; the first is
    // active).  `folder` is where a save's answer may write files.
    Run(std::vector<Target> targets, quint32 seed, QString folder, Mix mix = Mix::Wide)
        : m_mix(mix),
          m_targets(std::move(targets)),
          m_tp(&m_targets.front()),
          m_rng(seed),
          m_answerRng(seed ^ 0x9E3779B9u),
          m_promptRng(seed ^ 0x7F4A7C15u),
          m_arrivalRng(seed ^ 0x2545F491u),
          m_folder(folder),
          m_prompts(mix, [this](int n) { return Answer(n, m_promptRng); }, std::move(folder), m_report.prompts, m_log, m_errorBox,
                    m_boxTexts) {
        m_report.seed = seed;
        m_files = FolderFiles();
        m_dbRows = DatabaseRows();
        for (const Target& t : m_targets) {
            m_windows.push_back(t.window);
            // What each window holds as it opened: nothing to lose yet.
            // A window that already takes its record for edited had edits
            // the check did not see: its word is taken until it saves or
            // opens a record.
            m_lastSaved.push_back(t.record());
            auto* opened = qobject_cast<Formbm*>(t.window);
            m_editedUnseen.push_back(opened && WorkingCopyEdited(opened->state));
            m_lastOpened.push_back(OpenedRecord(t));
            m_shownAtOpen.push_back(t.record());
            m_windowRows.push_back(WindowRow(t));
            auto* bib = qobject_cast<Formbm*>(t.window);
            m_claimed.push_back(bib ? bib->state.col_savedrecord : std::nullopt);
        }
        m_refusedEdits.resize(m_targets.size());
        // The authority window opens in full-screen editing: every other
        // seed starts by choosing the layout with the tree and the strip.
        m_startInStrip = mix == Mix::Wide && qobject_cast<Formgf*>(m_tp->window) && seed % 2 == 0;
    }

    // Sends `events` events drawn from the seed (fewer when a fault ends the
    // run).
    Report Go(int events) { return Drive(events, nullptr); }

    // Sends `events` again, as they stand (the answers to dialogs and
    // questions still drawn from the seed).
    Report Replay(const std::vector<Event>& events) {
        m_replaying = true;
        return Drive(int(events.size()), &events);
    }

    // Prints each event and the grid's state after it (for reading a
    // failing seed).
    void SetTrace(bool on) { m_trace = on; }

    // Whether the run draws text that comes to the open editor without a
    // key (TextArrival): on by default.  Off, a seed draws exactly the
    // events it drew before they were added (the seeds kept because they
    // found a fault draw what found it).
    void SetTextArrivals(bool on) { m_arrivals = on; }

    // The checks run after each event, on every window of the run; empty
    // when all hold.
    QString Check() {
        // Where the typing of the event just sent landed (nothing when the
        // check runs without one).
        const std::optional<EventStart> start = std::exchange(m_start, std::nullopt);
        // A grid's edit that wrote where it was no edit, or left its text.
        if (QString f = m_gridEdits.Take(); !f.isEmpty()) return f;
        // What a save of the driving window wrote (a file, a row of the
        // local database) holds its record; it is what the window has saved.
        const size_t driving = size_t(m_tp - &m_targets.front());
        m_wrote = false;
        QString saved = CheckWrittenFiles();
        if (saved.isEmpty()) saved = CheckDatabaseRows();
        if (!saved.isEmpty()) return m_targets.size() > 1 ? saved + QStringLiteral(" (window %1)").arg(driving + 1) : saved;
        for (size_t i = 0; i < m_targets.size(); ++i) {
            const Target& t = m_targets[i];
            QString f = start ? CheckWhereTypingLanded(*start, i) : QString();
            if (f.isEmpty() && start && start->changesRecord) f = CheckWhatCommandsChanged(*start, i);
            if (f.isEmpty()) f = RecordHoldsFault(t.record(), t.model().context().marcType);
            if (f.isEmpty()) f = CheckTree(t);
            if (f.isEmpty()) f = CheckGridAndRecord(t);
            if (f.isEmpty()) f = CheckStrip(t);
            if (f.isEmpty()) f = CheckIso2709(t);
            if (f.isEmpty()) f = CheckSave(t);
            if (f.isEmpty()) {
                // Another record shown in its place (a template, a file,
                // the record as it was opened): nothing of it to lose yet.
                const colfield opened = OpenedRecord(t);
                if (!SameRecordFields(opened, m_lastOpened[i])) {
                    m_lastOpened[i] = opened;
                    m_shownAtOpen[i] = t.record();
                    NoteSaved(i, t.record());
                } else if (ShowsOpenedRecord(t, m_shownAtOpen[i])) {
                    // The same record opened again (a template switched to
                    // twice): what it shows is what the window opened with.
                    NoteSaved(i, t.record());
                }
                f = CheckSavedClaim(i, i == driving && m_wrote);
                if (f.isEmpty()) f = CheckKnowsChanges(t, m_lastSaved[i], m_editedUnseen[i]);
            }
            if (!f.isEmpty()) return m_targets.size() > 1 ? f + QStringLiteral(" (window %1)").arg(i + 1) : f;
        }
        return {};
    }

private:
    Report Drive(int events, const std::vector<Event>* replay) {
        UserPrompts* previous = SetPrompts(&m_prompts);
        // What input reaches which text editor as the run sends it.
        const EventTap tap([this](QObject* to, QEvent* e) { InputReached(to, e); });
        QTimer answerer;
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [this] { AnswerWhatIsOpen(); });
        answerer.start();
        // Letters typed into the tree search its lines, the search going on
        // from the letters before unless the keys came further apart than
        // the keyboard's input interval: here they never do, whatever the
        // clock says between them.
        const int inputInterval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(std::numeric_limits<int>::max());
        GuardedApplication* app = GuardedApplication::guarded();
        const int caughtBefore = app ? app->caughtCount() : 0;
        if (!app) m_report.fault = QStringLiteral("the application object is not the guarded one");
        if (m_report.ok()) m_report.fault = Check();
        size_t next = 0;
        int undelivered = 0;
        while (m_report.ok() && m_report.events < events) {
            if (std::any_of(m_windows.begin(), m_windows.end(), [](const QPointer<EditorFrame>& w) { return !w || w->Unloaded(); })) {
                m_report.fault = QStringLiteral("a window closed");
                break;
            }
            bool delivered = false;
            const Event* again = nullptr;
            bool lookupOpen = !LookupWindows().isEmpty();
            if (replay) {
                if (next >= replay->size()) break;
                again = &(*replay)[next++];
                delivered = Send(*again);
                // The key that needed the click came at once in the drawn
                // run: nothing settles before it.
                if (delivered && again->keyNext) continue;
            } else {
                delivered = Send(Draw());
                // Nothing a drawn event could reach (a window with no cell,
                // line or key in sight) for this long: the window is stuck.
                if (!delivered && ++undelivered > 200) m_report.fault = QStringLiteral("no event reaches the window");
            }
            if (!delivered) continue;
            undelivered = 0;
            lookupOpen = lookupOpen || !LookupWindows().isEmpty();
            if (m_trace) Trace();
            // A popup the event opened is the next thing the cataloguer deals
            // with, once it is up in front: the activation the window system
            // sends for it is handled before it is answered (handled after
            // it closed, the offscreen platform's took the focus from the
            // editor its item had just opened, which no desktop does).
            AnswerOpenPopups();
            // A message box or popup closed: the window is active again, its
            // focus where it was, as a window manager leaves it (the
            // offscreen platform can leave none, or the closed code list's,
            // active).
            if (m_tp->window && !(QApplication::activeWindow() && QApplication::activeWindow()->isVisible()) &&
                !QApplication::activePopupWidget() && !QApplication::activeModalWidget())
                QApplication::setActiveWindow(m_tp->window->window());
            QApplication::processEvents();
            if (Standing()) WaitForLookups(lookupOpen);
            if (Standing()) SettleViews();
            // A popup the event's own work opened late (a queued call) is
            // the event's, answered as the others; one still up after that
            // was left over the window by the program, and nobody asked for
            // it: the next input would land on it.
            AnswerOpenPopups();
            QApplication::processEvents();
            const QString leftUp = PopupLeftUp();
            if (Standing()) FollowAfterEvent();
            if (app && app->caughtCount() != caughtBefore)
                m_report.fault = QStringLiteral("an exception reached the application's guard: ") + app->lastCaught();
            else if (!m_errorBox.isEmpty())
                m_report.fault = QStringLiteral("an error box %1 was shown: \"%2\"")
                                     .arg(m_errorBox.section(QStringLiteral("："), 0, 0), m_errorBox);
            else if (std::any_of(m_windows.begin(), m_windows.end(), [](const QPointer<EditorFrame>& w) { return !w || w->Unloaded(); }))
                m_report.fault = QStringLiteral("a window closed");
            else if (!m_stuck.isEmpty())
                m_report.fault = m_stuck;
            else if (!leftUp.isEmpty())
                m_report.fault = leftUp;
            else
                m_report.fault = Check();
            // How the windows stand, kept with the event; sent again, they
            // stand the same after it, or the run drifted there.
            Event& kept = m_report.sent.back();
            kept.after = Standing() ? State() : QStringLiteral("a window closed");
            if (m_trace && !m_report.ok()) std::fprintf(stderr, "    the windows at the fault:\n%s", qPrintable(kept.after));
            if (again && m_report.drift.isEmpty() && kept.after != again->after)
                m_report.drift = QStringLiteral("event %1 (%2): %3").arg(m_report.events).arg(m_log.isEmpty() ? QString() : m_log.last(), FirstDifference(again->after, kept.after));
        }
        KeepAnswers();
        answerer.stop();
        QApplication::setKeyboardInputInterval(inputInterval);
        SetPrompts(previous);
        while (m_log.size() > 40) m_log.removeFirst();
        m_report.lastEvents = m_log;
        return m_report;
    }

    // The popups that are up (a menu, the code list's drop-down), answered
    // one by one.  Answered here, at a point of the run, they are answered
    // the same way in every run: the answerer's timer answers a popup when
    // it happens to fire, which may be before the next input or not.
    void AnswerOpenPopups() {
        for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i) AnswerWhatIsOpen();
    }

    // A popup still up once the event's popups were answered (none: empty).
    QString PopupLeftUp() const {
        QWidget* p = QApplication::activePopupWidget();
        if (!p || !p->isVisible() || m_answering.contains(p)) return {};
        return QStringLiteral("a popup (%1 %2) is left up over the window once the event's own were answered -- after \"%3\"")
            .arg(QString::fromLatin1(p->metaObject()->className()), p->objectName(), LastEventLine());
    }

    // Whether every window of the run is still there (a window that closes
    // goes at once or later).
    bool Standing() const {
        return std::all_of(m_windows.begin(), m_windows.end(), [](const QPointer<EditorFrame>& w) { return !w.isNull(); });
    }

    // The frame's lookup windows (Ctrl+L opens one).
    QList<frmqueryresult*> LookupWindows() const {
        QList<frmqueryresult*> found;
        auto* sub = Standing() ? qobject_cast<QMdiSubWindow*>(m_tp->window->parentWidget()) : nullptr;
        if (!sub || !sub->mdiArea()) return found;
        for (QMdiSubWindow* s : sub->mdiArea()->subWindowList())
            if (auto* lookup = qobject_cast<frmqueryresult*>(s->widget()); lookup && lookup->lookup()) found << lookup;
        return found;
    }

    // Whether a lookup window still waits for its host: its connection being
    // made, or what the connection said not yet delivered to the window.
    bool LookupWaiting() const {
        for (frmqueryresult* lookup : LookupWindows()) {
            for (int i = 0; i < lookup->session().ElementCount(); ++i) {
                ZClient* client = lookup->session().Client(i);
                if (!client) continue;
                if (client->QueuedEvents() > 0) return true;
                for (QSocketNotifier* n : client->findChildren<QSocketNotifier*>())
                    if (n->isEnabled() && n->type() == QSocketNotifier::Write) return true;
            }
        }
        return false;
    }

    // A lookup's answer (here the host's refusal) comes from the network at
    // a time the run does not decide, and rewrites the field when it comes:
    // after an event with a lookup window open before or after it, the run
    // waits for the answer, as a person waits for the lookup window to say
    // how it went, and lets what the answer posts run (the window closing,
    // the editor coming back), before the next event -- whether the answer
    // came at once or late.
    void WaitForLookups(bool lookupOpen) {
        if (!lookupOpen && LookupWindows().isEmpty()) return;
        QDeadlineTimer deadline(kWaitLimitMs);
        // The answerer's timer wakes the wait at least every few milliseconds.
        while (LookupWaiting() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (LookupWaiting()) {
            if (m_stuck.isEmpty()) m_stuck = QStringLiteral("a lookup window waits for its host for ever");
            return;
        }
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // A click on a line of an item view scrolls the view to that line once
    // the double-click time has passed (the view waits for a second click
    // first).  A person has paused that long before what comes next: the
    // scroll is made now, not at a time the run does not decide.
    void SettleViews() {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher) return;
        const int delayedScroll = QApplication::doubleClickInterval() + 100;  // the item view's own wait
        for (const Target& t : m_targets)
            for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(t.tree), t.grid}) {
                if (!view) continue;
                for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(view)) {
                    if (timer.interval != delayedScroll) continue;
                    QTimerEvent due(timer.timerId);
                    QApplication::sendEvent(view, &due);
                }
            }
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool Chance(int percent) { return Pick(100) < percent; }
    int AnswerPick(int n) { return Answer(n, m_answerRng); }
    bool AnswerChance(int percent) { return AnswerPick(100) < percent; }

    void Log(const QString& what) {
        const QString window = m_targets.size() > 1 ? QStringLiteral(" [w%1]").arg(m_tp == &m_targets[0] ? 1 : 2) : QString();
        m_log << QStringLiteral("%1%2: %3").arg(m_report.events + 1).arg(window, what);
        if (m_trace) std::fprintf(stderr, "%s\n", qPrintable(m_log.last()));
        if (m_log.size() > 400) m_log.removeFirst();
    }

    // The widget keys go to: the one with the focus, when it is in the
    // window.  When the window has lost the focus (another window took it),
    // the cataloguer clicks into the grid first (a drawn run; a replayed one
    // sends only what it was given).
    QWidget* KeyTarget() {
        QWidget* f = QApplication::focusWidget();
        if (f && m_tp->window->isAncestorOf(f)) return f;
        ActivateWindow();
        f = QApplication::focusWidget();
        if (f && m_tp->window->isAncestorOf(f)) return f;
        if (m_replaying) return nullptr;
        Event click;
        click.kind = Event::GridClick;
        click.keyNext = true;
        QPoint at;
        if (GridCell(&click.row, &click.col, &at) && Send(click)) {
            if (m_trace) Trace();
        }
        // A popup the click opened (the code list's drop-down over a code
        // cell) is answered before the key, as after every event: left up,
        // it held the focus, the key found none in the window, and the click
        // the next key needed landed on an item of the list.
        AnswerOpenPopups();
        f = QApplication::focusWidget();
        return f && m_tp->window->isAncestorOf(f) ? f : nullptr;
    }

    // The window made active, when it is not (a key found the focus gone
    // from it).  The activation the window system sends back is handled at
    // once (no wait on the clock, which would let timers run by chance).
    void ActivateWindow() {
        if (m_tp->window->isActiveWindow()) return;
        m_tp->window->activateWindow();
        QApplication::processEvents();
        QApplication::processEvents();
        m_activated = true;
    }

    // One of `n` answers to what an event opened (a box, dialog, popup or
    // prompt): in a drawn run drawn from `rng`; in a run sent again, the one
    // given to the same event then (drawn when it has no more).  Kept with
    // the event either way, so that a run cut down answers each event as
    // before, whatever was cut before it.
    int Answer(int n, std::mt19937& rng) {
        int v = 0;
        if (m_given && m_givenNext < m_given->size()) v = std::clamp((*m_given)[m_givenNext++], 0, n - 1);
        else v = std::uniform_int_distribution<int>(0, n - 1)(rng);
        m_answers.push_back(v);
        return v;
    }

    // The answers given since the last event was kept belong to it (what it
    // opened was answered after it too).
    void KeepAnswers() {
        if (!m_report.sent.empty()) {
            std::vector<int>& to = m_report.sent.back().answers;
            to.insert(to.end(), m_answers.begin(), m_answers.end());
        }
        m_answers.clear();
    }

    // Clicks at `at` in `w` (1 click, 2 a double click, -1 a right click)
    // as the window system delivers a person's clicks (ClickThroughWindow),
    // noting where each lands.
    void ClickAsAPersonDoes(QWidget* w, QPoint at, int clicks) {
        QWidget* top = w->window();
        const QPoint p = w->mapTo(top, at);
        const auto under = [&]() -> QWidget* {
            if (QWidget* popup = QApplication::activePopupWidget()) return popup;
            QWidget* c = top->childAt(p);
            return c ? c : top;
        };
        Landed(under(), w->mapFrom(top, p));
        ClickThroughWindow(w, at, clicks, [&] {
            m_landed += QStringLiteral(", then %1").arg(QString::fromLatin1(under()->metaObject()->className()));
        });
    }

    // The record grid's code list open over a cell of the window, if any.
    static QComboBox* OpenGridCodeList(const Target& t) {
        if (t.authority) return nullptr;
        const QList<QWidget*> editors = t.cellEditors ? t.cellEditors() : QList<QWidget*>();
        auto* list = editors.isEmpty() ? nullptr : qobject_cast<QComboBox*>(editors.front());
        return list && t.model().EditorCol() == 4 ? list : nullptr;
    }
    // The subfield whose code the open code list stands over.
    static quintptr CodeListItem(const Target& t) {
        RecordGrid& g = t.model();
        const GridNode* n = g.EditorRow() >= 1 && g.EditorRow() < g.Rows() ? g.NodeOfRow(g.EditorRow()) : nullptr;
        return n && n->Kind() == 3 ? quintptr(g.LiveSubfield(n)) : 0;
    }
    // A letter key sent to a window whose code list then shows that
    // letter picked it (the list's own key, or a key on a code cell that
    // opened the list with it).
    void NoteCodePick(const Event& e) {
        if (e.kind != Event::Key || (e.mods & (Qt::ControlModifier | Qt::AltModifier))) return;
        const QString letter = KeyboardText(e.key, e.mods);
        if (letter.size() != 1 || !letter.at(0).isLetterOrNumber()) return;
        const QComboBox* list = OpenGridCodeList(*m_tp);
        if (list && list->currentText() == letter) m_codePicks.insert({size_t(m_tp - &m_targets.front()), CodeListItem(*m_tp)});
    }
    // A pick is the open list's: once a window's list closed or stands
    // over another subfield, what was picked there is forgotten.
    void ForgetCodePicksOfClosedLists() {
        for (auto i = m_codePicks.begin(); i != m_codePicks.end();) {
            const Target& t = m_targets[i->first];
            if (!Standing() || !OpenGridCodeList(t) || CodeListItem(t) != i->second) i = m_codePicks.erase(i);
            else ++i;
        }
    }

    void Landed(const QWidget* w, std::optional<QPoint> at = {}) {
        m_landed = QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
        if (at) m_landed += QStringLiteral(" at %1,%2").arg(at->x()).arg(at->y());
    }

    // Sends the event; one that reached the window is counted and kept,
    // with what the run decided while sending it.
    bool Send(const Event& e) {
        KeepAnswers();
        if (m_replaying) {
            m_given = &e.answers;
            m_givenNext = 0;
        }
        m_landed.clear();
        // How the windows stood before it, for the check after it (a click
        // a key needed and the key are one event to it).
        const bool outer = !m_start;
        if (outer) {
            FollowBeforeEvent();
            m_start = StartOfEvent();
            AttachFollowedTexts(*m_start);
        }
        const bool sending = std::exchange(m_sending, true);
        ForgetCodePicksOfClosedLists();
        const bool delivered = Deliver(e);
        m_sending = sending;
        if (delivered) NoteCodePick(e);
        if (!delivered) {
            if (outer) {
                m_start.reset();
                FollowAfterEvent();
            }
            return false;
        }
        ++m_report.events;
        // Sent again, it lands where it landed when drawn, or the run has
        // drifted (before the windows show it).
        if (m_replaying && m_report.drift.isEmpty() && m_landed != e.landed)
            m_report.drift = QStringLiteral("event %1 (%2): it landed on \"%3\", first on \"%4\"")
                                 .arg(QString::number(m_report.events), m_log.isEmpty() ? QString() : m_log.last(), m_landed, e.landed);
        Event kept = e;
        kept.answers = std::exchange(m_answers, {});
        kept.activate = m_activated;
        kept.landed = m_landed;
        kept.after.clear();
        m_activated = false;
        m_report.sent.push_back(std::move(kept));
        return true;
    }

    // How the run's windows stand: the focus, and each window's grid (every
    // cell), cursor, open cell, scroll positions, tree and record.
    QString State() const {
        auto name = [](const QObject* o) {
            return o ? QStringLiteral("%1 %2").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName()) : QStringLiteral("-");
        };
        QString s = QStringLiteral("focus %1, active %2, popup %3, modal %4, driving window %5\n")
                        .arg(name(QApplication::focusWidget()), name(QApplication::activeWindow()), name(QApplication::activePopupWidget()),
                             name(QApplication::activeModalWidget()))
                        .arg(m_tp - &m_targets.front() + 1);
        for (size_t i = 0; i < m_targets.size(); ++i) {
            const Target& t = m_targets[i];
            RecordGrid& g = t.model();
            s += QStringLiteral("window %1 %2x%3: cursor %4,%5, edit %6,%7")
                     .arg(i + 1).arg(t.window->width()).arg(t.window->height())
                     .arg(g.Row()).arg(g.Col()).arg(g.Edit().Row()).arg(g.Edit().Col());
            if (auto* c = qobject_cast<RecordGridControl*>(t.grid); c && c->EditorWidget())
                s += QLatin1Char(' ') + name(c->EditorWidget()) + QStringLiteral(" \"") + c->EditorWidget()->property("text").toString() + QLatin1Char('"');
            const QModelIndex current = t.tree ? t.tree->currentIndex() : QModelIndex();
            s += QStringLiteral(", waiting %1, grid scrolled %2,%3, tree scrolled %4 at \"")
                     .arg(t.waitingRow()).arg(t.grid->verticalScrollBar()->value()).arg(t.grid->horizontalScrollBar()->value())
                     .arg(t.tree ? t.tree->verticalScrollBar()->value() : -1) +
                 current.data().toString() + QStringLiteral("\"\n");
            for (int r = 0; r < g.Rows(); ++r) {
                s += QStringLiteral("  row %1:").arg(r);
                for (int c = 0; c < kGridCols; ++c) s += QLatin1Char('|') + g.TextMatrix(r, c);
                s += QLatin1Char('\n');
            }
            const colfield& rec = t.record();
            for (int f = 1; f <= rec.count(); ++f)
                s += QStringLiteral("  field %1 [%2] %3\n").arg(rec.Item(f).id, rec.Item(f).indicator, rec.Item(f).content);
        }
        return s;
    }

    // The first line where two states differ, both ways.
    static QString FirstDifference(const QString& was, const QString& now) {
        const QStringList a = was.split(QLatin1Char('\n')), b = now.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i))
                return QStringLiteral("was \"%1\", now \"%2\"").arg(Printable(a.value(i)), Printable(b.value(i)));
        return {};
    }

    // Whether the window is the frame's current one, in front of the
    // others: what a person can click or type into.
    bool InFront() const {
        auto* sub = qobject_cast<QMdiSubWindow*>(m_tp->window->parentWidget());
        return !sub || !sub->mdiArea() || sub->mdiArea()->currentSubWindow() == sub;
    }

    bool Deliver(const Event& e) {
        // A popup still up is dealt with first (one the click a key needed
        // opened, sent again with the key right after it): the input lands
        // where it was aimed, never on the popup's items over the grid.
        AnswerOpenPopups();
        // A key drawn before it found the focus gone and made the window
        // active.
        if (e.activate) ActivateWindow();
        // Another window of the frame came in front (a lookup's search
        // window): nothing reaches this one until it is brought back.
        if (e.kind != Event::Switch && e.kind != Event::Resize && !InFront()) return false;
        // The command it runs, where the cursor stands as it runs (a key
        // that found the focus gone runs after the click that brought it
        // back).
        if (e.kind != Event::Key) NoteEventCommand(e);
        switch (e.kind) {
        case Event::Key: {
            QWidget* to = KeyTarget();
            if (!to) {
                Log(QStringLiteral("key %1: no widget of the window has the focus").arg(e.text));
                return false;
            }
            NoteEventCommand(e);
            if (!e.clip.isNull()) {
                // Copied in another program just before.
                QApplication::clipboard()->setText(e.clip);
                Log(QStringLiteral("(clipboard \"%1\"%2)")
                        .arg(Printable(e.clip.left(40)), e.clip.size() > 40 ? QStringLiteral("… %1 characters").arg(e.clip.size()) : QString()));
            }
            Log(QStringLiteral("key %1 to %2").arg(e.text, QString::fromLatin1(to->metaObject()->className())));
            Landed(to);
            PressKey(to, e.key, e.mods);
            return true;
        }
        case Event::InputMethod: {
            // Committed to a widget that takes input-method text, else a key
            // event that carries it.
            QWidget* to = KeyTarget();
            if (!to) {
                Log(QStringLiteral("input method \"%1\": no widget of the window has the focus").arg(e.text));
                return false;
            }
            const bool replaces = e.row != 0 || e.col != 0;
            Log(QStringLiteral("input method \"%1\"%2 to %3")
                    .arg(Printable(e.text),
                         replaces ? QStringLiteral(" replacing %1 characters from caret%2%3").arg(e.col).arg(e.row < 0 ? QString() : QStringLiteral("+")).arg(e.row)
                                  : QString(),
                         QString::fromLatin1(to->metaObject()->className())));
            Landed(to);
            if (to->testAttribute(Qt::WA_InputMethodEnabled)) {
                // An input method replaces only characters the editor holds
                // around its caret.
                int from = e.row, length = e.col;
                if (const std::optional<EditorSeen> seen = replaces ? SeeEditor(to) : std::nullopt) {
                    from = std::max(from, -seen->caret);
                    length = std::clamp(length, 0, int(seen->text.size()) - (seen->caret + from));
                }
                if (!replaces) {
                    QInputMethodEvent preedit(e.text.left(1), {});
                    QApplication::sendEvent(to, &preedit);
                }
                QInputMethodEvent commit;
                commit.setCommitString(e.text, from, length);
                QApplication::sendEvent(to, &commit);
            } else {
                QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, e.text, Qt::NoModifier);
            }
            return true;
        }
        case Event::GridClick: {
            const char* how = e.clicks == 2 ? "double-click" : e.clicks < 0 ? "right-click" : "click";
            QPoint at;
            if (!CellPoint(e.row, e.col, &at)) return false;
            Log(QStringLiteral("%1 grid row %2 col %3").arg(QLatin1String(how)).arg(e.row).arg(e.col));
            ClickAsAPersonDoes(m_tp->grid->viewport(), at, e.clicks);
            return true;
        }
        case Event::TreeClick:
        case Event::TreePopup: {
            QPoint at;
            if (!TreeLinePoint(e.text, e.row, &at)) return false;
            QWidget* port = m_tp->tree->viewport();
            Landed(port, at);
            if (e.kind == Event::TreePopup) {
                // A right click: the line is chosen, then the popup is asked
                // for, as the window system does.
                Log(QStringLiteral("right-click tree line \"%1\" (popup)").arg(e.text));
                QTest::mouseClick(port, Qt::RightButton, {}, at);
                QContextMenuEvent menu(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
                QApplication::sendEvent(port, &menu);
                return true;
            }
            Log(QStringLiteral("%1 tree line \"%2\"").arg(QLatin1String(e.clicks == 2 ? "double-click" : "click"), e.text));
            QTest::mouseClick(port, Qt::LeftButton, {}, at);
            if (e.clicks == 2) QTest::mouseDClick(port, Qt::LeftButton, {}, at);
            return true;
        }
        case Event::BoxClick: {
            QWidget* box = m_tp->window->findChild<QWidget*>(e.text);
            if (!box || !box->isVisible() || !box->isEnabled()) return false;
            Log(QStringLiteral("click box %1").arg(e.text));
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            return true;
        }
        case Event::Drop: {
            // Dragged from another program over the editor and let go there:
            // the drag comes in, moves to the point, and drops.
            QPoint at;
            QWidget* to = ArrivalTarget(e, &at);
            if (!to) return false;
            QWidget* editor = to->parentWidget() && qobject_cast<QAbstractScrollArea*>(to->parentWidget()) ? to->parentWidget() : to;
            Log(QStringLiteral("drop \"%1\" on %2 at %3,%4").arg(Printable(e.text.left(40)), QString::fromLatin1(editor->metaObject()->className())).arg(at.x()).arg(at.y()));
            Landed(to, at);
            QMimeData data;
            data.setText(e.text);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(to, &enter);
            if (!enter.isAccepted()) return true;
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(to, &move);
            if (!move.isAccepted()) {
                QDragLeaveEvent leave;
                QApplication::sendEvent(to, &leave);
                return true;
            }
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(to, &drop);
            return true;
        }
        case Event::MiddleClick: {
            // The X selection another program holds, pasted where the middle
            // button is let go.  A platform without a selection (the
            // offscreen one the window tests run on) gets the click alone:
            // the editor pastes nothing, and the run follows whatever it
            // then shows as any change of the program's.
            QPoint at;
            QWidget* to = ArrivalTarget(e, &at);
            if (!to) return false;
            QClipboard* clipboard = QApplication::clipboard();
            const bool selection = clipboard->supportsSelection();
            if (selection) clipboard->setText(e.text, QClipboard::Selection);
            QWidget* editor = to->parentWidget() && qobject_cast<QAbstractScrollArea*>(to->parentWidget()) ? to->parentWidget() : to;
            Log(QStringLiteral("middle click on %1 at %2,%3 (selection \"%4\"%5)")
                    .arg(QString::fromLatin1(editor->metaObject()->className()))
                    .arg(at.x()).arg(at.y())
                    .arg(Printable(e.text.left(40)), selection ? QString() : QStringLiteral(": the platform has none")));
            Landed(to, at);
            // Through the window, as the X server gives a person's click: the
            // press goes where the pointer is, and what its focus change asks
            // is answered before the release comes.
            ClickThroughWindow(to, at, 1, {}, Qt::MiddleButton);
            return true;
        }
        case Event::MenuItem: return ClickMenuItem(e.text);
        case Event::ToolKey: {
            QAction* a = m_tp->window->ToolButton(e.text);
            QWidget* key = a && m_tp->window->Toolbar1 ? m_tp->window->Toolbar1->widgetForAction(a) : nullptr;
            if (!key || !key->isVisible() || !a->isEnabled()) return false;
            Log(QStringLiteral("toolbar key %1 (\"%2\")").arg(e.text, a->toolTip()));
            QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
            return true;
        }
        case Event::Resize: {
            auto* sub = qobject_cast<QMdiSubWindow*>(m_tp->window->parentWidget());
            if (e.clicks == 0) {
                Log(QStringLiteral("frame resized to %1x%2").arg(e.row).arg(e.col));
                m_tp->window->window()->resize(e.row, e.col);
            } else if (!sub) {
                return false;
            } else if (e.clicks == 1) {
                Log(QStringLiteral("window restored, %1x%2").arg(e.row).arg(e.col));
                sub->showNormal();
                sub->resize(e.row, e.col);
            } else {
                Log(QStringLiteral("window maximised"));
                sub->showMaximized();
            }
            QApplication::processEvents();
            return true;
        }
        case Event::Switch: {
            // clicks 0: this window brought back to the front; else the
            // other one of the pair.
            if (e.clicks != 0 && m_targets.size() < 2) return false;
            Target& other = e.clicks == 0 ? *m_tp : m_tp == &m_targets[0] ? m_targets[1] : m_targets[0];
            auto* sub = qobject_cast<QMdiSubWindow*>(other.window->parentWidget());
            if (!sub || !sub->mdiArea()) return false;
            m_tp = &other;
            Log(e.clicks == 0 ? QStringLiteral("brought this window to the front") : QStringLiteral("switched to this window"));
            // Delivered inside an event of its own, as a person's click on
            // the other window is: the window left ends its edit (a refusal's
            // box and all) inside that event, not between events, where the
            // step that settles the windows after each event would run
            // while the box is up.
            QMdiArea* area = sub->mdiArea();
            QMetaObject::invokeMethod(
                area, [area, to = QPointer<QMdiSubWindow>(sub)] { if (to) area->setActiveSubWindow(to); },
                Qt::QueuedConnection);
            QApplication::processEvents();
            return true;
        }
        }
        return false;
    }

    // The menus and submenus from the window's top menu down to the one that
    // holds the item `name` (empty: no such item in the window's menus).
    QList<QMenu*> MenuPath(const QString& name) const {
        std::function<bool(QMenu*, QList<QMenu*>&)> find = [&](QMenu* m, QList<QMenu*>& path) {
            path << m;
            for (QAction* a : m->actions()) {
                if (a->objectName() == name && !a->menu()) return true;
                if (a->menu() && find(a->menu(), path)) return true;
            }
            path.removeLast();
            return false;
        };
        for (QMenu* top : m_tp->window->OwnMenus()) {
            QList<QMenu*> path;
            if (find(top, path)) return path;
        }
        return {};
    }

    // The frame's menu bar: the window's top menu clicked, then each
    // submenu's item, then the item itself.
    bool ClickMenuItem(const QString& name) {
        const QList<QMenu*> path = MenuPath(name);
        auto* frame = qobject_cast<QMainWindow*>(m_tp->window->window());
        QMenuBar* bar = frame ? frame->menuBar() : nullptr;
        if (path.isEmpty() || !bar) return false;
        const QRect title = bar->actionGeometry(path.first()->menuAction());
        if (!title.isValid() || !bar->isVisible()) return false;
        QAction* item = m_tp->window->MenuItem(name);
        Log(QStringLiteral("menu %1 › %2").arg(path.first()->title(), item ? item->text() : name));
        // The menus this click opens are the run's own to go through, not
        // popups to answer.
        for (QMenu* m : path) m_answering << m;
        QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
        for (int i = 0; i < path.size(); ++i) {
            QMenu* m = path[i];
            if (!m->isVisible()) break;
            QAction* next = i + 1 < path.size() ? path[i + 1]->menuAction() : item;
            const QRect r = next ? m->actionGeometry(next) : QRect();
            if (!r.isValid()) break;
            QTest::mouseMove(m, r.center());
            QTest::mouseClick(m, Qt::LeftButton, {}, r.center());
        }
        for (QMenu* m : path) m_answering.removeAll(m);
        // An item that was not enabled leaves its menu open: Esc closes it.
        for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i) {
            QWidget* open = QApplication::activePopupWidget();
            if (!qobject_cast<QMenu*>(open) || !path.contains(static_cast<QMenu*>(open))) break;
            PressKey(open, Qt::Key_Escape);
            if (open->isVisible()) open->close();
        }
        return true;
    }

    // The window's menu items and toolbar keys the run may choose: all but
    // those that leave this window's editing (another window, settings,
    // closing, exit, printing, a submission to a catalogue host, help).
    static bool LeavesTheWindow(const QString& name) {
        static const QStringList kLeaving = {
            QStringLiteral("mnunewquery"),    QStringLiteral("mnudefault"),     QStringLiteral("mnuOriginEdit"),
            QStringLiteral("mnuClose"),       QStringLiteral("mnuExit"),        QStringLiteral("mnuPrint"),
            QStringLiteral("mnuPreview"),     QStringLiteral("mnuPrintSetup"),  QStringLiteral("mnuSubmit"),
            QStringLiteral("mnuexport"),      QStringLiteral("mnuhelptopic"),   QStringLiteral("mnuusermanage"),
            QStringLiteral("mnulogremote"),   QStringLiteral("mnuloglocale"),   QStringLiteral("mnusetlibcode"),
            QStringLiteral("mnuOptionSetting"), QStringLiteral("mnudbset"),     QStringLiteral("mnucolor"),
            QStringLiteral("mnudbpath"),      QStringLiteral("mnumemo"),        QStringLiteral("mnu_replace"),
            // toolbar keys
            QStringLiteral("login"),          QStringLiteral("submit"),         QStringLiteral("USubmit"),
            QStringLiteral("viewnotify"),     QStringLiteral("ReportRecord"),   QStringLiteral("DelRecord"),
            QStringLiteral("output"),         QStringLiteral("replace"),
        };
        return name.isEmpty() || name.startsWith(QLatin1String("mnulastfile")) || kLeaving.contains(name);
    }

    QStringList MenuItemNames() const {
        QStringList names;
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu()) walk(a->menu());
                else if (!a->isSeparator() && a->isVisible() && !LeavesTheWindow(a->objectName())) names << a->objectName();
            }
        };
        for (QMenu* top : m_tp->window->OwnMenus())
            if (top->objectName() != QLatin1String("mnuhelp")) walk(top);
        return names;
    }

    QStringList ToolKeyNames() const {
        QStringList names;
        if (!m_tp->window->Toolbar1 || !m_tp->window->Toolbar1->isVisible()) return names;
        for (QAction* a : m_tp->window->Toolbar1->actions()) {
            QWidget* key = m_tp->window->Toolbar1->widgetForAction(a);
            if (key && key->isVisible() && a->isEnabled() && !LeavesTheWindow(a->objectName())) names << a->objectName();
        }
        return names;
    }

    // The window's boxes a click reaches, outside the grid, the tree and the
    // toolbar (the authority window's strip when it shows).
    QStringList BoxNames() const {
        QStringList names;
        for (QWidget* w : m_tp->window->findChildren<QWidget*>()) {
            if (w->objectName().isEmpty() || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::ClickFocus)) continue;
            if (m_tp->grid->isAncestorOf(w) || w == m_tp->grid || (m_tp->tree && (m_tp->tree == w || m_tp->tree->isAncestorOf(w)))) continue;
            if (m_tp->window->Toolbar1 && m_tp->window->Toolbar1->isAncestorOf(w)) continue;
            names << w->objectName();
        }
        return names;
    }

    // A text as a fault names it: the C0 controls by their pictures, the C1
    // ones (the non-sort marks) by their numbers, which nothing shows.
    static QString Printable(const QString& text) {
        QString out;
        for (const QChar c : text) {
            if (c.unicode() < 0x20) out += QChar(0x2400 + c.unicode());
            else if (c.unicode() >= 0x80 && c.unicode() < 0xA0) out += QStringLiteral("<U+%1>").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
            else out += c;
        }
        return out;
    }

    // A visible grid cell: its grid row and the point in the viewport.
    bool GridCell(int* row, int* col, QPoint* at) {
        auto* view = qobject_cast<RecordGridView*>(m_tp->grid);
        if (!view) return false;
        RecordGrid& g = m_tp->model();
        QList<QPair<int, QPoint>> cells;
        const int c = 1 + Pick(5);
        for (int r = 1; r < g.Rows(); ++r) {
            const QRect rect = view->visualRect(view->GridIndex(r, c));
            if (rect.isValid() && rect.height() > 2 && view->viewport()->rect().contains(rect.center()))
                cells << qMakePair(r, rect.center());
        }
        if (cells.isEmpty()) return false;
        const auto& chosen = cells.at(Pick(cells.size()));
        *row = chosen.first;
        *col = c;
        *at = chosen.second;
        return true;
    }

    bool CellPoint(int row, int col, QPoint* at) {
        auto* view = qobject_cast<RecordGridView*>(m_tp->grid);
        if (!view || !view->isVisible() || row < 1 || row >= m_tp->model().Rows()) return false;
        const QRect rect = view->visualRect(view->GridIndex(row, col));
        if (!rect.isValid() || rect.height() <= 2 || !view->viewport()->rect().contains(rect.center())) return false;
        *at = rect.center();
        return true;
    }

    QList<QModelIndex> VisibleTreeLines() {
        QList<QModelIndex> lines;
        if (!m_tp->tree || !m_tp->tree->isVisible() || m_tp->tree->width() < 20 || !m_tp->tree->model()) return lines;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            QAbstractItemModel* m = m_tp->tree->model();
            for (int r = 0; r < m->rowCount(parent); ++r) {
                const QModelIndex i = m->index(r, 0, parent);
                const QRect rect = m_tp->tree->visualRect(i);
                if (rect.isValid() && m_tp->tree->viewport()->rect().contains(rect.center())) lines << i;
                if (m_tp->tree->isExpanded(i)) walk(i);
            }
        };
        walk(m_tp->tree->rootIndex());
        return lines;
    }

    // The `n`-th visible tree line (from 0) that shows `text`.
    bool TreeLinePoint(const QString& text, int n, QPoint* at) {
        for (const QModelIndex& i : VisibleTreeLines()) {
            if (i.data().toString() != text || n-- > 0) continue;
            *at = m_tp->tree->visualRect(i).center();
            return true;
        }
        return false;
    }

    static Event KeyEvent(Qt::Key key, Qt::KeyboardModifiers mods, const QString& name) {
        Event e;
        e.kind = Event::Key;
        e.key = key;
        e.mods = mods;
        e.text = name;
        return e;
    }

    static Event Named(Event::Kind kind, const QString& name) {
        Event e;
        e.kind = kind;
        e.text = name;
        return e;
    }

    // Texts another program may leave on the clipboard: line breaks, bars,
    // the exchange format's delimiter and separators, a 5,000-character line,
    // characters outside the basic plane and combining marks.
    static const QStringList& ClipboardTexts() {
        static const QStringList texts = {
            QStringLiteral("甲\n乙"),
            QStringLiteral("|a甲\n乙"),
            QStringLiteral("line one\r\nline two\r\n"),
            QStringLiteral("x\x1F" "ay\x1E" "z"),
            QStringLiteral("\x1F" "a"),
            QStringLiteral("end\x1D"),
            QStringLiteral("|a|b|c"),
            QStringLiteral("a|bc|"),
            QStringLiteral("|"),
            QString(5000, QLatin1Char('w')),
            QStringLiteral("📚 书名 😀"),
            QStringLiteral("e\u0301te\u0301 Zo\u0308e"),
            QStringLiteral("\u0301\u0308"),
            QStringLiteral("200"),
            QStringLiteral("  "),
        };
        return texts;
    }

    // The next event, drawn from the seed: a roll of 0-999 picks the kind
    // by the mix's share of each (a share of 0: never).
    Event Draw() {
        if (m_startInStrip) {
            m_startInStrip = false;
            return Named(Event::MenuItem, QStringLiteral("mnufullscreen"));
        }
        if (!InFront()) {
            // As from the 窗口 menu.
            Event e;
            e.kind = Event::Switch;
            e.clicks = 0;
            return e;
        }
        // Text that comes without a key, drawn from a generator of its
        // own, so that the other events come in the order they came
        // before it was added.
        if (m_arrivals && std::uniform_int_distribution<int>(0, 999)(m_arrivalRng) < kArrivalShare) return DrawArrival();
        enum Kind { Letter, Digit, Bar, Space, Backspace, Enter, Esc, Tab, Arrow, OtherKey, Ctrl, Chinese,
                    Grid, Tree, TreeMenu, Box, Menu, Tool, Size, Other, kKinds };
        // The upper end of each kind's rolls.
        static const int kWide[kKinds] = {260, 340, 370, 385, 400, 460, 485, 510, 570, 640,
                                          730, 765, 855, 915, 930, 945, 965, 980, 992, 1000};
        static const int kNarrow[kKinds] = {300, 400, 440, 460, 480, 560, 590, 620, 700, 700,
                                            780, 820, 920, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
        const int* ends = m_mix == Mix::Wide ? kWide : kNarrow;
        const int roll = Pick(1000);
        const int kind = int(std::upper_bound(ends, ends + kKinds, roll) - ends);
        switch (kind) {
        case Letter: {
            const bool upper = Chance(10);
            const Qt::Key key = Qt::Key(Qt::Key_A + Pick(26));
            const Qt::KeyboardModifiers mods = upper ? Qt::ShiftModifier : Qt::NoModifier;
            return KeyEvent(key, mods, KeyboardText(key, mods));
        }
        case Digit: {
            const Qt::Key key = Qt::Key(Qt::Key_0 + Pick(10));
            return KeyEvent(key, {}, KeyboardText(key));
        }
        case Bar: return KeyEvent(Qt::Key_Bar, Qt::ShiftModifier, QStringLiteral("|"));
        case Space: return KeyEvent(Qt::Key_Space, {}, QStringLiteral("Space"));
        case Backspace: return KeyEvent(Qt::Key_Backspace, {}, QStringLiteral("Backspace"));
        case Enter: return KeyEvent(Qt::Key_Return, {}, QStringLiteral("Enter"));
        case Esc: return KeyEvent(Qt::Key_Escape, {}, QStringLiteral("Esc"));
        case Tab: return KeyEvent(Qt::Key_Tab, {}, QStringLiteral("Tab"));
        case Arrow: {
            static const Qt::Key kArrows[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
            static const char* kNames[] = {"Up", "Down", "Left", "Right"};
            const int a = Pick(4);
            return KeyEvent(kArrows[a], {}, QString::fromLatin1(kNames[a]));
        }
        case OtherKey: {  // the other keys that move and delete
            struct K {
                Qt::Key key;
                Qt::KeyboardModifiers mods;
                const char* name;
            };
            static const K kKeys[] = {
                {Qt::Key_Delete, {}, "Delete"},
                {Qt::Key_Home, {}, "Home"},
                {Qt::Key_End, {}, "End"},
                {Qt::Key_PageUp, {}, "PageUp"},
                {Qt::Key_PageDown, {}, "PageDown"},
                {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
                {Qt::Key_End, Qt::ControlModifier, "Ctrl+End"},
                {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
                {Qt::Key_Return, Qt::ShiftModifier, "Shift+Enter"},
                {Qt::Key_Left, Qt::AltModifier, "Alt+Left"},
                {Qt::Key_Right, Qt::AltModifier, "Alt+Right"},
                {Qt::Key_Up, Qt::AltModifier, "Alt+Up"},
                {Qt::Key_Down, Qt::AltModifier, "Alt+Down"},
            };
            const K& k = kKeys[Pick(int(std::size(kKeys)))];
            return KeyEvent(k.key, k.mods, QString::fromLatin1(k.name));
        }
        case Ctrl: {  // a control key: the window's, or (wide) the clipboard's
            // The wide mix leaves out Ctrl+L: the lookup's answer (here the
            // host's refusal) comes from the network at a time no run
            // decides, and rewrites the field when it comes, so a run with it
            // could not be sent again the same.
            const QString letters = m_mix == Mix::Wide ? QString(m_tp->ctrlLetters).remove(QLatin1Char('L')) + QStringLiteral("CVXJ")
                                                       : m_tp->ctrlLetters;
            const QChar letter = letters.at(Pick(letters.size()));
            Event e = KeyEvent(Qt::Key(Qt::Key_A + (letter.unicode() - 'A')), Qt::ControlModifier, QStringLiteral("Ctrl+") + letter);
            const QStringList clips = ClipboardTexts() + m_tp->clipboardTexts;
            if (letter == QLatin1Char('V') && Chance(60)) e.clip = clips.at(Pick(clips.size()));
            return e;
        }
        case Chinese: {  // through the input method
            static const QString kChinese = QStringLiteral("红楼梦曹雪芹著北京人民文学出版社鲁迅周树人行长乐重");
            Event e;
            e.kind = Event::InputMethod;
            const int n = 1 + Pick(3);
            for (int i = 0; i < n; ++i) e.text += kChinese.at(Pick(kChinese.size()));
            return e;
        }
        case Grid: {  // a click, double click or right click on a grid cell
            Event e;
            e.kind = Event::GridClick;
            QPoint at;
            if (!GridCell(&e.row, &e.col, &at)) return KeyEvent(Qt::Key_Down, {}, QStringLiteral("Down"));
            e.clicks = Chance(25) ? 2 : Chance(20) ? -1 : 1;
            return e;
        }
        case Tree:
        case TreeMenu: {  // a click, double click or right click on a tree line
            const QList<QModelIndex> lines = VisibleTreeLines();
            if (lines.isEmpty()) return KeyEvent(Qt::Key_Up, {}, QStringLiteral("Up"));
            const int pick = Pick(lines.size());
            Event e;
            e.kind = kind == Tree ? Event::TreeClick : Event::TreePopup;
            e.text = lines.at(pick).data().toString();
            for (int i = 0; i < pick; ++i) e.row += lines.at(i).data().toString() == e.text;
            e.clicks = Chance(25) ? 2 : 1;
            return e;
        }
        case Box: {  // a box outside the grid and the tree
            const QStringList boxes = BoxNames();
            if (boxes.isEmpty()) return KeyEvent(Qt::Key_Right, {}, QStringLiteral("Right"));
            return Named(Event::BoxClick, boxes.at(Pick(boxes.size())));
        }
        case Menu: {  // a menu item by mouse
            const QStringList items = MenuItemNames();
            if (items.isEmpty()) return KeyEvent(Qt::Key_Left, {}, QStringLiteral("Left"));
            return Named(Event::MenuItem, items.at(Pick(items.size())));
        }
        case Tool: {  // a toolbar key by mouse
            const QStringList keys = ToolKeyNames();
            if (keys.isEmpty()) return KeyEvent(Qt::Key_Left, {}, QStringLiteral("Left"));
            return Named(Event::ToolKey, keys.at(Pick(keys.size())));
        }
        case Size: {  // the frame or the window resized, or maximised
            static const QSize kFrame[] = {{1006, 820}, {1355, 1117}, {1280, 800}, {900, 600}, {1600, 1000}};
            static const QSize kWindow[] = {{700, 500}, {1000, 700}, {640, 420}};
            Event e;
            e.kind = Event::Resize;
            e.clicks = Pick(3);
            const QSize size = e.clicks == 0 ? kFrame[Pick(5)] : kWindow[Pick(3)];
            e.row = size.width();
            e.col = size.height();
            return e;
        }
        default: {  // the other window of the pair
            Event e;
            e.kind = m_targets.size() > 1 ? Event::Switch : Event::Resize;
            e.clicks = 2;
            return e;
        }
        }
    }

    // Text that comes to the open editor without a key at its caret: a drop
    // of text from another program at a point of the editor, a middle click
    // there that pastes the X selection, an input method's commit -- alone,
    // or replacing characters before the caret (as an input method's
    // "delete surrounding text" does), or the caret's own and those after
    // it.  The texts are those another program may leave on the clipboard
    // (control characters, signs and bars among them) and Chinese.
    static constexpr int kArrivalShare = 45;  // of 1,000 events
    Event DrawArrival() {
        const auto pick = [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_arrivalRng); };
        static const QString kChinese = QStringLiteral("红楼梦曹雪芹著北京人民文学出版社鲁迅周树人");
        const QStringList clips = ClipboardTexts() + m_tp->clipboardTexts;
        QString text;
        if (pick(3) == 0) {
            for (int i = 0, n = 1 + pick(3); i < n; ++i) text += kChinese.at(pick(kChinese.size()));
        } else {
            text = clips.at(pick(clips.size()));
        }
        Event e;
        e.text = text;
        switch (pick(10)) {
        case 0: case 1: case 2:
            e.kind = Event::Drop;
            e.row = pick(101);
            e.col = pick(101);
            break;
        case 3: case 4:
            e.kind = Event::MiddleClick;
            e.row = pick(101);
            e.col = pick(101);
            break;
        case 5: case 6:  // a commit alone
            e.kind = Event::InputMethod;
            break;
        default:  // a commit that replaces characters around the caret
            e.kind = Event::InputMethod;
            e.row = -pick(4);
            e.col = pick(4);
            if (e.row == 0 && e.col == 0) e.col = 1;
            break;
        }
        return e;
    }

    // The open text editor of the driving window a drop or a middle click
    // reaches (the grid's line editor, the authority window's text editor
    // over the grid or its strip's content box, shown), and the point in
    // it (percent of its width and height); the widget the mouse events go
    // to (a text box's viewport).
    QWidget* ArrivalTarget(const Event& e, QPoint* at) const {
        for (QWidget* w : TextEditorsOf(*m_tp)) {
            if (!w || !w->isVisible() || w->width() < 4 || w->height() < 4 || !w->isEnabled()) continue;
            QWidget* port = w;
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) port = area->viewport();
            *at = QPoint(1 + (port->width() - 3) * std::clamp(e.row, 0, 100) / 100,
                         1 + (port->height() - 3) * std::clamp(e.col, 0, 100) / 100);
            return port;
        }
        return nullptr;
    }

    // A popup menu: one of its enabled items clicked, or Esc.  The two web
    // help items are left out: they open an outside web site in the browser
    // view (tested with its own pages in webview_ui), whose browser engine
    // needs a network and, in the sanitizer build, allocator options of its
    // own.
    void AnswerPopup() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // Another popup (a code list): Esc, as a person closes it, so
            // the focus goes back to where the list opened.
            if (QWidget* p = QApplication::activePopupWidget()) {
                QWidget* to = QApplication::focusWidget() && p->isAncestorOf(QApplication::focusWidget())
                                  ? QApplication::focusWidget()
                                  : p;
                PressKey(to, Qt::Key_Escape);
                if (QApplication::activePopupWidget() == p) p->close();
            }
            return;
        }
        QList<QAction*> items;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator() && !a->menu() &&
                a->objectName() != QLatin1String("pop_HelpMarc") && a->objectName() != QLatin1String("pop_RDAtoolkit"))
                items << a;
        if (items.isEmpty() || AnswerChance(15)) {
            m_log << QStringLiteral("  (popup -> Esc)");
            PressKey(menu, Qt::Key_Escape);
            if (menu->isVisible()) menu->close();
            return;
        }
        QAction* a = items.at(AnswerPick(items.size()));
        m_log << QStringLiteral("  (popup -> \"%1\")").arg(a->text());
        ++m_report.popupItems;
        // A text editor's own menu (paste, cut, delete, undo, redo): what
        // its item does to the editor's text is the cataloguer's, as a
        // key's would be; it runs no command of the window.
        FollowedEditor* editor = nullptr;
        for (QWidget* w = menu->parentWidget(); w && !editor; w = w->parentWidget()) editor = FollowedOf(w);
        if (editor) {
            const bool line = qobject_cast<QLineEdit*>(editor->editor.data()) != nullptr;
            const QList<QAction*> all = menu->actions();
            // A line editor's Undo and Redo come first, as Qt builds its
            // menu; a text box's carry their names.
            const bool undo = line ? all.indexOf(a) == 0 : a->objectName() == QLatin1String("edit-undo");
            const bool redo = line ? all.indexOf(a) == 1 : a->objectName() == QLatin1String("edit-redo");
            const InputMark was = m_inputMarks.value(editor->editor.data());
            m_inputMarks.insert(editor->editor.data(), InputMark{undo ? Input::Undo : redo ? Input::Redo : Input::Typed, 0});
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            if (editor->editor) m_inputMarks.insert(editor->editor.data(), was);
            return;
        }
        const QString popupCommand = CommandsOf(*m_tp).PopupCommand(a->objectName());
        NoteCommand(popupCommand.isEmpty() ? a->objectName() : popupCommand);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }

    // A modal dialog: one of its buttons clicked, or Esc; asked again
    // while it stays open (a button that does not close it), Esc ever more
    // likely.  One that Esc does not close either is rejected and counted a
    // fault (it would hold a cataloguer's window).  An answer may open
    // another box or popup over the one it answers (a button or item whose
    // handler asks): that one is answered inside it, the one being answered
    // is not answered again.
    void AnswerWhatIsOpen() {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup && (!popup->isVisible() || m_answering.contains(popup))) popup = nullptr;
        QWidget* dlg = popup ? nullptr : QApplication::activeModalWidget();
        QWidget* open = popup ? popup : dlg;
        if (!open || m_answering.contains(open) || (dlg && !dlg->isVisible())) return;
        m_answering << open;
        // A timer is not called again while its call runs: what this answer
        // opens is answered from a timer of its own.
        QTimer inner;
        inner.setInterval(5);
        QObject::connect(&inner, &QTimer::timeout, [this] { AnswerWhatIsOpen(); });
        inner.start();
        // Answered as a person answers it: once it has come up in front
        // with the focus.  The activation the window system sends for it,
        // and what that posts, are handled first, however soon after it
        // opened the answerer's timer fired.
        const QPointer<QWidget> shown(open);
        if (dlg && !dlg->isActiveWindow()) dlg->activateWindow();
        QApplication::processEvents();
        QApplication::processEvents();
        if (!shown || !shown->isVisible()) {
            m_answering.removeAll(open);
            return;
        }
        if (popup) {
            AnswerPopup();
        } else {
            if (dlg != m_lastDialog) {
                m_lastDialog = dlg;
                m_dialogAnswers = 0;
                ++m_report.dialogs;
            }
            AnswerDialog(*dlg);
        }
        m_answering.removeAll(open);
    }

    void AnswerDialog(QWidget& dlg) {
        const QString name = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(dlg.metaObject()->className()), dlg.windowTitle());
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && b->window() == &dlg) buttons << b;
        if (auto* box = qobject_cast<QMessageBox*>(&dlg); box && !buttons.isEmpty()) {
            // A message box: one of its buttons, clicked on the shown box.
            if (m_dialogAnswers++ == 0) {
                if (IsErrorBox(box->text()) && m_errorBox.isEmpty()) m_errorBox = box->text();
                m_boxTexts << box->text();
            }
            QAbstractButton* b = buttons.at(AnswerPick(buttons.size()));
            m_log << QStringLiteral("  (box \"%1\" -> \"%2\")").arg(Printable(box->text().left(60)), b->text());
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
        if (m_dialogAnswers >= 30) {
            if (m_stuck.isEmpty()) m_stuck = QStringLiteral("the dialog %1 does not close on Esc").arg(name);
            if (auto* d = qobject_cast<QDialog*>(&dlg)) d->reject();
            else dlg.close();
            return;
        }
        ++m_dialogAnswers;
        if (auto* input = qobject_cast<QInputDialog*>(&dlg); input && m_dialogAnswers == 1 && AnswerChance(50)) {
            // An input box: a short text typed over what it offers.
            if (auto* line = input->findChild<QLineEdit*>(); line && line->isVisible()) {
                line->setFocus();
                line->selectAll();
                QTest::keyClicks(line, QStringLiteral("a1"));
                m_log << QStringLiteral("  (input \"%1\": typed \"a1\")").arg(input->labelText().left(40));
            }
        }
        if (buttons.isEmpty() || m_dialogAnswers >= 20 || AnswerChance(20 + 10 * m_dialogAnswers)) {
            m_log << QStringLiteral("  (dialog %1 -> Esc)").arg(name);
            PressKey(&dlg, Qt::Key_Escape);
        } else {
            QAbstractButton* b = buttons.at(AnswerPick(buttons.size()));
            m_log << QStringLiteral("  (dialog %1 -> \"%2\")").arg(name, b->text());
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }

    // ---- What the windows show and write, against their records.
    //
    // Every cell of each grid outside an open cell editor shows what the
    // record holds: the root row "*" and "编目字段"; a field row its tag, its
    // indicators (a blank shown as "_"), its content, nothing in the blank
    // and code columns; the leader row (the pseudo-field "000") its leader
    // positions; a subfield row its code and data, nothing in the blank, tag
    // and indicator columns.  The caption column is the rule's description
    // of the tag or code the row had when it was drawn (a changed tag or code
    // keeps it until the rows are drawn again), and the hidden status column
    // only colours: neither shows the record.  Folded subfield rows count as
    // shown (the cataloguer unfolds them; the editing code reads them).
    // Rows: every row but a waiting inserted one shows a node bound to the
    // record, the rows stand in the tree's order (each field row followed by
    // its subfield rows), each record field has one field node and each of
    // its subfields one subfield node in its order (an authority-controlled
    // heading's $7 may have none in the bibliographic editor, which hides
    // it).  The field nodes need not stand in the record's order: a field
    // added with Ctrl+A shows where the cataloguer put it (before the chosen
    // field, or last), while the record keeps it in its tag's place.

    // The cell an open in-grid editor belongs to (what is typed there is
    // not the record's yet), as (row, column): the cell of the grid's one
    // edit under way (RecordGrid::Edit()).  A fault when an editor is shown
    // and the grid's edit has no editor open or no cell, when its cell is
    // not the cursor's in the bibliographic grid, when the editor lies over
    // another cell of the grid, over no cell or where it shows nothing, or
    // when the authority window's is open on a row the grid no longer has.
    static QString OpenEditorCells(const Target& t, QSet<QPair<int, int>>* cells) {
        auto* view = qobject_cast<RecordGridView*>(t.grid);
        auto* table = view ? qobject_cast<RecordGridTableModel*>(view->model()) : nullptr;
        const QList<QWidget*> editors = t.cellEditors ? t.cellEditors() : QList<QWidget*>();
        if (editors.isEmpty() || !table) return {};
        const RecordGrid& g = t.model();
        const GridEdit& edit = g.Edit();
        const int row = edit.Row(), col = edit.Col();
        // The authority window's Up from a field's first row moves the text
        // editor onto the root row's content cell.
        if (t.authority && (row < 1 || row >= g.Rows()))
            return QStringLiteral("the cell editor is open on row %1 of a grid of %2 rows").arg(row).arg(g.Rows());
        if (!edit.EditorOpen() || row < 1 || row >= g.Rows())
            return QStringLiteral("the cell editor %1 is shown, and the grid's edit has no editor open on a cell").arg(editors.front()->objectName());
        const QString cell = QStringLiteral("row %1 col %2").arg(row).arg(col);
        if (!t.authority && (row != g.Row() || col != g.Col()))
            return QStringLiteral("the cell editor belongs to %1, the cursor stands on row %2 col %3").arg(cell).arg(g.Row()).arg(g.Col());
        *cells << qMakePair(row, col);
        QWidget* port = view->viewport();
        for (QWidget* e : editors) {
            // Its top left corner lies in the cell it belongs to.
            const QPoint at = port->mapFromGlobal(e->mapToGlobal(QPoint(2, 2)));
            const QModelIndex i = view->indexAt(at);
            const QString where = QStringLiteral("(at %1,%2, %3x%4; the grid has %5 rows)")
                                      .arg(e->x()).arg(e->y()).arg(e->width()).arg(e->height()).arg(g.Rows());
            // An editor left open on a row folding hid (or laid over no
            // room at all) shows nothing, yet takes what is typed next.
            if (e->width() < 3 || e->height() < 3) {
                return QStringLiteral("the cell editor %1 is open where it shows nothing: %2 %3")
                    .arg(e->objectName(),
                         g.RowHeight(row) == 0 ? QStringLiteral("over folded row %1").arg(row) : QStringLiteral("over row %1").arg(row),
                         where);
            }
            if (i.isValid()) {
                const int over = table->GridRowOf(i.row());
                if (over != row || i.column() != col)
                    return QStringLiteral("the cell editor %1 lies over row %2 col %3, it belongs to %4 %5")
                        .arg(e->objectName()).arg(over).arg(i.column()).arg(cell, where);
            } else if (port->rect().contains(at)) {
                return QStringLiteral("the cell editor %1 is open over no cell of the grid %2").arg(e->objectName(), where);
            }
        }
        return {};
    }

    // Whether a content cell shows the record's text: a field's display
    // content (`s` null) or a subfield's data.  The bibliographic editor
    // shows a field row's content as a freshly drawn grid does
    // (ShownFieldContent: without tab characters, an authority-controlled
    // heading without its $7, a bar in subfield data as the broken bar "¦",
    // so that a bar there always marks a subfield), or, once the heading's
    // content was committed in the grid, without its trailing $7 subfields
    // as the commit hides them.  A subfield's data, and a control field's,
    // is data throughout: a bar in it shows as the bar or as the broken bar
    // (tab characters left out; a CNMARC 4xx link holding $3 and $7 without
    // its pieces that begin with "7").  The authority window draws a
    // record's text as it stands, and the rows its editing core rebuilds in
    // the bibliographic editor's form.  Blanks at the end of a field row's
    // content are not seen: a field's content keeps or drops them as the
    // last commit left it, while its subfields (and their rows, which are
    // compared as they stand) keep theirs.
    static bool ShowsRecordText(const Target& t, const field& f, const subfield* s, const QString& cell) {
        const RecordGrid& g = t.model();
        const QString& marc = g.context().marcType;
        if (!s) {
            const QString shown = TrimTrailingBlanks(cell);
            const auto same = [&](const QString& content) { return shown == TrimTrailingBlanks(content); };
            if (same(g.ShownFieldContent(f)) || (t.authority && same(f.content))) return true;
            // A control field's data (the leader's too) is data throughout:
            // a bar in it may show as the broken bar.
            if (!f.subfields) return TrimTrailingBlanks(DataFromGrid(marc, f.id, cell)) == TrimTrailingBlanks(f.content);
            return !GetRuleValue(marc, f.id, QStringLiteral("guifan_attr")).isEmpty() && same(HideTrailingSubfield7(f.content));
        }
        // In a subfield's data every bar is data: shown as the bar or as the
        // broken bar (ShowData: the grid's one rule for what it shows).
        QString data = s->subcontent;
        if (cell == data || cell == ShowData(marc, f.id, data).shown || DataFromGrid(marc, f.id, cell) == data) return true;
        data.remove(QLatin1Char('\t'));
        if (DataFromGrid(marc, f.id, cell) == data) return true;
        if (marc != QLatin1String("cnmarc") || !f.id.startsWith(QLatin1Char('4')) || !data.contains(QLatin1String("|3")) ||
            !data.contains(QLatin1String("|7")))
            return false;
        QString link;
        for (const QString& piece : data.split(QLatin1Char('|')))
            if (!piece.startsWith(QLatin1Char('7'))) link += QLatin1Char('|') + piece;
        return cell == link.mid(1);
    }

    static QString CheckGridAndRecord(const Target& t) {
        RecordGrid& g = t.model();
        colfield& rec = t.record();
        const int waiting = t.waitingRow();
        QSet<QPair<int, int>> openCells;
        if (const QString f = OpenEditorCells(t, &openCells); !f.isEmpty()) return f;
        static const char* const kCell[kGridCols] = {"blank cell", "caption cell", "tag cell", "indicator cell",
                                                     "code cell", "content cell", "status cell"};
        // A cell that shows something else than `expected` (or, with
        // `shows`, than a form of the record's text `shows` accepts).
        const auto cellFault = [&](int r, int c, const QString& row, const QString& expected,
                                   const std::function<bool(const QString&)>& shows = {}) -> QString {
            if (openCells.contains(qMakePair(r, c))) return {};
            const QString cell = g.TextMatrix(r, c);
            if (shows ? shows(cell) : cell == expected) return {};
            // The cell under the cursor may still hold the form its editor
            // gave it: a code without its bar, indicators with blanks for
            // "_" (leaving the cell puts them in the form the grid shows).
            if (r == g.Row() && c == g.Col()) {
                if (c == 4 && !expected.isEmpty() && cell == expected.mid(1)) return {};
                if (c == 3 && IndicatorsShown(cell) == expected) return {};
            }
            const bool data = c == 5 && row.startsWith(QLatin1String("subfield"));
            return QStringLiteral("%1 of %2: shows \"%3\", the record holds \"%4\"")
                .arg(data ? QStringLiteral("data cell") : QLatin1String(kCell[c]), row, Printable(cell), Printable(expected));
        };
        const QString label0 = AppState().str_label.value(0);
        for (int c : {0, 1, 2, 3, 4, 5})
            if (QString f = cellFault(1, c, QStringLiteral("the root row"), c == 0 ? QStringLiteral("*") : c == 1 ? label0 : QString());
                !f.isEmpty())
                return f;
        int nodeRows = 0;
        std::vector<std::pair<int, const GridNode*>> rowNodes;  // the node each row shows, top down
        for (int r = 2; r < g.Rows(); ++r) {
            const GridNode* n = g.NodeOfRow(r);
            if (!n) {
                if (r == waiting && g.RowData(r) == 0) continue;
                return QStringLiteral("grid row %1 shows no node").arg(r);
            }
            ++nodeRows;
            rowNodes.emplace_back(r, n);
            if (g.FindNodeRow(n->Key()) != r) return QStringLiteral("row %1's node %2 is found at row %3").arg(r).arg(n->Key()).arg(g.FindNodeRow(n->Key()));
            if (n->Kind() == 2) {
                if (!n->boundField) return QStringLiteral("field row %1 (%2) has no field").arg(r).arg(n->Tag);
                if (g.RecordIndexOf(n->boundField) <= 0) return QStringLiteral("field row %1 (%2) shows a field not in the record").arg(r).arg(n->Tag);
                const field& f = *n->boundField;
                if (f.id != n->Tag) return QStringLiteral("field row %1: node %2, field %3").arg(r).arg(n->Tag, f.id);
                const QString row = f.id == QLatin1String("000") ? QStringLiteral("the leader row %1").arg(r)
                                                                 : QStringLiteral("field row %1 (%2)").arg(r).arg(f.id);
                QString fault = cellFault(r, 0, row, {});
                if (fault.isEmpty()) fault = cellFault(r, 2, row, f.id);
                if (fault.isEmpty()) fault = cellFault(r, 3, row, IndicatorsShown(f.indicator));
                if (fault.isEmpty()) fault = cellFault(r, 4, row, {});
                if (fault.isEmpty())
                    fault = cellFault(r, 5, row, f.content, [&](const QString& cell) { return ShowsRecordText(t, f, nullptr, cell); });
                if (!fault.isEmpty()) return fault;
            } else if (n->Kind() == 3) {
                const field* f = n->parent ? n->parent->boundField : nullptr;
                if (!n->boundSubfield || !f || !f->subfields)
                    return QStringLiteral("subfield row %1 (%2) has no subfield").arg(r).arg(n->text);
                const subfield& s = *n->boundSubfield;
                if (g.SubfieldIndexOf(f, &s) <= 0) return QStringLiteral("subfield row %1 (%2) shows a subfield not in field %3").arg(r).arg(n->text, f->id);
                if (ConvertSubfieldKey(0, s.subid) != n->Tag)
                    return QStringLiteral("subfield row %1: node %2, subfield %3").arg(r).arg(n->Tag, s.subid);
                const QString row = QStringLiteral("subfield row %1 (%2 of %3)").arg(r).arg(s.subid, f->id);
                QString fault = cellFault(r, 0, row, {});
                if (fault.isEmpty()) fault = cellFault(r, 2, row, {});
                if (fault.isEmpty()) fault = cellFault(r, 3, row, {});
                if (fault.isEmpty()) fault = cellFault(r, 4, row, s.subid);
                if (fault.isEmpty())
                    fault = cellFault(r, 5, row, s.subcontent, [&](const QString& cell) { return ShowsRecordText(t, *f, &s, cell); });
                if (!fault.isEmpty()) return fault;
            } else {
                return QStringLiteral("grid row %1 shows the root node").arg(r);
            }
        }
        if (nodeRows + 1 != int(g.Nodes().size()))
            return QStringLiteral("%1 rows show nodes, %2 nodes").arg(nodeRows + 1).arg(g.Nodes().size());
        // The rows in the tree's order: each field row followed by its
        // subfield rows.
        std::vector<const GridNode*> treeOrder;
        for (const GridNode* fn : g.Root()->children) {
            treeOrder.push_back(fn);
            treeOrder.insert(treeOrder.end(), fn->children.begin(), fn->children.end());
        }
        for (size_t i = 0; i < rowNodes.size() && i < treeOrder.size(); ++i)
            if (rowNodes[i].second != treeOrder[i])
                return QStringLiteral("row order: grid row %1 shows %2, the tree has %3 there")
                    .arg(rowNodes[i].first).arg(NodeName(rowNodes[i].second), NodeName(treeOrder[i]));
        // Field nodes against the record's fields, one each.
        const std::vector<GridNode*>& fields = g.Root()->children;
        if (int(fields.size()) != rec.count())
            return QStringLiteral("%1 field nodes, %2 record fields").arg(fields.size()).arg(rec.count());
        for (int i = 1; i <= rec.count(); ++i) {
            const field& f = rec.Item(i);
            const auto shown = std::count_if(fields.begin(), fields.end(), [&f](const GridNode* n) { return n->boundField == &f; });
            if (shown != 1)
                return QStringLiteral("record field %1 (%2) is shown by %3 field nodes").arg(i).arg(f.id).arg(shown);
            // A bar at the very end starts no subfield: the content may keep
            // it.  The content loses the blanks at its two ends after a
            // change of its subfields, which keep theirs (and are what the
            // writer writes).
            QString content = f.content;
            if (content != f.contentrefresh() && content.endsWith(QLatin1Char('|'))) content.chop(1);
            if (f.subfields && content.trimmed() != f.contentrefresh().trimmed())
                return QStringLiteral("field %1: content \"%2\", subfields \"%3\"").arg(f.id, f.content, f.contentrefresh());
        }
        // Each subfield of a field its own subfield node, in the record's
        // order (the empty placeholder a field keeps once its subfields are
        // gone has none), an authority-controlled heading's $7 shown or
        // hidden.
        for (const GridNode* fn : fields) {
            const field& f = *fn->boundField;
            if (!f.subfields) continue;
            const bool controlled =
                !t.authority && !GetRuleValue(g.context().marcType, f.id, QStringLiteral("guifan_attr")).isEmpty();
            size_t next = 0;
            for (int i = 1; i <= f.subfields->count(); ++i) {
                const subfield& s = f.subfields->Item(i);
                if (s.subid.isEmpty()) continue;  // the empty placeholder: no row
                if (next < fn->children.size() && fn->children[next]->boundSubfield == &s) {
                    ++next;
                    continue;
                }
                if (controlled && s.subid == QLatin1String("|7")) continue;
                return QStringLiteral("subfield %1 of field %2 (its %3th) has no row in its place").arg(s.subid, f.id).arg(i);
            }
            if (next != fn->children.size())
                return QStringLiteral("field %1 shows subfield row %2 out of the record's order")
                    .arg(f.id, fn->children[next]->text);
        }
        return {};
    }

    // The authority window's editing strip, where it is shown, shows the
    // current field or subfield as the record holds it: the tag box its
    // field's tag, the indicator box its indicators (blanks as blanks) or
    // the code box its code, the content box its content or data -- but a
    // box the cataloguer typed into (its changed marker "1"), and not while
    // an add waits in the boxes.
    static QString CheckStrip(const Target& t) {
        auto* w = qobject_cast<Formgf*>(t.window);
        if (!w || !w->frame1 || !w->frame1->isVisible()) return {};
        const AuthorityEditor& e = *w->editor;
        const RecordGrid& g = t.model();
        const GridNode* n = g.node_current;
        if (e.flag_newrow == -1 || !n || n->Kind() == 1) return {};
        const field* f = n->Kind() == 3 ? (n->parent ? n->parent->boundField : nullptr) : n->boundField;
        const subfield* s = n->Kind() == 3 ? n->boundSubfield : nullptr;
        if (!f || g.RecordIndexOf(f) <= 0 || (n->Kind() == 3 && (!s || g.SubfieldIndexOf(f, s) <= 0))) return {};
        const QString what = s ? QStringLiteral("%1 of %2").arg(s->subid, f->id) : f->id;
        const auto fault = [&](const char* box, const QString& shown, const QString& held) {
            return QStringLiteral("the strip's %1 (%2): shows \"%3\", the record holds \"%4\"")
                .arg(QLatin1String(box), what, Printable(shown), Printable(held));
        };
        if (e.maskedbox1Tag != QLatin1String("1") && w->maskedbox1->text() != f->id)
            return fault("tag box", w->maskedbox1->text(), f->id);
        const QString second = s ? s->subid : f->indicator;
        if (e.maskedbox2Tag != QLatin1String("1") && w->maskedbox2->isVisible() &&
            IndicatorsTyped(w->maskedbox2->text()) != (s ? second : IndicatorsTyped(second)))
            return fault(s ? "code box" : "indicator box", w->maskedbox2->text(), second);
        // The code list, shown while a code is chosen, is that choice's
        // editor while the choice is under way: the list has the focus or
        // is dropped down (its list's window shown).  Once the choice ended
        // it shows the record's code -- however the platform left the
        // active window when the list closed.
        QWidget* listWindow = w->Combo2->view()->window();
        const bool listUp = w->Combo2->view()->isVisible() || (listWindow != w->Combo2->window() && listWindow->isVisible());
        if (s && w->Combo2->isVisible() && !w->Combo2->hasFocus() && !listUp &&
            !w->Combo2->currentText().isEmpty() && w->Combo2->currentText() != s->subid)
            return fault("code list", w->Combo2->currentText(), s->subid);
        if (e.rtx1Tag != QLatin1String("1") && !ShowsRecordText(t, *f, s, w->rtx1->toPlainText()))
            return fault("content box", w->rtx1->toPlainText(), s ? s->subcontent : f->content);
        return {};
    }

    static QString NodeName(const GridNode* n) {
        if (!n) return QStringLiteral("nothing");
        if (n->Kind() == 3) return QStringLiteral("%1 of %2").arg(n->text, n->parent ? n->parent->text : QString());
        return n->text;
    }

    // The tree shows the grid's nodes, each line the record's text: the
    // root "编目字段", a field's line its tag, a subfield's line its code.
    static QString CheckTree(const Target& t) {
        if (!t.tree) return {};
        auto* model = qobject_cast<RecordTreeModel*>(t.tree->model());
        if (!model) return QStringLiteral("tree: it shows no record");
        const RecordGrid& g = t.model();
        const QModelIndex top = t.tree->rootIndex();
        if (model->rowCount(top) != 1 || RecordTreeModel::nodeOf(model->index(0, 0, top)) != g.Root())
            return QStringLiteral("tree: %1 top lines, not the root alone").arg(model->rowCount(top));
        const QString label0 = AppState().str_label.value(0);
        std::function<QString(const QModelIndex&, const GridNode*)> walk = [&](const QModelIndex& i, const GridNode* n) -> QString {
            const QString line = model->data(i).toString();
            QString expected = label0;
            if (n->Kind() == 2) expected = n->boundField ? n->boundField->id : QString();
            else if (n->Kind() == 3) expected = n->boundSubfield ? n->boundSubfield->subid : QString();
            if (line != expected || (n->Kind() != 1 && expected.isEmpty()))
                return QStringLiteral("tree line of %1 %2: shows \"%3\", the record holds \"%4\"")
                    .arg(n->Kind() == 3 ? QStringLiteral("subfield") : n->Kind() == 2 ? QStringLiteral("field") : QStringLiteral("the root"),
                         NodeName(n), Printable(line), Printable(expected));
            if (model->rowCount(i) != int(n->children.size()))
                return QStringLiteral("tree line of %1: %2 lines under it, %3 nodes").arg(NodeName(n)).arg(model->rowCount(i)).arg(n->children.size());
            for (int k = 0; k < model->rowCount(i); ++k) {
                const QModelIndex c = model->index(k, 0, i);
                if (RecordTreeModel::nodeOf(c) != n->children[size_t(k)])
                    return QStringLiteral("tree line %1 under %2 shows another node than the grid's").arg(k + 1).arg(NodeName(n));
                if (QString f = walk(c, n->children[size_t(k)]); !f.isEmpty()) return f;
            }
            return {};
        };
        return walk(model->index(0, 0, top), g.Root());
    }

    // ---- What 保存 writes.
    //
    // 保存 writes the record (the bibliographic editor without the foreign
    // holdings its filter leaves out) in tag order; read back, the file
    // holds each of the record's fields, in their order among the fields of
    // their tag, and nothing else.  Of the leader pseudo-field "000" an ISO
    // 2709 file keeps the positions the record keeps (leader/05-09 and
    // 17-18, and a MARC 21 record's 19; the writer makes the others).  The
    // leader row shows leader/09 as the record holds it, and a MARC 21 file
    // holds at /09 what its bytes are ("a" over UCS-2 and UTF-8, never "a"
    // over GBK), which the writer sets: /09 is compared as the file's
    // character set makes it.  The leader row shows nothing beyond the kept
    // positions that a saved leader would not hold.

    // The leader as a saved file holds it: the text form the whole of it,
    // ISO 2709 the positions the record keeps.
    static QString SavedLeader(QString leader, const QString& marc, const QString& charset, bool iso) {
        if (marc == QLatin1String("usmarc") && leader.size() > 5) {
            const QString cs = charset.toLower();
            if (cs == QLatin1String("ucs-2") || cs == QLatin1String("utf-8")) leader[4] = QLatin1Char('a');
            else if (leader[4] == QLatin1Char('a')) leader[4] = QLatin1Char(' ');
        }
        const qsizetype kept = KeptLeaderLength(marc);
        return iso ? leader.left(kept).leftJustified(kept, QLatin1Char(' ')) : leader;
    }

    // The record as 保存 keeps it (foreign holdings left out as the window's
    // settings say).
    static colfield RecordAsSaved(const Target& t) {
        colfield kept = t.record();
        RemoveForeign920Fields(kept, t.marcType(), t.fileSettings ? t.fileSettings().holdings : HoldingsFilter());
        return kept;
    }

    // One field as a file holds it: tag, indicators, and in ISO 2709 the
    // subfields (a data field) or data (a control field), in the text form
    // the display content.
    struct SavedField {
        QString tag, indicators, text;
    };
    static SavedField AsSaved(const field& f, bool iso) {
        if (!f.subfields || !iso) return {f.id, f.indicator, f.content};
        return {f.id, f.indicator.leftJustified(2, QLatin1Char(' ')), f.contentrefresh()};
    }

    // The record against the fields a saved file holds (the leader first
    // when the file has one), by tag; empty when they agree.
    static QString SameAsSaved(const colfield& rec, const std::vector<SavedField>& saved, const QString& marc,
                               const QString& charset, bool iso) {
        return SameFieldsAsSaved(FieldsOf(rec, iso), saved, marc, charset, iso);
    }
    static QString SameFieldsAsSaved(const std::vector<SavedField>& kept, const std::vector<SavedField>& saved,
                                     const QString& marc, const QString& charset, bool iso) {
        if (!kept.empty() && kept.front().tag == QLatin1String("000")) {
            const QString leader = SavedLeader(kept.front().text, marc, charset, iso);
            if (saved.empty() || saved.front().tag != QLatin1String("000") || saved.front().text != leader)
                return QStringLiteral("the leader: \"%1\" is saved as \"%2\"")
                    .arg(Printable(leader), saved.empty() ? QString() : Printable(saved.front().text));
        }
        QStringList tags;
        for (const std::vector<SavedField>* list : {static_cast<const std::vector<SavedField>*>(&kept), &saved})
            for (const SavedField& f : *list)
                if (f.tag != QLatin1String("000") && !tags.contains(f.tag)) tags << f.tag;
        for (const QString& tag : tags) {
            std::vector<const SavedField*> a, b;
            for (const SavedField& f : kept) if (f.tag == tag) a.push_back(&f);
            for (const SavedField& f : saved) if (f.tag == tag) b.push_back(&f);
            for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
                if (i < a.size() && i < b.size() && a[i]->indicators == b[i]->indicators && SameText(a[i]->text, b[i]->text))
                    continue;
                const auto shown = [](const SavedField* f) {
                    return f ? QStringLiteral("[%1] \"%2\"").arg(f->indicators, Printable(f->text)) : QStringLiteral("nothing");
                };
                return QStringLiteral("field %1: the %2th of its tag, %3, is saved as %4")
                    .arg(tag).arg(i + 1).arg(shown(i < a.size() ? a[i] : nullptr), shown(i < b.size() ? b[i] : nullptr));
            }
        }
        return {};
    }

    // A text as saved: a letter and its accents a code page (GBK) holds
    // only as one character are written as that character (the writer
    // composes them), which reads back as the same letter.
    static bool SameText(const QString& recorded, const QString& saved) {
        return recorded == saved ||
               recorded.normalized(QString::NormalizationForm_C) == saved.normalized(QString::NormalizationForm_C);
    }

    static std::vector<SavedField> FieldsOf(const colfield& rec, bool iso) {
        std::vector<SavedField> fields;
        for (int i = 1; i <= rec.count(); ++i) fields.push_back(AsSaved(rec.Item(i), iso));
        return fields;
    }

    // The fields 存入客户端临时库 stores (ISO 2709): the record leaves out
    // what holds nothing -- a subfield without a code, one whose data is
    // blank (line breaks at the end of data go first), and a field (not the
    // leader) left blank -- as the submission's copy does.
    static std::vector<SavedField> FieldsAsStored(const colfield& rec) {
        const auto blank = [](const QString& text) {
            return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' '); });
        };
        std::vector<SavedField> fields;
        for (int i = 1; i <= rec.count(); ++i) {
            const field& f = rec.Item(i);
            if (i > 1 && blank(f.content)) continue;
            if (!f.subfields) {
                fields.push_back(AsSaved(f, true));
                continue;
            }
            QString text;
            for (int k = 1; k <= f.subfields->count(); ++k) {
                const subfield& sf = f.subfields->Item(k);
                QString data = sf.subcontent;
                while (data.endsWith(QLatin1Char('\n')) || data.endsWith(QLatin1Char('\r'))) data.chop(1);
                if (sf.subid.isEmpty() || blank(data)) continue;
                text += sf.subid + data;
            }
            if (i > 1 && blank(text)) continue;
            fields.push_back({f.id, f.indicator.leftJustified(2, QLatin1Char(' ')), text});
        }
        return fields;
    }

    // The leader row against the leader a saved ISO 2709 file holds.
    static QString LeaderRowAsSaved(const Target& t, const QString& savedLeader, const QString& charset) {
        const RecordGrid& g = t.model();
        const colfield& rec = t.record();
        if (rec.count() == 0 || rec.Item(1).id != QLatin1String("000")) return {};
        QSet<QPair<int, int>> openCells;
        OpenEditorCells(t, &openCells);
        for (const GridNode* fn : g.Root()->children) {
            if (fn->boundField != &rec.Item(1)) continue;
            const int row = g.FindNodeRow(fn->Key());
            if (row < 2 || openCells.contains(qMakePair(row, 5))) return {};
            // A bar in it may show as the broken bar, as in any data.
            const QString shown = DataFromGrid(t.marcType(), QStringLiteral("000"), g.TextMatrix(row, 5));
            if (SavedLeader(shown, t.marcType(), charset, true) == savedLeader &&
                shown.mid(KeptLeaderLength(t.marcType())).trimmed().isEmpty())
                return {};
            return QStringLiteral("the leader row %1: shows \"%2\", a saved leader keeps \"%3\" of it")
                .arg(row).arg(Printable(shown), Printable(savedLeader));
        }
        return {};
    }

    // The name a run's 保存 gives its file: the first type the dialog offers
    // (ISO 2709 in GBK, the window's format).
    static QString SaveName(const QString& marc) {
        return marc == QLatin1String("cnmarc") ? QStringLiteral("record.csl") : QStringLiteral("record.usl");
    }

    // What 保存 would write now, read back as the window reads a record
    // file, against the record and the leader row.  A record 保存 refuses
    // with the writer's message (a character GBK cannot hold, a field over
    // the format's limits, a leader it cannot write) writes nothing to
    // compare; a refusal that is an error box is a fault.
    static QString CheckSave(const Target& t) {
        const colfield& rec = t.record();
        // Every field deleted: the leader alone is written without a
        // directory, which a reader refuses by its rules; nothing to check.
        if (rec.count() == 0 || (rec.count() == 1 && rec.Item(1).id == QLatin1String("000"))) return {};
        const QString marc = t.marcType();
        ScriptedPrompts quiet;
        UserPrompts* previous = SetPrompts(&quiet);
        bool ok = false;
        const QByteArray bytes = BuildRecordFileBytes(rec, marc, SaveName(marc), false,
                                                      t.fileSettings ? t.fileSettings() : RecordFileSettings(), &ok);
        SetPrompts(previous);
        if (!ok) {
            for (const QString& m : quiet.messages())
                if (IsErrorBox(m)) return QStringLiteral("what 保存 writes, the record refused: \"%1\"").arg(m);
            return {};
        }
        const QString charset = QStringLiteral("GBK");
        Iso2709ReadResult read;
        const colfield back = ParseIso2709Record(charset, marc == QLatin1String("usmarc") ? marc : QStringLiteral("cnmarc"), 0, bytes, &read);
        if (!read.whole()) return QStringLiteral("what 保存 writes, read back: ") + read.errorText;
        QString f = SameAsSaved(RecordAsSaved(t), FieldsOf(back, true), marc, charset, true);
        if (f.isEmpty() && back.count() > 0 && back.Item(1).id == QLatin1String("000"))
            f = LeaderRowAsSaved(t, back.Item(1).content, charset);
        return f.isEmpty() ? f : QStringLiteral("what 保存 writes, ") + f;
    }

    // The record files in the run's folder and the program's templates (保存模板
    // writes the record over the window's template): what each holds, and
    // which file it is (a save writes a new file and renames it over the
    // old one, so a save that writes the same bytes again is seen too).
    struct FileSeen {
        QByteArray bytes;
        quint64 inode = 0;
        qint64 modified = 0;  // nanoseconds
        bool operator==(const FileSeen&) const = default;
    };
    QHash<QString, FileSeen> FolderFiles() const {
        QHash<QString, FileSeen> files;
        if (m_folder.isEmpty()) return files;
        const auto add = [&files](const QString& folder, const QString& prefix) {
            for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files)) {
                QFile file(fi.filePath());
                if (!file.open(QIODevice::ReadOnly)) continue;
                FileSeen seen{file.readAll()};
                struct stat st {};
                if (::stat(QFile::encodeName(fi.filePath()).constData(), &st) == 0) {
                    seen.inode = quint64(st.st_ino);
                    seen.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
                }
                files.insert(prefix + fi.fileName(), seen);
            }
        };
        add(m_folder, QString());
        if (!AppState().str_apppath.isEmpty()) add(AppState().str_apppath + QStringLiteral("module"), QStringLiteral("module/"));
        return files;
    }

    // A file a save wrote into the run's folder during the last event holds
    // the record of the window the event went to, as it stands after it.
    QString CheckWrittenFiles() {
        const QHash<QString, FileSeen> now = FolderFiles();
        QString fault;
        bool wrote = false;
        for (auto it = now.cbegin(); it != now.cend() && fault.isEmpty(); ++it) {
            if (m_files.contains(it.key()) && m_files.value(it.key()) == it.value()) continue;
            fault = CheckSavedFile(*m_tp, it.key(), it.value().bytes);
            wrote = true;
        }
        m_files = now;
        if (wrote && fault.isEmpty()) {
            NoteSaved(size_t(m_tp - &m_targets.front()), m_tp->record());
            m_wrote = true;
        }
        return fault;
    }

    // ---- What 存入客户端临时库 stored.
    //
    // The rows of the local database's table_marc (recordid: the edited and
    // the proof-read record with their character sets, and the format).
    struct DbRow {
        QByteArray editmarc, checkmarc;
        QString language, checklan, marctype;
        bool operator==(const DbRow&) const = default;
    };
    static QHash<int, DbRow> DatabaseRows() {
        QHash<int, DbRow> rows;
        const std::shared_ptr<Database> db = AppState().db_local;
        if (!db || !db->IsOpen()) return rows;
        try {
            auto rs = db->OpenRecordset(
                QStringLiteral("SELECT recordid, editmarc, checkmarc, language, checklan, marctype FROM table_marc"));
            for (; rs && !rs->IsEOF(); rs->MoveNext())
                rows.insert(rs->Fields(0).toInt(), DbRow{rs->Fields(1).toByteArray(), rs->Fields(2).toByteArray(),
                                                         rs->Text(QStringLiteral("language")), rs->Text(QStringLiteral("checklan")),
                                                         rs->Text(QStringLiteral("marctype"))});
        } catch (const std::exception&) {
        }
        return rows;
    }
    // A row the last event added or changed holds the record of the window
    // the event went to, as it stands after it: read back in its character
    // set, field for field (what a save to a file writes, less what holds
    // nothing: FieldsAsStored).  The row it
    // changed is that window's own (the one its record was stored in
    // before), or a new one: a row that held another record is never
    // written over.
    QString CheckDatabaseRows() {
        const QHash<int, DbRow> now = DatabaseRows();
        const size_t driving = size_t(m_tp - &m_targets.front());
        const int own = m_windowRows[driving];
        QString fault;
        bool stored = false;
        for (auto it = now.cbegin(); it != now.cend() && fault.isEmpty(); ++it) {
            if (m_dbRows.contains(it.key()) && m_dbRows.value(it.key()) == it.value()) continue;
            if (m_dbRows.contains(it.key()) && it.key() != own) {
                fault = QStringLiteral("the local database's row %1 held another record, and it was written over (the window's own row: %2)")
                            .arg(it.key())
                            .arg(own ? QString::number(own) : QStringLiteral("none yet"));
                break;
            }
            const DbRow& row = it.value();
            const bool proof = !row.checkmarc.isEmpty() && (!m_dbRows.contains(it.key()) || m_dbRows.value(it.key()).checkmarc != row.checkmarc);
            fault = CheckStoredRecord(*m_tp, it.key(), proof ? row.checkmarc : row.editmarc, proof ? row.checklan : row.language);
            stored = true;
        }
        m_dbRows = now;
        if (stored && fault.isEmpty()) {
            NoteSaved(driving, m_tp->record());
            m_wrote = true;
        }
        return fault;
    }
    static QString CheckStoredRecord(const Target& t, int recordid, QByteArray bytes, const QString& language) {
        const QString marc = t.marcType();
        const QString cs = NormalizeRecordCharset(language).toLower();
        if (cs == QLatin1String("ucs-2") && bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
        const QString reading = marc == QLatin1String("usmarc") && cs == QLatin1String("utf-8") ? QStringLiteral("unicode(utf-8)") : cs;
        Iso2709ReadResult read;
        const colfield back = ParseIso2709Record(reading, marc == QLatin1String("usmarc") ? marc : QStringLiteral("cnmarc"), 0, bytes, &read);
        if (!read.whole()) return QStringLiteral("the local database's row %1, read back: %2").arg(recordid).arg(read.errorText);
        const QString f = SameFieldsAsSaved(FieldsAsStored(RecordAsSaved(t)), FieldsOf(back, true), marc, cs, true);
        return f.isEmpty() ? f : QStringLiteral("the local database's row %1, ").arg(recordid) + f;
    }

    // ---- Whether the window knows it has changes.
    //
    // A bibliographic window whose record differs from what it last saved
    // (or opened with) asks about its unsaved edits when it is closed: it
    // takes its record for edited; one that holds what it last saved does
    // not ask.  What it last saved is what the check saw written (a file,
    // however like the last one its bytes are, a row of the local
    // database); the window's own word that it saved (its saved record) is
    // taken where a file or row holds that record.
    // The record a bibliographic window last opened (or drew anew), which
    // its edits are counted from; nothing for the authority window.
    static colfield OpenedRecord(const Target& t) {
        auto* w = qobject_cast<Formbm*>(t.window);
        return w ? w->state.col_origrecord : colfield();
    }
    // The window shows, unedited, the record it showed when it last opened
    // one (`shown`, the record as the window drew it after opening).
    static bool ShowsOpenedRecord(const Target& t, const colfield& shown) {
        auto* w = qobject_cast<Formbm*>(t.window);
        return w && !WorkingCopyEdited(w->state) && SameRecordFields(t.record(), shown);
    }
    // The local database's row a window's record was stored in (none: 0).
    static int WindowRow(const Target& t) {
        auto* w = qobject_cast<Formbm*>(t.window);
        return w ? w->state.n_recordid : 0;
    }
    // The window says it saved its record (its saved record became the one
    // it holds): a write of the last event (`wrote`), the file it names
    // or its row of the local database holds the record, and the record is
    // what it last saved.  A window that says so while nothing holds its
    // record stored nothing.
    QString CheckSavedClaim(size_t i, bool wrote) {
        const Target& t = m_targets[i];
        auto* w = qobject_cast<Formbm*>(t.window);
        m_windowRows[i] = WindowRow(t);
        if (!w) return {};
        const std::optional<colfield>& claimed = w->state.col_savedrecord;
        const bool anew = claimed && (!m_claimed[i] || !SameRecordFields(*claimed, *m_claimed[i]));
        m_claimed[i] = claimed;
        if (!anew || !SameRecordFields(*claimed, t.record())) return {};
        if (!wrote && !FileHoldsRecord(t, w->state.str_filename) && !RowHoldsRecord(t, w->state.n_recordid))
            return QStringLiteral("the window takes its record for saved, and no file or row of the local database holds it "
                                  "(its file \"%1\", its row %2)")
                .arg(w->state.str_filename)
                .arg(w->state.n_recordid);
        NoteSaved(i, t.record());
        return {};
    }
    static bool FileHoldsRecord(const Target& t, const QString& path) {
        QFile file(path);
        return !path.isEmpty() && file.open(QIODevice::ReadOnly) && CheckSavedFile(t, path, file.readAll()).isEmpty();
    }
    static bool RowHoldsRecord(const Target& t, int recordid) {
        const QHash<int, DbRow> rows = DatabaseRows();
        if (recordid == 0 || !rows.contains(recordid)) return false;
        const DbRow& row = rows.value(recordid);
        return CheckStoredRecord(t, recordid, row.editmarc, row.language).isEmpty() ||
               (!row.checkmarc.isEmpty() && CheckStoredRecord(t, recordid, row.checkmarc, row.checklan).isEmpty());
    }
    // What a window last saved or opened (`record`), which its edits are
    // counted from.
    void NoteSaved(size_t i, const colfield& record) {
        m_lastSaved[i] = record;
        m_editedUnseen[i] = false;
    }
    static QString CheckKnowsChanges(const Target& t, const colfield& lastSaved, bool editedUnseen) {
        auto* w = qobject_cast<Formbm*>(t.window);
        if (!w) return {};
        const bool edited = WorkingCopyEdited(w->state);
        const bool changed = !SameRecordFields(t.record(), lastSaved);
        // The window holds, field for field, the record it opened with, and
        // has saved nothing since: it has nothing to lose.
        if (!edited && changed && !w->state.col_savedrecord && SameRecordFields(t.record(), w->state.col_origrecord)) return {};
        if (!edited && changed)
            return QStringLiteral("the window takes its record for saved, and closing would not ask about its edits");
        if (edited && !changed && !editedUnseen)
            return QStringLiteral("the window takes its record for edited, which it holds as it last saved or opened it, "
                                  "and closing would ask about edits it does not have");
        return {};
    }

    static QString CheckSavedFile(const Target& t, const QString& name, QByteArray bytes) {
        const QString charset = RecordFileCharset(name);
        if (charset.isEmpty()) return {};
        const QString marc = t.marcType();
        const bool text = name.endsWith(QLatin1String(".txt"));
        // Every field deleted: the leader alone is written without a
        // directory, which a reader refuses by its rules.
        const colfield kept = RecordAsSaved(t);
        if (!text && (kept.count() == 0 || (kept.count() == 1 && kept.Item(1).id == QLatin1String("000")))) return {};
        std::vector<SavedField> saved;
        if (charset == QLatin1String("ucs-2") && bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
        if (text) {
            const QString lines = bytes.isEmpty() ? QString() : DecodeByteRange(charset, 0, bytes.size(), bytes);
            // caption TAB (TAB) tag TAB indicators TAB content, LF CR
            for (const QString& line : lines.split(QStringLiteral("\n\r"), Qt::SkipEmptyParts)) {
                QStringList parts = line.split(QLatin1Char('\t'));
                int at = 1;
                if (parts.size() > 4 && parts[0].size() <= 5 && parts[1].isEmpty()) at = 2;
                if (parts.size() < at + 3) return QStringLiteral("saved file %1, a line that holds no field: \"%2\"").arg(name, Printable(line));
                saved.push_back({parts[at], parts[at + 1], parts.mid(at + 2).join(QLatin1Char('\t'))});
            }
        } else {
            Iso2709ReadResult read;
            QString cs = charset;
            if (marc == QLatin1String("usmarc") && cs == QLatin1String("utf-8")) cs = QStringLiteral("unicode(utf-8)");
            const colfield back = ParseIso2709Record(cs, marc == QLatin1String("usmarc") ? marc : QStringLiteral("cnmarc"), 0, bytes, &read);
            if (!read.whole()) return QStringLiteral("saved file %1, read back: %2").arg(name, read.errorText);
            saved = FieldsOf(back, true);
        }
        const QString f = SameAsSaved(kept, saved, marc, charset, !text);
        return f.isEmpty() ? f : QStringLiteral("saved file %1, ").arg(name) + f;
    }

    // The record writes as ISO 2709 (UTF-8) and reads back field for field.
    static QString CheckIso2709(const Target& t) {
        const colfield& rec = t.record();
        // Every field deleted: the leader alone is written without a
        // directory, which a reader refuses by its rules; nothing to check.
        if (rec.count() == 1 && rec.Item(1).id == QLatin1String("000")) return {};
        const QString type = t.marcType();
        Iso2709WriteResult written;
        const QByteArray bytes = EncodeIso2709Record(QStringLiteral("utf-8"), type, rec, &written);
        // A leader typed with characters a leader cannot hold (Chinese
        // through the input method): the writer refuses it with its own
        // message, which saving shows; the record itself is kept.
        if (!written.ok && written.errorText.startsWith(QStringLiteral("记录头标中的字符"))) return {};
        // A field or record over the format's limits (a long text pasted):
        // the writer refuses it with its own message, which saving shows.
        if (!written.ok && written.errorNumber == 6) return {};
        if (!written.ok) return QStringLiteral("the record does not write as ISO 2709: ") + written.errorText;
        Iso2709ReadResult read;
        const colfield back = ParseIso2709Record(QStringLiteral("utf-8"), type, 0, bytes, &read);
        if (!read.whole()) return QStringLiteral("the record does not read back: ") + read.errorText;
        if (back.count() != rec.count())
            return QStringLiteral("%1 fields written, %2 read back").arg(rec.count()).arg(back.count());
        for (int i = 1; i <= rec.count(); ++i) {
            const field& a = rec.Item(i);
            const field& b = back.Item(i);
            if (a.id == QLatin1String("000")) continue;  // the leader keeps only its own positions
            const QString ai = a.subfields ? a.indicator : QString();
            const QString bi = b.subfields ? b.indicator : QString();
            if (a.id != b.id || ai != bi || a.contentrefresh() != b.contentrefresh())
                return QStringLiteral("field %1 [%2] \"%3\" (%4 subfields) reads back as %5 [%6] \"%7\" (%8 subfields)")
                    .arg(a.id, ai, a.contentrefresh())
                    .arg(a.subfields ? a.subfields->count() : -1)
                    .arg(b.id, bi, b.contentrefresh())
                    .arg(b.subfields ? b.subfields->count() : -1);
        }
        return {};
    }

    // ---- What a command changed.
    //
    // A command -- a menu item, a toolbar key, a popup's item, a Ctrl or Alt
    // key of the window -- ends the edit under way first (its commit, or its
    // refusal, as typing ends it) and then does its own work on what it
    // names: the field under the cursor, fields of its own tags, pinyin
    // subfields, the whole record.  After an event that ran a command that
    // may change the record, each window's record changed only where an
    // edit was under way (the field it belonged to, the field a typed tag
    // made anew or a waiting row added, and what the rules derive from its
    // commit) and where a command the event ran in that window reaches
    // (CommandReachOf): no other field changed, went or was added.
    struct EventStart;
    struct OpenEdit;

    // What a command may change in its window's record.
    struct CommandReach {
        bool record = false;      // the whole record: another one shown in its place
        bool current = false;     // the field under the cursor as it ran (a subfield's field)
        bool everyField = false;  // any field
        bool pinyinOnly = false;  // of a field it reaches, only the pinyin subfields
        QStringList adds;         // the tags of the fields it may add, one field each (a paste: the clipboard's)
        QStringList tags;         // fields of these tags: changed, added or taken away
    };
    // A command an event ran, in the window it ran in.
    struct CommandRun {
        QString command;
        size_t window = 0;
        const field* current = nullptr;  // the field under the cursor as it ran (an identity only)
        CommandReach reach;
    };

    // What each command the run can send reaches, as its code does it.  A
    // command not named here may change the field under the cursor.
    static CommandReach CommandReachOf(const QString& command) {
        CommandReach r;
        // The commands that leave the record to the edit; those that open
        // another window (a record file, a template), a report of their own
        // or set a setting; a toolbar key that runs nothing (and a popup's
        // item without a name: a controlled term, which the command that
        // offered it reaches); the keys an editor takes as its own (a text
        // pasted, cut or undone, a move that commits, a key that is no
        // command), named as the key.
        static const QStringList kNothing = {
            QStringLiteral("mnuFileLoad"),   QStringLiteral("load"),             QStringLiteral("mnuselect"),
            QStringLiteral("mnumoduleload"), QStringLiteral("mnumoddefault"),    QStringLiteral("mnuspansubfields"),
            QStringLiteral("pop_restore"),   QStringLiteral("pop_ReportRecord"),
        };
        if (command.isEmpty() || LeavesRecordToTheEdit(command) || kNothing.contains(command) ||
            command.startsWith(QLatin1String("Ctrl+")) || command.startsWith(QLatin1String("Alt+")))
            return r;
        // Another record in the window's place: the one opened or last
        // saved, a template's, the authority window's record made anew.
        if (command == QLatin1String("mnurestore") || command == QLatin1String("mnumoduleChg") ||
            command == QLatin1String("mnuEditReset")) {
            r.record = true;
        } else if (command == QLatin1String("mnupy")) {
            // The pinyin of every field whose rules give its subfields one.
            r.everyField = r.pinyinOnly = true;
        } else if (command == QLatin1String("createpyzd")) {
            r.current = r.pinyinOnly = true;
        } else if (command == QLatin1String("mnuEditPaste")) {
            // A subfield pasted into the field, or the fields the clipboard
            // holds (CommandRunHere names them).
            r.current = true;
        } else if (command == QLatin1String("addgc")) {
            r.tags = {QStringLiteral("920")};
        } else if (command == QLatin1String("createrelative")) {
            // The publisher's place and country from the ISBN, the
            // responsibility statements' entries.
            r.tags = {QStringLiteral("102"), QStringLiteral("210"), QStringLiteral("701"), QStringLiteral("702")};
        } else {
            // Deleted or cut (or a subfield of it), its coded data edited, a
            // controlled term or a special character put in, its heading
            // looked up; and any command not named above.
            r.current = true;
        }
        return r;
    }

    // The command run in the driving window now, with the field under its
    // cursor (a node the grid no longer holds is not read).
    CommandRun CommandRunHere(const QString& command) const {
        CommandRun r;
        r.command = command;
        r.window = size_t(m_tp - &m_targets.front());
        r.reach = CommandReachOf(command);
        if (command == QLatin1String("mnuEditPaste")) {
            // What the field clipboard holds as the paste runs: a field, or
            // rows of fields (a subfield goes into the current field).
            const SharedFieldClipboard& clip = EditorClipboard();
            if (clip.Kind() == 3) r.reach.adds << clip.str_cliptag.trimmed();
            if (clip.Kind() == 1)
                for (const QStringList& row : clip.col_clipboard)
                    if (row.size() > 1 && !row.at(1).trimmed().isEmpty()) r.reach.adds << row.at(1).trimmed();
        }
        const RecordGrid& g = m_tp->model();
        const GridNode* n = g.node_current;
        if (n && std::any_of(g.Nodes().begin(), g.Nodes().end(), [n](const std::unique_ptr<GridNode>& k) { return k.get() == n; }))
            r.current = g.LiveField(n);
        return r;
    }

    // A pinyin subfield of `tag`: the capital of a code whose rule says
    // its pinyin is made ("P").
    static bool IsPinyinCode(const QString& rules, const QString& tag, const QString& code) {
        return code.size() == 2 && code.at(1) >= QLatin1Char('A') && code.at(1) <= QLatin1Char('Z') &&
               GetRuleValue(rules, tag, QStringLiteral("specialflag"), QStringLiteral("|") + code.at(1).toLower()) ==
                   QLatin1String("P");
    }
    // The field as it was but for its pinyin subfields.
    static bool SameBesidesPinyin(const QString& rules, const FieldState& b, const FieldState& a) {
        if (a.id != b.id || a.indicator != b.indicator || a.subfields.empty() != b.subfields.empty()) return false;
        if (a.subfields.empty()) return a.content == b.content;
        const auto others = [&](const FieldState& f) {
            std::vector<std::pair<QString, QString>> kept;
            for (const auto& s : f.subfields)
                if (!IsPinyinCode(rules, f.id, s.second.first)) kept.push_back(s.second);
            return kept;
        };
        return others(a) == others(b);
    }

    // Whether one of `runs` may have changed the field `b` into `a` (none:
    // taken away).
    static bool CommandReaches(const std::vector<const CommandRun*>& runs, const QString& rules, const FieldState& b,
                               const FieldState* a) {
        return std::any_of(runs.begin(), runs.end(), [&](const CommandRun* r) {
            const CommandReach& reach = r->reach;
            const bool named = reach.everyField || (reach.current && r->current == b.f) || reach.tags.contains(b.id) ||
                               (a && reach.tags.contains(a->id));
            if (!named) return false;
            return !reach.pinyinOnly || (a && SameBesidesPinyin(rules, b, *a));
        });
    }

    // A box that refused typing (or asked about it) was shown since the
    // event began.
    bool RefusalShownSince(const EventStart& start) const {
        for (qsizetype k = start.boxTexts; k < m_boxTexts.size(); ++k)
            if (IsTypingRefusal(m_boxTexts.at(k))) return true;
        return false;
    }

    // The pinyin subfields' codes of a field before and after a change.
    static QStringList PinyinCodes(const QString& rules, const FieldState& b, const FieldState* a) {
        QStringList codes;
        for (const FieldState* f : {&b, a})
            if (f)
                for (const auto& sub : f->subfields)
                    if (IsPinyinCode(rules, f->id, sub.second.first) && !codes.contains(sub.second.first)) codes << sub.second.first;
        return codes;
    }

    // Whether a command the event ran in window `i` reaches the edited
    // field beyond its pinyin subfields (it deleted, cut, pasted into,
    // rewrote or looked it up): then what the edit's commit stored there
    // cannot be told from what the command did.
    static bool CommandReachesEdit(const EventStart& start, size_t i, const OpenEdit& e) {
        return std::any_of(start.runs.begin(), start.runs.end(), [&](const CommandRun& r) {
            if (r.window != i) return false;
            const CommandReach& reach = r.reach;
            if (reach.record || reach.tags.contains(e.tag)) return true;
            return !reach.pinyinOnly && (reach.everyField || (reach.current && r.current == e.f));
        });
    }
    // Whether a pinyin-only command the event ran in window `i` reached the
    // edited field.
    static bool PinyinCommandReachesEdit(const EventStart& start, size_t i, const OpenEdit& e) {
        return std::any_of(start.runs.begin(), start.runs.end(), [&](const CommandRun& r) {
            return r.window == i && r.reach.pinyinOnly && (r.reach.everyField || (r.reach.current && r.current == e.f));
        });
    }

    // The tags of the fields a commit of the edit derives from it, as the
    // rules name them: a "gc" holdings field's indicators its 920; in a
    // CNMARC record an "A" subfield's: 010 $a the country and the
    // publisher's place (102, 210), 200 $f and $g the responsibility
    // entries (701, 702).  No other field changes by the commit.
    static QStringList DerivedTags(const Target& t, const OpenEdit& e) {
        const QString rules = t.model().context().marcType;
        if (GetRuleValue(rules, e.tag, QStringLiteral("specialflag")) == QLatin1String("gc")) return {QStringLiteral("920")};
        if (e.code.isEmpty() || t.marcType() != QLatin1String("cnmarc") ||
            GetRuleValue(rules, e.tag, QStringLiteral("specialflag"), e.code) != QLatin1String("A"))
            return {};
        if (e.tag == QLatin1String("010") && e.code == QLatin1String("|a")) return {QStringLiteral("102"), QStringLiteral("210")};
        if (e.tag == QLatin1String("200") && e.code == QLatin1String("|f")) return {QStringLiteral("701")};
        if (e.tag == QLatin1String("200") && e.code == QLatin1String("|g")) return {QStringLiteral("702")};
        return {};
    }
    // A responsibility entry the commit of 200 $f or $g added holds, as its
    // $a, a part of that subfield's data as the record holds it -- never
    // the look of it in the grid (a non-sort mark or a TAB shown by its
    // sign stays the character it is).
    static QString DerivedFieldFault(const OpenEdit& e, const FieldState& derived, const RecordState& after) {
        if (!e.s || (derived.id != QLatin1String("701") && derived.id != QLatin1String("702"))) return {};
        const FieldState* source = StateOfField(after, e.f);
        if (!source) return {};
        std::optional<QString> data;
        for (const auto& sub : source->subfields)
            if (sub.first == e.s) data = sub.second.second;
        if (!data)
            for (const auto& sub : source->subfields)
                if (!data && sub.second.first == e.code) data = sub.second.second;
        if (!data) return {};
        for (const auto& sub : derived.subfields) {
            const QString piece = sub.second.second.trimmed();
            if (sub.second.first == QLatin1String("|a") && !piece.isEmpty() && !data->contains(piece))
                return QStringLiteral("field %1 derived from %2 %3 holds \"%4\", which the record's \"%5\" does not")
                    .arg(derived.Describe(), e.tag, e.code, Printable(piece), Printable(*data));
        }
        return {};
    }
    // The tag typed for a waiting field row, or a field's new tag.
    static QString TypedTagOf(const OpenEdit& e) {
        for (const TypedCell& c : e.cells)
            if (c.col == 2) return TypedTag(c.typed);
        return {};
    }
    // The change a waiting subfield row's add makes in the field it waits
    // in: that field, and one subfield more, of the code chosen for it (where
    // one was typed), the others as they were.
    // Pinyin subfields a command made (`skip`) are the command's.
    static bool WaitingSubfieldAdded(const OpenEdit& e, const FieldState& b, const FieldState& a, const QStringList& skip = {}) {
        if (!e.waitField || b.f != e.waitField || a.id != b.id || a.indicator != b.indicator) return false;
        std::vector<std::pair<QString, QString>> now, was;
        for (const auto& sub : a.subfields)
            if (!skip.contains(sub.second.first)) now.push_back(sub.second);
        for (const auto& sub : b.subfields)
            if (!skip.contains(sub.second.first)) was.push_back(sub.second);
        if (now.size() != was.size() + 1) return false;
        QString code;
        for (const TypedCell& c : e.cells)
            if (c.col == 4 && !TypedCode(c.typed).isEmpty()) code = QStringLiteral("|") + TypedCode(c.typed);
        for (size_t k = 0; k < now.size(); ++k) {
            std::vector<std::pair<QString, QString>> rest = now;
            rest.erase(rest.begin() + qsizetype(k));
            if (rest == was && (code.isEmpty() || now[k].first == code)) return true;
        }
        return false;
    }

    QString CheckWhatCommandsChanged(const EventStart& start, size_t i) const {
        std::vector<const CommandRun*> runs;
        QStringList ran;
        for (const CommandRun& r : start.runs) {
            if (r.window != i) continue;
            if (r.reach.record) return {};
            runs.push_back(&r);
            ran << r.command;
        }
        const Target& t = m_targets[i];
        const QString rules = t.model().context().marcType;
        const std::optional<OpenEdit>& edit = start.edits[i];
        // The commit of the edit under way may derive fields of the tags
        // its rules name.
        const QStringList derived = edit ? DerivedTags(t, *edit) : QStringList();
        const bool waiting = edit && !edit->node;
        const RecordState& before = start.records[i];
        const RecordState after = RecordStateOf(t.record());
        const QString by = ran.isEmpty() ? QStringLiteral("the command the other window ran")
                                         : QStringLiteral("the command ") + ran.join(QStringLiteral(", "));
        const auto fault = [&](const QString& what) {
            return QStringLiteral("%1, which neither the edit under way nor %2 reaches -- after \"%3\"").arg(what, by, LastEventLine());
        };
        for (const FieldState& b : before) {
            const FieldState* a = StateOfField(after, b.f);
            if (a && a->SameAs(b)) continue;
            if (CommandReaches(runs, rules, b, a)) continue;
            if (edit && b.f == edit->f) {
                // The edited field: its commit changed it where the edit
                // reaches (what it stored there is the typing check's), a
                // command its pinyin subfields.
                if (!a) {
                    if (edit->Typed(2)) continue;  // a new tag: its field may be made anew
                    return fault(QStringLiteral("field %1 went").arg(b.Describe()));
                }
                QStringList skip = PinyinCommandReachesEdit(start, i, *edit) ? PinyinCodes(rules, b, a) : QStringList();
                const QString codeFlag = edit->code.isEmpty() ? QString() : GetRuleValue(rules, edit->tag, QStringLiteral("specialflag"), edit->code);
                if (codeFlag == QLatin1String("P") && edit->code.size() == 2) skip << QStringLiteral("|") + edit->code.at(1).toUpper();
                if (const QString f = OwnFieldFault(b, *a, *edit, skip); !f.isEmpty()) return fault(f);
                continue;
            }
            if (a && (derived.contains(b.id) || derived.contains(a->id))) continue;
            if (!a) return fault(QStringLiteral("field %1 went").arg(b.Describe()));
            // The field a waiting subfield row was added to (and its pinyin
            // a command made).
            const bool pinyinReached = std::any_of(runs.begin(), runs.end(), [&](const CommandRun* r) {
                return r->reach.pinyinOnly && (r->reach.everyField || (r->reach.current && r->current == b.f));
            });
            if (waiting && WaitingSubfieldAdded(*edit, b, *a, pinyinReached ? PinyinCodes(rules, b, a) : QStringList())) continue;
            return fault(QStringLiteral("field %1 changed to %2").arg(b.Describe(), a->Describe()));
        }
        // The field the commit made anew for the tag typed (a waiting row's
        // or a new tag), those it derives; the fields the commands add.
        bool commitAdded = false;
        QStringList adds;
        for (const CommandRun* r : runs) adds += r->reach.adds;
        for (const FieldState& a : after) {
            if (StateOfField(before, a.f)) continue;
            if (std::any_of(runs.begin(), runs.end(), [&](const CommandRun* r) { return r->reach.tags.contains(a.id); })) continue;
            if (derived.contains(a.id)) {
                if (const QString f = DerivedFieldFault(*edit, a, after); !f.isEmpty()) return fault(f);
                continue;
            }
            if (edit && (waiting || edit->Typed(2)) && !commitAdded && a.id == TypedTagOf(*edit)) {
                commitAdded = true;
                continue;
            }
            if (adds.removeOne(a.id)) continue;
            return fault(QStringLiteral("field %1 was added").arg(a.Describe()));
        }
        return {};
    }

    // ---- Where typing lands.
    //
    // An edit under way in a window: the row object its editor belongs to
    // (a field or subfield of the record; none for a row an add inserted
    // that waits for its tag or code) and, for each cell of it, what the
    // cataloguer has typed there, what the record held there and how the
    // cell showed that.  The grid's own editor and the editors the
    // authority window lays over the grid have one cell; the authority
    // window's strip a cell for each box typed into (its changed marker).
    //
    // After an event that ran no command but those that leave the record to
    // the edit (keys, clicks on the grid, the tree and the strip, a window
    // brought to the front; saving, copying, adding a row, the layout), the
    // record changed only where an edit was under way: the field and
    // subfield its editor belonged to hold what was typed as a commit makes
    // it (monkey_landing.h), or what they held when the commit was refused
    // (a box said why), the edit goes on, nothing was typed, or Esc gave it
    // up; no other field changed, but for what the rules attach to the
    // commit (a pinyin subfield of the field; fields a "gc" holdings field or
    // an "A" subfield derives); a row an add inserted adds one field or
    // subfield.
    struct TypedCell {
        int col = 0;  // 2 tag, 3 indicators, 4 code, 5 content or data
        QString typed, held, shown;
        // The text editor typed into (a content cell's; identity only), and
        // what each character of `typed` stands for as the run followed
        // the editor's changes (FollowedText; not known where the run could
        // not follow them).
        const QWidget* editor = nullptr;
        FollowedText followed;
    };
    struct OpenEdit {
        const GridNode* node = nullptr;  // null: a waiting row
        const field* f = nullptr;  // identities only: never read through after the event
        const field* waitField = nullptr;  // a waiting subfield row: the field it waits in
        const subfield* s = nullptr;
        QString tag, code;  // the field's tag and the subfield's code as the edit stood
        std::vector<TypedCell> cells;
        // The authority window's code list over a grid cell: left any other
        // way than by a key that takes its code, it gives its choice up.
        bool authorityCodeList = false;
        // The strip's code list in a subfield row's code box: only Enter
        // takes its choice.
        bool stripCodeList = false;
        // The record grid's code list, opened on its first letter because
        // the subfield's code is not among its letters, and no letter
        // picked since: it shows a letter nobody chose, and leaving it
        // stores nothing.
        bool gridCodeUnpicked = false;
        // The field or subfield edited, whatever node shows it: a window
        // may draw its rows anew (and number them again) while an edit
        // goes on.
        quintptr Identity() const { return s ? quintptr(s) : quintptr(f); }
        bool Typed(int col) const {
            return std::any_of(cells.begin(), cells.end(), [&](const TypedCell& c) { return c.col == col; });
        }
    };

    // How the windows stood before an event, and what it ran.
    struct EventStart {
        std::vector<RecordState> records;
        std::vector<std::optional<OpenEdit>> edits;
        qsizetype boxTexts = 0;       // message boxes shown before it
        size_t window = 0;            // the window it was sent to
        bool escape = false;          // it was Esc
        bool enter = false;           // it was Enter
        // A key that takes the authority code list's chosen code (Enter,
        // Tab, Up, Down, Alt+Right).
        bool takesCode = false;
        bool changesRecord = false;   // it ran a command that may change any field
        QStringList commands;         // the commands it ran
        std::vector<CommandRun> runs;  // each with where it ran and what it reaches
    };

    // The text an open editor holds.
    static QString EditorText(QWidget* w) {
        if (!w) return {};
        if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
        if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return DocumentText(plain->document());
        if (auto* rich = qobject_cast<QTextEdit*>(w)) return DocumentText(rich->document());
        if (auto* plain = w->findChild<QPlainTextEdit*>()) return DocumentText(plain->document());
        return {};
    }
    // A text box's text as it shows it: its line breaks as "\n", every
    // other character as it stands (a no-break space one).
    static QString DocumentText(const QTextDocument* d) {
        QString text = d->toRawText();
        for (QChar& c : text)
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
        return text;
    }

    // The edit under way in a window, if any.
    static std::optional<OpenEdit> EditUnderWay(const Target& t) {
        RecordGrid& g = t.model();
        OpenEdit e;
        const GridNode* n = nullptr;
        auto* authority = qobject_cast<Formgf*>(t.window);
        if (authority && authority->frame1 && authority->frame1->isVisible()) {
            // The strip: the boxes typed into, for the current row (an add
            // waiting in the boxes has no row yet).
            const AuthorityEditor& a = *authority->editor;
            n = a.flag_newrow == -1 ? nullptr : g.node_current;
            if (n && n->Kind() == 1) return std::nullopt;
            const bool sub = n ? n->Kind() == 3 : false;
            if (a.maskedbox1Tag == QLatin1String("1")) e.cells.push_back({2, authority->maskedbox1->text(), {}, {}, nullptr, {}});
            if (a.maskedbox2Tag == QLatin1String("1")) e.cells.push_back({sub ? 4 : 3, authority->maskedbox2->text(), {}, {}, nullptr, {}});
            // A subfield row's code box is its code list: a code chosen
            // there is the code typed, stored by Enter.
            else if (n && sub && authority->Combo2->isVisible()) {
                e.cells.push_back({4, authority->Combo2->currentText(), {}, {}, nullptr, {}});
                e.stripCodeList = true;
            }
            if (a.rtx1Tag == QLatin1String("1")) e.cells.push_back({5, EditorText(authority->rtx1), {}, {}, authority->rtx1, {}});
            // A subfield row an add made waits for its code, chosen in the
            // code list standing in the code box's place: the add's edit.
            if (!n && a.flag_newrowgrid == 0 && authority->Combo2->isVisible())
                e.cells.push_back({4, authority->Combo2->currentText(), {}, {}, nullptr, {}});
            if (e.cells.empty()) return std::nullopt;
        } else {
            const QList<QWidget*> editors = t.cellEditors ? t.cellEditors() : QList<QWidget*>();
            const int row = g.EditorRow(), col = g.EditorCol();
            if (editors.isEmpty() || row < 1 || row >= g.Rows() || col < 2 || col > 5) return std::nullopt;
            QWidget* editor = editors.front();
            if (authority) editor = col == 4 && authority->Combo1->isVisible() ? static_cast<QWidget*>(authority->Combo1) : authority->Pictext;
            e.authorityCodeList = authority && editor == authority->Combo1;
            e.cells.push_back({col, EditorText(editor), {}, {}, authority ? authority->txt1 : editor, {}});
            n = g.NodeOfRow(row);
        }
        if (!n) {
            // A waiting row.  One that waits for a subfield's code waits in
            // a field: the field row above it, or the strip's current field.
            if (e.Typed(4)) {
                const GridNode* in = nullptr;
                if (authority && authority->frame1 && authority->frame1->isVisible()) {
                    in = g.node_current;
                } else {
                    for (int r = g.EditorRow() - 1; r > 1 && !in; --r)
                        if (const GridNode* above = g.NodeOfRow(r); above && above->Kind() == 2) in = above;
                }
                if (in && (in->Kind() == 2 || in->Kind() == 3)) e.waitField = g.LiveField(in);
            }
            return e;
        }
        e.node = n;
        e.f = g.LiveField(n);
        e.s = n->Kind() == 3 ? g.LiveSubfield(n) : nullptr;
        if (!e.f || (n->Kind() == 3 && !e.s)) return std::nullopt;  // bound to nothing the record holds
        e.tag = e.f->id;
        e.code = e.s ? e.s->subid : QString();
        for (TypedCell& c : e.cells) {
            switch (c.col) {
            case 2: c.held = e.f->id; break;
            case 3: c.held = e.f->indicator; break;
            case 4: c.held = e.code; break;
            default: c.held = e.s ? e.s->subcontent : e.f->content; break;
            }
            c.shown = g.RecordCellText(*n, c.col);
        }
        return e;
    }

    // ---- The text editors followed change by change.
    //
    // What each character a text editor shows stands for is followed as
    // the editor changes, each change as the editor itself reports it: a
    // line editor its text and caret after each change (and, by Qt's own
    // word, whether the cataloguer or the program made it; an input
    // method's event the characters it replaces), a text box its
    // document's span of each change and its caret after.  A change the
    // editor made while it was handling input the run gave it -- a key, an
    // input method's text, a drop, a middle click, an item of its own
    // right-click menu -- is the cataloguer's, placed where the caret it
    // left says (LocateChange), whichever widget the input was sent to (the
    // grid hands keys to its open editor while it keeps the focus).  Any
    // other change is the program's: an editor the program filled starts
    // from what the record holds in the cell it stands over, where it shows
    // that; an editor filled for another cell is filled anew even when its
    // text is the same; a change the run cannot place leaves the text not
    // known until the editor shows the record again.  An undo or redo from
    // the editor's menu gives back what the run followed before the change
    // it takes back.  The typing comparison takes the record's characters
    // from this, never from comparing the texts.
    //
    // The cell an editor stands over: the window, the field or subfield
    // object and the column (nothing: no content cell).
    struct CellKey {
        size_t window = 0;
        quintptr item = 0;
        int col = 0;
        bool operator==(const CellKey&) const = default;
    };
    // The input an editor was handling as it changed.
    enum class Input {
        None,     // none: the program's change
        Typed,    // typing at the caret (a key that types, deletes, cuts or pastes; an input method's text)
        Dropped,  // text put in where the mouse let it go (a drop, a middle click)
        OwnKey,   // a key that is not for typing (Enter, Tab, Esc): only its own character at the caret
        Undo,     // the Undo of the editor's own menu
        Redo,     // its Redo
    };
    struct InputMark {
        Input input = Input::None;
        int key = 0;
        bool inputMethod = false;  // an input method's event
        // An input method's text: the span its event names (the characters
        // it replaces, from the caret the event found, and the text it
        // commits); `imFrom` -1 where the event names none.
        int imFrom = -1, imRemoved = 0, imAdded = 0;
    };
    struct Heard {
        ReportedChange change;
        InputMark mark;
        bool byUser = true;  // a line editor: Qt says the change was the user's (textEdited)
        std::optional<FollowedText> filled;  // the program's change: the record's text, where the editor shows it
        bool sameCell = false;               // the editor stood over the cell it stood over as the event began
    };
    struct FollowedEditor {
        QPointer<QWidget> editor;
        size_t window = 0;
        FollowedText text;
        CellKey cell;
        int caret = 0, selStart = -1, selLength = 0;
        std::vector<Heard> heard;  // the changes it reported since the event began
        bool editedPending = false;
        std::vector<FollowedText> undo, redo;  // the run's own account of the cataloguer's changes
    };
    struct EditorSeen {
        QString text;
        int caret = 0, selStart = -1, selLength = 0;
    };
    static std::optional<EditorSeen> SeeEditor(QWidget* w) {
        if (!w) return std::nullopt;
        if (auto* line = qobject_cast<QLineEdit*>(w))
            return EditorSeen{line->text(), line->cursorPosition(), line->selectionStart(),
                              line->hasSelectedText() ? int(line->selectedText().size()) : 0};
        QTextCursor cursor;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) cursor = plain->textCursor();
        else if (auto* rich = qobject_cast<QTextEdit*>(w)) cursor = rich->textCursor();
        else return std::nullopt;
        const int start = cursor.selectionStart(), length = cursor.selectionEnd() - cursor.selectionStart();
        return EditorSeen{EditorText(w), cursor.position(), length > 0 ? start : -1, length};
    }
    // The text editors of a window: the grid's line editor, the authority
    // window's text editor over the grid and the strip's content box.
    static QList<QWidget*> TextEditorsOf(const Target& t) {
        if (auto* authority = qobject_cast<Formgf*>(t.window)) return {authority->txt1, authority->rtx1};
        QList<QWidget*> out;
        for (QWidget* w : t.cellEditors ? t.cellEditors() : QList<QWidget*>())
            if (qobject_cast<QLineEdit*>(w)) out << w;
        return out;
    }
    // What the record holds in the content cell an editor stands over, the
    // cell's text, and the cell: the grid's editor's cell, or the strip's
    // current row.
    struct CellSeen {
        QString held, shown;
        CellKey key;
    };
    std::optional<CellSeen> CellUnder(size_t window, QWidget* w) const {
        const Target& t = m_targets[window];
        RecordGrid& g = t.model();
        const GridNode* n = nullptr;
        auto* authority = qobject_cast<Formgf*>(t.window);
        if (authority && w == authority->rtx1) {
            if (authority->editor->flag_newrow == -1) return std::nullopt;
            n = g.node_current;
        } else {
            if (g.EditorCol() != 5 || g.EditorRow() < 1 || g.EditorRow() >= g.Rows()) return std::nullopt;
            n = g.NodeOfRow(g.EditorRow());
        }
        if (!n || (n->Kind() != 2 && n->Kind() != 3)) return std::nullopt;
        const field* f = g.LiveField(n);
        const subfield* s = n->Kind() == 3 ? g.LiveSubfield(n) : nullptr;
        if (!f || (n->Kind() == 3 && !s)) return std::nullopt;
        return CellSeen{s ? s->subcontent : f->content, g.RecordCellText(*n, 5), CellKey{window, s ? quintptr(s) : quintptr(f), 5}};
    }
    // The editor's text as the program filled it: the record's characters
    // where it shows the cell's text character for character (a heading
    // shown without its $7 does not), else not known.
    static FollowedText FilledText(const QString& text, const std::optional<CellSeen>& cell) {
        if (cell && cell->shown == text) {
            bool aligned = cell->held.size() == cell->shown.size();
            for (qsizetype k = 0; aligned && k < cell->held.size(); ++k)
                aligned = ShowsCharacter(cell->shown.at(k), cell->held.at(k), true) || ShowsCharacter(cell->shown.at(k), cell->held.at(k), false);
            if (aligned) return FollowedText::FromRecord(text, cell->held);
        }
        return {text, {}, {}};
    }
    // The window whose text editor `w` is (the run's window count when none).
    size_t WindowOfEditor(QWidget* w) const {
        for (size_t i = 0; i < m_targets.size(); ++i)
            if (TextEditorsOf(m_targets[i]).contains(w)) return i;
        return m_targets.size();
    }
    // The followed editor `w` is, or whose viewport it is (none: null).
    FollowedEditor* FollowedOf(const QObject* w) {
        for (FollowedEditor& f : m_followed) {
            if (!f.editor) continue;
            if (f.editor == w) return &f;
            if (auto* area = qobject_cast<QAbstractScrollArea*>(f.editor.data()); area && area->viewport() == w) return &f;
        }
        return nullptr;
    }
    // Follows `w` from now on, from what it shows now; its changes heard.
    FollowedEditor& Followed(QWidget* w, size_t window) {
        for (FollowedEditor& f : m_followed)
            if (f.editor == w) return f;
        m_followed.emplace_back();
        FollowedEditor& f = m_followed.back();
        f.editor = w;
        f.window = window;
        FollowedEditor* fe = &f;
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            // Qt says textEdited (before textChanged) of a change the user made.
            QObject::connect(line, &QLineEdit::textEdited, &m_followContext, [fe] { fe->editedPending = true; });
            QObject::connect(line, &QLineEdit::textChanged, &m_followContext, [this, fe, line] {
                HearChange(*fe, ReportedChange{line->text(), line->cursorPosition()}, std::exchange(fe->editedPending, false));
            });
        } else {
            QTextDocument* doc = nullptr;
            if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) doc = plain->document();
            else if (auto* rich = qobject_cast<QTextEdit*>(w)) doc = rich->document();
            if (doc)
                QObject::connect(doc, &QTextDocument::contentsChange, &m_followContext, [this, fe, doc](int from, int removed, int added) {
                    const std::optional<EditorSeen> seen = SeeEditor(fe->editor);
                    HearChange(*fe, ReportedChange{DocumentText(doc), seen ? seen->caret : -1, from, removed, added}, true);
                });
        }
        Snapshot(f);
        return f;
    }
    // The editor's text, cell, caret and selection as they stand, its
    // text filled anew where the program changed it or it stands over
    // another cell.
    void Snapshot(FollowedEditor& f) {
        const std::optional<EditorSeen> seen = SeeEditor(f.editor);
        if (!seen) return;
        const std::optional<CellSeen> cell = f.window < m_targets.size() ? CellUnder(f.window, f.editor) : std::nullopt;
        const CellKey key = cell ? cell->key : CellKey{f.window, 0, 0};
        if (!f.text.Known() || f.text.shown != seen->text || !(f.cell == key)) {
            f.text = FilledText(seen->text, cell);
            f.undo.clear();
            f.redo.clear();
        }
        f.cell = key;
        f.caret = seen->caret;
        f.selStart = seen->selStart;
        f.selLength = seen->selLength;
    }
    // A change an editor reported, with the input it was handling then.
    void HearChange(FollowedEditor& f, const ReportedChange& change, bool byUser) {
        Heard h{change, m_inputMarks.value(f.editor.data()), byUser, std::nullopt};
        if (h.mark.input == Input::None && f.window < m_targets.size()) {
            const std::optional<CellSeen> cell = CellUnder(f.window, f.editor);
            h.filled = FilledText(change.after, cell);
            h.sameCell = cell && cell->key == f.cell;
        }
        f.heard.push_back(std::move(h));
    }
    void FollowBeforeEvent() {
        for (size_t i = 0; i < m_targets.size(); ++i)
            for (QWidget* w : TextEditorsOf(m_targets[i])) {
                if (!SeeEditor(w)) continue;
                FollowedEditor& f = Followed(w, i);
                Snapshot(f);
            }
        for (FollowedEditor& f : m_followed) f.heard.clear();
        m_inputMarks.clear();
    }
    // The run's input reaching a text editor (or its viewport) while it is
    // being sent: what kind of input the editor handles.  An editor the
    // input finds that the run did not follow yet (opened by the event) is
    // followed from what it shows as the input comes.
    void InputReached(QObject* to, QEvent* e) {
        if (!m_sending) return;
        Input input = Input::None;
        int key = 0;
        switch (e->type()) {
        case QEvent::KeyPress: {
            const auto* k = static_cast<QKeyEvent*>(e);
            key = k->key();
            input = KeyInput(k->key(), k->modifiers(), k->text());
            break;
        }
        case QEvent::InputMethod: {
            // Text being composed is typing too: a box takes its selection
            // away as the composing starts.
            const auto* im = static_cast<QInputMethodEvent*>(e);
            if (im->commitString().isEmpty() && im->replacementLength() == 0 && im->preeditString().isEmpty()) return;
            input = Input::Typed;
            break;
        }
        case QEvent::Drop: input = Input::Dropped; break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() != Qt::MiddleButton) return;
            input = Input::Dropped;
            break;
        default: return;
        }
        QWidget* w = qobject_cast<QWidget*>(to);
        FollowedEditor* f = FollowedOf(w);
        if (!f && w) {
            QWidget* editor = w->parentWidget() && qobject_cast<QAbstractScrollArea*>(w->parentWidget()) ? w->parentWidget() : w;
            const size_t window = WindowOfEditor(editor);
            if (window < m_targets.size()) f = &Followed(editor, window);
        }
        if (!f) return;
        if (input == Input::None && m_inputMarks.contains(f->editor.data())) return;
        InputMark mark{input, key, e->type() == QEvent::InputMethod};
        // An input method's event says itself which characters it replaces:
        // a line editor reports only its text and caret after the change,
        // and a document the span of its edit, which the caret does not
        // narrow down where the text put in begins as the text taken out.
        if (const std::optional<EditorSeen> seen = mark.inputMethod ? SeeEditor(f->editor) : std::nullopt; seen && seen->selLength == 0) {
            const auto* im = static_cast<QInputMethodEvent*>(e);
            if (im->preeditString().isEmpty() && im->replacementLength() > 0) {
                mark.imFrom = seen->caret + im->replacementStart();
                mark.imRemoved = im->replacementLength();
                mark.imAdded = int(im->commitString().size());
            }
        }
        m_inputMarks.insert(f->editor.data(), mark);
    }
    // What a key is to a text editor: typing (a character, Backspace,
    // Delete, the clipboard's Ctrl+V and Ctrl+X), a key with its own
    // character only (Enter, Tab, Esc, another Ctrl or Alt key), or a move.
    static Input KeyInput(int key, Qt::KeyboardModifiers mods, const QString& text) {
        switch (key) {
        case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape: case Qt::Key_Tab: case Qt::Key_Backtab:
            return Input::OwnKey;
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
        case Qt::Key_PageUp: case Qt::Key_PageDown:
            return Input::None;
        default: break;
        }
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return (mods & Qt::ControlModifier) && !(mods & (Qt::AltModifier | Qt::ShiftModifier)) &&
                           (key == Qt::Key_V || key == Qt::Key_X)
                       ? Input::Typed
                       : Input::OwnKey;
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete || !text.isEmpty()) return Input::Typed;
        return Input::None;
    }
    // After the event (its popups answered, the windows settled): each
    // editor's changes as it reported them, in order.
    void FollowAfterEvent() {
        for (FollowedEditor& f : m_followed) {
            if (!f.editor) {
                f.heard.clear();
                continue;
            }
            // The selection as the event began goes only with the first
            // change, and only with typing at the caret.
            bool first = true;
            for (const Heard& h : f.heard) {
                const int selStart = first && h.mark.input == Input::Typed ? f.selStart : -1;
                const int selLength = first && h.mark.input == Input::Typed ? f.selLength : 0;
                const int caretBefore = first ? f.caret : -1;
                first = false;
                const FollowedText was = f.text;
                bool followed = false;
                switch (h.byUser || qobject_cast<QLineEdit*>(f.editor) == nullptr || h.mark.input == Input::Undo ||
                                h.mark.input == Input::Redo
                            ? h.mark.input
                            : Input::None) {
                case Input::Typed:
                case Input::Dropped: {
                    ReportedChange change = h.change;
                    change.caretKept = h.mark.inputMethod && !qobject_cast<QLineEdit*>(f.editor);
                    if (caretBefore >= 0 && h.mark.imFrom >= 0) {
                        change.namedFrom = h.mark.imFrom;
                        change.namedRemoved = h.mark.imRemoved;
                        change.namedAdded = h.mark.imAdded;
                    }
                    followed = FollowReportedChange(f.text, change, selStart, selLength);
                    break;
                }
                case Input::OwnKey: {
                    // Its own character at the caret, nothing selected (Tab a
                    // tab, Enter a line break): an editor emptied and refilled
                    // by the program would pass for any text typed at its caret.
                    const QString own = h.mark.key == Qt::Key_Tab || h.mark.key == Qt::Key_Backtab ? QStringLiteral("\t")
                                        : h.mark.key == Qt::Key_Return || h.mark.key == Qt::Key_Enter ? QStringLiteral("\n")
                                                                                                       : QString();
                    followed = !own.isEmpty() && caretBefore >= 0 && f.selLength == 0 && caretBefore <= f.text.shown.size() &&
                               h.change.after == f.text.shown.left(caretBefore) + own + f.text.shown.mid(caretBefore) &&
                               FollowReportedChange(f.text, h.change, -1, 0);
                    break;
                }
                case Input::Undo:
                case Input::Redo: {
                    // What the run followed before the change taken back (or
                    // after the one given back), the latest that shows the
                    // editor's text.
                    std::vector<FollowedText>& from = h.mark.input == Input::Undo ? f.undo : f.redo;
                    std::vector<FollowedText>& to = h.mark.input == Input::Undo ? f.redo : f.undo;
                    for (size_t k = from.size(); k-- > 0;) {
                        if (from[k].shown != h.change.after) continue;
                        to.push_back(f.text);
                        for (size_t m = from.size() - 1; m > k; --m) to.push_back(from[m]);
                        f.text = from[k];
                        from.resize(k);
                        followed = true;
                        break;
                    }
                    break;
                }
                case Input::None:
                    // The program put the same text back into the editor over
                    // the same cell (as it does when an input method's text
                    // comes): each character stands for what it stood for.
                    if (h.sameCell && f.text.Known() && h.change.after == f.text.shown) {
                        followed = true;
                        break;
                    }
                    if (h.filled) {
                        f.text = *h.filled;
                        followed = true;
                        f.undo.clear();
                        f.redo.clear();
                    }
                    break;
                }
                if (qEnvironmentVariableIsSet("MONKEY_FOLLOW_DEBUG"))
                    std::fprintf(stderr, "FOLLOW input=%d followed=%d known=%d was=[%s] after=[%s] caret=%d from=%d removed=%d added=%d caretBefore=%d sel=%d/%d\n",
                                 int(h.mark.input), int(followed), int(was.Known()), qPrintable(was.shown), qPrintable(h.change.after),
                                 h.change.caret, h.change.from, h.change.removed, h.change.added, caretBefore, selStart, selLength);
                if (!followed) {
                    f.text = {h.change.after, {}, {}};
                    f.undo.clear();
                    f.redo.clear();
                } else if ((h.mark.input == Input::Typed || h.mark.input == Input::Dropped || h.mark.input == Input::OwnKey) &&
                           was.Known() && was.shown != f.text.shown) {
                    f.undo.push_back(was);
                    f.redo.clear();
                    if (f.undo.size() > 200) f.undo.erase(f.undo.begin());
                }
            }
            f.heard.clear();
            // A change it did not report (none should be): not known.
            if (const std::optional<EditorSeen> seen = SeeEditor(f.editor); seen && seen->text != f.text.shown) f.text = {seen->text, {}, {}};
        }
        m_inputMarks.clear();
    }
    void AttachFollowedTexts(EventStart& start) {
        for (std::optional<OpenEdit>& e : start.edits) {
            if (!e) continue;
            for (TypedCell& c : e->cells)
                for (const FollowedEditor& f : m_followed)
                    if (c.col == 5 && f.editor == c.editor && f.text.Known() && f.text.shown == c.typed) c.followed = f.text;
        }
    }

    static const EditorCommandTable& CommandsOf(const Target& t) {
        return t.authority ? AuthorityEditorCommands() : BibliographicEditorCommands();
    }

    // Commands that change nothing in the record but through the edit under
    // way (which they commit first): saving, copying, adding a row that
    // waits for its tag or code, the layout and the checks' reports.
    static bool LeavesRecordToTheEdit(const QString& command) {
        static const QStringList kCommands = {
            QStringLiteral("mnusaveas1"),       QStringLiteral("mnusaveas2"),        QStringLiteral("mnuFileSave"),
            QStringLiteral("mnuFileSaveAs"),    QStringLiteral("mnusavetodb"),       QStringLiteral("savetodb"),
            QStringLiteral("mnutemplatesave"),  QStringLiteral("mnusaveastemplate"), QStringLiteral("mnumodulesave"),
            QStringLiteral("mnumodulesaveas"),  QStringLiteral("mnuEditCopy"),       QStringLiteral("pop_addzd"),
            QStringLiteral("pop_addsubzd"),     QStringLiteral("mnuEditInsertWord"), QStringLiteral("mnuEditInsertSubword"),
            QStringLiteral("mnuspansubfields"), QStringLiteral("mnufullscreen"),     QStringLiteral("mnusavecolwidth"),
            QStringLiteral("mnuCascade"),       QStringLiteral("mnutile"),           QStringLiteral("mnuarrange"),
            QStringLiteral("mnuabout"),         QStringLiteral("mnuCheckData"),      QStringLiteral("mnucheckmarc"),
        };
        return kCommands.contains(command);
    }

    EventStart StartOfEvent() const {
        EventStart s;
        for (const Target& t : m_targets) {
            s.records.push_back(RecordStateOf(t.record()));
            s.edits.push_back(EditUnderWay(t));
            std::optional<OpenEdit>& e = s.edits.back();
            if (e && e->Typed(4) && !e->authorityCodeList && !e->stripCodeList) {
                const QComboBox* list = OpenGridCodeList(t);
                bool offered = false;
                for (int i = 0; list && i < list->count(); ++i) offered = offered || QLatin1Char('|') + list->itemText(i) == e->code;
                e->gridCodeUnpicked = list && !offered && !m_codePicks.contains({size_t(&t - &m_targets.front()), e->Identity()});
            }
        }
        s.boxTexts = m_boxTexts.size();
        s.window = size_t(m_tp - &m_targets.front());
        return s;
    }

    // The command an event runs (a popup's item is noted when chosen).
    void NoteEventCommand(const Event& e) {
        if (!m_start) return;
        const EditorCommandTable& table = CommandsOf(*m_tp);
        switch (e.kind) {
        case Event::Key:
            if (e.key == Qt::Key_Escape && !e.mods) m_start->escape = true;
            if (e.key == Qt::Key_Return && !e.mods) m_start->enter = true;
            if (((e.key == Qt::Key_Return || e.key == Qt::Key_Tab || e.key == Qt::Key_Backtab) &&
                 !(e.mods & (Qt::ControlModifier | Qt::AltModifier))) ||
                ((e.key == Qt::Key_Up || e.key == Qt::Key_Down) && !(e.mods & Qt::ControlModifier)) ||
                (e.key == Qt::Key_Right && (e.mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == Qt::AltModifier))
                m_start->takesCode = true;
            if ((e.mods & Qt::ControlModifier) && e.key != Qt::Key_Home && e.key != Qt::Key_End) {
                const QChar letter = e.text.isEmpty() ? QChar() : e.text.back();
                QString command = GridCtrlKeyCommand(letter);
                if (command.isEmpty()) command = table.CtrlKeyCommand(letter, true);
                if (letter == QLatin1Char('C')) command = QStringLiteral("mnuEditCopy");
                NoteCommand(command.isEmpty() ? e.text : command);
            } else if (e.mods & Qt::AltModifier) {
                NoteCommand(e.text);
            }
            break;
        case Event::MenuItem: NoteCommand(e.text); break;
        case Event::ToolKey: NoteCommand(table.ToolbarCommand(e.text)); break;
        default: break;
        }
    }
    // The command of a Ctrl key the grid runs itself: a key that goes to the
    // grid, to an editor open over one of its cells or to the authority
    // strip's content box is the grid's before it is the window's, and the
    // grid's keys are not all the window's (Ctrl+E edits the coded data of
    // the current field where no cell is being edited).
    QString GridCtrlKeyCommand(QChar letter) const {
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z')) return {};
        QWidget* f = QApplication::focusWidget();
        auto* authority = qobject_cast<Formgf*>(m_tp->window);
        const bool strip = authority && f == authority->rtx1;
        if (!f || !(f == m_tp->grid || m_tp->grid->isAncestorOf(f) || strip)) return {};
        auto* control = qobject_cast<RecordGridControl*>(m_tp->grid);
        const GridKeyCommandFn keys = m_tp->model().context().profile.gridKeyCommand;
        // A list laid inside the grid (the data check's report) passes the
        // Ctrl keys it does not use on to the grid, which takes them as its
        // own keys: none while one of its cells is being edited.
        if (f != m_tp->grid && !strip && qobject_cast<QAbstractItemView*>(f)) {
            if (control && control->EditorWidget()) return {};
            return keys ? keys(letter.unicode(), false) : GridShortcutCommand(letter.unicode(), false);
        }
        // The grid hands its keys to its open cell editor while it keeps the
        // focus itself: they are the editor's.
        const bool editorOpen = f != m_tp->grid || (control && control->EditorWidget());
        return keys ? keys(letter.unicode(), editorOpen) : GridShortcutCommand(letter.unicode(), editorOpen);
    }
    void NoteCommand(const QString& command) {
        if (!m_start) return;
        m_start->commands << command;
        if (!LeavesRecordToTheEdit(command)) m_start->changesRecord = true;
        m_start->runs.push_back(CommandRunHere(command));
    }

    // The line the last event logged.
    QString LastEventLine() const {
        for (qsizetype i = m_log.size() - 1; i >= 0; --i)
            if (!m_log.at(i).startsWith(QLatin1String("  ("))) return m_log.at(i);
        return {};
    }

    QString CheckWhereTypingLanded(const EventStart& start, size_t i) {
        const Target& t = m_targets[i];
        const std::optional<OpenEdit> now = EditUnderWay(t);
        const bool boxes = RefusalShownSince(start);
        // A box that refused typing (or asked about it) shown while an edit
        // goes on refused the text its editor then held, whatever the event
        // ran: that text may be given up when the edit ends.  What is typed
        // after it (a correction) is typing of its own, which only its own
        // refusal excuses.
        const std::optional<OpenEdit>& edit = start.edits[i];
        QHash<QPair<quintptr, int>, QString> refused;
        if (edit && edit->node && now && now->Identity() == edit->Identity())
            for (const TypedCell& c : edit->cells) {
                const QPair<quintptr, int> cell(edit->Identity(), c.col);
                for (const TypedCell& n : now->cells) {
                    if (n.col != c.col) continue;
                    if (boxes || (m_refusedEdits[i].contains(cell) && m_refusedEdits[i].value(cell) == n.typed)) refused.insert(cell, n.typed);
                }
            }
        const QHash<QPair<quintptr, int>, QString> refusedBefore = std::exchange(m_refusedEdits[i], refused);
        const QString rules = t.model().context().marcType;
        const RecordState& before = start.records[i];
        const RecordState after = RecordStateOf(t.record());
        const QString event = LastEventLine();
        const auto fault = [&](const QString& what) { return QStringLiteral("%1 -- after \"%2\"").arg(what, event); };
        // What the rules attach to a commit of the field or subfield: its
        // pinyin subfield, the fields it derives.
        const QString tag = edit ? edit->tag : QString();
        const QString code = edit ? edit->code : QString();
        const QString codeFlag = code.isEmpty() ? QString() : GetRuleValue(rules, tag, QStringLiteral("specialflag"), code);
        const QStringList derived = edit ? DerivedTags(t, *edit) : QStringList();
        const QString pinyin = codeFlag == QLatin1String("P") && code.size() == 2 ? QStringLiteral("|") + code.at(1).toUpper() : QString();
        const bool waiting = edit && !edit->node;
        const bool tagTyped = edit && edit->Typed(2);
        // After a command the other fields are the command check's.
        if (!start.changesRecord) {
            bool added = false;
            for (const FieldState& b : before) {
                const FieldState* a = StateOfField(after, b.f);
                const bool own = edit && b.f == edit->f;
                if (!a) {
                    if (own && tagTyped) continue;  // a new tag: its field may be made anew
                    return fault(QStringLiteral("field %1 went").arg(b.Describe()));
                }
                if (own) {
                    if (const QString f = OwnFieldFault(b, *a, *edit, pinyin.isEmpty() ? QStringList() : QStringList{pinyin}); !f.isEmpty())
                        return fault(f);
                    continue;
                }
                if (a->SameAs(b)) continue;
                if (derived.contains(b.id) || derived.contains(a->id)) continue;
                // The field a waiting subfield row was added to.
                if (waiting && WaitingSubfieldAdded(*edit, b, *a)) continue;
                return fault(QStringLiteral("field %1 changed to %2, and no edit was under way in it").arg(b.Describe(), a->Describe()));
            }
            for (const FieldState& a : after) {
                if (StateOfField(before, a.f)) continue;
                if (derived.contains(a.id)) {
                    if (const QString f = DerivedFieldFault(*edit, a, after); !f.isEmpty()) return fault(f);
                    continue;
                }
                // The field a waiting field row or a new tag made: of the tag typed.
                if ((waiting || tagTyped) && !added && a.id == TypedTagOf(*edit)) {
                    added = true;
                    continue;
                }
                return fault(QStringLiteral("field %1 was added").arg(a.Describe()));
            }
        }
        if (!edit || !edit->node) return {};
        // A command ends the edit (its commit, or its refusal) before its own
        // work: what the commit stored is compared, but where the command
        // reaches the edited field itself (deleted, cut, pasted into,
        // rewritten); a command that makes pinyin leaves the rest of it.
        if (start.changesRecord && CommandReachesEdit(start, i, *edit)) return {};
        QStringList skip;
        if (start.changesRecord && PinyinCommandReachesEdit(start, i, *edit))
            if (const FieldState* b = StateOfField(before, edit->f)) skip = PinyinCodes(rules, *b, StateOfField(after, edit->f));
        for (const TypedCell& c : edit->cells) {
            const QPair<quintptr, int> cell(edit->Identity(), c.col);
            const bool refusedEarlier = refusedBefore.contains(cell) && refusedBefore.value(cell) == c.typed;
            if (const QString f = TypedCellFault(t, start, *edit, c, before, after, now, boxes || refusedEarlier, skip); !f.isEmpty())
                return fault(f);
        }
        return {};
    }

    // The edited field's parts the edit does not reach are as they were: a
    // subfield's edit leaves the field's tag, indicators and other
    // subfields (but the pinyin one its rule makes); an indicators' edit
    // its tag and subfields.  A tag or the whole content typed may change
    // anything in it.
    static QString OwnFieldFault(const FieldState& b, const FieldState& a, const OpenEdit& e, const QStringList& pinyin) {
        if (e.Typed(2) || (e.Typed(5) && !e.s)) return {};
        if (a.id != b.id) return QStringLiteral("field %1 became %2, its tag not edited").arg(b.Describe(), a.Describe());
        if (!e.Typed(3) && a.indicator != b.indicator)
            return QStringLiteral("field %1 became %2, its indicators not edited").arg(b.Describe(), a.Describe());
        const EditedSubfield edited = EditedSubfieldOf(b, a, e.s, pinyin);
        if (edited.othersAfter != edited.othersBefore)
            return QStringLiteral("field %1 became %2 beyond the %3 edited").arg(b.Describe(), a.Describe(), e.s ? e.code : QStringLiteral("indicators"));
        return {};
    }

    // What a cell's typing became once the event was over: stored as typed,
    // or (the record holding it as before) the edit goes on, was refused
    // with a box (`boxes`: in this event or earlier in the edit), given up
    // by Esc, or nothing was typed.
    QString TypedCellFault(const Target& t, const EventStart& start, const OpenEdit& e, const TypedCell& c,
                           const RecordState& before, const RecordState& after, const std::optional<OpenEdit>& now,
                           bool boxes, const QStringList& skip = {}) const {
        const FieldState* fa = StateOfField(after, e.f);
        if (!fa && c.col == 2)  // a new tag: the field made anew, the one the event added
            for (const FieldState& a : after)
                if (!StateOfField(before, a.f)) fa = &a;
        if (!fa) return {};  // the field went with its row: nothing to compare
        QString value;
        if (c.col == 2) {
            value = fa->id;
        } else if (c.col == 3) {
            value = fa->indicator;
        } else if (e.s) {
            const FieldState* fb = StateOfField(before, e.f);
            const EditedSubfield edited = fb ? EditedSubfieldOf(*fb, *fa, e.s, skip) : EditedSubfield();
            if (!edited.after) return {};  // the subfield went with its row
            value = c.col == 4 ? edited.after->first : edited.after->second;
        } else {
            value = fa->content;
            // A pinyin command that ran on the field after its commit (or
            // its refusal) made or rewrote the pinyin subfields: the
            // content holds as it was when the rest of it does.
            if (!skip.isEmpty() && value != c.held)
                if (const FieldState* fb = StateOfField(before, e.f); fb && fb->content == c.held && SameBesidesCodes(*fb, *fa, skip))
                    value = c.held;
        }
        const QString where = e.s ? QStringLiteral("%1 %2's %3").arg(e.tag, e.code, c.col == 4 ? QStringLiteral("code") : QStringLiteral("data"))
                                  : QStringLiteral("%1's %2").arg(e.tag, c.col == 2 ? QStringLiteral("tag") : c.col == 3 ? QStringLiteral("indicators")
                                                                                                                   : QStringLiteral("content"));
        const bool stored = TypedIsStored(t, e, c, *fa, value, skip);
        // Esc and Enter end the edit of the window they were sent to.
        const bool here = size_t(&t - &m_targets.front()) == start.window;
        const bool escape = here && start.escape, enter = here && start.enter;
        if (escape && value != c.held)
            return QStringLiteral("Esc left the edit of %1, and the record holds \"%2\" there, not \"%3\" as before")
                .arg(where, Printable(value), Printable(c.held));
        if (stored) return {};
        // The edit goes on where its editor stays open on the cell -- but
        // Enter ends it, unless its editor stays open holding what was
        // typed (nothing of it lost).
        const auto still = [&]() -> const TypedCell* {
            if (!now || now->node != e.node) return nullptr;
            for (const TypedCell& n : now->cells)
                if (n.col == c.col) return &n;
            return nullptr;
        }();
        const bool stays = still && (!enter || still->typed == c.typed);
        // The authority window's code lists left by a click, a command or
        // another window give their choice up: only their keys take it
        // (the strip's list, Enter alone).
        const bool listGivenUp = c.col == 4 && ((e.authorityCodeList && !(here && start.takesCode)) || (e.stripCodeList && !enter) ||
                                                e.gridCodeUnpicked);
        if (value == c.held && (stays || NothingTyped(c) || escape || boxes || listGivenUp || KeptByRule(t, *fa, c)))
            return {};
        if (qEnvironmentVariableIsSet("MONKEY_FOLLOW_DEBUG"))
            std::fprintf(stderr, "TYPED known=%d record=[%s] typed=[%s] shown=[%s] held=[%s] value=[%s]\n", int(c.followed.Known()),
                         qPrintable(Printable(c.followed.record)), qPrintable(Printable(c.typed)), qPrintable(Printable(c.shown)),
                         qPrintable(Printable(c.held)), qPrintable(Printable(value)));
        if (value == c.held)
            return QStringLiteral("\"%1\" typed into %2 was not stored, the edit ended and the record holds \"%3\" there as before")
                .arg(Printable(c.typed), where, Printable(value));
        return QStringLiteral("\"%1\" typed into %2 is stored as \"%3\" (it held \"%4\")")
            .arg(Printable(c.typed), where, Printable(value), Printable(c.held));
    }

    // The two states of a field hold the same subfields but those with a
    // code in `codes`.
    static bool SameBesidesCodes(const FieldState& b, const FieldState& a, const QStringList& codes) {
        const auto kept = [&](const FieldState& f) {
            std::vector<std::pair<QString, QString>> out;
            for (const auto& sub : f.subfields)
                if (!codes.contains(sub.second.first)) out.push_back(sub.second);
            return out;
        };
        return b.id == a.id && b.indicator == a.indicator && kept(b) == kept(a);
    }

    static QString TypedTag(QString typed) { return typed.remove(QLatin1Char(' ')).remove(QLatin1Char('_')); }
    static QString TypedCode(QString typed) {
        return typed.remove(QLatin1Char('|')).remove(QChar(31)).left(1);
    }

    // Nothing typed that a commit would store: the text the cell showed,
    // or an emptied tag, code or content (a field has a tag, a subfield a
    // code, and a field or subfield goes by its own command).
    // Text the run followed is compared by what its characters stand for: a
    // sign typed in place of the control character it shows for is typing.
    static bool NothingTyped(const TypedCell& c) {
        switch (c.col) {
        case 2: return TypedTag(c.typed) == c.held || TypedTag(c.typed).isEmpty();
        case 3: return TypedIndicators(c.typed) == TypedIndicators(c.held);
        case 4: return QStringLiteral("|") + TypedCode(c.typed) == c.held || TypedCode(c.typed).isEmpty();
        default:
            if (c.followed.Known() && c.followed.shown == c.typed) return c.followed.record == c.held || c.typed.trimmed().isEmpty();
            return c.typed == c.shown || c.typed.trimmed().isEmpty();
        }
    }

    // What a commit keeps as the record held it, whatever was typed: the
    // indicators of a field that has none (a control field), what a linked
    // heading's authority record gave it.
    static bool KeptByRule(const Target& t, const FieldState& f, const TypedCell& c) {
        const QString rules = t.model().context().marcType;
        if (c.col == 3) return f.subfields.empty() || IsTrueText(GetRuleValue(rules, f.id, QStringLiteral("nosubfieldflag")));
        const QString marker = LinkMarker(t.marcType());
        return c.col == 5 && !marker.isEmpty() && f.content.contains(marker);
    }

    // Whether the record's `value` in the cell is what the typing there
    // becomes (monkey_landing.h): blanks at the ends of a subfield's data
    // and of a field's content are the trimming rules' to keep or drop.
    static bool TypedIsStored(const Target& t, const OpenEdit& e, const TypedCell& c, const FieldState& f, const QString& value,
                              const QStringList& skip = {}) {
        switch (c.col) {
        case 2: return TypedTag(c.typed) == value;
        case 3: return TypedIndicators(c.typed) == value.leftJustified(2, QLatin1Char(' '));
        case 4: return QStringLiteral("|") + TypedCode(c.typed) == value;
        default: break;
        }
        const QString rules = t.model().context().marcType;
        QString typed = c.typed;
        // A line's end copied with it only ends the text.
        while (typed.endsWith(QLatin1Char('\n')) || typed.endsWith(QLatin1Char('\r'))) typed.chop(1);
        const bool bars = DataBarsShownBroken(rules, f.id);
        // The record's characters of the typing as the editor made each
        // change; where the run could not follow the editor, both ways a
        // typing beside look-alike characters can be placed.
        bool aligned = false;
        const std::vector<MappedText> ways =
            c.followed.Known() ? std::vector<MappedText>{FollowedRecordCharacters(c.followed, bars, typed.size())}
                               : RecordCharacters(typed, c.held, c.shown, bars, &aligned);
        if (c.followed.Known()) aligned = true;
        // Without a cell that showed the record character for character,
        // the record's text is compared as a cell shows it.
        const auto same = [&](const QString& typedText, const QString& stored, bool trimStart) {
            const QString a = aligned ? typedText : ShownData(typedText, bars);
            const QString b = aligned ? stored : ShownData(stored, bars);
            return trimStart ? TrimBlanks(a) == TrimBlanks(b) : TrimEndBlanks(a) == TrimEndBlanks(b);
        };
        if (e.s) return std::any_of(ways.begin(), ways.end(), [&](const MappedText& m) { return same(m.text, value, true); });
        // A field's content of less than two characters is no content (the
        // subfield parse gives the empty text).
        if (TrimBlanks(typed).size() < 2 && value.isEmpty()) return true;
        // A field without subfields (the leader, a control field): its data.
        // The bibliographic window trims the blanks on both sides of a
        // control field's data as it does a field's, all but the leader's
        // and a MARC 21 008's, whose positions count; the authority window
        // keeps a control field's blanks.  A data field (one with
        // indicators) the commit left holding nothing at all is no control
        // field: what was typed is compared subfield by subfield below,
        // where only the subfields a rule drops (a heading's link
        // subfields) may go.
        if (f.subfields.empty() && (f.indicator.isEmpty() || !TrimBlanks(value).isEmpty())) {
            const bool positional = f.id == QLatin1String("000") ||
                                    (f.id == QLatin1String("008") && RuleTreeKindOf(rules).recordType == QLatin1String("usmarc"));
            const bool trimStart = !t.authority && !positional;
            return std::any_of(ways.begin(), ways.end(), [&](const MappedText& m) { return same(m.text, value, trimStart); });
        }
        // CNMARC links embed whole fields, bars and all: their text.
        if (!bars) return std::any_of(ways.begin(), ways.end(), [&](const MappedText& m) { return same(m.text, value, true); });
        std::vector<TypedSubfield> stored;
        for (const auto& sub : f.subfields)
            if (!sub.second.first.isEmpty()) stored.push_back(sub.second);
        // A heading under authority control drops the link subfields typed
        // (and keeps its $7 out of sight); 099 $a keeps the union catalogue's.
        const bool controlled = !t.authority && !GetRuleValue(rules, f.id, QStringLiteral("guifan_attr")).isEmpty();
        // Pinyin subfields a command made (`skip`) are the command's.
        const auto kept = [&](std::vector<TypedSubfield> subs) {
            static const QStringList kLinks = {QStringLiteral("|0"), QStringLiteral("|3"), QStringLiteral("|7")};
            if (controlled) subs.erase(std::remove_if(subs.begin(), subs.end(), [](const TypedSubfield& s) { return kLinks.contains(s.first); }), subs.end());
            subs.erase(std::remove_if(subs.begin(), subs.end(), [&](const TypedSubfield& s) { return skip.contains(s.first); }), subs.end());
            // A bar at the very end starts no subfield.
            if (!subs.empty() && subs.back().first == QLatin1String("|") && subs.back().second.isEmpty()) subs.pop_back();
            return subs;
        };
        const std::vector<TypedSubfield> held = kept(stored);
        for (const MappedText& m : ways) {
            const std::optional<std::vector<TypedSubfield>> split = SplitSubfields(m, typed);
            if (!split) continue;
            const std::vector<TypedSubfield> typedSubs = kept(*split);
            if (typedSubs.size() != held.size()) continue;
            bool all = true;
            for (size_t k = 0; all && k < held.size(); ++k)
                all = typedSubs[k].first == held[k].first &&
                      ((f.id == QLatin1String("099") && held[k].first == QLatin1String("|a")) || same(typedSubs[k].second, held[k].second, true));
            if (all) return true;
        }
        return false;
    }

    void Trace() {
        RecordGrid& g = m_tp->model();
        QWidget* f = QApplication::focusWidget();
        QString editor;
        if (auto* c = qobject_cast<RecordGridControl*>(m_tp->grid); c && c->EditorWidget())
            editor = QString::fromLatin1(c->EditorWidget()->metaObject()->className());
        const int r = g.Row();
        std::fprintf(stderr, "    active %s popup %p cursor %d,%d edit %d,%d editor %s focus %s waiting %d row: [%s|%s|%s|%s] marks %d%d%d%d node %s current %s\n",
                     QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "-",
                     static_cast<void*>(QApplication::activePopupWidget()), r, g.Col(), g.Edit().Row(), g.Edit().Col(),
                     qPrintable(editor), f ? f->metaObject()->className() : "-", m_tp->waitingRow(),
                     qPrintable(g.TextMatrix(r, 2)), qPrintable(g.TextMatrix(r, 3)), qPrintable(g.TextMatrix(r, 4)),
                     qPrintable(g.TextMatrix(r, 5).left(30)), g.CellEditMark(r, 2), g.CellEditMark(r, 3),
                     g.CellEditMark(r, 4), g.CellEditMark(r, 5),
                     g.NodeOfRow(r) ? qPrintable(g.NodeOfRow(r)->Tag) : "-",
                     g.node_current ? qPrintable(g.node_current->Tag + QLatin1Char('@') + QString::number(g.FindNodeRow(g.node_current->Key()))) : "-");
        // The authority window's strip: its boxes as shown, and which of them
        // hold typing (the tag, indicator and content boxes' markers).
        if (auto* a = qobject_cast<Formgf*>(m_tp->window); a && a->editor->flag_gridedit == 0)
            std::fprintf(stderr, "    strip: tag \"%s\" ind \"%s\" content \"%s\" typed %s%s%s newrow %d\n",
                         qPrintable(a->maskedbox1->text()), qPrintable(a->maskedbox2->text()),
                         qPrintable(EditorText(a->rtx1).left(40)), qPrintable(a->editor->maskedbox1Tag),
                         qPrintable(a->editor->maskedbox2Tag), qPrintable(a->editor->rtx1Tag), a->editor->flag_newrow);
    }

    bool m_trace = qEnvironmentVariableIsSet("MONKEY_TRACE");
    Mix m_mix;
    std::vector<Target> m_targets;
    Target* m_tp;  // the window the events go to
    // The events, the answers to dialogs and popups, and the answers to
    // prompts each draw from a generator of their own, so that how often a
    // dialog is answered never shifts the events that follow.
    std::mt19937 m_rng;
    std::mt19937 m_answerRng;
    std::mt19937 m_promptRng;
    std::mt19937 m_arrivalRng;  // text that comes without a key (DrawArrival)
    bool m_arrivals = true;
    Report m_report;
    QStringList m_log;
    QString m_errorBox;  // the first error box shown
    QStringList m_boxTexts;  // the text of every message box shown, in order
    QString m_folder;    // where the run's saves write their files
    QHash<QString, FileSeen> m_files;    // the files there, as the last check found them
    QHash<int, DbRow> m_dbRows;          // the local database's rows, as the last check found them
    std::vector<colfield> m_lastSaved;   // each window's record as it last saved it (or opened)
    std::vector<bool> m_editedUnseen;     // each window took its record for edited when the check began, and has not saved since
    std::vector<colfield> m_lastOpened;  // each window's record as it last opened one
    std::vector<colfield> m_shownAtOpen;  // each window's record as it showed it right after that
    std::vector<std::optional<colfield>> m_claimed;  // each window's own saved record, as the last check found it
    std::vector<int> m_windowRows;        // each window's row of the local database, as the last check found it
    bool m_wrote = false;                 // the last event wrote a file or row holding the driving window's record
    std::optional<EventStart> m_start;    // how the windows stood before the event being sent
    // Each window's edits under way that a box refused (or asked about):
    // their fields' or subfields' identities and columns, with the text the
    // box refused.
    std::vector<QHash<QPair<quintptr, int>, QString>> m_refusedEdits;
    std::deque<FollowedEditor> m_followed;   // the text editors followed change by change
    QHash<const QWidget*, InputMark> m_inputMarks;  // the input each text editor handles as the event is sent
    bool m_sending = false;                  // the run's input is being sent
    QObject m_followContext;                 // the editors' change reports end with the run
    ShownBoxPrompts m_prompts;
    std::vector<QPointer<EditorFrame>> m_windows;
    bool m_startInStrip = false;
    QPointer<QWidget> m_lastDialog;
    int m_dialogAnswers = 0;
    QString m_stuck;
    QList<QWidget*> m_answering;  // the popups and dialogs being answered, outermost first
    bool m_replaying = false;
    bool m_activated = false;                 // the window was made active since the last event was kept
    QString m_landed;                         // where the event being sent landed
    QSet<QPair<size_t, quintptr>> m_codePicks;  // (window, subfield) whose open code list had a letter picked
    std::vector<int> m_answers;               // the answers given since the last event was kept
    const std::vector<int>* m_given = nullptr;  // sending events again: the answers the event was given
    size_t m_givenNext = 0;
    GridEditWatch m_gridEdits;
};

// The records the runs edit, one a window and a format, and each format
// again with what real records hold and a cell shows by a sign or form of
// its own: a TAB, the non-sort marks (MARC-8's in MARC 21, UNIMARC's in
// CNMARC), the signs themselves as real characters, a "|" in a subfield's
// data (the fill character of coded data; the bibliographic records only:
// the authority window, loading a record, takes such a bar for a
// subfield's) and a real broken bar.  A field's content is written with "|"
// before each subfield code; one that begins with the exchange format's
// delimiter (U+001F) has that before each code instead, and its data may
// hold bars.
struct FieldSpec {
    const char* tag;
    const char* indicators;
    const char* content;
};

struct Case {
    const char* name;
    bool authority;  // the authority window, else the bibliographic editor
    const char* marc;
    std::vector<FieldSpec> fields;
    // Texts another program may leave on the clipboard, besides those of
    // every case (ClipboardTexts): what the record's own signs look like.
    QStringList clipboard;
};

// Texts with the characters the records with signs hold, typed as they
// look: the signs, a broken bar (a data bar typed), control characters (a
// TAB, the non-sort marks: refused when pasted).
inline QStringList SignClipboardTexts() {
    return {
        QStringLiteral("\u27EA书名\u27EB"), QStringLiteral("\u21E5T"),          QStringLiteral("\u2983题名\u2984"),
        QStringLiteral("x\u00A6y"),         QStringLiteral("|ax\u00A6y|bz"),    QStringLiteral("a\tb"),
        QStringLiteral("\u0098The\u009C"),  QStringLiteral("\u0088The\u0089"),  QStringLiteral("\u00A6"),
    };
}

inline const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"BibliographicCnmarc", false, "cnmarc",
         {{"000", "", "nam0 22"},
          {"001", "", "012000000001"},
          {"010", "  ", "|a978-7-02-000220-1|dCNY35.00"},
          {"200", "1 ", "|a红楼梦|f曹雪芹著"},
          {"210", "  ", "|a北京|c人民文学出版社|d1982"},
          {"215", "  ", "|a3册|d21cm"},
          {"606", "0 ", "|a章回小说"},
          {"701", " 0", "|a曹雪芹|4著"},
          {"330", "  ", "|a提要"}}, {}},
        {"BibliographicMarc21", false, "usmarc",
         {{"000", "", "cam a a"},
          {"001", "", "us0000000001"},
          {"010", "  ", "|a   00000001 "},
          {"100", "1 ", "|aTwain, Mark,|d1835-1910."},
          {"245", "10", "|aTitle :|bsubtitle /|cby someone."},
          {"260", "  ", "|aNew York :|bHarper,|c1900."},
          {"500", "  ", "|aNote"},
          {"650", " 0", "|aAmerican fiction."}}, {}},
        {"AuthorityCnmarc", true, "cnmarc",
         {{"000", "", "nx  a  "},
          {"001", "", "CAL n2001000001"},
          {"100", "  ", "|a20011111acHIS"},
          {"200", " 0", "|a鲁迅|f1881-1936"},
          {"400", " 0", "|a周树人|c作家"},
          {"810", "  ", "|a中国人名大辞典"}}, {}},
        {"AuthorityMarc21", true, "usmarc",
         {{"000", "", "cz  an "},
          {"001", "", "n  79021164"},
          {"100", "1 ", "|aTwain, Mark,|d1835-1910"},
          {"400", "1 ", "|aClemens, Samuel Langhorne,|d1835-1910"},
          {"670", "  ", "|aHis Works, 1900."}}, {}},
        {"BibliographicCnmarcSigns", false, "cnmarc",
         {{"000", "", "nam0 22"},
          {"001", "", "012000000002"},
          {"010", "  ", "|a978-7-02-000220-1|dCNY35.00"},
          {"100", "  ", "\x1F" "a20020101d2002||||em y0chiy0110    ea"},
          {"200", "1 ", "|a\u0088The\u0089 Story of the Stone\t红楼梦|f曹雪芹著"},
          {"215", "  ", "\x1F" "a3册|卷" "\x1F" "d21cm"},
          {"300", "  ", "|a\u2983书名\u2984 \u21E5 \u00A6 附注"},
          {"701", " 0", "|a曹雪芹|4著"}},
         SignClipboardTexts()},
        {"BibliographicMarc21Signs", false, "usmarc",
         {{"000", "", "cam a a"},
          {"001", "", "us0000000002"},
          {"100", "1 ", "|aTwain, Mark,|d1835-1910."},
          {"245", "14", "|a\u0098The\u009C adventures of Tom Sawyer\t/|cby Mark Twain."},
          {"246", "3 ", "|a\u27EAAdventures\u27EB \u21E5 of Tom \u00A6 Sawyer"},
          {"500", "  ", "\x1F" "aFill |||| and a bar | in data"},
          {"650", " 0", "|aBoys|vFiction."}},
         SignClipboardTexts()},
        {"AuthorityCnmarcSigns", true, "cnmarc",
         {{"000", "", "nx  a  "},
          {"001", "", "CAL n2001000002"},
          {"100", "  ", "|a20011111acHIS"},
          {"200", " 0", "|a\u0088鲁\u0089迅\t|f1881-1936"},
          {"400", " 0", "|a\u2983周树人\u2984 \u21E5 \u00A6|c作家"},
          {"810", "  ", "|a中国人名大辞典 \u00A6 第1版"}},
         SignClipboardTexts()},
        {"AuthorityMarc21Signs", true, "usmarc",
         {{"000", "", "cz  an "},
          {"001", "", "n  79021165"},
          {"100", "1 ", "|aTwain, Mark,\t|d1835-1910"},
          {"400", "1 ", "|a\u0098The\u009C Clemens, Samuel Langhorne,|d1835-1910"},
          {"670", "  ", "|aHis Works, 1900 \u27EAsigns\u27EB \u21E5 \u00A6."}},
         SignClipboardTexts()},
    };
    return cases;
}

// The case's record, as a new record handed to a window.
inline std::shared_ptr<colfield> CaseRecord(const Case& c) {
    auto record = std::make_shared<colfield>();
    record->marctype = QString::fromLatin1(c.marc);
    for (const FieldSpec& f : c.fields) {
        const QString content = QString::fromUtf8(f.content);
        if (!content.startsWith(QChar(0x1F))) {
            record->append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators), content, record->marctype,
                           QStringLiteral("nothing"));
            continue;
        }
        // Subfields whose data may hold bars.
        field* added = record->append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators), QStringLiteral("|a"),
                                      record->marctype, QStringLiteral("nothing"));
        added->subfields->Delete(1, true);
        for (const QString& sub : content.split(QChar(0x1F), Qt::SkipEmptyParts))
            added->subfields->append(QStringLiteral("|") + sub.left(1), sub.mid(1));
        added->content = added->contentrefresh();
    }
    return record;
}

// Points every configured catalogue host at a port of this machine where
// nothing listens, so that a lookup (Ctrl+L) is refused at once, the same
// way on every machine, whatever servers happen to run there.
inline void PointHostsAtNothing() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return;
    const QString port = QString::number(probe.serverPort());
    probe.close();
    for (const SettingPair& host : GetAllSettings(kAppMain, QStringLiteral("Hosts\\HostListing"))) {
        const QString section = QStringLiteral("Hosts\\") + host.second;
        SaveSetting(kAppMain, section, QStringLiteral("URL"), QStringLiteral("127.0.0.1"));
        SaveSetting(kAppMain, section, QStringLiteral("port"), port);
    }
}

// Opens the case's record in `count` new windows of its kind (each a copy
// of the record), maximised in the frame, with tree and grid side by side,
// the first of them active with the focus on its grid; none when one did
// not open.  The windows stay (the frame's end closes them).
inline std::vector<Target> OpenCaseWindows(const Case& c, int count) {
    std::vector<Target> targets;
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<colfield> record = CaseRecord(c);
        EditorOpenRequest request = EditorOpenRequest::HandedOver(record, record->marctype);
        request.forEditing = true;
        EditorFrame* window = nullptr;
        if (c.authority) {
            if (Formgf* w = OpenAuthorityEditorWindow(request)) {
                targets.push_back(AuthorityTarget(*w));
                window = w;
            }
        } else if (Formbm* w = OpenEditorWindow(request)) {
            targets.push_back(BibliographicTarget(*w));
            window = w;
        }
        if (!window) return {};
        targets.back().clipboardTexts = c.clipboard;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->showMaximized();
        if (auto* split = window->findChild<QSplitter*>()) split->setSizes({200, 1060});
    }
    if (targets.empty()) return targets;
    // The first window is the one the run starts on.
    EditorFrame* first = targets.front().window;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(first->parentWidget()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    first->window()->activateWindow();
    (void)QTest::qWaitForWindowActive(first->window(), kWaitLimitMs);
    targets.front().grid->setFocus();
    QApplication::processEvents();
    return targets;
}

// Opens the case's record in two new windows of its kind (one in the narrow
// mix) and runs `events` events of `seed` on them, the first window active
// (or the events `replay` holds, as they were sent).  `folder` takes the
// files a save writes.
// `arrivals` false: no text that comes without a key (Run::SetTextArrivals).
inline Report RunCase(const Case& c, quint32 seed, int events, const QString& folder,
                      const std::vector<Event>* replay = nullptr, Mix mix = Mix::Wide, bool arrivals = true) {
    PointHostsAtNothing();
    // The clipboard is the program's, shared by its windows: a run starts
    // with nothing copied, whatever ran before it.
    ResetEditorClipboard();
    QApplication::clipboard()->clear();
    // The pointer too: a popup opens where it is (a menu the last run went
    // through left it on its item).
    QCursor::setPos(QPoint(0, 0));
    std::vector<Target> targets = OpenCaseWindows(c, mix == Mix::Wide ? 2 : 1);
    if (targets.empty()) {
        Report report;
        report.seed = seed;
        report.fault = QStringLiteral("the window did not open");
        return report;
    }
    Run run(std::move(targets), seed, folder, mix);
    run.SetTextArrivals(arrivals);
    return replay ? run.Replay(*replay) : run.Go(events);
}

// A program folder and settings seeded as a new installation, once, and
// put back as they were seeded before every run: seeding takes most of a
// short run's time (a cut-down run is sent again a few hundred times).  The
// runs use them in one place, where they were seeded (a setting names the
// program folder).
class SeededProgram {
public:
    SeededProgram() {
        const QByteArray home = qgetenv("BRELMIO_HOME"), config = qgetenv("XDG_CONFIG_HOME");
        m_ok = m_dir.isValid() && Use(Live());
        if (m_ok) {
            SeedOptions options;
            options.passwordIterations = 1;
            SeedDefaults(options);
            auto db = Database::Create(ProgramFolder() + kLocalDbFile);
            CreateLocalDatabaseSchema(*db);
        }
        SettingsStore::resetInstance();
        ResetAppState();
        m_ok = m_ok && Copy(Live(), Kept());
        qputenv("BRELMIO_HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
    }

    // The program folder and settings as seeded, made the program's; a
    // folder for a run's files in `files`.
    bool UseFresh(QString* files) const {
        SettingsStore::resetInstance();
        ResetAppState();
        if (!m_ok || !QDir(Live()).removeRecursively() || !Copy(Kept(), Live()) || !Use(Live())) return false;
        *files = Live() + QStringLiteral("/files");
        return QDir().mkpath(*files);
    }

private:
    QString Live() const { return m_dir.path() + QStringLiteral("/program"); }
    QString Kept() const { return m_dir.path() + QStringLiteral("/seeded"); }
    static bool Use(const QString& folder) {
        qputenv("BRELMIO_HOME", QFile::encodeName(folder + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
        SettingsStore::resetInstance();
        ResetAppState();
        return QDir().mkpath(folder + QStringLiteral("/home")) && QDir().mkpath(folder + QStringLiteral("/config"));
    }
    static bool Copy(const QString& from, const QString& to) {
        if (!QDir().mkpath(to)) return false;
        for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString target = to + QLatin1Char('/') + entry.fileName();
            if (entry.isDir() ? !Copy(entry.filePath(), target) : !QFile::copy(entry.filePath(), target)) return false;
        }
        return true;
    }
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// RunCase in a program of its own: the program folder and settings as
// `seeded` seeded them, and a fresh frame, 1280 x 800, gone after the run.
// How a run is sent again as it was first sent: nothing the earlier run
// saved or set (files, settings, the windows' sizes kept on closing, what it
// copied) is there, so a seed's run is the same alone or after others.
// `trace` prints every event and the grid after it.
inline Report RunInFreshProgram(const SeededProgram& seeded, const Case& c, quint32 seed, int events, Mix mix = Mix::Wide,
                                bool trace = false, const std::vector<Event>* replay = nullptr, bool arrivals = true) {
    const QByteArray home = qgetenv("BRELMIO_HOME"), config = qgetenv("XDG_CONFIG_HOME");
    Report report;
    report.seed = seed;
    QString folder;
    if (!seeded.UseFresh(&folder)) {
        report.fault = QStringLiteral("no program folder to run in");
    } else {
        // Nothing an earlier run left in the process reaches this one: the
        // editors' field clipboard and the system's clipboard start empty.
        ResetEditorClipboard();
        QApplication::clipboard()->clear();
        WireApplication();
        auto frame = std::make_unique<MDIMainForm>();
        frame->resize(1280, 800);
        frame->show();
        if (!frame->Load()) {
            report.fault = QStringLiteral("the frame did not load");
        } else {
            if (trace) qputenv("MONKEY_TRACE", "1");
            report = RunCase(c, seed, events, folder, replay, mix, arrivals);
            qunsetenv("MONKEY_TRACE");
        }
        ScriptedPrompts quiet;  // closing the windows asks; nobody answers
        UserPrompts* previous = SetPrompts(&quiet);
        frame.reset();
        QApplication::processEvents();
        SetPrompts(previous);
        UnwireApplication();
    }
    SettingsStore::resetInstance();
    ResetAppState();
    qputenv("BRELMIO_HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    return report;
}

}  // namespace monkey
