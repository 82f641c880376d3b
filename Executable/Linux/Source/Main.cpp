// The program: the application object runs until the user quits.

#include "Linux/Source/TrellinApp.h"
#include "SL/Linux/Hardware/AudioHardware.h"

int main(int argc, char** argv)
{
    // Sound goes to the system's default output through ALSA.
    AudioHardware::SelectBackend(AudioHardware::eBackendAlsa);
    {
        CTrellinApp application(argc, argv);
        application.Run();
    }
    return 0;
}
