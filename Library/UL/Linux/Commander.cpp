/*
 * Passes commands and status questions up the super-commander chain by default; ProcessCommand
 * asks for the status first and obeys only an enabled command.
 */
#include "UL/Linux/Commander.h"

namespace UL {

bool CCommander::ObeyCommand(CommandT command, void* param)
{
    return mSuperCommander != nullptr && mSuperCommander->ObeyCommand(command, param);
}

void CCommander::FindCommandStatus(CommandT command, bool& enabled)
{
    // At the top of the chain no one knows the command, so it is reported disabled.
    if (mSuperCommander != nullptr)
        mSuperCommander->FindCommandStatus(command, enabled);
    else
        enabled = false;
}

bool CCommander::AllowSubRemoval(CCommander*)
{
    return true;
}

bool CCommander::ProcessCommand(CommandT command, void* param)
{
    if (!IsCommandEnabled(command))
        return false;
    return ObeyCommand(command, param);
}

bool CCommander::IsCommandEnabled(CommandT command)
{
    bool enabled = false;
    FindCommandStatus(command, enabled);
    return enabled;
}

} // namespace UL
