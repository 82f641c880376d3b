#include "Linux/Source/TrellinApp.h"

#include <QGuiApplication>
#include <QLayout>
#include <cstdio>
#include <memory>
#include <vector>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/ResourceFolder.h"
#include "Linux/Source/MainWindow.h"
#include "Linux/Source/VolumePopup.h"
#include "Linux/Source/VolumeSource.h"
#include "QX/Com/Domain.h"
#include "UL/Com/Exception.h"
#include "UL/Com/StringList.h"
#include "UL/Com/TextDialog.h"
#include "UL/Linux/Barrier.h"
#include "UL/Linux/BundleIconView.h"
#include "UL/Linux/Controls.h"
#include "UL/Linux/DialogHandler.h"

#ifndef QX_VERSION
#define QX_VERSION "0.0.0"
#endif

namespace {

UL::PaneIDT const kPaneVersion = UL::FourCharCode("VERS");
UL::PaneIDT const kPaneIcon = UL::FourCharCode("ICON");
// The Help menu's id, as the system's help menu is numbered.
std::int32_t const kHelpMenuId = -16490;

// The about box: the icon, the program's name, the version caption (whose
// resource text is the prefix of the version) and an OK button. Its close
// box acts as OK.
class CAboutBox : public UL::CWindow {
public:
    explicit CAboutBox(UL::CCommander* superCommander) : UL::CWindow(superCommander)
    {
        SetDescriptor("About QX Card Utility");
        SetContentSize(320, 200);
        AddPane(kPaneIcon, new UL::CBundleIconView(), GT::CRectT<std::int32_t>(128, 16, 192, 80));
        UL::CCaption* const name = new UL::CCaption("QX Card Utility");
        name->setAlignment(Qt::AlignCenter);
        AddPane(0, name, GT::CRectT<std::int32_t>(10, 90, 310, 112));
        UL::CCaption* const version = new UL::CCaption("Version ");
        version->setAlignment(Qt::AlignCenter);
        AddPane(kPaneVersion, version, GT::CRectT<std::int32_t>(10, 114, 310, 134));
        UL::CPushButton* const ok = new UL::CPushButton(UL::CCarbonDialogHandler::kMessageOk, "OK");
        ok->setDefault(true);
        AddPane(UL::FourCharCode("OK  "), ok, GT::CRectT<std::int32_t>(120, 156, 200, 184));
        // The panes sit at fixed places: the box keeps the size they are laid
        // out for.
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }

    void AttemptClose() override
    {
        FindPaneByID<UL::CControl>(UL::FourCharCode("OK  "))->SimulateHotSpotClick(10);
    }

    bool HandleKeyPress(UL::CKeyPress const& key) override
    {
        if (key.IsEscape() || key.mKey == Qt::Key_Return || key.mKey == Qt::Key_Enter) {
            AttemptClose();
            return true;
        }
        return UL::CWindow::HandleKeyPress(key);
    }
};

// The state-bitmap factory of the program's bitmap folder, which remembers
// the bitmaps it made so that start-up can tell which pictures did not load.
class CCheckedStateBitmapFactory : public UL::CStateBitmapFactory {
public:
    explicit CCheckedStateBitmapFactory(std::string const& folder) : UL::CStateBitmapFactory(folder) {}

    boost::shared_ptr<UL::AStateBitmap> Create(
        std::string const& name, std::int32_t stateCount, bool horizontal, bool doubled) override
    {
        boost::shared_ptr<UL::AStateBitmap> const bitmap =
            UL::CStateBitmapFactory::Create(name, stateCount, horizontal, doubled);
        mMade.push_back(bitmap);
        return bitmap;
    }

    // The picture files of the bitmaps that are not loaded.
    std::vector<std::string> GetMissingFiles() const
    {
        std::vector<std::string> missing;
        for (boost::shared_ptr<UL::AStateBitmap> const& bitmap : mMade) {
            GT::CSizeT<std::int32_t> const size = bitmap->GetSize();
            if (size.width <= 0 || size.height <= 0) {
                missing.push_back(GetDirectoryPathName() + bitmap->GetName() + UL::CStateBitmap::ExtensionName());
            }
        }
        return missing;
    }

private:
    std::vector<boost::shared_ptr<UL::AStateBitmap> > mMade;
};

std::string Describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (std::exception const& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// True when windows are shown on a screen someone can see; Qt's offscreen
// and minimal platforms have none.
bool HasDisplay()
{
    QString const platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != "offscreen" && platform != "minimal";
}

} // namespace

CTrellinApp::CTrellinApp(int& argc, char** argv)
    : UL::CApplication(argc, argv), mVolumes(new CVolumes(CreateMountTableVolumeSource())), mHelpItemIndex(0)
{
    setApplicationName("QX Card Utility");
    UL::InstallQtFactories();
    RegisterClasses();
}

CTrellinApp::~CTrellinApp()
{
    Shutdown();
}

void CTrellinApp::UseVolumeSource(boost::shared_ptr<IVolumeSource> const& source)
{
    // A window showing the old volumes lets go of them first.
    if (CMainWindow* const window = FindMainWindow()) {
        window->SetVolumes(nullptr);
    }
    mVolumes.reset();
    mVolumes.reset(new CVolumes(source));
}

void CTrellinApp::RegisterClasses()
{
    // The windows the program's resources describe: the main window (its
    // panes are the volume pop-up, the bank pop-up and the buttons) and the
    // about box (with the bundle icon view).
    UL::CWindowResources::Register(CMainWindow::kWindowResourceId, &CMainWindow::Build);
    UL::CWindowResources::Register(kAboutBoxResourceId, [](UL::CCommander* super) -> UL::CWindow* {
        return new CAboutBox(super);
    });
}

void CTrellinApp::Initialize()
{
    mStartupFailure.clear();
    try {
        StartUp();
    } catch (...) {
        delete FindMainWindow();
        mStartupFailure = "The program could not make its main window: " + Describe(std::current_exception());
    }
    if (!mStartupFailure.empty()) {
        ReportStartupFailure();
    }
}

void CTrellinApp::StartUp()
{
    mDomain.reset(new QX::CDomain(QX::eTargetQx310mk));
    {
        CCheckedStateBitmapFactory factory(GT::GetResourcePath("Bitmap") + "/");
        mDomain->Initialize(factory);
        // The pads and the matrix are drawn only from their pictures: without
        // them the window would show an empty pad area.
        std::vector<std::string> const missing = factory.GetMissingFiles();
        if (!missing.empty()) {
            mStartupFailure = "The program cannot show its pads without these pictures, which are missing or "
                              "unreadable:";
            for (std::string const& file : missing) {
                mStartupFailure += "\n" + file;
            }
            return;
        }
    }

    // The Help menu is the program's own: its first free index is 1.
    mHelpItemIndex = 1;

    CMainWindow* const window =
        UL::ThrowIfNil(dynamic_cast<CMainWindow*>(UL::CWindow::CreateWindow(CMainWindow::kWindowResourceId, this)));
    window->AddMenu("&Help", {
                                 {UL::GetIndString(UL::kStringListHelp, 1), GetHelpCommand(), ""},
                                 {"&About QX Card Utility", UL::kCommandAbout, ""},
                             });
    window->SetVolumes(mVolumes.get());
    window->Initialize(mDomain.get());
    window->show();
}

void CTrellinApp::ReportStartupFailure()
{
    std::fprintf(stderr, "%s\n", mStartupFailure.c_str());
    std::fflush(stderr);
    // A box only where someone can see it: without a display nothing would
    // ever close it.
    if (HasDisplay()) {
        UL::Guarded([this] {
            UL::CTextDialog().Ask(UL::ITextDialog::TypeOk, UL::ITextDialog::IconStop, mStartupFailure);
        });
    }
    // The event loop ends with a failure status.
    QCoreApplication::exit(1);
}

UL::CommandT CTrellinApp::ToHelpCommand(std::uint16_t helpItemIndex)
{
    std::uint32_t const item = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(kHelpMenuId)) << 16) |
        helpItemIndex;
    return static_cast<UL::CommandT>(0u - item);
}

bool CTrellinApp::ObeyCommand(UL::CommandT command, void* param)
{
    if (mHelpItemIndex != 0 && command == GetHelpCommand()) {
        OpenHelp();
        return true;
    }
    return UL::CApplication::ObeyCommand(command, param);
}

void CTrellinApp::FindCommandStatus(UL::CommandT command, bool& enabled)
{
    if (mHelpItemIndex != 0 && command == GetHelpCommand()) {
        enabled = true;
        return;
    }
    UL::CApplication::FindCommandStatus(command, enabled);
}

void CTrellinApp::ShowAboutBox()
{
    UL::CCarbonDialogHandler handler(kAboutBoxResourceId, this, std::string());
    UL::CWindow* const window = UL::ThrowIfNil(handler.GetDialog());
    window->FindPaneByID<UL::CBundleIconView>(kPaneIcon)->LoadBundleIcnsFile("App.icns", false);
    SetVersionCaption(window);
    window->show();
    while (handler.DoDialog() != UL::CCarbonDialogHandler::kMessageOk) {
    }
}

char const* CTrellinApp::GetVersionString()
{
    return QX_VERSION;
}

void CTrellinApp::SetVersionCaption(UL::CWindow* window)
{
    UL::CCaption* const caption = UL::ThrowIfNil(window)->FindPaneByID<UL::CCaption>(kPaneVersion);
    std::string text = caption->GetDescriptor() + GetVersionString();
    // The control key (Meta here) shows the build number too.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::MetaModifier) {
        text += std::string(" (") + "1003" + ")";
    }
    caption->SetDescriptor(text);
}

void CTrellinApp::OpenHelp()
{
    try {
        std::string const name = UL::GetIndString(UL::kStringListHelp, 2);
        if (name.empty()) {
            return;
        }
        std::string const path = GT::GetResourcePath(name);
        if (!GT::IsFileValid(path)) {
            return;
        }
        GT::OpenByShell(path);
    } catch (...) {
    }
}

CMainWindow* CTrellinApp::FindMainWindow() const
{
    for (QWidget* const widget : QApplication::topLevelWidgets()) {
        if (CMainWindow* const window = dynamic_cast<CMainWindow*>(widget)) {
            return window;
        }
    }
    return nullptr;
}

void CTrellinApp::Shutdown()
{
    // The window first: it stores its position and lets go of the domain's
    // controller and player.
    delete FindMainWindow();
    if (mDomain) {
        mDomain->Finalize();
        mDomain.reset();
    }
    mHelpItemIndex = 0;
}
