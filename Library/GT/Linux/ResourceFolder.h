#pragma once

// Where the program finds its resources (the bitmap folder, the icon, the
// string lists, the help page): beside itself, as in a build folder, or,
// once installed to <prefix>/bin, in <prefix>/share/qx-card-utility.

#include <string>

namespace GT {

// The path of the resource of that name (a file or a folder): beside the
// program when it is there, else in the installed resources' folder when it
// is there, else beside the program.
std::string GetResourcePath(std::string const& name);

// The installed resources' folder: the program's folder's parent, then
// "share/qx-card-utility"; no trailing '/'.
std::string GetInstalledResourceFolder();

} // namespace GT
