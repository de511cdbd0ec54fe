#pragma once
// The one place where a framework hands the crash reporter an exception it caught at its catch point.
// Free of dependencies on purpose: the framework includes this header and nothing else of the crash
// reporter, and the crash reporter sets the slot when it starts and clears it when it stops.
#include <exception>

namespace jov {

// True when the crash reporter took the exception over; false leaves it to the framework's own
// handling (the crash reporter is off, or the exception is one it does not report).
using TCatchPointHook = bool (*)(std::exception_ptr exception);

inline TCatchPointHook CatchPointHook = nullptr;

// Runs a window procedure's handling of one message (`handle` lets no C++ exception out). An operating-
// system exception raised in it (an access violation, a division by zero...) ends the handling and comes
// back as the exception object the catch point then receives; null when the handling completed. Unset while
// the crash reporter does not run: a fault then takes the system's own path.
using TMessageGuardHook = std::exception_ptr (*)(void (*handle)(void*), void* context);

inline TMessageGuardHook MessageGuardHook = nullptr;

} // namespace jov
