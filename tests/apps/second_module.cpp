// A second module carrying the crash reporter shares the program's block: it counts itself in, creates no
// mutexes, leaves the main thread's name alone and hooks only its own thread creation. Unloaded (its
// stop runs under the loader lock), it leaves the block to the program, and its own threads (worker,
// probe, watchdog) end themselves: none is ended from outside, each leaves through the system's exit once
// the unload lets the loader lock go. Loaded and unloaded again while the program holds the loader lock,
// its threads cannot begin: the unload ends them, before they could begin in a module that is gone.
// EXPECT_EXIT_CODE 0
// EXPECT_LINE users before: 1
// EXPECT_LINE module loaded: yes
// EXPECT_LINE users with the module: 2
// EXPECT_LINE mutexes shared: yes
// EXPECT_LINE main thread named again: no
// EXPECT_LINE module's worker in the shared registry: yes
// EXPECT_LINE module's own thread creation hooked: yes
// EXPECT_LINE program's thread creation still leads to its own hook: yes
// EXPECT_LINE another module's thread creation left alone: yes
// EXPECT_LINE module's own threads begun: 3
// EXPECT_LINE users after the module: 1
// EXPECT_LINE module's own threads left through the system's exit: 3
// EXPECT_LINE module's own threads begun under the held lock: 0
// EXPECT_LINE module's own threads ended by the unload under the held lock: 3
// EXPECT_LINE block still in use: yes
#include "StartState.h"
#include "ThreadNotes.h"
#include "crashreport/catching/jovExceptThreads.h"
#include "crashreport/jovDisAsmSafeRead.h"
#include "crashreport/jovExceptState.h"

constinit const jov::CrashSettings jov::ProgramCrashSettings = crashapp::ConsoleSettings();

namespace {

template <class F> F Export(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string ModulePath(const char* name) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.rfind('\\') + 1) + name;
}

// The crash reporter's own threads, of every module that carries it.
std::vector<DWORD> OwnThreads() {
    std::vector<DWORD> own;
    for (DWORD id : jov::ListProcessThreads())
        if (jov::ThreadNameOf(id) == "-") own.push_back(id);
    return own;
}

// Those started since `before`, with a handle each.
std::vector<std::pair<DWORD, HANDLE>> OwnThreadsSince(const std::vector<DWORD>& before) {
    std::vector<std::pair<DWORD, HANDLE>> started;
    for (DWORD id : OwnThreads())
        if (std::find(before.begin(), before.end(), id) == before.end())
            started.push_back({id, OpenThread(SYNCHRONIZE, FALSE, id)});
    return started;
}

} // namespace

int main() {
    jov::TSharedProcessBlock* block = jov::CrashState().Block;
    crashapp::Say("users before: " + std::to_string(block->ReferenceCount));
    const DWORD mainThread = GetCurrentThreadId();
    jov::SetThreadName(mainThread, "renamed main");
    // Loaded after the program's start, which hooked the modules there were then.
    HMODULE plain = LoadLibraryA(ModulePath("crashapp_plain_module.dll").c_str());
    const auto plainCreateThread = Export<void* (*)()>(plain, "PlainModuleCreateThread");
    void* const plainCell = plainCreateThread ? plainCreateThread() : nullptr;
    const std::vector<DWORD> programsOwn = OwnThreads();
    HMODULE module = LoadLibraryA(ModulePath("crashapp_module.dll").c_str());
    using Query = DWORD(WINAPI*)();
    const auto mutex = Export<HANDLE(WINAPI*)()>(module, "ModuleThreadListMutex");
    const auto workerId = Export<Query>(module, "ModuleWorkerId");
    const auto hooked = Export<BOOL(WINAPI*)()>(module, "ModuleThreadHooked");
    crashapp::Say("module loaded: " + startstate::YesNo(module && mutex && workerId && hooked));
    if (!module || !mutex || !workerId || !hooked) return 1;
    crashapp::Say("users with the module: " + std::to_string(block->ReferenceCount));
    crashapp::Say("mutexes shared: " + startstate::YesNo(mutex() == block->ThreadListMutex));
    crashapp::Say("main thread named again: " +
                  startstate::YesNo(jov::ThreadNameOf(mainThread) != "renamed main"));
    const DWORD moduleWorker = workerId();
    crashapp::Say("module's worker in the shared registry: " +
                  startstate::YesNo(moduleWorker && jov::ThreadNameOf(moduleWorker) == "-"));
    crashapp::Say("module's own thread creation hooked: " + startstate::YesNo(hooked()));
    crashapp::Say("program's thread creation still leads to its own hook: " +
                  startstate::YesNo(reinterpret_cast<void*>(&CreateThread) ==
                                    reinterpret_cast<void*>(&jov::HookedCreateThread)));
    crashapp::Say("another module's thread creation left alone: " +
                  startstate::YesNo(plainCell && plainCreateThread() == plainCell));
    const auto modulesOwn = OwnThreadsSince(programsOwn);
    // Begun first: a thread the unload finds not yet begun cannot begin while the loader lock is held, and
    // is ended from outside.
    int begun = 0;
    for (const auto& [id, thread] : modulesOwn) begun += threadnotes::WaitAttached(id, 10000);
    crashapp::Say("module's own threads begun: " + std::to_string(begun));
    FreeLibrary(module);
    crashapp::Say("users after the module: " + std::to_string(block->ReferenceCount));
    int leftThroughExit = 0;
    for (const auto& [id, thread] : modulesOwn)
        leftThroughExit += threadnotes::LeftThroughExit(thread, id, 10000);
    crashapp::Say("module's own threads left through the system's exit: " + std::to_string(leftThroughExit));
    CRITICAL_SECTION* loaderLock =
        *reinterpret_cast<CRITICAL_SECTION**>(jov::PebPointer() + jov::PebLoaderLockOffset);
    EnterCriticalSection(loaderLock);
    module = LoadLibraryA(ModulePath("crashapp_module.dll").c_str());
    const auto unbegun = OwnThreadsSince(programsOwn);
    FreeLibrary(module);
    int ended = 0;
    for (const auto& [id, thread] : unbegun) ended += WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    LeaveCriticalSection(loaderLock);
    int begunUnderLock = 0;
    for (const auto& [id, thread] : unbegun) begunUnderLock += threadnotes::attached.Has(id);
    crashapp::Say("module's own threads begun under the held lock: " + std::to_string(begunUnderLock));
    crashapp::Say("module's own threads ended by the unload under the held lock: " + std::to_string(ended));
    jov::SetThreadName(mainThread, "main thread");
    crashapp::Say("block still in use: " + startstate::YesNo(startstate::MappingExists() &&
                                                             jov::ThreadNameOf(mainThread) == "main thread"));
    return 0;
}
