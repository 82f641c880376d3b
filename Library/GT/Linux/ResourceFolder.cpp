/*
 * Finds a resource by testing two folders in turn: the program's own folder, then the share folder
 * beside the program folder's parent.
 */
#include "GT/Linux/ResourceFolder.h"

#include <sys/stat.h>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/FileSystemDetail.h"

namespace GT {

namespace {

bool Exists(std::string const& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

} // namespace

std::string GetInstalledResourceFolder()
{
    // <prefix>/bin/.. written out, so that paths shown to the user read
    // plainly.
    return FileSystemDetail::ParentOf(GetModuleDirectoryNameX()) + "/share/qx-card-utility";
}

std::string GetResourcePath(std::string const& name)
{
    std::string const beside = GetModuleDirectoryNameX() + "/" + name;
    if (Exists(beside)) {
        return beside;
    }
    std::string const installed = GetInstalledResourceFolder() + "/" + name;
    if (Exists(installed)) {
        return installed;
    }
    // When neither exists, the path beside the program is returned, so a later open fails there.
    return beside;
}

} // namespace GT
