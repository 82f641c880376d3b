#pragma once

// State bitmaps: one picture cut into equal cells, one cell per visual state
// of a control; drawing a state copies its cell. The picture files are
// "<name>.bmp" in the bitmap folder. Loading and copying pixels is the
// business of the installed IPictureLoader; without one no bitmap loads and
// drawing does nothing.

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"

namespace UL {

// The part of a window that is being drawn, handed to every draw call.
class ADrawInfo {
public:
    virtual ~ADrawInfo() {}
    // True when the rectangle {left, top, right, bottom} touches the region.
    virtual bool IntersectsDrawRegion(GT::CRectT<std::int32_t> const& rect) const = 0;
};

class AStateBitmap {
public:
    AStateBitmap(std::string const& name, std::int32_t stateCount, bool horizontal, bool doubled);
    virtual ~AStateBitmap() {}

    // Loads "<folder><name>.bmp"; true on success.
    virtual bool Create(std::string const& folder) = 0;
    // Unloads the picture; the sizes keep their values.
    virtual void Destroy() = 0;
    // The whole picture's size.
    virtual GT::CSizeT<std::int32_t> const& GetSize() const = 0;
    // Copies the rectangle of the picture at source, of the given size, to
    // the destination in the window being drawn.
    virtual void Draw(ADrawInfo const& info, GT::CPointT<std::int32_t> const& destination,
        GT::CSizeT<std::int32_t> const& size, GT::CPointT<std::int32_t> source,
        GT::CPointT<std::int32_t> secondSource) = 0;
    // Draws one cell; the state is not checked against the count.
    virtual void DrawState(ADrawInfo const& info, GT::CPointT<std::int32_t> const& destination, std::int32_t state);

    // The cell size of a picture of that size (remainders dropped).
    GT::CSizeT<std::int32_t> ToStateSize(GT::CSizeT<std::int32_t> const& pictureSize) const;

    // The cell size, (0, 0) until loaded.
    GT::CSizeT<std::int32_t> const& GetStateSize() const { return mStateSize; }
    std::string const& GetName() const { return mName; }
    std::int32_t GetStateCount() const { return mStateCount; }
    bool IsHorizontal() const { return mHorizontal; }
    bool IsDoubled() const { return mDoubled; }

protected:
    GT::CSizeT<std::int32_t> mStateSize;
    std::string mName;
    std::int32_t mStateCount;
    bool mHorizontal;
    bool mDoubled;
};

class IStateBitmapFactory {
public:
    virtual ~IStateBitmapFactory() {}
    // A new bitmap description, not yet loaded.
    virtual boost::shared_ptr<AStateBitmap> Create(std::string const& name, std::int32_t stateCount,
        bool horizontal, bool doubled) = 0;
    // The folder the bitmaps are loaded from, ending with "/".
    virtual std::string GetDirectoryPathName() const = 0;
};

// A loaded picture, on the platform side.
class IPicture {
public:
    virtual ~IPicture() {}
    virtual GT::CSizeT<std::int32_t> GetSize() const = 0;
    // Copies a rectangle of the picture into the window that the drawing
    // information describes; does nothing for drawing information of another
    // kind.
    virtual void Draw(ADrawInfo const& info, GT::CPointT<std::int32_t> const& destination,
        GT::CSizeT<std::int32_t> const& size, GT::CPointT<std::int32_t> const& source) const = 0;
};

class IPictureLoader {
public:
    virtual ~IPictureLoader() {}
    // The picture of the file, or null when it cannot be read.
    virtual boost::shared_ptr<IPicture> Load(std::string const& path) = 0;
};

void SetPictureLoader(boost::shared_ptr<IPictureLoader> loader);
boost::shared_ptr<IPictureLoader> GetPictureLoader();

class CStateBitmap : public AStateBitmap {
public:
    CStateBitmap(std::string const& name, std::int32_t stateCount, bool horizontal, bool doubled);
    ~CStateBitmap() override;

    bool Create(std::string const& folder) override;
    void Destroy() override;
    GT::CSizeT<std::int32_t> const& GetSize() const override;
    // Always draws from the first image of a doubled bitmap.
    void Draw(ADrawInfo const& info, GT::CPointT<std::int32_t> const& destination,
        GT::CSizeT<std::int32_t> const& size, GT::CPointT<std::int32_t> source,
        GT::CPointT<std::int32_t> secondSource) override;

    bool IsLoaded() const { return mPicture != nullptr; }

    static std::string ExtensionName() { return ".bmp"; }

private:
    boost::shared_ptr<IPicture> mPicture;
    GT::CSizeT<std::int32_t> mPictureSize;
};

class CStateBitmapFactory : public IStateBitmapFactory {
public:
    explicit CStateBitmapFactory(std::string const& directoryPathName);
    boost::shared_ptr<AStateBitmap> Create(std::string const& name, std::int32_t stateCount, bool horizontal,
        bool doubled) override;
    std::string GetDirectoryPathName() const override;

private:
    std::string mDirectoryPathName;
};

} // namespace UL
