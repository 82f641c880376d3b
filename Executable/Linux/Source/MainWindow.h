#pragma once

// The program's only document window: the card volume pop-up, the bank
// pop-up, the pad matrix of the current bank and the Import, Delete and Exit
// buttons. It is the view the sampler controller notifies and the container
// the pads invalidate. Every command ends in one controller call. While the
// player plays a pad, the current pad blinks. Closing the window, Exit or
// Escape quit the application; the window keeps its position in the
// preferences.

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include <QPoint>
#include <QTimer>

#include "GT/Com/Event.h"
#include "QX/Com/Pad.h"
#include "QX/Com/TargetDescriptor.h"
#include "QX/Com/View.h"
#include "UL/Com/Exception.h"
#include "UL/Linux/Periodical.h"
#include "UL/Linux/Window.h"

namespace QX {
class CDomain;
class CPadMatrix;
} // namespace QX

class CVolumes;

class CMainWindow : public UL::CWindow,
                    public UL::IListener,
                    public UL::CPeriodical,
                    public QX::IView,
                    public QX::IPadContainerView {
public:
    // Tells the window that the player started a pad's sample.
    class CPadPlayObserver : public GT::IMvcObserver {
    public:
        explicit CPadPlayObserver(CMainWindow* window) : mWindow(window) {}
        void Update(boost::any const& a, boost::any const& b, boost::any const& c) override;

    private:
        CMainWindow* mWindow;
    };

    // The window resource and its panes; each control's message is its id.
    static constexpr std::int16_t kWindowResourceId = 1000;
    static constexpr UL::PaneIDT kPaneVolume = UL::FourCharCode("Vpop");
    static constexpr UL::PaneIDT kPaneBank = UL::FourCharCode("Bank");
    static constexpr UL::PaneIDT kPaneImport = UL::FourCharCode("Impt");
    static constexpr UL::PaneIDT kPaneDelete = UL::FourCharCode("Delt");
    static constexpr UL::PaneIDT kPaneExit = UL::FourCharCode("Exit");
    // The menu command that converts a QX-310 card.
    static constexpr UL::CommandT kCommandImportQx310CardImage = UL::FourCharCode("ImpQ");
    // The profile key of the window's position.
    static char const* const sProfilePathMainWindowPos;
    // The matrix's top edge.
    static constexpr std::int32_t kPadMatrixTop = 72;

    explicit CMainWindow(UL::CCommander* superCommander);
    // Stores the position.
    ~CMainWindow() override;

    // The builder of window resource 1000: the window with its panes and its
    // File menu, before FinishCreateSelf.
    static UL::CWindow* Build(UL::CCommander* superCommander);

    // Links the controls to the window and restores the stored position.
    void FinishCreateSelf() override;
    // The volumes the card pop-up lists and the import chooser measures (not
    // owned); given by the application before Initialize.
    void SetVolumes(CVolumes* volumes);
    // Attaches the domain, lays out the pads and reselects the stored volume.
    virtual void Initialize(QX::CDomain* domain);

    // QX::IView
    void UpdataCurrentVolumeUi() override;
    void UpdataCurrentBankUi() override;
    void UpdataPadUi() override;
    void UpdataImportCommandUi() override;
    void UpdataExportCommandUi() override;
    void UpdataDeleteCommandUi() override;

    // QX::IPadContainerView
    void Invalidate(GT::CRectT<std::int32_t> const& rect, bool flag) override;

    void ListenToMessage(UL::MessageT message, void* param) override;
    bool HandleKeyPress(UL::CKeyPress const& key) override;
    void SpendTime() override;

    void DrawSelf(UL::CDrawInfo const& info) override;
    void HandleMouseSelf(UL::CMouseInfo const& info) override;
    bool ObeyCommand(UL::CommandT command, void* param) override;
    void FindCommandStatus(UL::CommandT command, bool& enabled) override;
    void AttemptClose() override;
    void DoClose();

    void SetupBankMenu();
    void UpdatePlayIndicator(bool restore);
    void StartPlayIndicator();
    void StopPlayIndicator();

    void HandleImport();
    void HandleDelete();
    void HandleExport();
    void HandleExit();
    void HandleBankSelect();
    void HandleVolumeSelect();
    void HandleImportQx310CardImage();

    // "MainWindowPos": the left edge in bits 16-31, the top in bits 0-15,
    // each a 16-bit two's-complement number.
    static std::int32_t PackWindowPosition(std::int32_t left, std::int32_t top);
    static void UnpackWindowPosition(std::int32_t value, std::int32_t& left, std::int32_t& top);

    QX::CPadMatrix& GetPadMatrix() const { return *mPadMatrix; }
    QX::CDomain* GetDomain() const { return mDomain; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The screen place of the pad with that id in the current bank: x its
    // column, y its row; and the pad there.
    GT::CPointT<std::int32_t> ToRowColumn(std::int32_t padId) const;
    QX::APad& GetPad(std::int32_t padId) const;
    void RestorePosition();
    void StorePosition();
    void KeepRestoredPosition();
    void LeavePlacementToWindowSystem();

    QX::CTargetDescriptor mTargetDescriptor;
    QX::CDomain* mDomain;
    CVolumes* mVolumes;
    boost::shared_ptr<QX::CPadMatrix> mPadMatrix;
    boost::shared_ptr<CPadPlayObserver> mPlayObserver;
    // The stored frame position the window was restored to, kept until the
    // window is framed on the screen.
    QPoint mRestoredPosition;
    bool mHasRestoredPosition;
    QTimer mPlacementTimer;
    int mPlacementPolls;
};
