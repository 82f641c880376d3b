/*
 * Keeps one process-wide record of exceptions stopped at the barrier: Caught counts each one,
 * stores its text and passes that text to the reporter or to standard error, and CaughtCount and
 * LastText read the record back.
 */
#include "UL/Linux/Barrier.h"

#include <cstdio>

#include "UL/Com/Exception.h"

namespace UL {

namespace {

struct CBarrierState {
    int count = 0;
    std::string last;
    std::function<void(std::string const&)> reporter;
};

CBarrierState& State()
{
    static CBarrierState sState;
    return sState;
}

std::string Describe(std::exception_ptr error)
{
    // Rethrowing is the only way to read what an exception_ptr holds; a null pointer skips the
    // rethrow and gives "no exception".
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (CException const& e) {
        return e.what();
    } catch (std::exception const& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
    return "no exception";
}

} // namespace

void CExceptionBarrier::Caught(std::exception_ptr error)
{
    CBarrierState& state = State();
    ++state.count;
    // The text is stored before reporting, so LastText holds it even when the reporter throws.
    state.last = Describe(error);
    try {
        if (state.reporter)
            state.reporter(state.last);
        else
            std::fprintf(stderr, "command abandoned: %s\n", state.last.c_str());
    } catch (...) {
        // A failing report must not undo the barrier.
    }
}

int CExceptionBarrier::CaughtCount()
{
    return State().count;
}

std::string CExceptionBarrier::LastText()
{
    return State().last;
}

void CExceptionBarrier::SetReporter(std::function<void(std::string const&)> reporter)
{
    State().reporter = reporter;
}

} // namespace UL
