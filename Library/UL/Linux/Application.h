#pragma once

// The application object of the layer and the Qt side of the portable
// user-interface ring: InstallQtFactories makes message boxes, progress
// windows, the busy cursor and the state bitmaps real. The program calls it
// once its CApplication exists; tests call it after making a QApplication.

#include <cstdint>
#include <string>

#include <QApplication>

#include "UL/Com/Cursor.h"
#include "UL/Com/TextDialog.h"
#include "UL/Linux/Commander.h"

namespace UL {

// True when a widget application exists (windows can be shown).
bool HasWidgets();

// Installs the Qt message box, progress windows, cursor effect and picture
// loader into the portable ring's factories.
void InstallQtFactories();
// Back to the do-nothing defaults.
void UninstallQtFactories();

class CApplication : public QApplication, public CCommander {
public:
    CApplication(int& argc, char** argv);
    ~CApplication() override;

    // Runs the event loop; Initialize runs at its first turn. An exception
    // out of Initialize ends the loop. Returns the loop's exit code.
    int Run();
    virtual void Initialize() {}
    // Quit ends the loop; About shows the about box.
    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, bool& enabled) override;
    virtual void ShowAboutBox() {}
    // Ends the event loop.
    void DoQuit();

    // The last net of the exception barrier around every delivered event.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The message box on Qt.
class CQtAlertPresenter : public IAlertPresenter {
public:
    std::int32_t Alert(ITextDialog::EIcon icon, std::string const& heading, std::string const& text,
        CButtons const& buttons) override;
};

// The cursor on Qt: the busy and arrow cursors as application override
// cursors; nothing where there is no display.
class CQtCursorEffect : public ICursorEffect {
public:
    CQtCursorEffect();
    ~CQtCursorEffect() override;
    void ShowBusy(std::int32_t step) override;
    void ShowArrow() override;
    void ShowResource(std::int32_t resourceId) override;
    void Normalize() override;
    GT::CPointT<std::int32_t> GetGlobalMouse() const override;

private:
    void Show(int shape);
    bool mOverriding;
};

} // namespace UL
