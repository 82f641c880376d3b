#pragma once

// The application object: it builds the sampler domain for the QX-310MK, the
// state bitmaps from the program's "Bitmap" folder, the Help item and the
// main window, answers About and Help, and at the end tears the main window
// and the domain down in that order.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "UL/Linux/Application.h"

namespace QX {
class CDomain;
} // namespace QX

namespace UL {
class CWindow;
} // namespace UL

class CMainWindow;
class CVolumes;
class IVolumeSource;

class CTrellinApp : public UL::CApplication {
public:
    // The about box's window resource, panes and OK message.
    static constexpr std::int16_t kAboutBoxResourceId = 1001;

    CTrellinApp(int& argc, char** argv);
    // Shut-down: the main window is deleted (its position stored), then the
    // domain is finalised (preferences stored) and released.
    ~CTrellinApp() override;

    // Start-up, run by the event loop's first turn. A start-up that cannot
    // show the main window with its pictures says why on standard error and,
    // where there is a display, in a box, and ends the event loop with
    // status 1.
    void Initialize() override;
    bool ObeyCommand(UL::CommandT command, void* param) override;
    void FindCommandStatus(UL::CommandT command, bool& enabled) override;
    void ShowAboutBox() override;

    void RegisterClasses();
    void SetVersionCaption(UL::CWindow* window);
    void OpenHelp();

    // The command of the Help item: the negative of (help menu id x 65536)
    // OR item index, as the framework numbers items of menus it does not own.
    static UL::CommandT ToHelpCommand(std::uint16_t helpItemIndex);
    UL::CommandT GetHelpCommand() const { return ToHelpCommand(mHelpItemIndex); }

    // The version text appended to the about box's caption.
    static char const* GetVersionString();

    QX::CDomain* GetDomain() const { return mDomain.get(); }
    // The main window, or null when none exists.
    CMainWindow* FindMainWindow() const;
    // The shut-down steps, also for tests that start the application more
    // than once in one process.
    void Shutdown();

    // The volumes the program offers: the mount table's, made with the
    // application; a test may give another source before Initialize.
    CVolumes& GetVolumes() const { return *mVolumes; }
    void UseVolumeSource(boost::shared_ptr<IVolumeSource> const& source);

    // Why the last start-up failed; empty when it did not.
    std::string const& GetStartupFailure() const { return mStartupFailure; }

private:
    void StartUp();
    void ReportStartupFailure();

    boost::shared_ptr<QX::CDomain> mDomain;
    std::unique_ptr<CVolumes> mVolumes;
    std::uint16_t mHelpItemIndex;
    std::string mStartupFailure;
};
