#include "SL/Com/File/DataSource.h"

#include <fstream>
#include <utility>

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
    return mPath == other.mPath && mUpdate == other.mUpdate;
}

std::string CFileDataSource::GetName() const
{
    return mPath;
}

boost::shared_ptr<std::istream> CFileDataSource::CreateInputStream()
{
    boost::shared_ptr<std::ifstream> stream(new std::ifstream(mPath.c_str(), std::ios::in | std::ios::binary));
    if (!stream->is_open()) {
        return boost::shared_ptr<std::istream>();
    }
    return stream;
}

boost::shared_ptr<std::ostream> CFileDataSource::CreateOutputStream()
{
    if (mUpdate) {
        boost::shared_ptr<std::fstream> stream(
            new std::fstream(mPath.c_str(), std::ios::in | std::ios::out | std::ios::binary));
        if (!stream->is_open()) {
            return boost::shared_ptr<std::ostream>();
        }
        return stream;
    }
    boost::shared_ptr<std::ofstream> stream(
        new std::ofstream(mPath.c_str(), std::ios::out | std::ios::trunc | std::ios::binary));
    if (!stream->is_open()) {
        return boost::shared_ptr<std::ostream>();
    }
    return stream;
}

}  // namespace SL
