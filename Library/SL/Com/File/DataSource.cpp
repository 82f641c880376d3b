/*
 * Holds a file path and an update flag, opens nothing on construction, and hands out checked
 * binary file streams on request; an empty pointer stands for a file that could not be opened, and
 * each call opens a new stream.
 */
#include "SL/Com/File/DataSource.h"

#include <utility>

#include "GT/Com/FileFault.h"

namespace SL {

CFileDataSource::CFileDataSource()
    : mPath(), mUpdate(false)
{
}

CFileDataSource::CFileDataSource(std::string const& path, bool update)
    : mPath(path), mUpdate(update)
{
}

CFileDataSource::CFileDataSource(CFileDataSource const& other)
    : IDataSource(), mPath(other.mPath), mUpdate(other.mUpdate)
{
}

CFileDataSource::~CFileDataSource()
{
}

// The by-value parameter makes the copy before anything changes, so a failing copy leaves this
// object untouched; the swap hands the old contents to the parameter, which destroys them.
CFileDataSource& CFileDataSource::operator=(CFileDataSource other)
{
    Swap(other);
    return *this;
}

void CFileDataSource::Swap(CFileDataSource& other)
{
    mPath.swap(other.mPath);
    std::swap(mUpdate, other.mUpdate);
}

bool CFileDataSource::operator==(CFileDataSource const& other) const
{
    // Sources with the same path but different update flags compare unequal.
    return mPath == other.mPath && mUpdate == other.mUpdate;
}

std::string CFileDataSource::GetName() const
{
    return mPath;
}

boost::shared_ptr<std::istream> CFileDataSource::CreateInputStream()
{
    // The general tools' checked file streams are plain file streams that
    // also pass the file-fault seam the card safety tests drive.
    boost::shared_ptr<GT::CCheckedFileStream> stream(
        new GT::CCheckedFileStream(mPath, std::ios::in | std::ios::binary));
    if (!stream->is_open()) {
        return boost::shared_ptr<std::istream>();
    }
    return stream;
}

boost::shared_ptr<std::ostream> CFileDataSource::CreateOutputStream()
{
    // Update mode opens without truncation, so the existing bytes stay in place for writing over.
    if (mUpdate) {
        boost::shared_ptr<GT::CCheckedFileStream> stream(
            new GT::CCheckedFileStream(mPath, std::ios::in | std::ios::out | std::ios::binary));
        if (!stream->is_open()) {
            return boost::shared_ptr<std::ostream>();
        }
        return stream;
    }
    // Without update, any existing contents are discarded before writing.
    boost::shared_ptr<GT::CCheckedFileStream> stream(
        new GT::CCheckedFileStream(mPath, std::ios::out | std::ios::trunc | std::ios::binary));
    if (!stream->is_open()) {
        return boost::shared_ptr<std::ostream>();
    }
    return stream;
}

}  // namespace SL
