#pragma once

// The folder chooser on Qt.

#include <cstdint>
#include <string>

#include "UL/Com/DirectoryDialog.h"

namespace UL {

class CDirectoryDialog : public IDirectoryDialog {
public:
    // 0 when ChooseFolder chose a folder, else 1.
    std::int32_t Ask(std::string const& initialFolder, std::string const& prompt, std::string& path) override;
};

// Asks for a folder in a modal dialog titled with the prompt (at most 255
// characters); an existing initial folder is where it starts. True when a
// folder was chosen: path then holds it without one trailing '/'. Every
// failure (no display, cancel, an exception) gives false.
bool ChooseFolder(std::string const& prompt, std::string& path, std::string const& initialFolder);

} // namespace UL
