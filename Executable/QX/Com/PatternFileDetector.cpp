#include "QX/Com/PatternFileDetector.h"

#include "GT/Com/String.h"
#include "GT/Com/StringField.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/TargetDescriptor.h"

namespace QX {

std::vector<CPatternFileDetector::CFile> CPatternFileDetector::Detect(std::string const& volume)
{
    std::vector<CFile> found;
    Detect(volume, found);
    return found;
}

bool CPatternFileDetector::Detect(std::string const& volume, std::vector<CFile>& found)
{
    std::string const pattern = volume + CTargetDescriptor(eTargetQx310).GetPatternFilePathName();
    std::string const folder = GT::CPathSplitter(pattern, '/').GetDirectoryName();
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (!GT::ScanDirectory(folder, folders, files)) {
        // No folder there holds no pattern; a folder that cannot be listed,
        // or whose status cannot be read, may hold some.
        struct stat status;
        GT::EItemStatus const found = GT::QueryItem(folder, status, true);
        return found == GT::eItemAbsent || (found == GT::eItemPresent && !S_ISDIR(status.st_mode));
    }
    for (std::string const& file : files) {
        if (file.size() != pattern.size())
            continue;
        std::string digits;
        bool matched = true;
        for (std::size_t i = 0; i < pattern.size() && matched; ++i) {
            if (pattern[i] == '?') {
                // Leading zeros are dropped; any character stands in a
                // number position.
                if (!(digits.empty() && file[i] == '0'))
                    digits += file[i];
            } else if (pattern[i] != file[i]) {
                matched = false;
            }
        }
        if (matched)
            found.push_back(CFile{file, GT::ToLong(digits)});
    }
    return true;
}

} // namespace QX
