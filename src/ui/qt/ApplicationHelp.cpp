#include "ui/qt/ApplicationHelp.h"

#include <QApplication>
#include <QObject>
#include <QWidget>

namespace lumadeck {
namespace {

struct ApplicationHelpState {
    std::string helpFile;
    HelpHandler onHelp;
    WindowHandle window = 0;
};

ApplicationHelpState& State() {
    static ApplicationHelpState state;
    return state;
}

// A form's help settings ride on the form as a child object, so they go when the form goes.
class FormHelpData : public QObject {
public:
    explicit FormHelpData(QWidget* form) : QObject(form) { setObjectName(Name); }
    static constexpr const char* Name = "lumadeck_form_help";
    std::string helpFile;
    HelpHandler onHelp;
};

FormHelpData* FindFormHelp(const QWidget* form) {
    if (!form) return nullptr;
    return form->findChild<FormHelpData*>(FormHelpData::Name, Qt::FindDirectChildrenOnly);
}

FormHelpData& FormHelp(QWidget* form) {
    if (auto* data = FindFormHelp(form)) return *data;
    return *new FormHelpData(form);
}

} // namespace

const std::string& ApplicationHelpFile() {
    return State().helpFile;
}
void SetApplicationHelpFile(std::string file) {
    State().helpFile = std::move(file);
}

const HelpHandler& ApplicationOnHelp() {
    return State().onHelp;
}
void SetApplicationOnHelp(HelpHandler handler) {
    State().onHelp = std::move(handler);
}

WindowHandle ApplicationWindow() {
    return State().window;
}
void SetApplicationWindow(WindowHandle window) {
    State().window = window;
}

void SetFormHelpFile(QWidget* form, std::string file) {
    FormHelp(form).helpFile = std::move(file);
}

std::string FormHelpFile(const QWidget* form) {
    const auto* data = FindFormHelp(form);
    return data ? data->helpFile : std::string{};
}

void SetFormOnHelp(QWidget* form, HelpHandler handler) {
    FormHelp(form).onHelp = std::move(handler);
}

HelpHandler FormOnHelp(const QWidget* form) {
    const auto* data = FindFormHelp(form);
    return data ? data->onHelp : HelpHandler{};
}

QWidget* ActiveForm() {
    return QApplication::activeWindow();
}

bool ApplicationHelpCommand(std::uint16_t command, HelpData data) {
    // Copies: a handler may replace itself while it runs.
    HelpHandler handler = FormOnHelp(ActiveForm());
    if (!handler) handler = ApplicationOnHelp();
    bool callHelp = true;
    bool result = false;
    if (handler) result = handler(command, data, callHelp);
    if (!callHelp) return result;
    // The request would now go to the system's WinHelp; there is none on Linux.
    return false;
}

} // namespace lumadeck
