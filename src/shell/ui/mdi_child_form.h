#pragma once
// The base of the frame's child windows (search windows, bibliographic and
// authority editors): the Tag that holds the window's slot, and the life
// cycle the frame and the openers drive.
//
//   load      runs when the Tag is first assigned (SetTag), before the Tag
//             is stored, so a window that unloads itself during its load
//             step still has an empty Tag;
//   activate  runs each time the window becomes the frame's active child;
//   query     runs when the window is asked to close; false keeps it open;
//   unload    runs when it closes (frees its slot).
//
// A window may have menus of its own (OwnMenus); while it is the active
// child the frame's menu bar shows them instead of the frame's.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMdiSubWindow;
class QMenu;
class QTableView;
class QTreeView;
class RecordGrid;

// Makes `sub` the frame's front window: a window chosen in 窗口, or one that
// comes forward to ask about itself, stays in front even while it waits on
// another window (MdiChildForm::waitingOn).
void BringSubWindowForward(QMdiSubWindow* sub);
// The same once the events now pending have run (nothing when it has gone
// or is hidden by then, or when another window was brought forward since).
void BringSubWindowForwardLater(QMdiSubWindow* sub);
// True while BringSubWindowForward is making `sub` the front window.
bool BroughtForwardOnPurpose(const QMdiSubWindow* sub);
// Counts the calls of BringSubWindowForward.  A change of the front window
// put off to a later event (a hand-over, a window brought forward later)
// notes the count and gives way when it has grown meanwhile: the window
// brought forward since, a window that asks about itself among them, stays
// in front while its question is open.
quint64 BroughtForwardCount();

class MdiChildForm : public QWidget {
    Q_OBJECT
public:
    explicit MdiChildForm(QWidget* parent = nullptr);
    ~MdiChildForm() override;

    QString Tag() const { return m_tag; }
    // Loads the window when it is not loaded (Form_Load), then stores the
    // Tag.  False when the window unloaded itself during its load step; the
    // caller then drops it.
    bool SetTag(const QString& tag);
    bool IsLoaded() const { return m_loaded; }

    // The menus shown in the frame's menu bar while this window is active.
    virtual QList<QMenu*> OwnMenus() const { return {}; }

    // The frame calls this when the window becomes the active child.
    void Activate() { Form_Activate(); }

    // The program is about to end (a menu's exit, the end of the session):
    // true when the window may go.  A window holding unsaved edits asks the
    // user first; Cancel keeps the program.  The default asks nothing.
    virtual bool ConfirmProgramEnd() { return true; }

    // Asks the window whether it may close, as its close box does, without
    // closing it (the frame asks every window before any closes).  True for
    // a window already unloaded.
    bool QueryClose() { return m_unloaded || Form_QueryUnload(); }
    // A close the window agreed to (QueryClose) was called off because
    // another window refused.
    virtual void CloseCalledOff() {}

    // Unloads the window from its own code, without the closing question:
    // the unload step runs and the window goes away.
    void UnloadSelf();
    // Makes this window the frame's front window (a question about it is
    // then asked over it).
    void BringForward();
    // Brings this window forward once the events now pending have run: a
    // dialog it opened, or a window that worked for it, hands the front
    // back to it rather than to whichever window the frame lists next.
    void BringForwardLater();
    bool Unloaded() const { return m_unloaded; }

    // While another window works on this one's behalf (an authority lookup
    // for its editor), this one is disabled and names that window here: the
    // frame brings that window forward when this one becomes the active
    // child by a click or by another window closing; chosen in 窗口 or
    // brought forward to ask about itself, this one stays in front.  Null
    // otherwise.
    QPointer<MdiChildForm> waitingOn;

signals:
    // The window's own menus changed; the frame shows the new set.
    void ownMenusChanged();
    // The window's unload step has run: it is closing.
    void unloaded();

protected:
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    // False keeps the window open.
    virtual bool Form_QueryUnload() { return true; }
    virtual void Form_Unload() {}

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The editors' layout: the field tree `tvwdb` beside the record grid
    // `fg3`, filling the window; both views show `grid` (RecordGridView and
    // RecordTreeView).
    void BuildRecordPanes(RecordGrid& grid, QTreeView*& tvwdb, QTableView*& fg3);

private:
    void RunUnload();

    QString m_tag;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_unloaded = false;
    bool m_closeWithoutQuestion = false;
};
