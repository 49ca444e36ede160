#pragma once
// The notification window: the notifications of a check's result in a list
// (icon "new.gif" while not opened, "dot.gif" after) and, once a name was
// clicked, that notification's page in the browser beside the list.
//
// It opens in list mode, small, over the window that asked (inside the main
// window's bounds), with the browser hidden and kept in the normal window
// state; the first click on a name maximises it, the browser on the left and
// the list 2700 twips wide on the right.  Every click on a name loads its page once
// (the cache bypassed when it is the page already shown) and marks it
// opened.  Only http and https pages open; any other address shows
// "该通知没有可打开的网页地址：" and the address.
//
// With the reminder offered (the result's offerReminder) the window shows the box
// "以后不再显示此通知" and "确定", which stores NotifyRemin "True" when the
// box is ticked; otherwise only "关闭".  One window at a time.
#include <QDialog>

struct NotifyCheckResult;
class QCheckBox;
class QPushButton;
class QTableView;
class NotifyListModel;
class WebPageView;

class FormNotify : public QDialog {
    Q_OBJECT
public:
    // The window over `result`, which it keeps by reference while it is
    // open (its load step may give entry 0 an address).
    explicit FormNotify(NotifyCheckResult& result, QWidget* parent = nullptr);
    ~FormNotify() override;

    // The open window, or null.
    static FormNotify* Instance();

    WebPageView* WebBrowser1 = nullptr;
    QTableView* Grid1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    NotifyListModel& model() { return *m_model; }
    // -1 until the first click on a name, then 0.
    int flag_firstshow = -1;

    // The load step: lists the notifications of the result and records
    // them in table_Notify.  False (reported) when the database fails.
    bool Form_Load();
    // A click on a cell of the list; acts on the name column only.
    void Grid1_Click(const QModelIndex& index);
    void cmdOK_Click();
    void cmdCancel_Click();

    // Closes the window once every notification it lists is recorded.
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Records what the list has left to record; a failure is reported.
    void FinishRecording();
    void SetRowHeights();
    // The list's height: every row's height plus 20 each, at most what the
    // screen leaves for it.
    int ListHeightTwips() const;
    void PlaceButtons(int listHeightTwips);
    void LayOutBrowsing();
    NotifyCheckResult& m_result;
    NotifyListModel* m_model = nullptr;
    bool m_remind = true;
};

// Shows the notification window modally over a check's result (the
// notification check's window, SetNotifyWindowShower).  One window at a
// time: a check while one is open leaves it as it is.
void ShowNotifyWindow(NotifyCheckResult& result);
