#pragma once

// The current user's folders for the application's files: its settings under
// the configuration home and its temporary items under the cache home, both
// in a folder named for the application.

#include <string>

namespace GT {

// The name of the application's own folder inside the user's folders.
extern char const kApplicationFolderName[];

// $HOME, or the home folder of the user's account entry; empty when neither
// is known.
std::string GetUserHomeDirectory();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; empty when no
// home folder is known.
std::string GetUserConfigHome();
// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache; empty when no
// home folder is known.
std::string GetUserCacheHome();

// Makes sure the path is a private folder of the user: missing folders on the
// way are created with mode 0700, and the folder itself must then be a real
// folder (not a link) owned by the user, whose mode is narrowed to 0700 when
// it is wider. False when that cannot be had.
bool MakePrivateDirectory(std::string const& path);

} // namespace GT
