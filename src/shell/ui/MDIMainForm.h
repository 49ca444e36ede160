#pragma once
// The frame window: a main window holding every child window in its MDI
// area, with the frame's own menus, the three window tables, the editor or
// search window activated last and the overwrite target.  While the active
// child window has menus of its own, the menu bar shows those instead of the
// frame's.
#include "shell/startup.h"

#include <QMainWindow>
#include <QPointer>
#include <QVector>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class MdiChildForm;
class frmqueryresult;
class Formbm;
class Formgf;

class MDIMainForm : public QMainWindow, public FrameLoadHost {
    Q_OBJECT
public:
    explicit MDIMainForm(QWidget* parent = nullptr);
    ~MDIMainForm() override;

    QMdiArea* mdiArea() const { return m_mdi; }

    // "Brelmio V3.3.9".
    static QString FrameCaption();

    // The editor or search window activated last (each sets itself when it
    // is activated; an authority editor does not); null once it has gone.
    QPointer<MdiChildForm> activeChild;
    // The overwrite target: the editor window activated last while it held
    // a record of the union-catalogue host; null when none.
    QPointer<Formbm> unionEditor;

    // The load step (start-up).  False when the program must end.
    bool Load(const QDateTime& now = QDateTime::currentDateTime());

    // The window tables: slot i holds the window of slot i (slot 0 unused);
    // a closed window leaves a null pointer.  The free flags are in the
    // process state (shell/window_tables.h).
    QVector<QPointer<frmqueryresult>> frm_querywin;
    QVector<QPointer<Formbm>> frm_bmwin;
    QVector<QPointer<Formgf>> frm_gfwin;

    // Shows a child window in the MDI area and makes it the active child.
    // A window that chose its size keeps it (plus the sub-window's frame)
    // at the top left of the client area; while the frame's windows are
    // maximized it opens maximized too, and that size is the one it
    // restores to.
    QMdiSubWindow* ShowChild(MdiChildForm* child);
    // The outer size of a child window's sub-window for a window `inner`
    // large (the sub-window's frame and title bar around it).
    static QSize SubWindowSizeFor(const QMdiSubWindow* sub, QSize inner);
    // Places a sub-window at `outer`.  A maximized one keeps filling the
    // client area and `outer` is where it restores to; a minimized one is
    // left as it is.
    static void PlaceSubWindow(QMdiSubWindow* sub, const QRect& outer);
    // 窗口 › 层叠: every shown child window restored and stacked from the
    // top left, each one title bar lower and further right, all of one size
    // that keeps the whole stack inside the client area; the active window
    // stays active, on top.
    void CascadeChildWindows();

    // The menus in view (the frame's or the active child's).
    QList<QMenu*> MenusInView() const;
    QList<QMenu*> FrameMenus() const { return m_frameMenus; }

    // Fills a window-list menu with the open child windows.
    void FillWindowList(QMenu* menu);

    // Asks every child window whether the program may end (each editor
    // holding unsaved edits asks the user); false when one said Cancel.
    bool ConfirmProgramEnd();
    // The exit commands (连接 › 退出 of the frame and of the search window):
    // ends the program once every child window agreed.
    void ExitProgram();

    // The frame's menus and items (captions set by SetMenuCaptions).
    QMenu* mnuSession = nullptr;
    QAction* mnuNew = nullptr;
    QMenu* mnumodule = nullptr;
    QAction* mnuOriginEdit = nullptr;
    QAction* mnuFileLoad = nullptr;
    QAction* mnuPrintSetup = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuOption = nullptr;
    QAction* mnuOptionTool = nullptr;
    QAction* mnuOptionStatus = nullptr;
    QAction* mnuLine11 = nullptr;
    QMenu* mnuOptionSetting = nullptr;
    QAction* mnuSettingHost = nullptr;
    QAction* mnuSettingAttribute = nullptr;
    QAction* mnuSettingMarc = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuhelp = nullptr;

    // FrameLoadHost.
    void SetMenuCaptions() override;
    void SetFrameCaption(const QString& caption) override;
    void SetFrameSize(int widthTwips, int heightTwips) override;
    void OpenSearchWindow1() override;
    void ActivateSearchWindow1() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void ApplyMenus(const QList<QMenu*>& menus);
    void UpdateMenusForActiveChild();
    void OnSubWindowActivated(QMdiSubWindow* window);

    // Menu commands.
    void mnuNew_Click();
    void mnuOriginEdit_Click();
    void mnuFileLoad_Click();
    void mnuExit_Click();
    void mnuSettingHost_Click();
    void mnuSettingMarc_Click();

    QMdiArea* m_mdi = nullptr;
    QList<QMenu*> m_frameMenus;
    QList<QPointer<QMenu>> m_inView;
    QPointer<QMdiSubWindow> m_lastActivated;
    QPointer<MdiChildForm> m_searchWindow1;  // the one the load step opened
};

// The frame of the running program (the last one constructed), or null.
MDIMainForm* MainFrame();
