/*
 * Implements the pad test fakes. A recording bitmap loads in Create only when its preset picture
 * size is positive, then records each Draw until Destroy unloads it. The factory gives each new
 * bitmap the size set for its name and keeps the last bitmap made under that name for Made to
 * return. The four logging listeners hold a reference to one caller's log and append a line naming
 * the pad id for each event, so the log must outlive them.
 */
#include "QX/Com/PadSupport.h"

#include <boost/make_shared.hpp>

namespace QX {
namespace PadFakes {

CRecordingBitmap::CRecordingBitmap(std::string const& name, std::int32_t stateCount, bool horizontal, bool doubled,
                                   GT::CSizeT<std::int32_t> const& pictureSize)
    : UL::AStateBitmap(name, stateCount, horizontal, doubled),
      mPictureSize(pictureSize),
      mLoaded(false),
      mDestroyCount(0)
{
}

// The folder is stored even when loading fails. A width or height of zero or less fails and leaves
// mLoaded false, so Draw records nothing and GetSize keeps its default.
bool CRecordingBitmap::Create(std::string const& folder)
{
    mFolder = folder;
    if (mPictureSize.width <= 0 || mPictureSize.height <= 0) {
        return false;
    }
    mLoaded = true;
    mLoadedSize = mPictureSize;
    // The per-state size is derived from the picture by the base class, using the state count and
    // direction given at construction.
    mStateSize = ToStateSize(mPictureSize);
    return true;
}

// Counts every call and unloads; the object stays, so later draws go unrecorded until Create
// succeeds again.
void CRecordingBitmap::Destroy()
{
    ++mDestroyCount;
    mLoaded = false;
}

// Returns the size of the last successful load, or the default when none succeeded, which gives
// the empty pad and matrix rectangles seen in the tests.
GT::CSizeT<std::int32_t> const& CRecordingBitmap::GetSize() const { return mLoadedSize; }

// The draw info and second source are ignored; only destination, size and source are recorded.
void CRecordingBitmap::Draw(UL::ADrawInfo const&, GT::CPointT<std::int32_t> const& destination,
                            GT::CSizeT<std::int32_t> const& size, GT::CPointT<std::int32_t> source,
                            GT::CPointT<std::int32_t>)
{
    if (mLoaded) {
        mDrawCalls.push_back({destination, size, source});
    }
}

boost::shared_ptr<UL::AStateBitmap> CRecordingBitmapFactory::Create(std::string const& name,
                                                                    std::int32_t stateCount, bool horizontal,
                                                                    bool doubled)
{
    auto const found = mSizes.find(name);
    // Names without a preset size get the default size, and such a bitmap does not load.
    GT::CSizeT<std::int32_t> const size = found == mSizes.end() ? GT::CSizeT<std::int32_t>() : found->second;
    boost::shared_ptr<CRecordingBitmap> const bitmap =
        boost::make_shared<CRecordingBitmap>(name, stateCount, horizontal, doubled, size);
    // A later bitmap made under the same name replaces this entry, so Made returns the newest one.
    mMade[name] = bitmap;
    return bitmap;
}

boost::shared_ptr<CRecordingBitmap> CRecordingBitmapFactory::Made(std::string const& name) const
{
    auto const found = mMade.find(name);
    // Returns null when no bitmap was made under the name.
    return found == mMade.end() ? boost::shared_ptr<CRecordingBitmap>() : found->second;
}

namespace {

class CLogSelection : public APad::ISelectionEventListener {
public:
    explicit CLogSelection(std::vector<std::string>& log) : mLog(log) {}
    // Each listener appends one line with the pad id, so several listeners sharing a log keep the
    // order of the events.
    void Handle(APad& pad) override { mLog.push_back("select " + std::to_string(pad.GetId())); }
    std::vector<std::string>& mLog;
};

class CLogEdit : public APad::IEditEventListener {
public:
    explicit CLogEdit(std::vector<std::string>& log) : mLog(log) {}
    void Handle(APad& pad) override { mLog.push_back("edit " + std::to_string(pad.GetId())); }
    std::vector<std::string>& mLog;
};

class CLogFocus : public APad::IFocusEventListener {
public:
    explicit CLogFocus(std::vector<std::string>& log) : mLog(log) {}
    void Handle(APad& pad, EDirection direction) override
    {
        // The direction is logged as its integer value, for example "focus 5 3".
        mLog.push_back("focus " + std::to_string(pad.GetId()) + " " + std::to_string(static_cast<int>(direction)));
    }
    std::vector<std::string>& mLog;
};

class CLogExecute : public APad::IExecuteEventListener {
public:
    explicit CLogExecute(std::vector<std::string>& log) : mLog(log) {}
    void Handle(APad& pad) override { mLog.push_back("execute " + std::to_string(pad.GetId())); }
    std::vector<std::string>& mLog;
};

} // namespace

// The factory functions hand the loggers out as shared pointers to the pad listener interfaces,
// ready for the pad and matrix setters.
boost::shared_ptr<APad::ISelectionEventListener> LogSelection(std::vector<std::string>& log)
{
    return boost::make_shared<CLogSelection>(log);
}

boost::shared_ptr<APad::IEditEventListener> LogEdit(std::vector<std::string>& log)
{
    return boost::make_shared<CLogEdit>(log);
}

boost::shared_ptr<APad::IFocusEventListener> LogFocus(std::vector<std::string>& log)
{
    return boost::make_shared<CLogFocus>(log);
}

boost::shared_ptr<APad::IExecuteEventListener> LogExecute(std::vector<std::string>& log)
{
    return boost::make_shared<CLogExecute>(log);
}

} // namespace PadFakes
} // namespace QX
