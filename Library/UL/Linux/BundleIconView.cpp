/*
 * Turns an icon name into a file path among the resources, reads that file as a picture by its
 * content and paints it centred in the pane. Each load first drops the previous picture, so a
 * failed load leaves the pane empty.
 */
#include "UL/Linux/BundleIconView.h"

#include <QImageReader>
#include <QPainter>

#include "GT/Com/String.h"
#include "GT/Linux/ResourceFolder.h"
#include "UL/Linux/Barrier.h"

namespace UL {

std::string CBundleIconView::sResourceDirectory;

CBundleIconView::CBundleIconView(QWidget* parent) : QWidget(parent) {}

CBundleIconView::~CBundleIconView()
{
    ReleaseIcon();
}

std::string CBundleIconView::ResourcePath(std::string const& name)
{
    // The name as a length-prefixed string would hold it.
    std::string base = GT::ToString(GT::ToLStr255(name));
    std::string const extension = ".icns";
    // For example, "Folder.ICNS" loses its ending, giving "Folder" and the path ".../Folder.icns";
    // the name ".icns" alone becomes empty and fails.
    if (base.size() >= extension.size() &&
        GT::ToLowerString(base.substr(base.size() - extension.size())) == extension)
        base.erase(base.size() - extension.size());
    // A name holding '/' could point into another folder, so it gives an empty path, as an empty
    // base does.
    if (base.empty() || base.find('/') != std::string::npos)
        return std::string();
    if (sResourceDirectory.empty())
        return GT::GetResourcePath(base + extension);
    return sResourceDirectory + "/" + base + extension;
}

bool CBundleIconView::LoadBundleIcnsFile(char const* name, bool refresh)
{
    ReleaseIcon();
    if (name == nullptr || *name == '\0')
        return false;
    bool loaded = false;
    try {
        std::string const path = ResourcePath(name);
        if (!path.empty()) {
            QImageReader reader(QString::fromStdString(path));
            reader.setDecideFormatFromContent(true);
            mIcon = reader.read();
            loaded = !mIcon.isNull();
        }
    } catch (...) {
        mIcon = QImage();
        loaded = false;
    }
    if (refresh)
        update();
    return loaded;
}

void CBundleIconView::ReleaseIcon()
{
    mIcon = QImage();
}

void CBundleIconView::paintEvent(QPaintEvent*)
{
    Guarded([this] {
        if (mIcon.isNull())
            return;
        QPainter painter(this);
        QSize size = mIcon.size();
        // Only a picture larger than the pane in either direction is scaled, keeping its
        // proportions; a smaller one keeps its own size.
        if (size.width() > width() || size.height() > height())
            size.scale(this->size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(rect().center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, mIcon);
    });
}

} // namespace UL
