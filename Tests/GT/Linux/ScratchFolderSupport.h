#pragma once

// Test helpers: a private scratch folder removed with everything in it at the
// end of the test, small file helpers and scoped environment variables.

#include <string>
#include <vector>

namespace GTTest {

class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(CScratchFolder const&) = delete;
    CScratchFolder& operator=(CScratchFolder const&) = delete;

    std::string const& Path() const { return mPath; }
    // The folder, a '/' and the relative name.
    std::string operator/(std::string const& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

void WriteFile(std::string const& path, std::string const& contents);
// The whole file; empty when it cannot be read.
std::string ReadFile(std::string const& path);
// The names in a folder (without "." and ".."), sorted; empty when it cannot
// be read.
std::vector<std::string> ListFolder(std::string const& folder);
// The permission bits (st_mode & 07777), or -1 when the item is missing.
int ModeOf(std::string const& path);

// Sets (or with a null value unsets) an environment variable until the end of
// the scope.
class CScopedEnvironment {
public:
    CScopedEnvironment(std::string const& name, char const* value);
    ~CScopedEnvironment();
    CScopedEnvironment(CScopedEnvironment const&) = delete;
    CScopedEnvironment& operator=(CScopedEnvironment const&) = delete;

private:
    std::string mName;
    bool mHadValue;
    std::string mOldValue;
};

} // namespace GTTest
