#pragma once

// What the controller tells the window to redraw. The names are spelled
// Updata, as the window's side has always spelled them.

namespace QX {

class IView {
public:
    virtual ~IView() {}
    virtual void UpdataCurrentVolumeUi() = 0;
    virtual void UpdataCurrentBankUi() = 0;
    virtual void UpdataPadUi() = 0;
    virtual void UpdataImportCommandUi() = 0;
    virtual void UpdataExportCommandUi() = 0;
    virtual void UpdataDeleteCommandUi() = 0;
};

} // namespace QX
