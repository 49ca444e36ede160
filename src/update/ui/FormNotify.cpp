/*
 * Runs a modal notification window that starts as a small list and turns, at the first click on a
 * name, into a browser with the list beside it. ShowNotifyWindow builds the window on the stack,
 * lets Form_Load fill and size it, places it and runs it until it closes. The switch hangs on
 * flag_firstshow, which the resize and state-change handlers read to decide whether to lay out the
 * browser or hold the window normal. The list model owns the rows, the text widths and the
 * recording, while the window turns its twips into pixels. Closing by either button goes through
 * done, which finishes the recording first.
 */
#include "update/ui/FormNotify.h"

#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/ui/web_page_view.h"
#include "platform/user_prompts.h"
#include "update/notifications.h"
#include "update/notify_list_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QWebEnginePage>

namespace {

// The one place that remembers the open window. A QPointer turns null by itself when the window is
// destroyed, so a reader never gets a dangling pointer.
QPointer<FormNotify>& OpenWindow() {
    static QPointer<FormNotify> window;
    return window;
}

// The list's icon column shows the pictures of the program folder that the
// model names.
class NotifyIconModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Answers only the picture request of the icon column itself and passes the rest to the source
    // model. Each picture is read from disk once and then served from the cache. A file that fails
    // to load is cached as a null pixmap, so it is not tried again at every repaint, and its cell
    // stays without a picture.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DecorationRole && index.column() == NotifyListModel::IconColumn) {
            const QString file = QIdentityProxyModel::data(index, NotifyListModel::IconRole).toString();
            if (file.isEmpty()) return {};
            auto it = m_pictures.constFind(file);
            if (it == m_pictures.constEnd())
                it = m_pictures.insert(file, QPixmap(QDir(AppState().str_apppath).filePath(file)));
            return it->isNull() ? QVariant() : QVariant(*it);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // Keyed by the file name the model gives; mutable because data is const yet fills it.
    mutable QHash<QString, QPixmap> m_pictures;
};

// Takes a fractional size, since the box uses 9.75 points, which an integer point size would cut.
QFont SongFont(double points) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    return f;
}

}  // namespace

FormNotify::FormNotify(NotifyCheckResult& result, QWidget* parent) : QDialog(parent), m_result(result) {
    setObjectName(QStringLiteral("FormNotify"));
    setWindowTitle(QStringLiteral("通知"));
    setModal(true);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // The window lives on the stack of ShowNotifyWindow, so Qt must not delete it on close.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_model = new NotifyListModel(this);
    auto* icons = new NotifyIconModel(this);
    // The view sees the proxy, not m_model. Indexes handed to the view must therefore come from
    // Grid1->model(), while row numbers are the same in both.
    icons->setSourceModel(m_model);

    WebBrowser1 = new WebPageView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->hide();

    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setModel(icons);
    Grid1->horizontalHeader()->hide();
    Grid1->verticalHeader()->hide();
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setWordWrap(true);
    Grid1->setShowGrid(true);
    // Must follow setModel: before it the header has no columns to hide.
    Grid1->setColumnHidden(NotifyListModel::AddressColumn, true);
    connect(Grid1, &QTableView::clicked, this, &FormNotify::Grid1_Click);

    Check1 = new QCheckBox(QStringLiteral("以后不再显示此通知"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setFont(SongFont(9.75));
    Check1->setStyleSheet(QStringLiteral("color: #0000FF"));
    Check1->resize(TwipsToPixels(2175), TwipsToPixels(255));

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setFont(SongFont(10.5));
    cmdOK->resize(TwipsToPixels(975), TwipsToPixels(375));
    connect(cmdOK, &QPushButton::clicked, this, &FormNotify::cmdOK_Click);

    cmdCancel = new QPushButton(QStringLiteral("关闭"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setFont(SongFont(10.5));
    cmdCancel->resize(TwipsToPixels(975), TwipsToPixels(375));
    cmdCancel->hide();
    connect(cmdCancel, &QPushButton::clicked, this, &FormNotify::cmdCancel_Click);
}

// Child objects are deleted only after this body has run, so m_model can still be used here.
FormNotify::~FormNotify() {
    // A window that never closed (its owner went first) still records its
    // whole list.
    FinishRecording();
}

// Catches the failure here because the destructor also calls this, and an exception leaving a
// destructor would end the program.
void FormNotify::FinishRecording() {
    try {
        m_model->FinishRecording();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void FormNotify::done(int result) {
    // Closed, the window has recorded every notification it listed.
    FinishRecording();
    QDialog::done(result);
}

FormNotify* FormNotify::Instance() { return OpenWindow().data(); }

bool FormNotify::Form_Load() {
    // Set before the resize below, so that resizeEvent leaves the browsing layout alone.
    flag_firstshow = -1;
    m_remind = m_result.offerReminder;
    move(0, 0);
    resize(TwipsToPixels(4000), TwipsToPixels(4000));
    WebBrowser1->hide();
    Grid1->setGeometry(0, 0, TwipsToPixels(3960), Grid1->height());

    Check1->setVisible(m_remind);
    Check1->setEnabled(m_remind);
    cmdOK->setVisible(m_remind);
    cmdOK->setEnabled(m_remind);
    cmdCancel->setVisible(!m_remind);
    cmdCancel->setEnabled(!m_remind);
    Check1->move(0, Check1->y());
    cmdOK->move(TwipsToPixels(1500), cmdOK->y());
    cmdCancel->move(TwipsToPixels(1500), cmdCancel->y());

    // Every row starts one line high; SetRowHeights sets the taller ones.
    Grid1->verticalHeader()->setDefaultSectionSize(TwipsToPixels(NotifyRowHeight(0, 3960 - 660)));
    // The names get 3960 - 660 = 3300 twips, the same width the default row height above was
    // computed for.
    try {
        // A long list is recorded in table_Notify while it is shown.
        m_model->Load(m_result.entries, 3960 - 660,
                      m_result.allRecorded ? NotifyListModel::Recording::Recorded : NotifyListModel::Recording::InSlices);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        // ShowNotifyWindow then skips exec, so the window is never shown.
        return false;
    }
    Grid1->setColumnWidth(NotifyListModel::IconColumn, TwipsToPixels(400));
    Grid1->setColumnWidth(NotifyListModel::NameColumn, TwipsToPixels(m_model->NameColumnWidth()));
    // The order matters from here: the row heights follow from the column width, the buttons go
    // below the list's height, and the window's height is taken from the lowest button.
    SetRowHeights();
    const int h = ListHeightTwips();
    Grid1->resize(Grid1->width(), TwipsToPixels(h));
    if (m_model->rowCount() > 0) Grid1->setCurrentIndex(Grid1->model()->index(0, NotifyListModel::NameColumn));
    PlaceButtons(h);
    const QWidget* last = m_remind ? static_cast<QWidget*>(cmdOK) : cmdCancel;
    resize(width(), last->y() + last->height() + TwipsToPixels(500));
    return true;
}

void FormNotify::SetRowHeights() {
    // Rows start at the one-line default height: only those that differ are
    // sized, with the header's drawing off (a header that draws places each
    // resized row anew, a pass over every row before it).
    QHeaderView* rows = Grid1->verticalHeader();
    rows->setUpdatesEnabled(false);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const int height = TwipsToPixels(m_model->RowHeight(r));
        if (rows->sectionSize(r) != height) rows->resizeSection(r, height);
    }
    rows->setUpdatesEnabled(true);
}

int FormNotify::ListHeightTwips() const {
    // Every row is shown when the screen has room; a longer list scrolls in
    // a list as high as the screen leaves beside the box and the button.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // On a screen with 12000 twips available the list may take 10500: one of 14000 is cut to that
    // and scrolls, one of 3000 keeps its height. Without a screen the room is 0 and the limit
    // becomes 320.
    const int room = shown ? PixelsToTwips(shown->availableGeometry().height()) - 1500 : 0;
    return qMin(m_model->ListHeight(), qMax(room, 320));
}

// Sets only the vertical positions; the horizontal ones belong to Form_Load and LayOutBrowsing.
// For a list of 1000 twips the box goes to 1020, the OK button below it to 1305, and the close
// button, which has no box above it, to 1050.
void FormNotify::PlaceButtons(int listHeightTwips) {
    const int checkTop = listHeightTwips + 20;
    Check1->move(Check1->x(), TwipsToPixels(checkTop));
    cmdOK->move(cmdOK->x(), TwipsToPixels(listHeightTwips + 255 + 50));
    cmdCancel->move(cmdCancel->x(), TwipsToPixels(listHeightTwips + 50));
}

void FormNotify::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // In list mode the window stays normal: a maximised or minimised state
    // is taken back once the change has run.
    if (event->type() != QEvent::WindowStateChange || flag_firstshow != -1) return;
    // The showNormal below raises this event again; it ends here because none of these states is
    // set any more.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) return;
    // The mode is tested again when the timer fires, since a click may have switched to browsing
    // meanwhile. With this as context the call is dropped if the window is gone.
    QTimer::singleShot(0, this, [this] {
        if (flag_firstshow == -1 && windowState() != Qt::WindowNoState) showNormal();
    });
}

void FormNotify::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (flag_firstshow == -1) return;
    if (isMinimized()) return;
    LayOutBrowsing();
}

// Places things across the window and leaves the list's height and the buttons' tops as they are.
// At 12000 twips wide the browser gets 9380, the list starts at 9400 and the buttons at 9900.
// Sizes under 4000 are treated as 4000, which keeps the browser at least 1380 wide.
void FormNotify::LayOutBrowsing() {
    const int widthTwips = qMax(4000, PixelsToTwips(width()));
    const int heightTwips = qMax(4000, PixelsToTwips(height()));
    const int browserWidth = widthTwips - 20 - 2600;
    WebBrowser1->setGeometry(0, 0, TwipsToPixels(browserWidth), TwipsToPixels(heightTwips - 20));
    const int listLeft = browserWidth + 20;
    Grid1->setGeometry(TwipsToPixels(listLeft), Grid1->y(), TwipsToPixels(2700), Grid1->height());
    Check1->move(TwipsToPixels(listLeft), Check1->y());
    cmdOK->move(TwipsToPixels(listLeft + 500), cmdOK->y());
    cmdCancel->move(TwipsToPixels(listLeft + 500), cmdCancel->y());
}

void FormNotify::Grid1_Click(const QModelIndex& index) {
    if (!index.isValid() || index.column() != NotifyListModel::NameColumn) return;
    const int row = index.row();
    if (flag_firstshow == -1) {
        WebBrowser1->show();
        // Must change before showMaximized: while it is -1, changeEvent would take the maximised
        // state back and resizeEvent would skip the layout.
        flag_firstshow = 0;
        // Browsing: never smaller than 4000 by 4000 twips.
        setMinimumSize(TwipsToPixels(4000), TwipsToPixels(4000));
        showMaximized();
        LayOutBrowsing();
        // The name column shrinks from 3300 to 2040 twips, so names may wrap differently; row
        // heights, list height and button tops are worked out anew.
        m_model->SetNameColumnWidth(2700 - 660);
        Grid1->setColumnWidth(NotifyListModel::NameColumn, TwipsToPixels(m_model->NameColumnWidth()));
        SetRowHeights();
        const int h = ListHeightTwips();
        Grid1->resize(Grid1->width(), TwipsToPixels(h));
        PlaceButtons(h);
    }
    QString address;
    try {
        address = m_model->OpenName(row);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        // The window stays in browsing mode, but no page is loaded for this click.
        return;
    }
    // One load per click; the page already shown is fetched afresh.
    if (IsOpenableNotifyAddress(address) && WebBrowser1->url() == QUrl(address.trimmed(), QUrl::StrictMode))
        WebBrowser1->triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
    else if (!IsOpenableNotifyAddress(address) || !WebBrowser1->Open(address.trimmed()))
        MsgBox(QStringLiteral("该通知没有可打开的网页地址：") + address);
    Grid1->setCurrentIndex(Grid1->model()->index(row, NotifyListModel::NameColumn));
}

void FormNotify::cmdOK_Click() {
    // An unticked box writes nothing and leaves a stored setting as it was.
    if (Check1->isChecked())
        SaveSetting(kAppMain, kNotifySection, QStringLiteral("NotifyRemin"), QStringLiteral("True"));
    accept();
}

void FormNotify::cmdCancel_Click() { reject(); }

namespace {

// Puts the window over the window that asked (the main window's current
// child window when it has an MDI area, else the active window itself),
// inside the main window's bounds.
void PlaceOverAskingWindow(QWidget& window, QWidget* top) {
    // Without an active window the position stays at the 0, 0 set by Form_Load.
    if (!top) return;
    const QRect bounds = top->geometry();
    QRect asking = bounds;
    if (auto* area = top->findChild<QMdiArea*>()) {
        // Mapped to screen coordinates, the same as the geometry of a top-level window, so the
        // rectangles can be compared.
        const QRect client(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
        asking = client;
        if (QMdiSubWindow* sub = area->currentSubWindow(); sub && sub->isVisible())
            asking = QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size()).intersected(client);
        // A child window scrolled wholly out of view leaves an empty intersection; the whole
        // client area is used instead.
        if (asking.isEmpty()) asking = client;
    }
    // Limited to the size of the bounds, so the four shifts below cannot work against each other.
    // With bounds from 100 to 899 and a width of 300, a centre at 850 would put the right edge at
    // 1000; it is moved to 899 and the left edge to 600.
    QRect placed(QPoint(0, 0), window.frameGeometry().size().boundedTo(bounds.size()));
    placed.moveCenter(asking.center());
    if (placed.right() > bounds.right()) placed.moveRight(bounds.right());
    if (placed.bottom() > bounds.bottom()) placed.moveBottom(bounds.bottom());
    if (placed.left() < bounds.left()) placed.moveLeft(bounds.left());
    if (placed.top() < bounds.top()) placed.moveTop(bounds.top());
    window.move(placed.topLeft());
}

}  // namespace

void ShowNotifyWindow(NotifyCheckResult& result) {
    if (OpenWindow()) return;
    QWidget* top = QApplication::activeWindow();
    FormNotify window(result, top);
    // Registered before Form_Load, so a check that comes in during loading already finds a window
    // open.
    OpenWindow() = &window;
    if (window.Form_Load()) {
        PlaceOverAskingWindow(window, top);
        window.exec();
    }
    // Cleared while the window still exists; its destructor runs after this, when Instance already
    // returns null.
    OpenWindow() = nullptr;
}
