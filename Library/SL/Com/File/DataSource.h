#pragma once

#include <istream>
#include <ostream>
#include <string>

#include <boost/shared_ptr.hpp>

namespace SL {

// A named source of streams.
class IDataSource {
public:
    virtual ~IDataSource() {}
    virtual std::string GetName() const = 0;
    virtual boost::shared_ptr<std::istream> CreateInputStream() = 0;
    virtual boost::shared_ptr<std::ostream> CreateOutputStream() = 0;
};

// A data source over a file path. Constructing one opens and checks nothing.
class CFileDataSource : public IDataSource {
public:
    CFileDataSource();
    CFileDataSource(std::string const& path, bool update);
    CFileDataSource(CFileDataSource const& other);
    virtual ~CFileDataSource();

    CFileDataSource& operator=(CFileDataSource other);
    void Swap(CFileDataSource& other);
    bool operator==(CFileDataSource const& other) const;

    virtual std::string GetName() const;
    // The file opened for binary input; empty when it cannot be opened.
    virtual boost::shared_ptr<std::istream> CreateInputStream();
    // With the update flag: the existing file opened for binary input and
    // output, its contents kept. Without: the file created or truncated for
    // binary output. Empty when it cannot be opened.
    virtual boost::shared_ptr<std::ostream> CreateOutputStream();

private:
    std::string mPath;
    bool mUpdate;
};

}  // namespace SL
