#pragma once

// Commands (menu items by number) travel up a chain of commanders: a window
// passes what it does not handle to its super commander, which ends at the
// application. Whether a command is enabled is asked the same way, whenever a
// menu is about to show and again just before a command is obeyed.

#include <cstdint>

namespace UL {

typedef std::int32_t CommandT;
typedef std::int32_t MessageT;
typedef std::int32_t PaneIDT;

constexpr CommandT kCommandAbout = 1;
constexpr CommandT kCommandQuit = 10;

class CCommander {
public:
    explicit CCommander(CCommander* superCommander = nullptr) : mSuperCommander(superCommander) {}
    virtual ~CCommander() {}

    // True when the command was handled; the default passes it up.
    virtual bool ObeyCommand(CommandT command, void* param);
    // Sets enabled; the default asks the super commander, and a command no
    // one knows is disabled.
    virtual void FindCommandStatus(CommandT command, bool& enabled);
    // Whether a subcommander (a window) may be removed; true by default.
    virtual bool AllowSubRemoval(CCommander* sub);

    // Obeys the command when it is enabled; true when it was handled.
    bool ProcessCommand(CommandT command, void* param = nullptr);
    bool IsCommandEnabled(CommandT command);

    CCommander* GetSuperCommander() const { return mSuperCommander; }
    void SetSuperCommander(CCommander* superCommander) { mSuperCommander = superCommander; }

private:
    CCommander* mSuperCommander;
};

} // namespace UL
