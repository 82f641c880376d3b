/*
 * Gives state bitmaps a Qt drawing context: CDrawInfo pairs a painter with the region being drawn,
 * CQtPicture copies rectangles of an image through that painter, and CQtPictureLoader reads a file
 * into such a picture.
 */
#include "UL/Linux/DrawInfo.h"

#include <QImageReader>
#include <QPainter>
#include <QWidget>

namespace UL {

QRect ToQRect(GT::CRectT<std::int32_t> const& rect)
{
    // Project rectangles leave out their right and bottom edges, while QRect's two-point form
    // includes them, hence the -1. For example, left 0, top 0, right 10 and bottom 5 give a 10 by
    // 5 QRect.
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

CDrawInfo::CDrawInfo(QPainter* painter, QWidget const* window, GT::CRectT<std::int32_t> const* clip)
    : mPainter(painter)
{
    if (window == nullptr)
        return;
    mRegion = window->visibleRegion();
    // A widget whose visible region is empty falls back to its whole rectangle.
    if (mRegion.isEmpty())
        mRegion = QRegion(window->rect());
    if (clip != nullptr)
        mRegion = mRegion.intersected(ToQRect(*clip));
}

CDrawInfo::CDrawInfo(QPainter* painter, QRegion const& region) : mPainter(painter), mRegion(region) {}

bool CDrawInfo::IntersectsDrawRegion(GT::CRectT<std::int32_t> const& rect) const
{
    return mRegion.intersects(ToQRect(rect));
}

CQtPicture::CQtPicture(QImage const& image) : mImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

GT::CSizeT<std::int32_t> CQtPicture::GetSize() const
{
    return GT::CSizeT<std::int32_t>(mImage.width(), mImage.height());
}

void CQtPicture::Draw(ADrawInfo const& info, GT::CPointT<std::int32_t> const& destination,
    GT::CSizeT<std::int32_t> const& size, GT::CPointT<std::int32_t> const& source) const
{
    CDrawInfo const* const qtInfo = dynamic_cast<CDrawInfo const*>(&info);
    if (qtInfo == nullptr || qtInfo->GetPainter() == nullptr || size.width <= 0 || size.height <= 0)
        return;
    QPainter& painter = *qtInfo->GetPainter();
    // Saving and restoring keeps the change of composition mode out of the caller's later drawing.
    painter.save();
    // A plain copy of the cell's pixels.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The source and destination rectangles have the same size, so the cell is copied without
    // scaling.
    painter.drawImage(QRect(destination.x, destination.y, size.width, size.height), mImage,
        QRect(source.x, source.y, size.width, size.height));
    painter.restore();
}

boost::shared_ptr<IPicture> CQtPictureLoader::Load(std::string const& path)
{
    QImageReader reader(QString::fromStdString(path));
    // Content decides the format, whatever the file's extension.
    reader.setDecideFormatFromContent(true);
    QImage const image = reader.read();
    if (image.isNull())
        return boost::shared_ptr<IPicture>();
    return boost::shared_ptr<IPicture>(new CQtPicture(image));
}

} // namespace UL
