/*
 * Compiles the de_DE.UTF-8 locale with localedef into a scratch folder, points glibc at it through
 * LOCPATH and switches the whole process to it with setlocale. Each failure leaves mActive false
 * and a reason in mError. The destructor returns to the "C" locale.
 */
#include "GT/Com/DecimalCommaLocaleSupport.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "GT/Linux/ScratchFolderSupport.h"

extern char** environ;

namespace GTTest {

CDecimalCommaLocale::CDecimalCommaLocale() : mFolder(new CScratchFolder()), mActive(false)
{
    std::string const target = *mFolder / "de_DE.UTF-8";
    std::vector<std::string> arguments = {"localedef", "-i", "de_DE", "-f", "UTF-8", target};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // posix_spawnp wants writable char pointers, so they point into the strings of arguments,
        // which outlive argv here.
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);
    pid_t process = 0;
    if (posix_spawnp(&process, "localedef", nullptr, nullptr, argv.data(), environ) != 0) {
        mError = "localedef cannot be run (package locales)";
        return;
    }
    int status = 0;
    waitpid(process, &status, 0);
    // localedef exits with 1 for mere warnings; the locale's presence decides.
    setenv("LOCPATH", mFolder->Path().c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        mError = "the de_DE.UTF-8 locale cannot be made (package locales)";
        unsetenv("LOCPATH");
        return;
    }
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f", 0.5);
    // Printing 0.5 checks that the decimal separator really became a comma, not just that
    // setlocale succeeded.
    mActive = std::string(text) == "0,5";
    if (!mActive) {
        mError = std::string("the locale writes 0.5 as ") + text;
    }
}

CDecimalCommaLocale::~CDecimalCommaLocale()
{
    // The locale goes back to "C" before LOCPATH is dropped, so no later lookup uses the scratch
    // folder, which mFolder holds until after this body.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

} // namespace GTTest
