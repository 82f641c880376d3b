// A start-up that cannot make the main window ends the event loop with a
// failure status and says why, instead of quitting as if all were well.

#include <gtest/gtest.h>

#include <QTimer>

#include "Linux/AppTestSupport.h"
#include "Linux/Source/MainWindow.h"
#include "Linux/Source/TrellinApp.h"
#include "UL/Linux/Window.h"

namespace {

TEST(StartupFailureTest, WithoutTheMainWindowTheLoopEndsWithAFailureThatSaysSo)
{
    CTrellinApp& application = AppTest::TestApplication();
    AppTest::ResetTestAudio();
    AppTest::CScriptedAlerts alerts;
    // The window resource makes no window.
    UL::CWindowResources::Register(CMainWindow::kWindowResourceId, [](UL::CCommander*) -> UL::CWindow* {
        return nullptr;
    });
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&application] { application.exit(2); });
    guard.start(20000);
    EXPECT_EQ(1, application.Run());
    EXPECT_EQ(nullptr, application.FindMainWindow());
    EXPECT_NE(std::string::npos, application.GetStartupFailure().find("main window"))
        << application.GetStartupFailure();
    // Qt's offscreen platform is no display: nothing waits for a box.
    EXPECT_TRUE(alerts.Take().empty());
    application.Shutdown();

    // The window resource as the program has it: the next start is fine.
    application.RegisterClasses();
    application.Initialize();
    EXPECT_NE(nullptr, application.FindMainWindow());
    EXPECT_TRUE(application.GetStartupFailure().empty());
    application.Shutdown();
}

} // namespace
