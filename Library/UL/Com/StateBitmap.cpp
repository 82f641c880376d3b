/*
 * Cuts one loaded picture into equal cells and draws one cell per state. AStateBitmap keeps the
 * description (name, state count, strip direction, doubled) and works out the cell size.
 * CStateBitmap loads its picture through the process-wide IPictureLoader set by SetPictureLoader
 * and copies cells from it. CStateBitmapFactory only makes unloaded CStateBitmaps. Create must
 * succeed before DrawState shows anything: until then the cell size is (0, 0) and Draw returns
 * without a picture.
 */
#include "UL/Com/StateBitmap.h"

#include "GT/Com/Trace.h"

namespace UL {

AStateBitmap::AStateBitmap(std::string const& name, std::int32_t stateCount, bool horizontal, bool doubled)
    : mStateSize(0, 0), mName(name), mStateCount(stateCount), mHorizontal(horizontal), mDoubled(doubled)
{
}

// Counts run along the strip and the doubled images across it, for example a horizontal, doubled
// bitmap of 4 states in a 121 x 40 picture gives 30 x 20 cells, and a vertical one of 3 states in
// 20 x 60 gives 20 x 20.
GT::CSizeT<std::int32_t> AStateBitmap::ToStateSize(GT::CSizeT<std::int32_t> const& pictureSize) const
{
    // A count below 1 would divide by zero; it gives an empty cell instead.
    std::int32_t const count = mStateCount;
    std::int32_t const images = mDoubled ? 2 : 1;
    if (mHorizontal)
        return GT::CSizeT<std::int32_t>(count > 0 ? pictureSize.width / count : 0, pictureSize.height / images);
    return GT::CSizeT<std::int32_t>(pictureSize.width / images, count > 0 ? pictureSize.height / count : 0);
}

// The cell starts at state times the cell size along the strip; a doubled bitmap's second source
// is the same cell one cell across, e.g. horizontal 30 x 20 cells, state 2 gives source (60, 0)
// and second (60, 20).
void AStateBitmap::DrawState(ADrawInfo const& info, GT::CPointT<std::int32_t> const& destination, std::int32_t state)
{
    std::int32_t const w = mStateSize.width;
    std::int32_t const h = mStateSize.height;
    GT::CPointT<std::int32_t> source;
    GT::CPointT<std::int32_t> second;
    if (mHorizontal) {
        source = GT::CPointT<std::int32_t>(state * w, 0);
        if (mDoubled)
            second = GT::CPointT<std::int32_t>(state * w, h);
    } else {
        source = GT::CPointT<std::int32_t>(0, state * h);
        if (mDoubled)
            second = GT::CPointT<std::int32_t>(w, state * h);
    }
    // Draw is virtual, so the derived class decides whether the second source is used.
    Draw(info, destination, mStateSize, source, second);
}

namespace {

boost::shared_ptr<IPictureLoader>& Installed()
{
    // A function-local static is built on the first call, so it exists before any caller can reach
    // it.
    static boost::shared_ptr<IPictureLoader> sLoader;
    return sLoader;
}

} // namespace

void SetPictureLoader(boost::shared_ptr<IPictureLoader> loader)
{
    Installed() = loader;
}

boost::shared_ptr<IPictureLoader> GetPictureLoader()
{
    return Installed();
}

CStateBitmap::CStateBitmap(std::string const& name, std::int32_t stateCount, bool horizontal, bool doubled)
    : AStateBitmap(name, stateCount, horizontal, doubled), mPictureSize(0, 0)
{
}

CStateBitmap::~CStateBitmap()
{
    Destroy();
}

// Destroy runs first, so a failed load leaves no picture, while the sizes from an earlier
// successful load stay as they were.
bool CStateBitmap::Create(std::string const& folder)
{
    Destroy();
    std::string const path = folder + mName + ExtensionName();
    boost::shared_ptr<IPictureLoader> const loader = GetPictureLoader();
    if (!loader) {
        TRACE("no picture loader: path=%s\n", path.c_str());
        return false;
    }
    boost::shared_ptr<IPicture> picture;
    // A loader that throws is treated like one that returns null.
    try {
        picture = loader->Load(path);
    } catch (...) {
        picture.reset();
    }
    if (!picture) {
        TRACE("picture load failed: path=%s\n", path.c_str());
        return false;
    }
    GT::CSizeT<std::int32_t> const size = picture->GetSize();
    // Refusing zero or negative sizes keeps ToStateSize from producing empty or negative cells.
    if (size.width <= 0 || size.height <= 0) {
        TRACE("empty picture: path=%s\n", path.c_str());
        return false;
    }
    // The picture and both sizes are stored only after every check passed.
    mPicture = picture;
    mPictureSize = size;
    mStateSize = ToStateSize(size);
    return true;
}

void CStateBitmap::Destroy()
{
    mPicture.reset();
}

GT::CSizeT<std::int32_t> const& CStateBitmap::GetSize() const
{
    return mPictureSize;
}

void CStateBitmap::Draw(ADrawInfo const& info, GT::CPointT<std::int32_t> const& destination,
    GT::CSizeT<std::int32_t> const& size, GT::CPointT<std::int32_t> source, GT::CPointT<std::int32_t>)
{
    // An unloaded bitmap draws nothing rather than failing.
    if (!mPicture)
        return;
    mPicture->Draw(info, destination, size, source);
}

CStateBitmapFactory::CStateBitmapFactory(std::string const& directoryPathName) : mDirectoryPathName(directoryPathName)
{
}

boost::shared_ptr<AStateBitmap> CStateBitmapFactory::Create(std::string const& name, std::int32_t stateCount,
    bool horizontal, bool doubled)
{
    // The bitmap comes back unloaded; loading is left to its Create.
    return boost::shared_ptr<AStateBitmap>(new CStateBitmap(name, stateCount, horizontal, doubled));
}

std::string CStateBitmapFactory::GetDirectoryPathName() const
{
    return mDirectoryPathName;
}

} // namespace UL
