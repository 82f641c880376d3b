#pragma once

// Switches the process to a German locale, whose decimal separator is a
// comma, for the length of a scope. The locale is compiled at test time into
// a private folder (localedef, from the system's locale sources).

#include <memory>
#include <string>

namespace GTTest {

class CScratchFolder;

class CDecimalCommaLocale {
public:
    CDecimalCommaLocale();
    ~CDecimalCommaLocale();
    CDecimalCommaLocale(CDecimalCommaLocale const&) = delete;
    CDecimalCommaLocale& operator=(CDecimalCommaLocale const&) = delete;

    // True when the locale is active and printf writes 0.5 as "0,5".
    bool IsActive() const { return mActive; }
    std::string const& GetError() const { return mError; }

private:
    std::unique_ptr<CScratchFolder> mFolder;
    bool mActive;
    std::string mError;
};

} // namespace GTTest
