#pragma once

// A pane that shows an icon picture of the program's resources (the files
// that GT::GetResourcePath finds), centred both ways.

#include <string>

#include <QImage>
#include <QWidget>

namespace UL {

class CBundleIconView : public QWidget {
public:
    explicit CBundleIconView(QWidget* parent = nullptr);
    ~CBundleIconView() override;

    // Loads the resource "<name without .icns>" of type icns, that is the
    // file "<name>.icns" among the resources (any picture format Qt reads by
    // content). A name ending in ".icns" in any case loses that ending; a
    // null or empty name, or one that is then empty, fails. With refresh the
    // pane redraws at once. True when the icon was loaded.
    bool LoadBundleIcnsFile(char const* name, bool refresh);
    void ReleaseIcon();
    bool HasIcon() const { return !mIcon.isNull(); }

    // The file a name loads, empty for a name that fails.
    static std::string ResourcePath(std::string const& name);
    // Where resources are looked for; empty (the default) for the program's
    // own folder. Tests point it elsewhere.
    static std::string sResourceDirectory;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mIcon;
};

} // namespace UL
