#pragma once
// A seeded random-input run over a shown editor window (the bibliographic
// editor or the authority window): real key and mouse events drawn from what
// a cataloguer uses, sent to the shown window, every question and dialog
// answered by a choice drawn from the same seed.  After each event the run
// checks that no exception reached the application's guard, that the grid's
// rows and the record's fields agree, and that the record writes and reads
// back as ISO 2709.  The first fault ends the run and is reported with the
// seed and the events that led to it, so that a failing seed can be run
// again (or become a fixed case).
//
// What is left out, and why: the popup's two web help items (an outside
// web site in the browser view); a file to open is never chosen (the answer
// is cancel: another record is not this window's editing); catalogue hosts
// point at a port where nothing listens, so a lookup is refused the same
// way on every machine.  A seed gives the same run every time: nothing
// waits on the clock.
//
// Used by the window tests (a few seeds) and by tools/monkey_editors (as
// many seeds and events as asked).  It reports; it asserts nothing itself.
#include "ui_input.h"

#include "authority/ui/Formgf.h"
#include "editor/field_clipboard.h"
#include "editor/record_grid.h"
#include "editor/subfield_text.h"
#include "editor/ui/record_grid_control.h"
#include "editor/ui/record_grid_views.h"
#include "editorwindow/editor_open_request.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/settings_store.h"
#include "platform/ui/guarded_application.h"
#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/record_model.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTcpServer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <random>

namespace monkey {

// The window a run drives, reached through what both editor windows have.
struct Target {
    QWidget* window = nullptr;            // the editor window (its MDI frame around it)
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
    return t;
}

// One event as sent, so that a run can be sent again (and cut down to the
// events its fault needs).
struct Event {
    enum Kind { Key, InputMethod, GridClick, TreeClick } kind = Key;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods;
    QString text;     // the key's name, the input-method text, or the tree line's text
    int row = 0;      // grid row, or which of the tree's visible lines with that text
    int col = 0;
    int clicks = 1;   // 1 click, 2 double click, -1 right click
};

// What a run found.
struct Report {
    quint32 seed = 0;
    int events = 0;          // events sent
    int dialogs = 0;         // modal dialogs answered
    int prompts = 0;         // questions answered through the prompts
    int popupItems = 0;      // popup menu items chosen
    QString fault;           // empty when none
    QStringList lastEvents;  // the events up to the fault, the last of them last
    std::vector<Event> sent; // every event sent, in order
    bool ok() const { return fault.isEmpty(); }
    QString Describe() const {
        QString s = QStringLiteral("seed %1: %2 events, %3 dialogs, %4 prompts, %5 popup items")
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

// Answers every prompt with a choice drawn from the run's generator: one of
// the buttons the message offers, an input box cancelled or given a short
// text, a file dialog cancelled or given a file in `folder`.
class RandomPrompts : public UserPrompts {
public:
    RandomPrompts(std::mt19937& rng, QString folder, int& count, QStringList& log)
        : m_rng(rng), m_folder(std::move(folder)), m_count(count), m_log(log) {}

    MsgResult MsgBox(const QString& text, int style, const QString&) override {
        static const QList<QList<MsgResult>> kButtons = {
            {vbOK}, {vbOK, vbCancel}, {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel}, {vbYes, vbNo}, {vbRetry, vbCancel}};
        const QList<MsgResult>& offered = kButtons.value(style & 7, kButtons.first());
        const MsgResult answer = offered.at(Pick(offered.size()));
        Note(QStringLiteral("box \"%1\" -> %2").arg(text.left(60)).arg(int(answer)));
        return answer;
    }
    std::optional<QString> InputBox(const QString& prompt, const QString&, const QString& defaultText) override {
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
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    void Note(const QString& what) {
        ++m_count;
        m_log << QStringLiteral("  (%1)").arg(what);
    }
    std::mt19937& m_rng;
    QString m_folder;
    int& m_count;
    QStringList& m_log;
};

class Run {
public:
    // `folder` is where a save's answer may write files.
    Run(Target target, quint32 seed, QString folder)
        : m_t(std::move(target)),
          m_rng(seed),
          m_answerRng(seed ^ 0x9E3779B9u),
          m_promptRng(seed ^ 0x7F4A7C15u),
          m_prompts(m_promptRng, std::move(folder), m_report.prompts, m_log) {
        m_report.seed = seed;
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

private:
    Report Drive(int events, const std::vector<Event>* replay) {
        UserPrompts* previous = SetPrompts(&m_prompts);
        QTimer answerer;
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [this] { AnswerWhatIsOpen(); });
        answerer.start();
        GuardedApplication* app = GuardedApplication::guarded();
        const int caughtBefore = app ? app->caughtCount() : 0;
        if (!app) m_report.fault = QStringLiteral("the application object is not the guarded one");
        if (m_report.ok()) m_report.fault = Check();
        size_t next = 0;
        while (m_report.ok() && m_report.events < events) {
            if (!m_window) {
                m_report.fault = QStringLiteral("the window closed");
                break;
            }
            if (replay) {
                if (next >= replay->size()) break;
                Send((*replay)[next++]);
            } else {
                Send(Draw());
            }
            ++m_report.events;
            if (m_trace) Trace();
            // A popup the event opened is the next thing the cataloguer deals with.
            for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i) AnswerPopup();
            // A message box or popup closed: the window is active again, its
            // focus where it was, as a window manager leaves it (the
            // offscreen platform can leave none, or the closed code list's,
            // active).
            if (m_window && !(QApplication::activeWindow() && QApplication::activeWindow()->isVisible()) &&
                !QApplication::activePopupWidget() && !QApplication::activeModalWidget())
                QApplication::setActiveWindow(m_window->window());
            QApplication::processEvents();
            if (app && app->caughtCount() != caughtBefore)
                m_report.fault = QStringLiteral("an exception reached the application's guard: ") + app->lastCaught();
            else if (!m_window)
                m_report.fault = QStringLiteral("the window closed");
            else if (!m_stuck.isEmpty())
                m_report.fault = m_stuck;
            else
                m_report.fault = Check();
        }
        answerer.stop();
        SetPrompts(previous);
        while (m_log.size() > 40) m_log.removeFirst();
        m_report.lastEvents = m_log;
        return m_report;
    }

public:
    // Prints each event and the grid's state after it (for reading a
    // failing seed).
    void SetTrace(bool on) { m_trace = on; }

    // The checks run after each event; empty when all hold.
    QString Check() {
        if (QString f = CheckGridAndRecord(); !f.isEmpty()) return f;
        return CheckIso2709();
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool Chance(int percent) { return Pick(100) < percent; }
    int AnswerPick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_answerRng); }
    bool AnswerChance(int percent) { return AnswerPick(100) < percent; }

    void Log(const QString& what) { m_log << QStringLiteral("%1: %2").arg(m_report.events + 1).arg(what); if (m_log.size() > 400) m_log.removeFirst(); }

    // The widget keys go to: the one with the focus, when it is in the
    // window.  When the window has lost the focus (another window took it),
    // the cataloguer clicks into the grid first (a drawn run; a replayed one
    // sends only what it was given).
    QWidget* KeyTarget() {
        QWidget* f = QApplication::focusWidget();
        if (f && m_t.window->isAncestorOf(f)) return f;
        if (!m_t.window->isActiveWindow()) {
            // The activation the window system sends back is handled at once
            // (no wait on the clock, which would let timers run by chance).
            m_t.window->activateWindow();
            QApplication::processEvents();
            QApplication::processEvents();
        }
        f = QApplication::focusWidget();
        if (f && m_t.window->isAncestorOf(f)) return f;
        if (m_replaying) return nullptr;
        Event click;
        click.kind = Event::GridClick;
        QPoint at;
        if (GridCell(&click.row, &click.col, &at)) {
            Send(click);
            ++m_report.events;
        }
        f = QApplication::focusWidget();
        return f && m_t.window->isAncestorOf(f) ? f : nullptr;
    }

    // Sends the event and records it (after a click it needed first).
    void Send(const Event& e) {
        Deliver(e);
        m_report.sent.push_back(e);
    }

    void Deliver(const Event& e) {
        switch (e.kind) {
        case Event::Key: {
            QWidget* to = KeyTarget();
            if (!to) {
                Log(QStringLiteral("key %1: no widget of the window has the focus").arg(e.text));
                return;
            }
            Log(QStringLiteral("key %1 to %2").arg(e.text, QString::fromLatin1(to->metaObject()->className())));
            PressKey(to, e.key, e.mods);
            return;
        }
        case Event::InputMethod: {
            // Committed to a widget that takes input-method text, else a key
            // event that carries it.
            QWidget* to = KeyTarget();
            if (!to) {
                Log(QStringLiteral("input method \"%1\": no widget of the window has the focus").arg(e.text));
                return;
            }
            Log(QStringLiteral("input method \"%1\" to %2").arg(e.text, QString::fromLatin1(to->metaObject()->className())));
            if (to->testAttribute(Qt::WA_InputMethodEnabled)) {
                QInputMethodEvent preedit(e.text.left(1), {});
                QApplication::sendEvent(to, &preedit);
                QInputMethodEvent commit;
                commit.setCommitString(e.text);
                QApplication::sendEvent(to, &commit);
            } else {
                QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, e.text, Qt::NoModifier);
            }
            return;
        }
        case Event::GridClick: {
            const char* how = e.clicks == 2 ? "double-click" : e.clicks < 0 ? "right-click" : "click";
            QPoint at;
            if (!CellPoint(e.row, e.col, &at)) {
                Log(QStringLiteral("%1 grid row %2 col %3: not in sight").arg(QLatin1String(how)).arg(e.row).arg(e.col));
                return;
            }
            Log(QStringLiteral("%1 grid row %2 col %3").arg(QLatin1String(how)).arg(e.row).arg(e.col));
            QTest::mouseClick(m_t.grid->viewport(), e.clicks < 0 ? Qt::RightButton : Qt::LeftButton, {}, at);
            if (e.clicks == 2) QTest::mouseDClick(m_t.grid->viewport(), Qt::LeftButton, {}, at);
            return;
        }
        case Event::TreeClick: {
            const char* how = e.clicks == 2 ? "double-click" : "click";
            QPoint at;
            if (!TreeLinePoint(e.text, e.row, &at)) {
                Log(QStringLiteral("%1 tree line \"%2\" (%3): not in sight").arg(QLatin1String(how), e.text).arg(e.row));
                return;
            }
            Log(QStringLiteral("%1 tree line \"%2\"").arg(QLatin1String(how), e.text));
            QTest::mouseClick(m_t.tree->viewport(), Qt::LeftButton, {}, at);
            if (e.clicks == 2) QTest::mouseDClick(m_t.tree->viewport(), Qt::LeftButton, {}, at);
            return;
        }
        }
    }

    // A visible grid cell: its grid row and the point in the viewport.
    bool GridCell(int* row, int* col, QPoint* at) {
        auto* view = qobject_cast<RecordGridView*>(m_t.grid);
        if (!view) return false;
        RecordGrid& g = m_t.model();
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
        auto* view = qobject_cast<RecordGridView*>(m_t.grid);
        if (!view || row < 1 || row >= m_t.model().Rows()) return false;
        const QRect rect = view->visualRect(view->GridIndex(row, col));
        if (!rect.isValid() || rect.height() <= 2 || !view->viewport()->rect().contains(rect.center())) return false;
        *at = rect.center();
        return true;
    }

    QList<QModelIndex> VisibleTreeLines() {
        QList<QModelIndex> lines;
        if (!m_t.tree || !m_t.tree->isVisible() || m_t.tree->width() < 20 || !m_t.tree->model()) return lines;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            QAbstractItemModel* m = m_t.tree->model();
            for (int r = 0; r < m->rowCount(parent); ++r) {
                const QModelIndex i = m->index(r, 0, parent);
                const QRect rect = m_t.tree->visualRect(i);
                if (rect.isValid() && m_t.tree->viewport()->rect().contains(rect.center())) lines << i;
                if (m_t.tree->isExpanded(i)) walk(i);
            }
        };
        walk(m_t.tree->rootIndex());
        return lines;
    }

    // The `n`-th visible tree line (from 0) that shows `text`.
    bool TreeLinePoint(const QString& text, int n, QPoint* at) {
        for (const QModelIndex& i : VisibleTreeLines()) {
            if (i.data().toString() != text || n-- > 0) continue;
            *at = m_t.tree->visualRect(i).center();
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

    // The next event, drawn from the seed.
    Event Draw() {
        static const QString kChinese = QStringLiteral("红楼梦曹雪芹著北京人民文学出版社鲁迅周树人行长乐重");
        const int roll = Pick(1000);
        if (roll < 300) {  // a letter
            const bool upper = Chance(10);
            const Qt::Key key = Qt::Key(Qt::Key_A + Pick(26));
            const Qt::KeyboardModifiers mods = upper ? Qt::ShiftModifier : Qt::NoModifier;
            return KeyEvent(key, mods, KeyboardText(key, mods));
        }
        if (roll < 400) {  // a digit
            const Qt::Key key = Qt::Key(Qt::Key_0 + Pick(10));
            return KeyEvent(key, {}, KeyboardText(key));
        }
        if (roll < 440) return KeyEvent(Qt::Key_Bar, Qt::ShiftModifier, QStringLiteral("|"));
        if (roll < 460) return KeyEvent(Qt::Key_Space, {}, QStringLiteral("Space"));
        if (roll < 480) return KeyEvent(Qt::Key_Backspace, {}, QStringLiteral("Backspace"));
        if (roll < 560) return KeyEvent(Qt::Key_Return, {}, QStringLiteral("Enter"));
        if (roll < 590) return KeyEvent(Qt::Key_Escape, {}, QStringLiteral("Esc"));
        if (roll < 620) return KeyEvent(Qt::Key_Tab, {}, QStringLiteral("Tab"));
        if (roll < 700) {
            static const Qt::Key kArrows[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
            static const char* kNames[] = {"Up", "Down", "Left", "Right"};
            const int a = Pick(4);
            return KeyEvent(kArrows[a], {}, QString::fromLatin1(kNames[a]));
        }
        if (roll < 780) {  // a control key of the window
            const QChar letter = m_t.ctrlLetters.at(Pick(m_t.ctrlLetters.size()));
            return KeyEvent(Qt::Key(Qt::Key_A + (letter.unicode() - 'A')), Qt::ControlModifier, QStringLiteral("Ctrl+") + letter);
        }
        if (roll < 820) {  // Chinese through the input method
            Event e;
            e.kind = Event::InputMethod;
            const int n = 1 + Pick(3);
            for (int i = 0; i < n; ++i) e.text += kChinese.at(Pick(kChinese.size()));
            return e;
        }
        if (roll < 920) {  // a click, double click or right click on a grid cell
            Event e;
            e.kind = Event::GridClick;
            QPoint at;
            if (!GridCell(&e.row, &e.col, &at)) return KeyEvent(Qt::Key_Down, {}, QStringLiteral("Down"));
            e.clicks = Chance(25) ? 2 : Chance(20) ? -1 : 1;
            return e;
        }
        // a click or double click on a tree line
        const QList<QModelIndex> lines = VisibleTreeLines();
        if (lines.isEmpty()) return KeyEvent(Qt::Key_Up, {}, QStringLiteral("Up"));
        const int pick = Pick(lines.size());
        Event e;
        e.kind = Event::TreeClick;
        e.text = lines.at(pick).data().toString();
        for (int i = 0; i < pick; ++i) e.row += lines.at(i).data().toString() == e.text;
        e.clicks = Chance(25) ? 2 : 1;
        return e;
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
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }

    // A modal dialog: one of its buttons clicked, or Esc; asked again
    // while it stays open (a button that does not close it), Esc ever more
    // likely.  One that Esc does not close either is rejected and counted a
    // fault (it would hold a cataloguer's window).
    void AnswerWhatIsOpen() {
        if (m_answering) return;
        m_answering = true;
        if (QApplication::activePopupWidget()) {
            AnswerPopup();
        } else if (QWidget* dlg = QApplication::activeModalWidget(); dlg && dlg->isVisible()) {
            if (dlg != m_lastDialog) {
                m_lastDialog = dlg;
                m_dialogAnswers = 0;
                ++m_report.dialogs;
            }
            AnswerDialog(*dlg);
        }
        m_answering = false;
    }

    void AnswerDialog(QWidget& dlg) {
        const QString name = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(dlg.metaObject()->className()), dlg.windowTitle());
        if (m_dialogAnswers >= 30) {
            if (m_stuck.isEmpty()) m_stuck = QStringLiteral("the dialog %1 does not close on Esc").arg(name);
            if (auto* d = qobject_cast<QDialog*>(&dlg)) d->reject();
            else dlg.close();
            return;
        }
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && b->window() == &dlg) buttons << b;
        ++m_dialogAnswers;
        if (buttons.isEmpty() || m_dialogAnswers >= 20 || AnswerChance(20 + 10 * m_dialogAnswers)) {
            m_log << QStringLiteral("  (dialog %1 -> Esc)").arg(name);
            PressKey(&dlg, Qt::Key_Escape);
        } else {
            QAbstractButton* b = buttons.at(AnswerPick(buttons.size()));
            m_log << QStringLiteral("  (dialog %1 -> \"%2\")").arg(name, b->text());
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }

    // Rows and fields agree: every row but a waiting inserted one shows a
    // node bound to the record; field rows show their field's tag (and
    // content, unless its edit is still open), subfield rows their
    // subfield's code and data; each of the record's fields is shown by
    // exactly one field node.  The field nodes need not stand in the record's order: a field
    // added with Ctrl+A shows where the cataloguer put it (before the chosen
    // field, or last), while the record keeps it in its tag's place.
    QString CheckGridAndRecord() {
        RecordGrid& g = m_t.model();
        colfield& rec = m_t.record();
        const int waiting = m_t.waitingRow();
        // The cell being edited may show what is typed; every other cell
        // shows the record.
        auto open = [&](int r, int c) { return g.n_editrow == r && g.n_editcol == c; };
        int nodeRows = 0;
        for (int r = 2; r < g.Rows(); ++r) {
            const GridNode* n = g.NodeOfRow(r);
            if (!n) {
                if (r == waiting && g.RowData(r) == 0) continue;
                return QStringLiteral("grid row %1 shows no node").arg(r);
            }
            ++nodeRows;
            if (g.FindNodeRow(n->Key()) != r) return QStringLiteral("row %1's node %2 is found at row %3").arg(r).arg(n->Key()).arg(g.FindNodeRow(n->Key()));
            if (n->Kind() == 2) {
                if (!n->boundField) return QStringLiteral("field row %1 (%2) has no field").arg(r).arg(n->Tag);
                if (g.RecordIndexOf(n->boundField) <= 0) return QStringLiteral("field row %1 (%2) shows a field not in the record").arg(r).arg(n->Tag);
                if (n->boundField->id != n->Tag) return QStringLiteral("field row %1: node %2, field %3").arg(r).arg(n->Tag, n->boundField->id);
                if (!open(r, 2) && g.TextMatrix(r, 2) != n->Tag)
                    return QStringLiteral("field row %1: tag cell \"%2\", node %3").arg(r).arg(g.TextMatrix(r, 2), n->Tag);
            } else if (n->Kind() == 3) {
                const field* f = n->parent ? n->parent->boundField : nullptr;
                if (!n->boundSubfield || !f || !f->subfields)
                    return QStringLiteral("subfield row %1 (%2) has no subfield").arg(r).arg(n->text);
                bool inField = false;
                for (int i = 1; i <= f->subfields->count(); ++i) inField |= &f->subfields->Item(i) == n->boundSubfield;
                if (!inField) return QStringLiteral("subfield row %1 (%2) shows a subfield not in field %3").arg(r).arg(n->text, f->id);
                if (n->boundSubfield->subid != n->text)
                    return QStringLiteral("subfield row %1: node %2, subfield %3").arg(r).arg(n->text, n->boundSubfield->subid);
                // The grid shows a bar in the data as the broken bar (taken
                // back as a bar).
                const QString shown = DataFromGrid(g.context().marcType, f->id, g.TextMatrix(r, 5));
                if (!open(r, 5) && shown != n->boundSubfield->subcontent)
                    return QStringLiteral("subfield row %1 (%2 of %3): cell \"%4\", record \"%5\"")
                        .arg(r).arg(n->text, f->id, g.TextMatrix(r, 5), n->boundSubfield->subcontent);
            }
        }
        if (nodeRows + 1 != int(g.Nodes().size()))
            return QStringLiteral("%1 rows show nodes, %2 nodes").arg(nodeRows + 1).arg(g.Nodes().size());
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
        return {};
    }

    // The record writes as ISO 2709 (UTF-8) and reads back field for field.
    QString CheckIso2709() {
        const colfield& rec = m_t.record();
        // Every field deleted: the leader alone is written without a
        // directory, which a reader refuses by its rules; nothing to check.
        if (rec.count() == 1 && rec.Item(1).id == QLatin1String("000")) return {};
        const QString type = m_t.marcType();
        Iso2709WriteResult written;
        const QByteArray bytes = EncodeIso2709Record(QStringLiteral("utf-8"), type, rec, &written);
        // A leader typed with characters a leader cannot hold (Chinese
        // through the input method): the writer refuses it with its own
        // message, which saving shows; the record itself is kept.
        if (!written.ok && written.errorText.startsWith(QStringLiteral("记录头标中的字符"))) return {};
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

    void Trace() {
        RecordGrid& g = m_t.model();
        QWidget* f = QApplication::focusWidget();
        QString editor;
        if (auto* c = qobject_cast<RecordGridControl*>(m_t.grid); c && c->EditorWidget())
            editor = QString::fromLatin1(c->EditorWidget()->metaObject()->className());
        const int r = g.Row();
        std::fprintf(stderr, "%s\n    active %s popup %p cursor %d,%d edit %d,%d editor %s focus %s waiting %d row: [%s|%s|%s|%s] marks %d%d%d%d node %s current %s\n",
                     qPrintable(m_log.isEmpty() ? QString() : m_log.last()),
                     QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "-",
                     static_cast<void*>(QApplication::activePopupWidget()), r, g.Col(), g.n_editrow, g.n_editcol,
                     qPrintable(editor), f ? f->metaObject()->className() : "-", m_t.waitingRow(),
                     qPrintable(g.TextMatrix(r, 2)), qPrintable(g.TextMatrix(r, 3)), qPrintable(g.TextMatrix(r, 4)),
                     qPrintable(g.TextMatrix(r, 5).left(30)), g.CellEditMark(r, 2), g.CellEditMark(r, 3),
                     g.CellEditMark(r, 4), g.CellEditMark(r, 5),
                     g.NodeOfRow(r) ? qPrintable(g.NodeOfRow(r)->Tag) : "-",
                     g.node_current ? qPrintable(g.node_current->Tag + QLatin1Char('@') + QString::number(g.FindNodeRow(g.node_current->Key()))) : "-");
    }

    bool m_trace = qEnvironmentVariableIsSet("MONKEY_TRACE");
    Target m_t;
    // The events, the answers to dialogs and popups, and the answers to
    // prompts each draw from a generator of their own, so that how often a
    // dialog is answered never shifts the events that follow.
    std::mt19937 m_rng;
    std::mt19937 m_answerRng;
    std::mt19937 m_promptRng;
    Report m_report;
    QStringList m_log;
    RandomPrompts m_prompts;
    QPointer<QWidget> m_window{m_t.window};
    QPointer<QWidget> m_lastDialog;
    int m_dialogAnswers = 0;
    QString m_stuck;
    bool m_answering = false;
    bool m_replaying = false;
};

// The records the runs edit, one a window and a format.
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
};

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
          {"330", "  ", "|a提要"}}},
        {"BibliographicMarc21", false, "usmarc",
         {{"000", "", "cam a a"},
          {"001", "", "us0000000001"},
          {"010", "  ", "|a   00000001 "},
          {"100", "1 ", "|aTwain, Mark,|d1835-1910."},
          {"245", "10", "|aTitle :|bsubtitle /|cby someone."},
          {"260", "  ", "|aNew York :|bHarper,|c1900."},
          {"500", "  ", "|aNote"},
          {"650", " 0", "|aAmerican fiction."}}},
        {"AuthorityCnmarc", true, "cnmarc",
         {{"000", "", "00000nz  2200000   450 "},
          {"001", "", "CAL n2001000001"},
          {"100", "  ", "|a20011111acHIS"},
          {"200", " 0", "|a鲁迅|f1881-1936"},
          {"400", " 0", "|a周树人|c作家"},
          {"810", "  ", "|a中国人名大辞典"}}},
        {"AuthorityMarc21", true, "usmarc",
         {{"000", "", "00000cz  a2200000n  4500"},
          {"001", "", "n  79021164"},
          {"100", "1 ", "|aTwain, Mark,|d1835-1910"},
          {"400", "1 ", "|aClemens, Samuel Langhorne,|d1835-1910"},
          {"670", "  ", "|aHis Works, 1900."}}},
    };
    return cases;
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

// Opens the case's record in a new window of its kind, maximised in the
// frame, with tree and grid side by side, and runs `events` events of
// `seed` on it (or the events `replay` holds, as they were sent).  The
// window stays (the frame's end closes it).  `folder` takes the files a save
// writes.
inline Report RunCase(const Case& c, quint32 seed, int events, const QString& folder,
                      const std::vector<Event>* replay = nullptr) {
    PointHostsAtNothing();
    // The clipboard is the program's, shared by its windows: a run starts
    // with nothing copied, whatever ran before it.
    ResetEditorClipboard();
    auto record = std::make_shared<colfield>();
    record->marctype = QString::fromLatin1(c.marc);
    for (const FieldSpec& f : c.fields)
        record->append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators), QString::fromUtf8(f.content),
                       record->marctype, QStringLiteral("nothing"));
    EditorOpenRequest request = EditorOpenRequest::HandedOver(record, record->marctype);
    request.forEditing = true;
    QPointer<QWidget> window;
    Target target;
    if (c.authority) {
        Formgf* w = OpenAuthorityEditorWindow(request);
        if (w) target = AuthorityTarget(*w);
        window = w;
    } else {
        Formbm* w = OpenEditorWindow(request);
        if (w) target = BibliographicTarget(*w);
        window = w;
    }
    Report report;
    report.seed = seed;
    if (!window) {
        report.fault = QStringLiteral("the window did not open");
        return report;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->showMaximized();
    if (auto* split = window->findChild<QSplitter*>()) split->setSizes({200, 1060});
    window->window()->activateWindow();
    (void)QTest::qWaitForWindowActive(window->window(), 5000);
    target.grid->setFocus();
    QApplication::processEvents();
    Run run(target, seed, folder);
    report = replay ? run.Replay(*replay) : run.Go(events);
    return report;
}

}  // namespace monkey
