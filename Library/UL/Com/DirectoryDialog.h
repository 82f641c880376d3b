#pragma once

// The folder chooser's interface. The dialog itself (UL::CDirectoryDialog)
// lives with the platform's windows.

#include <cstdint>
#include <string>

namespace UL {

class IDirectoryDialog {
public:
    virtual ~IDirectoryDialog() {}
    // 0 when a folder was chosen (path then holds it, without a trailing
    // '/'), anything else when none was.
    virtual std::int32_t Ask(std::string const& initialFolder, std::string const& prompt, std::string& path) = 0;
};

} // namespace UL
