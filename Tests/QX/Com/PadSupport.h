#pragma once

// Fakes for the pad and pad matrix tests: state bitmaps of a chosen picture
// size that record what they draw, a factory that hands them out by name, a
// container view that records the rectangles it is asked to redraw, and pad
// listeners that write what they hear into one shared log.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "QX/Com/Pad.h"
#include "UL/Com/StateBitmap.h"

namespace QX {
namespace PadFakes {

class CRecordingBitmap : public UL::AStateBitmap {
public:
    struct CDrawCall {
        GT::CPointT<std::int32_t> mDestination;
        GT::CSizeT<std::int32_t> mSize;
        GT::CPointT<std::int32_t> mSource;
    };

    // A picture of the size loads; a size of (0, 0) stands for a file that
    // does not load.
    CRecordingBitmap(std::string const& name, std::int32_t stateCount, bool horizontal, bool doubled,
                     GT::CSizeT<std::int32_t> const& pictureSize);

    bool Create(std::string const& folder) override;
    void Destroy() override;
    GT::CSizeT<std::int32_t> const& GetSize() const override;
    // Records the call unless the picture is unloaded (drawing nothing).
    void Draw(UL::ADrawInfo const& info, GT::CPointT<std::int32_t> const& destination,
              GT::CSizeT<std::int32_t> const& size, GT::CPointT<std::int32_t> source,
              GT::CPointT<std::int32_t> secondSource) override;

    bool IsLoaded() const { return mLoaded; }
    std::string const& LoadedFolder() const { return mFolder; }
    int DestroyCount() const { return mDestroyCount; }
    std::vector<CDrawCall>& DrawCalls() { return mDrawCalls; }

private:
    GT::CSizeT<std::int32_t> mPictureSize;
    GT::CSizeT<std::int32_t> mLoadedSize;
    bool mLoaded;
    std::string mFolder;
    int mDestroyCount;
    std::vector<CDrawCall> mDrawCalls;
};

class CRecordingBitmapFactory : public UL::IStateBitmapFactory {
public:
    explicit CRecordingBitmapFactory(std::string const& folder = "/opt/qx/Bitmap/") : mFolder(folder) {}

    // The picture size that the bitmap of the name gets; unknown names get
    // (0, 0) and do not load.
    void SetPictureSize(std::string const& name, GT::CSizeT<std::int32_t> const& size) { mSizes[name] = size; }

    boost::shared_ptr<UL::AStateBitmap> Create(std::string const& name, std::int32_t stateCount, bool horizontal,
                                               bool doubled) override;
    std::string GetDirectoryPathName() const override { return mFolder; }

    // The bitmap made last under the name, or null.
    boost::shared_ptr<CRecordingBitmap> Made(std::string const& name) const;

private:
    std::string mFolder;
    std::map<std::string, GT::CSizeT<std::int32_t>> mSizes;
    std::map<std::string, boost::shared_ptr<CRecordingBitmap>> mMade;
};

class CNoDrawInfo : public UL::ADrawInfo {
public:
    bool IntersectsDrawRegion(GT::CRectT<std::int32_t> const&) const override { return true; }
};

class CRecordingContainerView : public IPadContainerView {
public:
    struct CCall {
        GT::CRectT<std::int32_t> mRect;
        bool mFlag;
    };
    void Invalidate(GT::CRectT<std::int32_t> const& rect, bool flag) override { mCalls.push_back({rect, flag}); }
    std::vector<CCall> mCalls;
};

// Listeners that append "select 5", "edit 5", "focus 5 3" (pad, direction)
// and "execute 5" to a shared log.
boost::shared_ptr<APad::ISelectionEventListener> LogSelection(std::vector<std::string>& log);
boost::shared_ptr<APad::IEditEventListener> LogEdit(std::vector<std::string>& log);
boost::shared_ptr<APad::IFocusEventListener> LogFocus(std::vector<std::string>& log);
boost::shared_ptr<APad::IExecuteEventListener> LogExecute(std::vector<std::string>& log);

} // namespace PadFakes
} // namespace QX
