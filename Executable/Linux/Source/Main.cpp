// The program: the application object runs until the user quits. The
// status is 0, or 1 when the program could not start.

#include "Linux/Source/TrellinApp.h"
#include "SL/Linux/Hardware/AudioHardware.h"

int main(int argc, char** argv)
{
    // Sound goes to the system's default output through ALSA.
    AudioHardware::SelectBackend(AudioHardware::eBackendAlsa);
    bool started = false;
    {
        CTrellinApp application(argc, argv);
        application.Run();
        started = application.GetStartupFailure().empty();
    }
    // A start-up that failed has said why; the status tells the caller.
    return started ? 0 : 1;
}
