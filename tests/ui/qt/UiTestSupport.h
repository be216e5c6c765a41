#pragma once
// Shared pieces of the options dialog tests: a private settings folder per test, the dialog on
// a plain form, and a stand-in for the desktop opener that records what it was asked to open.
#include "ui/qt/OptionsPanel.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace lumadeck::test {

// Points XDG_CONFIG_HOME (the hive's folder) somewhere of the test's own, restored afterwards.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const QString& path) : FOld(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
    }
    ~ScopedConfigHome() { qputenv("XDG_CONFIG_HOME", FOld); }

private:
    QByteArray FOld;
};

// Puts a fake xdg-open in front of PATH that appends its argument to a file.
class FakeOpener {
public:
    FakeOpener() : FOldPath(qgetenv("PATH")) {
        const QString script = FDir.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                       QFile::encodeName(FDir.filePath(QStringLiteral("opened"))) + "\"\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(FDir.path()) + ":" + FOldPath);
    }
    ~FakeOpener() { qputenv("PATH", FOldPath); }

    // What was opened so far, one address a line; waits up to 10 s for `lines` lines.
    QStringList Opened(int lines = 1) const {
        QStringList result;
        (void)QTest::qWaitFor(
            [&] {
                QFile file(FDir.filePath(QStringLiteral("opened")));
                if (!file.open(QIODevice::ReadOnly)) return false;
                result = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
                return result.size() >= lines;
            },
            lines > 0 ? 10000 : 300);
        return result;
    }

private:
    QTemporaryDir FDir;
    QByteArray FOldPath;
};

// The options panel on a plain 400 x 460 form, with a fresh, empty settings store.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FConfig.isValid());
        FConfigHome = std::make_unique<ScopedConfigHome>(FConfig.path());
        Form = std::make_unique<QWidget>();
        Form->resize(400, 460);
        Form->setWindowTitle(QStringLiteral("Lumadeck Options"));
        Panel = new TOptionsPanel(Form.get());
        Panel->CloseForm = [this] { ++Closed; };
    }
    void TearDown() override {
        Form.reset();
        FConfigHome.reset();
    }

    // FormShow and the form on the screen, active, so focus moves as for a user.
    void Show() {
        Panel->FormShow(Form.get());
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get(), 10000));
    }

    QString HivePath() const { return FConfig.filePath(QStringLiteral("lumadeck/user.reg")); }

    QTemporaryDir FConfig;
    std::unique_ptr<ScopedConfigHome> FConfigHome;
    std::unique_ptr<QWidget> Form;
    TOptionsPanel* Panel = nullptr;
    int Closed = 0;
};

} // namespace lumadeck::test
