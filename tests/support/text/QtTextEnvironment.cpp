// Linked into the test suites of the Qt program's build that draw text: they draw it with Qt,
// as the program does. Qt's text needs an application object: where the suite's own main has
// made none, one is made here, on the offscreen platform unless the environment names one.
#include "platform/TextRenderer.h"
#include "platform/qt/QtTextRenderer.h"

#include <QtGui/QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

class QtTextEnvironment final : public testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            FApp = std::make_unique<QGuiApplication>(FArgc, FArgv);
        }
        lumadeck::InstallQtTextRenderer();
    }
    void TearDown() override {
        lumadeck::SetTextRenderer(nullptr);
        FApp.reset();
    }

private:
    int FArgc = 1;
    char FName[16] = "lumadeck-tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QGuiApplication> FApp;
};

[[maybe_unused]] testing::Environment* const GQtText =
    testing::AddGlobalTestEnvironment(new QtTextEnvironment);

} // namespace
