#include "platform/qt/QtUiBridge.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace lumadeck {

namespace {

QMessageBox::Icon ToQt(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::Information:
        return QMessageBox::Information;
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    case TMsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QtUiBridge::~QtUiBridge() {
    Shutdown();
}

void QtUiBridge::SetOwner(QWidget* owner) {
    FOwner = owner;
}

bool QtUiBridge::PostToUiThread(std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    return QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void QtUiBridge::ExecMessageBox(const std::string& text, const std::string& title, TMsgIcon icon) {
    QMessageBox box(ToQt(icon), QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    // Over a full-screen saver window the box must not end up beneath it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Modal to its own (empty) window family only: an application-modal box would keep every
    // mouse event from the saver's window, so moving the mouse over it would no longer end the
    // saver while the box is up.
    box.setWindowModality(Qt::WindowModal);
    FBox = &box;
    box.exec();
    FBox = nullptr;
}

void QtUiBridge::CloseMessageBox() {
    if (FBox) FBox->done(QMessageBox::Ok);
}

} // namespace lumadeck
