/*
 * Builds and runs the main window: a card volume pop-up, a bank pop-up, the pad matrix, Import,
 * Delete and Exit buttons, and a File menu with the QX-310 card conversion and Quit. Build lays
 * out fixed-size panes, and FinishCreateSelf restores the stored position. Initialize must then
 * bind the domain (controller, player observer, pad listeners) before any Updata or Handle method
 * runs, since those dereference mDomain. Pane messages reach ListenToMessage, whose handlers stop
 * the player, ask for confirmation and call the controller. The play indicator blinks the current
 * pad every 0.25 s through SpendTime until the player stops. The window position is packed into
 * one profile integer and, once the window manager has framed the window, enforced by polling
 * mPlacementTimer.
 */
#include "Linux/Source/MainWindow.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "Linux/Source/FileChooser.h"
#include "Linux/Source/FileDesignator.h"
#include "Linux/Source/VolumePopup.h"
#include "QX/Com/Controller.h"
#include "QX/Com/ControllerQx310mk.h"
#include "QX/Com/Domain.h"
#include "QX/Com/PadEventListener.h"
#include "QX/Com/PadMatrix.h"
#include "QX/Com/Player.h"
#include "UL/Linux/Barrier.h"
#include "UL/Linux/Controls.h"
#include "UL/Linux/DirectoryDialog.h"
#include "UL/Linux/DrawInfo.h"

char const* const CMainWindow::sProfilePathMainWindowPos = "MainWindowPos";

namespace {

// The minimum content width; Build widens the window when the matrix plus 40 pixels is wider.
std::int32_t const kWindowWidth = 520;

// True when the whole rectangle lies on the available part of one screen.
bool FitsOnAvailableScreen(QRect const& rect)
{
    for (QScreen* const screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(rect)) {
            return true;
        }
    }
    return false;
}

// How long a restored window waits for the window manager to frame it.
int const kPlacementPollMilliseconds = 20;
// 500 polls of 20 ms wait at most 10 s for a frame; a nudge comes every 25 polls, or 0.5 s.
int const kPlacementPolls = 500;
int const kPlacementNudgePolls = 25;

} // namespace

// Any player notification starts the blink: the pad's look toggles at once and SpendTime repeats
// every 0.25 s until the player stops.
void CMainWindow::CPadPlayObserver::Update(boost::any const&, boost::any const&, boost::any const&)
{
    mWindow->UpdatePlayIndicator(false);
    mWindow->StartRepeating(0.25);
}

// mDomain stays null until Initialize; SpendTime, UpdatePlayIndicator, FindCommandStatus and
// StorePosition check for that.
CMainWindow::CMainWindow(UL::CCommander* superCommander)
    : UL::CWindow(superCommander),
      mTargetDescriptor(QX::eTargetQx310mk),
      mDomain(nullptr),
      mVolumes(nullptr),
      mPadMatrix(new QX::CPadMatrix(QX::CPadMatrix::PadAxisOriginTop, 3, 4, GT::CPointT<std::int32_t>(5, 5),
          GT::CSizeT<std::int32_t>(10, 10))),
      mHasRestoredPosition(false),
      mPlacementPolls(0)
{
    mPlacementTimer.setInterval(kPlacementPollMilliseconds);
    QObject::connect(&mPlacementTimer, &QTimer::timeout, [this] { UL::Guarded([this] { KeepRestoredPosition(); }); });
}

CMainWindow::~CMainWindow()
{
    StopRepeating();
    UL::Guarded([this] { StorePosition(); });
    mPlayObserver.reset();
    mPadMatrix.reset();
}

UL::CWindow* CMainWindow::Build(UL::CCommander* superCommander)
{
    // Held by unique_ptr until the end, so a throw while building frees the window.
    std::unique_ptr<CMainWindow> window(new CMainWindow(superCommander));
    window->SetDescriptor("QX Card Utility");

    GT::CRectT<std::int32_t> const matrix = window->mPadMatrix->GetRectangle();
    // A matrix 300 pixels wide gives max(520, 340) = 520.
    std::int32_t const width = std::max(kWindowWidth, matrix.right - matrix.left + 40);
    std::int32_t const matrixHeight = std::max(matrix.bottom - matrix.top, 222);
    // The buttons sit 16 pixels below the matrix, whose height counts as at least 222; the content
    // then adds the 28-pixel button height and a 14-pixel margin.
    std::int32_t const buttonsTop = kPadMatrixTop + matrixHeight + 16;
    window->SetContentSize(width, buttonsTop + 28 + 14);

    window->AddPane(0, new UL::CCaption("Card:"), GT::CRectT<std::int32_t>(12, 16, 58, 34));
    CVolumePopup* const volumes = new CVolumePopup(kPaneVolume);
    window->AddPane(kPaneVolume, volumes, GT::CRectT<std::int32_t>(60, 12, 300, 38));
    window->AddPane(0, new UL::CCaption("Bank:"), GT::CRectT<std::int32_t>(320, 16, 366, 34));
    window->AddPane(kPaneBank, new UL::CPopupButton(kPaneBank), GT::CRectT<std::int32_t>(368, 12, 440, 38));
    window->AddPane(kPaneImport, new UL::CPushButton(kPaneImport, "Import..."),
        GT::CRectT<std::int32_t>(12, buttonsTop, 112, buttonsTop + 28));
    window->AddPane(kPaneDelete, new UL::CPushButton(kPaneDelete, "Delete"),
        GT::CRectT<std::int32_t>(120, buttonsTop, 220, buttonsTop + 28));
    window->AddPane(kPaneExit, new UL::CPushButton(kPaneExit, "Exit"),
        GT::CRectT<std::int32_t>(width - 112, buttonsTop, width - 12, buttonsTop + 28));
    volumes->FinishCreateSelf();

    // The layout is made for this one size: the window is neither resized
    // nor maximised.
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    // No maximise button is requested, which fits the fixed size.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    window->AddMenu("&File", {
                                 {"&Convert QX-310 Card...", kCommandImportQx310CardImage, ""},
                                 {"-", 0, ""},
                                 {"&Quit", UL::kCommandQuit, "Ctrl+Q"},
                             });
    return window.release();
}

void CMainWindow::FinishCreateSelf()
{
    UL::CWindow::FinishCreateSelf();
    LinkListenerToControls(this);
    // The position is set before the window is shown; showEvent then starts the placement polling
    // if a position was restored.
    RestorePosition();
}

void CMainWindow::SetVolumes(CVolumes* volumes)
{
    mVolumes = volumes;
    FindPaneByID<CVolumePopup>(kPaneVolume)->SetVolumes(volumes);
}

void CMainWindow::Initialize(QX::CDomain* domain)
{
    // Throws if the domain, its controller or its player is null.
    mDomain = UL::ThrowIfNil(domain);
    mTargetDescriptor = QX::CTargetDescriptor(domain->mTarget);
    QX::AController& controller = *UL::ThrowIfNil(domain->mController.get());
    QX::CPlayer& player = *UL::ThrowIfNil(domain->mPlayer.get());

    controller.Initialize(*this);

    mPlayObserver.reset(new CPadPlayObserver(this));
    player.AddView(mPlayObserver);

    GT::CRectT<std::int32_t> const matrix = mPadMatrix->GetRectangle();
    GT::CRectT<std::int32_t> const frame = CalcLocalFrameRect();
    // Centres the matrix horizontally: a frame 520 wide and a matrix 300 wide give x = 110.
    std::int32_t const x = ((frame.right - frame.left) - (matrix.right - matrix.left)) / 2;

    boost::shared_ptr<QX::APad::IExecuteEventListener> const execute(
        new QX::CPadExecuteEventListener(controller, player));
    boost::shared_ptr<QX::APad::ISelectionEventListener> const selection(
        new QX::CPadSelectionEventListener(controller, player));
    boost::shared_ptr<QX::IPadFactory> const factory(new QX::CPadFactory());
    // No edit or focus listeners are given, only selection and execute ones.
    mPadMatrix->Initialize(*this, GT::CPointT<std::int32_t>(x, kPadMatrixTop), factory, selection,
        boost::shared_ptr<QX::APad::IEditEventListener>(), boost::shared_ptr<QX::APad::IFocusEventListener>(),
        execute);

    UpdataCurrentVolumeUi();
    // The stored volume and bank; a failure here is not shown, as the
    // printer comes only next.
    controller.SelectCurrentVolume();
    domain->SetupLogger();
}

// ---- Views ----------------------------------------------------------------

void CMainWindow::UpdataCurrentVolumeUi()
{
    CVolumePopup* const volumes = FindPaneByID<CVolumePopup>(kPaneVolume);
    volumes->SetupVolumeMenu(mDomain->mController->GetCurrentVolumeName().c_str());
}

void CMainWindow::UpdataCurrentBankUi()
{
    UL::CPopupButton* const bank = FindPaneByID<UL::CPopupButton>(kPaneBank);
    if (mDomain->mController->IsCurrentVolumeValid()) {
        SetupBankMenu();
        bank->Enable();
    } else {
        bank->SetMenuItems(std::vector<std::string>());
        bank->Disable();
    }
}

void CMainWindow::UpdataPadUi()
{
    QX::AController const& controller = *mDomain->mController;
    // The matrix has no pads until Initialize has filled it, so nothing is updated before then.
    if (mPadMatrix->GetPads().empty()) {
        return;
    }
    // The matrix is disabled while no bank is selected (id below 0).
    mPadMatrix->SetEnabled(controller.GetCurrentBankId() >= 0);
    for (std::int32_t id = 0; id < mTargetDescriptor.GetPadsPerBank(); ++id) {
        GetPad(id).SetAssigned(controller.IsPadValid(id));
    }
    std::int32_t const pad = controller.GetCurrentPadId();
    if (pad < 0) {
        mPadMatrix->KillFocused();
    } else {
        GT::CPointT<std::int32_t> const place = ToRowColumn(pad);
        // ToRowColumn gives the row in y and the column in x.
        mPadMatrix->SetFocused(place.y, place.x);
    }
    mPadMatrix->Invalidate();
}

void CMainWindow::UpdataImportCommandUi()
{
    // Import needs only a focused pad, even an unassigned one; HandleImport asks before replacing
    // an assigned pad's sample.
    FindPaneByID<UL::CControl>(kPaneImport)->SetEnabled(mDomain->mController->GetCurrentPadId() >= 0);
}

void CMainWindow::UpdataExportCommandUi() {}

void CMainWindow::UpdataDeleteCommandUi()
{
    QX::AController const& controller = *mDomain->mController;
    std::int32_t const pad = controller.GetCurrentPadId();
    // Delete needs a focused pad that holds a sample.
    FindPaneByID<UL::CControl>(kPaneDelete)->SetEnabled(pad >= 0 && controller.IsPadValid(pad));
}

void CMainWindow::Invalidate(GT::CRectT<std::int32_t> const& rect, bool /*flag*/)
{
    InvalPortRect(rect);
}

// ---- Messages, keys, commands ------------------------------------------------

void CMainWindow::ListenToMessage(UL::MessageT message, void* /*param*/)
{
    if (message == kPaneImport) {
        HandleImport();
    } else if (message == kPaneDelete) {
        HandleDelete();
    } else if (message == kPaneBank) {
        HandleBankSelect();
        // UpdatePort redraws at once after the bank or volume change.
        UpdatePort();
    } else if (message == kPaneVolume) {
        HandleVolumeSelect();
        UpdatePort();
    } else if (message == kPaneExit) {
        mDomain->mPlayer->Stop();
        ProcessCommand(UL::kCommandQuit);
    }
}

bool CMainWindow::HandleKeyPress(UL::CKeyPress const& key)
{
    if (key.IsEscape()) {
        // Escape acts as a click on Exit; the key is still passed on to the base window.
        FindPaneByID<UL::CControl>(kPaneExit)->SimulateHotSpotClick(10);
    }
    return UL::CWindow::HandleKeyPress(key);
}

bool CMainWindow::ObeyCommand(UL::CommandT command, void* param)
{
    if (command == kCommandImportQx310CardImage) {
        HandleImportQx310CardImage();
        return true;
    }
    return UL::CWindow::ObeyCommand(command, param);
}

void CMainWindow::FindCommandStatus(UL::CommandT command, bool& enabled)
{
    if (command == kCommandImportQx310CardImage) {
        // Disabled before Initialize, and while no valid volume is current.
        enabled = mDomain != nullptr && mDomain->mController && mDomain->mController->IsCurrentVolumeValid();
        return;
    }
    UL::CWindow::FindCommandStatus(command, enabled);
}

void CMainWindow::AttemptClose()
{
    UL::CCommander* const super = GetSuperCommander();
    // A null super commander does not prevent quitting; a super commander that refuses the removal
    // keeps the window open.
    if (super != nullptr && !super->AllowSubRemoval(this)) {
        return;
    }
    ProcessCommand(UL::kCommandQuit);
}

void CMainWindow::DoClose()
{
    AttemptClose();
}

// ---- Drawing and the mouse --------------------------------------------------

void CMainWindow::DrawSelf(UL::CDrawInfo const& info)
{
    mPadMatrix->Draw(info);
}

void CMainWindow::HandleMouseSelf(UL::CMouseInfo const& info)
{
    try {
        // Any exception from the pads' handling is dropped here, so it does not leave the mouse
        // handler.
        UL::CMouseEvent const event(boost::any(this), info);
        mPadMatrix->Handle(event);
        if (info.GetKind() != UL::CMouseInfo::KindMove) {
            // The pads' new look shows at once.
            UpdatePort();
        }
    } catch (...) {
    }
}

// ---- Play indicator ----------------------------------------------------------

GT::CPointT<std::int32_t> CMainWindow::ToRowColumn(std::int32_t padId) const
{
    GT::CPointT<std::int32_t> place(0, 0);
    mPadMatrix->ToRowColumn(padId, place.y, place.x);
    return place;
}

QX::APad& CMainWindow::GetPad(std::int32_t padId) const
{
    GT::CPointT<std::int32_t> const place = ToRowColumn(padId);
    return mPadMatrix->GetPad(place.y, place.x);
}

void CMainWindow::UpdatePlayIndicator(bool restore)
{
    if (mDomain == nullptr || mPadMatrix->GetPads().empty()) {
        return;
    }
    std::int32_t const id = mDomain->mController->GetCurrentPadId();
    if (id < 0) {
        return;
    }
    QX::APad& pad = GetPad(id);
    // With restore the pad shows the controller's real assignment; without it the look toggles, so
    // repeated calls blink.
    pad.SetAssigned(restore ? mDomain->mController->IsPadValid(id) : !pad.IsAssigned());
}

void CMainWindow::StartPlayIndicator()
{
    UpdatePlayIndicator(false);
    StartRepeating(0.25);
}

void CMainWindow::StopPlayIndicator()
{
    StopRepeating();
    UpdatePlayIndicator(true);
}

void CMainWindow::SpendTime()
{
    // With no domain there is no player to watch, so the poll ends.
    if (mDomain == nullptr) {
        StopRepeating();
        return;
    }
    QX::CPlayer& player = *mDomain->mPlayer;
    if (player.IsPlaying()) {
        UpdatePlayIndicator(false);
        return;
    }
    StopRepeating();
    UpdatePlayIndicator(true);
    // The sample has played to its end: release its file and thread.
    player.Stop();
}

// ---- Commands ---------------------------------------------------------------

void CMainWindow::SetupBankMenu()
{
    std::vector<std::string> banks;
    for (std::int32_t i = 0; i < mTargetDescriptor.GetBankCount(); ++i) {
        // Banks are named by letter from 'A'; four banks give A, B, C and D.
        banks.push_back(std::string(1, static_cast<char>('A' + i)));
    }
    UL::CPopupButton* const bank = FindPaneByID<UL::CPopupButton>(kPaneBank);
    bank->SetMenuItems(banks);
    // Menu values are 1-based, so bank id 0 is item 1.
    bank->SetValue(mDomain->mController->GetCurrentBankId() + 1);
}

void CMainWindow::HandleBankSelect()
{
    std::int32_t const value = FindPaneByID<UL::CPopupButton>(kPaneBank)->GetValue();
    // A value of 0 or below means no item is chosen; the bank is kept, but the window is still
    // refreshed.
    if (value > 0) {
        mDomain->mController->SelectCurrentBank(value - 1);
    }
    Refresh();
}

void CMainWindow::HandleVolumeSelect()
{
    std::string const path = FindPaneByID<CVolumePopup>(kPaneVolume)->GetSelectedPath();
    mDomain->mController->SelectCurrentVolume(path, 0, true);
    Refresh();
}

void CMainWindow::HandleImport()
{
    QX::AController& controller = *mDomain->mController;
    QX::CPlayer& player = *mDomain->mPlayer;
    // The player is stopped before any dialog appears.
    player.Stop();
    std::int32_t const pad = controller.GetCurrentPadId();
    // Confirmation is asked only when the focused pad already holds a sample.
    if (pad >= 0 && controller.IsPadValid(pad)) {
        boost::shared_ptr<UL::ITextDialog> const dialog = mDomain->CreateTextDialog();
        if (dialog->Ask(UL::ITextDialog::TypeOkCancel, UL::ITextDialog::IconNote,
                QX::CDomain::sTextCodeTable.ToText(QX::eCodeConfirmOverwrite)) == UL::ITextDialog::ResultCancel) {
            return;
        }
    }
    // Throws when the selected volume is not mounted, so no chooser is made for it.
    CFileChooser chooser(controller, player, UL::ThrowIfNil(mVolumes)->GetSource(),
        FindPaneByID<CVolumePopup>(kPaneVolume)->GetSelectedRefNum());
    chooser.SetAllowMultiple(false);
    if (!chooser.AskOpenFile(LFileTypeList())) {
        return;
    }
    std::string path;
    // Index 1 is the first chosen file; having none throws a not-found error.
    if (!chooser.GetFileSpec(1, path)) {
        UL::ThrowException(GT::kFileStatusNotFound);
    }
    controller.Import(path);
}

void CMainWindow::HandleDelete()
{
    QX::AController& controller = *mDomain->mController;
    mDomain->mPlayer->Stop();
    std::int32_t const pad = controller.GetCurrentPadId();
    boost::shared_ptr<UL::ITextDialog> const dialog = mDomain->CreateTextDialog();
    if (dialog->Ask(UL::ITextDialog::TypeOkCancel, UL::ITextDialog::IconNote,
            QX::CDomain::sTextCodeTable.ToText(QX::eCodeConfirmDelete)) == UL::ITextDialog::ResultCancel) {
        return;
    }
    controller.Delete(pad);
}

void CMainWindow::HandleImportQx310CardImage()
{
    mDomain->mPlayer->Stop();
    boost::shared_ptr<UL::ITextDialog> const dialog = mDomain->CreateTextDialog();
    if (dialog->Ask(UL::ITextDialog::TypeOkCancel, UL::ITextDialog::IconNote,
            QX::CDomain::sTextCodeTable.ToText(QX::eCodeConfirmConvertCard)) == UL::ITextDialog::ResultCancel) {
        return;
    }
    std::string const initial = mDomain->CreateProfile()->Read(
        QX::CControllerQx310mk::sProfilePathQx310DirectoryPathName, std::string());
    UL::CDirectoryDialog folderDialog;
    std::string folder;
    // A nonzero result means no folder was chosen, and nothing changes.
    if (folderDialog.Ask(initial, "Select QX-310 Card", folder) != 0) {
        return;
    }
    QX::CControllerQx310mk* const controller =
        UL::ThrowIfNil(dynamic_cast<QX::CControllerQx310mk*>(mDomain->mController.get()));
    controller->ImportQx310CardImage(folder);
    // The folder is stored only after the import returns, so a throwing import keeps the previous
    // folder as the next starting point.
    mDomain->CreateProfile()->Write(QX::CControllerQx310mk::sProfilePathQx310DirectoryPathName, folder);
    Refresh();
}

void CMainWindow::HandleExport()
{
    mDomain->mPlayer->Stop();
    CFileDesignator designator(mDomain);
    if (!designator.AskDesignateFile()) {
        return;
    }
    GT::FSSpec spec;
    std::string path;
    if (!designator.GetFileSpec(spec) || !FSSpecToPath(spec, path)) {
        UL::ThrowException(UL::kAssertError);
    }
    mDomain->mController->Export(
        path, designator.IsAiffChosen() ? SL::CWaveFileFormat::FormAiff : SL::CWaveFileFormat::RiffWave);
}

void CMainWindow::HandleExit()
{
    mDomain->mPlayer->Stop();
    ProcessCommand(UL::kCommandQuit);
}

// ---- Position -----------------------------------------------------------------

std::int32_t CMainWindow::PackWindowPosition(std::int32_t left, std::int32_t top)
{
    // Each coordinate is cut to 16 bits, left in the high half and top in the low one: left 100
    // and top 50 give 0x00640032, or 6553650.
    std::uint32_t const high = static_cast<std::uint16_t>(left);
    std::uint32_t const low = static_cast<std::uint16_t>(top);
    return static_cast<std::int32_t>((high << 16) | low);
}

void CMainWindow::UnpackWindowPosition(std::int32_t value, std::int32_t& left, std::int32_t& top)
{
    std::uint32_t const bits = static_cast<std::uint32_t>(value);
    // The halves are sign-extended back, so a left of -8 stored as 0xFFF8 returns as -8;
    // coordinates outside -32768 to 32767 wrap.
    left = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits >> 16));
    top = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
}

void CMainWindow::RestorePosition()
{
    mHasRestoredPosition = false;
    // Read before the window has a domain.
    std::int32_t const value = QX::CDomain::NewProfile()->Read(sProfilePathMainWindowPos, std::int32_t(0));
    // 0 means nothing was stored; a window stored at (0, 0) also packs to 0 and is likewise left
    // to the window system.
    if (value == 0) {
        return;
    }
    std::int32_t left = 0;
    std::int32_t top = 0;
    UnpackWindowPosition(value, left, top);
    // A window partly off the screens (one that is no longer there, or a
    // smaller one) stays where the window system puts it.
    if (!FitsOnAvailableScreen(QRect(QPoint(left, top), frameGeometry().size()))) {
        return;
    }
    MoveWindowTo(left, top);
    mRestoredPosition = QPoint(left, top);
    mHasRestoredPosition = true;
}

void CMainWindow::showEvent(QShowEvent* event)
{
    UL::CWindow::showEvent(event);
    // Only shows that the program itself asks for start the placement, not ones that come from the
    // window system.
    if (mHasRestoredPosition && !event->spontaneous()) {
        mPlacementPolls = 0;
        mPlacementTimer.start();
    }
}

void CMainWindow::KeepRestoredPosition()
{
    // The position is the frame's, as it is stored. Before the window is
    // shown its frame is unknown, and a window manager may put the window's
    // inside where the frame belongs; once the window is framed on the
    // screen, the frame goes where it was stored. A window that gets no frame
    // is where it belongs already.
    QWindow* const handle = windowHandle();
    bool const exposed = handle != nullptr && handle->isExposed();
    bool const framed = exposed && !handle->frameMargins().isNull();
    // Polling continues while the window is unframed and fewer than 500 polls have passed.
    if (!framed && ++mPlacementPolls < kPlacementPolls) {
        // Every 25th poll while the window is exposed.
        if (exposed && mPlacementPolls % kPlacementNudgePolls == 0) {
            // The window system reports the frame when the window is
            // configured; a window framed after it last was is asked to
            // stay where it is, which configures it again.
            move(pos());
        }
        return;
    }
    mPlacementTimer.stop();
    // Placement happens once; later shows leave the window where it is.
    mHasRestoredPosition = false;
    // No frame came in time, so the window stays as the window system placed it.
    if (!framed) {
        return;
    }
    if (!FitsOnAvailableScreen(QRect(mRestoredPosition, handle->frameGeometry().size()))) {
        // Only the unframed window fitted there; the frame reaches off the
        // screen. That is no place for it, as any place that does not fit.
        LeavePlacementToWindowSystem();
        return;
    }
    // A window already at the stored place is not moved.
    if (handle->framePosition() != mRestoredPosition) {
        // Placed by its inside, from the margins the native window has now:
        // the widget's own copy of them may still be the unframed one, and a
        // move by the frame would then be taken as no move at all.
        QMargins const margins = handle->frameMargins();
        // A stored place of (100, 50) with margins of 4 left and 28 top gives setPosition(104,
        // 78).
        handle->setPosition(mRestoredPosition + QPoint(margins.left(), margins.top()));
    }
}

void CMainWindow::LeavePlacementToWindowSystem()
{
    // A native window keeps the place it was shown with as its own request,
    // which the window system honours whenever it is shown again. Shown
    // afresh as a new native window that asks for no place, it is placed as
    // a window with no stored position is.
    hide();
    // Discards the native window; clearing WA_Moved makes the new one ask for no place.
    destroy();
    setAttribute(Qt::WA_Moved, false);
    show();
}

void CMainWindow::StorePosition()
{
    GT::CRectT<std::int32_t> const bounds = GetGlobalBounds();
    // Uses the domain's profile once there is one, otherwise a new profile, the same kind
    // RestorePosition reads.
    boost::shared_ptr<GT::IProfile> const profile =
        mDomain != nullptr ? mDomain->CreateProfile() : QX::CDomain::NewProfile();
    profile->Write(sProfilePathMainWindowPos, PackWindowPosition(bounds.left, bounds.top));
}
