#pragma once

// The real program run on a virtual X display, as the README's run command
// runs it headless: what every such test sets up around it.

#include <string>

#include "GT/Linux/ScratchFolderSupport.h"

namespace QxTest {

// For its lifetime: a scratch home whose settings and cache folders the
// program uses, the program drawing on the display (not offscreen), and leak
// rules for the libraries that a real display brings (the session bus,
// fontconfig), which keep buffers until exit.
class CProgramSession {
public:
    CProgramSession();
    CProgramSession(CProgramSession const&) = delete;
    CProgramSession& operator=(CProgramSession const&) = delete;

    // The program built beside the test.
    static std::string Program();

    GTTest::CScratchFolder const& Home() const { return mHome; }
    std::string const& ConfigFolder() const { return mConfig; }

private:
    GTTest::CScratchFolder mHome;
    std::string mConfig;
    std::string mCache;
    std::string mLeakOptions;
    GTTest::CScopedEnvironment mConfigHome;
    GTTest::CScopedEnvironment mCacheHome;
    GTTest::CScopedEnvironment mPlatform;
    GTTest::CScopedEnvironment mDisplay;
    GTTest::CScopedEnvironment mLeaks;
};

} // namespace QxTest
