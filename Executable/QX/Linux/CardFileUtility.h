#pragma once

// What the card operations need of the file system beyond the general tools:
// the free space of the volume holding a path, a file copy that drives a
// progress sink and can be cancelled, the user's temporary folder and a move.
// None of them reports to the user; callers turn false into a domain error.

#include <cstdint>
#include <string>

#include <boost/function.hpp>

namespace GT {
class IProgress;
}

namespace QX {

// The free bytes of the volume that holds the path (for a path that does not
// exist yet, of its nearest existing ancestor). False for an empty path or
// when the volume cannot be measured.
bool GetVolumeFreeSpace(std::string const& path, std::uint64_t& freeBytes);

// Where GetVolumeFreeSpace takes its answer from; the standard source asks
// the file system. Installing an empty function restores it; the source
// replaced is answered. For tests that need a card of a given size.
typedef boost::function<bool(std::string const& path, std::uint64_t& freeBytes)> FVolumeFreeSpaceSource;
FVolumeFreeSpaceSource SetVolumeFreeSpaceSource(FVolumeFreeSpaceSource const& source);

// Copies a regular file's data to the destination, replacing an item that is
// not a folder there, in buffers of 256 KB with the sink's position moving
// per buffer (range: buffers, shifted into 31 bits) and its cancellation
// asked before each buffer. The copy is synced (file and folder) and takes
// the source's permissions where the file system keeps them.
// A cancel ends the copy at the next buffer and answers true with the partial
// destination left in place: the caller asks the sink and removes it. False
// on any failure; a partial destination may then remain.
bool CopyFileWithProgress(std::string const& source, std::string const& destination, GT::IProgress& progress);

// The user's private temporary folder (the general tools' one), or the
// program's folder when there is none.
std::string GetTemporaryDirectoryName();

// Renames from over to; an existing file at to is replaced atomically.
bool Move(std::string const& from, std::string const& to);

// A new name, not in use, in the folder of the path (a hidden name unique to
// this process), for setting a card file aside while it is replaced.
std::string MakeSiblingTemporaryPathName(std::string const& path);

// Makes renames and removals in the folder holding the path durable (a card
// pulled after success keeps them). File systems that cannot sync a folder
// count as success.
bool SyncDirectoryOf(std::string const& path);

// Makes a file written through a stream durable: its data, then its entry in
// its folder. False when the file cannot be opened or synced.
bool SyncFile(std::string const& path);

// Every path counts as writable.
bool IsWritable(std::string const& path);

} // namespace QX
