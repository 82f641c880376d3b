#pragma once

// Building blocks of the file layer shared with the profile: temporary
// siblings, durable writes and syncing a folder.

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace GT {
namespace FileSystemDetail {

// The folder part of a path: the text before its last '/' ("/" for an item
// in the root, "." for a bare name). Trailing '/' characters are ignored.
std::string ParentOf(std::string const& path);
// The last component of a path; empty when the path ends with '/'.
std::string LeafOf(std::string const& path);

// A new, unique name in the folder for a temporary item (hidden, with this
// process's id and a counter in it).
std::string TemporarySiblingName(std::string const& folder);

// Creates a new file beside the others in the folder with the given mode
// (the umask applies); its path goes to path. -1 on failure.
int CreateTemporaryFile(std::string const& folder, mode_t mode, std::string& path);

// Writes every byte, retrying after interruptions.
bool WriteAll(int descriptor, char const* data, std::size_t size);

// The file operations of the layer, each passing the fault seam
// (GT/Com/FileFault.h) first: fsync of an open file, rename(2) and unlink(2).
bool SyncFile(int descriptor, std::string const& path);
bool RenameItem(std::string const& from, std::string const& to);
bool RemoveItem(std::string const& path);

// Makes a rename or creation inside the folder durable. File systems that
// cannot sync a folder count as success.
bool SyncDirectory(std::string const& folder);

// Replaces the file at path with the contents: a synced temporary sibling is
// renamed over it and the folder synced, so the file is always either the old
// or the new one.
bool ReplaceFileContents(std::string const& path, std::string const& contents, mode_t mode);

} // namespace FileSystemDetail
} // namespace GT
