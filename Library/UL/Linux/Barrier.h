#pragma once

// The exception barrier. Every entry from Qt into project code (slots,
// event overrides, timers, dialog hooks) runs inside Guarded, so nothing the
// project code throws travels through Qt's event dispatch: the command in
// progress is abandoned and the program carries on. The application object
// adds a last net around every event it delivers.

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace UL {

class CExceptionBarrier {
public:
    // Records and reports an exception caught at the barrier.
    static void Caught(std::exception_ptr error);
    // How many exceptions were caught so far, and the text of the last one.
    static int CaughtCount();
    static std::string LastText();
    // Replaces the report (the default writes one line to standard error);
    // an empty function restores the default.
    static void SetReporter(std::function<void(std::string const&)> reporter);
};

// Runs the function; true when it returned, false when it threw (the
// exception has been caught and reported).
template <typename TFunction>
bool Guarded(TFunction&& function)
{
    try {
        std::forward<TFunction>(function)();
        return true;
    } catch (...) {
        CExceptionBarrier::Caught(std::current_exception());
        return false;
    }
}

} // namespace UL
