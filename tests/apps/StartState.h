/*
 * Prints, under a caller-given label, one yes/no line per part of the crash reporter telling
 * whether it is running in this process: the thread-name mapping, the worker thread, the main
 * thread's handler window, the watchdog, the code-patch count, the CreateThread hook and the
 * runtime hooks.
 */
#pragma once
// What the crash reporter has started in this process, as lines of the crash programs' output.
#include "CrashApp.h"
#include "crashreport/CrashHook.h"
#include "crashreport/catching/jovExceptHooks.h"
#include "crashreport/catching/jovExceptLastChance.h"
#include "crashreport/catching/jovExceptPatch.h"
#include "crashreport/catching/jovExceptThreadHook.h"
#include "crashreport/catching/jovExceptWatchdog.h"
#include "crashreport/catching/jovExceptWorker.h"
#include "crashreport/core/CrashRequest.h"
#include "crashreport/jovToolsMsgHandlers.h"

#include <exception>
#include <string>

namespace startstate {

inline std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

// Returns 1 when a window exists for the thread id packed into the pointer, else 0; Say compares
// the thread's exit code with 1.
inline DWORD WINAPI FindMainHandlerWindow(void* mainThread) {
    // Asked from another thread: the window is then only found, never made.
    return jov::GetHandlerWindow(static_cast<DWORD>(reinterpret_cast<uintptr_t>(mainThread))) != nullptr;
}

inline bool MappingExists() {
    // Opening for read only succeeds if the process already created this named mapping; the handle
    // is closed at once.
    const std::string name = jov::CrashObjectName("jovExceptThreadNameBuf", GetCurrentProcessId());
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (mapping) CloseHandle(mapping);
    return mapping != nullptr;
}

inline bool FilterIsOurs() {
    // The filter can only be read by swapping it out, so the next line must restore it or the
    // check would remove it.
    LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    return filter == &jov::ThreadLastChanceHandler;
}

inline void Say(const std::string& when) {
    // Taken on the calling thread, because FindMainHandlerWindow runs on another thread with a
    // different id.
    const void* mainThread = reinterpret_cast<void*>(static_cast<uintptr_t>(GetCurrentThreadId()));
    crashapp::Say(when + " mapping: " + YesNo(MappingExists()));
    crashapp::Say(when + " worker: " + YesNo(jov::CrashWorkerThreadId() != 0));
    crashapp::Say(when + " handler window: " +
                  YesNo(crashapp::RunThread(FindMainHandlerWindow, const_cast<void*>(mainThread)) == 1));
    crashapp::Say(when + " watchdog: " + YesNo(jov::FreezeWatchdogThreadId() != 0));
    crashapp::Say(when + " code patches: " + std::to_string(jov::CodePatchCount()));
    // The import cell CreateThread is called through.
    crashapp::Say(
        when + " thread hook: " +
        YesNo(reinterpret_cast<void*>(&CreateThread) == reinterpret_cast<void*>(&jov::HookedCreateThread)));
    // Yes when any one of the three is in place.
    crashapp::Say(
        when + " runtime hooks: " +
        YesNo(FilterIsOurs() || jov::CatchPointHook || std::get_terminate() == &jov::TerminateReport));
}

} // namespace startstate
