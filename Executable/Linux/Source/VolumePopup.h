#pragma once

// The main window's pop-up of mounted volumes, from which the user picks the
// memory card. It remembers the selected volume by its reference number and
// by the path of its root, rebuilds its menu every time it opens, and follows
// mounts and unmounts: when the selected volume goes away or comes back it
// broadcasts its value message, and the window then selects the volume at the
// stored path again.

#include <string>
#include <vector>

#include "Linux/Source/VolumeSource.h"
#include "UL/Linux/Controls.h"

class CVolumePopup : public UL::CPopupButton {
public:
    explicit CVolumePopup(UL::MessageT valueMessage, QWidget* parent = nullptr);
    ~CVolumePopup() override;

    // The menu starts empty.
    virtual void FinishCreateSelf();
    // The volumes the pop-up lists and follows (not owned; they outlive the
    // pop-up or are replaced before they go); null for none.
    void SetVolumes(CVolumes* volumes);

    // Rebuilds the menu from the mounted volumes of non-zero size and selects
    // the one whose root is path (when given), else the stored one. Never
    // broadcasts; a path no volume has changes nothing.
    virtual void SetupVolumeMenu(char const* path);
    // The stored selection from the pop-up's value.
    virtual void UpdateVolumeInfo();

    // Sets the value without broadcasting and updates the stored selection.
    void SetValue(std::int32_t value) override;

    // The menu is about to open: it shows the volumes mounted now.
    void BeforePopup() override;
    // The user chose an item: the stored selection follows, then one value
    // message.
    void ChoiceMade() override;

    // A volume was mounted (kind 1) or unmounted (kind 2).
    void HandleVolumeEvent(CVolumeEvents::EKind kind, VolumeRefNum refNum);

    // The root path of a volume mounted in the source; 0 on success, else the
    // path is empty and the status is the volume error.
    static std::int32_t VolumeRefNumToPath(IVolumeSource const& source, VolumeRefNum refNum, std::string& path);

    VolumeRefNum GetSelectedRefNum() const { return mSelectedRefNum; }
    std::string const& GetSelectedPath() const { return mSelectedPath; }
    std::vector<VolumeRefNum> const& GetListedVolumes() const { return mListedVolumes; }

private:
    VolumeRefNum mSelectedRefNum;
    std::string mSelectedPath;
    std::vector<VolumeRefNum> mListedVolumes;
    CVolumes* mVolumes;
    int mVolumeEventToken;
};
