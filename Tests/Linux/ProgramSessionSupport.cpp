/*
 * Prepares the scratch home a program session runs in: the config and cache folders are made and
 * the leak rules written, all before the scoped environment variables are set to point at them.
 */
#include "Linux/ProgramSessionSupport.h"

#include "GT/Linux/FileSystem.h"

namespace QxTest {

namespace {

std::string Prepared(std::string const& folder)
{
    GT::MakeDirectory(folder, false);
    return folder;
}

std::string LeakRules(GTTest::CScratchFolder const& home)
{
    std::string const path = home / "lsan.supp";
    GTTest::WriteFile(path, "leak:libfontconfig.so\nleak:libdbus-1.so\n");
    return "suppressions=" + path;
}

} // namespace

// Members start in declaration order, so each path string already exists when the environment
// entry that holds its c_str is made.
CProgramSession::CProgramSession()
    : mConfig(Prepared(mHome / "config")), mCache(Prepared(mHome / "cache")), mLeakOptions(LeakRules(mHome)),
      mConfigHome("XDG_CONFIG_HOME", mConfig.c_str()), mCacheHome("XDG_CACHE_HOME", mCache.c_str()),
      mPlatform("QT_QPA_PLATFORM", nullptr), mDisplay("DISPLAY", nullptr), mLeaks("LSAN_OPTIONS", mLeakOptions.c_str())
{
}

std::string CProgramSession::Program()
{
    return GT::GetModuleDirectoryNameX() + "/qx-card-utility";
}

} // namespace QxTest
