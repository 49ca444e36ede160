#include "platform/ui/plain_text.h"

#include "platform/shown_text.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>

namespace {

// Switches a label still in Qt's automatic format to plain text when it is
// polished, that is before it is first shown.
class PlainLabels : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};

void InstallAtStart() { InstallPlainTextDefault(); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallAtStart)

void InstallPlainTextDefault() {
    static QPointer<PlainLabels> installed;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || installed) return;
    installed = new PlainLabels(app);
    app->installEventFilter(installed);
}

void ShowPlainText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(BoundedText(text));
}

void ShowPlainLine(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(BoundedLine(text));
}

void ShowPlainLine(QLineEdit* box, const QString& text) { box->setText(BoundedLine(text)); }

void ShowStatusLine(QStatusBar* bar, const QString& text) { bar->showMessage(BoundedLine(text)); }

void ShowCaption(QWidget* window, const QString& text) {
    QString caption = BoundedLine(text);
    caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    window->setWindowTitle(caption);
}

// Qt's tool tip is a label too, so the default keeps it plain: the text
// needs only its bound.
QString PlainToolTip(const QString& text) { return BoundedText(text); }
