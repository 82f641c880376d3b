#pragma once

// Drawing on Qt: the drawing information of one paint (a painter and the
// region being drawn) and the pictures that state bitmaps copy from.

#include <cstdint>
#include <string>

#include <QImage>
#include <QRegion>

#include "UL/Com/StateBitmap.h"

class QPainter;
class QWidget;

namespace UL {

class CDrawInfo : public ADrawInfo {
public:
    // The window's visible area, cut to the clip rectangle when one is given.
    // A null window gives an empty region.
    CDrawInfo(QPainter* painter, QWidget const* window, GT::CRectT<std::int32_t> const* clip);
    // An explicit region (a paint event's).
    CDrawInfo(QPainter* painter, QRegion const& region);

    bool IntersectsDrawRegion(GT::CRectT<std::int32_t> const& rect) const override;

    QPainter* GetPainter() const { return mPainter; }
    QRegion const& GetRegion() const { return mRegion; }

private:
    QPainter* mPainter;
    QRegion mRegion;
};

// A picture held in memory, drawn by copying its pixels.
class CQtPicture : public IPicture {
public:
    explicit CQtPicture(QImage const& image);
    GT::CSizeT<std::int32_t> GetSize() const override;
    // Copies onto the painter of a CDrawInfo; other drawing information is ignored.
    void Draw(ADrawInfo const& info, GT::CPointT<std::int32_t> const& destination, GT::CSizeT<std::int32_t> const& size,
        GT::CPointT<std::int32_t> const& source) const override;
    QImage const& GetImage() const { return mImage; }

private:
    QImage mImage;
};

// Reads BMP and PNG files (built into Qt, no plug-in needed).
class CQtPictureLoader : public IPictureLoader {
public:
    boost::shared_ptr<IPicture> Load(std::string const& path) override;
};

QRect ToQRect(GT::CRectT<std::int32_t> const& rect);

} // namespace UL
