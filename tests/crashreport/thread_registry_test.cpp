/*
 * Tests the crash reporter's thread bookkeeping on Windows. It checks that two ways of listing the
 * process's threads agree, and that new threads are recorded with their creating thread and
 * creator address until their routine returns. It checks that the executable's CreateThread
 * imports lead to the hook until restored, and that modules are listed in address order. It also
 * checks that a pause holds only threads present when it began, keeps the program's own
 * suspensions, and gives up on threads it cannot stop in time. Busy supplies threads whose
 * progress can be watched, and some tests use the list mutex and the windowing probe thread kept
 * by the library.
 */
#include "crashreport/catching/jovExceptThreadHook.h"
#include "crashreport/catching/jovExceptThreads.h"
#include "crashreport/catching/jovExceptWindowingProbe.h"
#include "crashreport/core/ImportTable.h"
#include "crashreport/jovExceptState.h"
#include "crashreport/jovTools.h"
#include "crashreport/jovTypes.h"
#include "crashreport/tracing/jovMapFile.h"

#include <gtest/gtest.h>

#include <process.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>

// Built at compile time so the constinit definition below needs no dynamic initializer; reports
// are returned and FreezeTimeout is 0 for these tests.
constexpr jov::CrashSettings RegistrySettings() {
    jov::CrashSettings settings;
    settings.ReturnReport = true;
    settings.FreezeTimeout = 0;
    return settings;
}
// Defines the program-wide settings object declared by the library; constinit makes it
// constant-initialized, so it already holds these values when any code run during static
// initialization reads it.
constinit const jov::CrashSettings jov::ProgramCrashSettings = RegistrySettings();

namespace {

// Counts for as long as it is let run, until told to stop.
struct Busy {
    // Incremented once per loop pass; running() watches it for movement, so a held thread shows as
    // a frozen count.
    std::atomic<long> count{0};
    std::atomic<bool> stop{false};
    // Handle and id stay zero until start(); the destructor joins only when a handle exists.
    HANDLE thread = nullptr;
    DWORD id = 0;

    static DWORD WINAPI Run(void* self) {
        auto* busy = static_cast<Busy*>(self);
        while (!busy->stop) {
            ++busy->count;
            Sleep(1);
        }
        return 0;
    }
    // Starts the thread at once, not suspended; CreateThread fills id, which is what the registry
    // and pause functions are queried with.
    void start() { thread = CreateThread(nullptr, 0, Run, this, 0, &id); }
    // True when the count moves within a second.
    bool running() {
        // Samples the count, then polls it 100 times 10 ms apart: any change means the thread got
        // CPU time, and no change across about a second counts as held.
        const long before = count;
        for (int i = 0; i < 100; ++i) {
            if (count != before) return true;
            Sleep(10);
        }
        return false;
    }
    ~Busy() {
        // Set before resuming so the thread leaves its loop as soon as it runs again.
        stop = true;
        if (thread) {
            // Lifts one suspension in case a test left the thread suspended; otherwise the
            // infinite wait below would never return.
            ResumeThread(thread);
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
    }
};

// Returns the import address table cell of the module whose current value equals routine, or
// nullptr. It reads the import tables from the mapped image over SizeOfImage bytes, then walks
// each table's Count cells from its Rva, stepping 4 bytes per cell, one pointer each in this
// 32-bit build.
const void* CellHolding(HMODULE module, const void* routine) {
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_NT_HEADERS* headers = jov::ImageNtHeaders(module);
    const jov::ImportTables tables =
        jov::ReadImportTables(std::span<const uint8_t>(base, headers->OptionalHeader.SizeOfImage));
    for (const jov::ImportAddressTable& table : tables.Tables)
        for (uint32_t i = 0; i < table.Count; ++i) {
            const auto* cell = reinterpret_cast<void* const*>(base + table.Rva + 4 * i);
            if (*cell == routine) return cell;
        }
    return nullptr;
}

// Does nothing, so the test can see its record vanish as soon as it returns.
DWORD WINAPI ReturnAtOnce(void*) {
    return 0;
}

// Filled by a thread about itself: recorded is what ThreadNodeOf returned while the thread still
// ran, info its entry.
struct SeenFromInside {
    bool recorded = false;
    jov::ThreadNode info;
};

// Looks up its own entry from inside the thread, because the entry is gone once the routine
// returns.
unsigned __stdcall LookUpSelf(void* p) {
    auto& seen = *static_cast<SeenFromInside*>(p);
    seen.recorded = jov::ThreadNodeOf(GetCurrentThreadId(), seen.info);
    return 0;
}

// held is signalled once the list mutex is owned; release lets the holder give it back before its
// 2500 ms timeout.
struct Holder {
    HANDLE held, release;
};

// Owns the crash state's thread list mutex until release is set or 2500 ms pass, so suspension
// attempts made meanwhile find the list locked.
DWORD WINAPI HoldTheList(void* p) {
    auto* holder = static_cast<Holder*>(p);
    WaitForSingleObject(jov::CrashState().Block->ThreadListMutex, INFINITE);
    SetEvent(holder->held);
    WaitForSingleObject(holder->release, 2500);
    ReleaseMutex(jov::CrashState().Block->ThreadListMutex);
    return 0;
}

} // namespace

// Two extra threads make both lists hold more than the main thread; sorting removes order
// differences before comparing, and the current thread and both workers must appear.
TEST(ThreadList, TheSystemListAndTheToolhelpListAgree) {
    Busy a, b;
    a.start();
    b.start();
    std::vector<DWORD> bySystem = jov::ListProcessThreadsBySystem();
    std::vector<DWORD> byToolhelp = jov::ListProcessThreadsByToolhelp();
    std::sort(bySystem.begin(), bySystem.end());
    std::sort(byToolhelp.begin(), byToolhelp.end());
    EXPECT_EQ(bySystem, byToolhelp);
    for (DWORD id : {GetCurrentThreadId(), a.id, b.id})
        EXPECT_NE(std::find(bySystem.begin(), bySystem.end(), id), bySystem.end());
}

// The creator address is only stored and read back. Renaming must keep class and creator; naming
// an unknown id must neither add it nor disturb other entries; an empty name on a known thread
// removes its entry.
TEST(ThreadRegistry, NamingKeepsCreatorAndClassAndUnknownThreadsChangeNothing) {
    Busy busy;
    busy.start();
    void* creator = reinterpret_cast<void*>(0x401234);
    jov::RecordThreadInfo(busy.id, busy.thread, nullptr, GetCurrentThreadId(), creator, "TWorker");
    jov::SetThreadName(busy.id, "renamed");
    jov::ThreadNode info;
    ASSERT_TRUE(jov::ThreadNodeOf(busy.id, info));
    EXPECT_EQ(info.Name, "renamed");
    EXPECT_EQ(info.ClassName, "TWorker");
    EXPECT_EQ(info.CreatorAddress, reinterpret_cast<uint32_t>(creator));
    EXPECT_EQ(info.CreatorThreadId, GetCurrentThreadId());
    jov::SetThreadName(0x7ffffff0, "");
    EXPECT_TRUE(jov::ThreadNodeOf(busy.id, info));
    EXPECT_FALSE(jov::ThreadNodeOf(0x7ffffff0, info));
    jov::SetThreadName(busy.id, "");
    EXPECT_FALSE(jov::ThreadNodeOf(busy.id, info));
    // No thread, no handle: a name alone records nothing.
    jov::SetThreadName(0x7ffffff0, "ghost");
    EXPECT_FALSE(jov::ThreadNodeOf(0x7ffffff0, info));
}

TEST(ThreadRegistry, PlainAndRuntimeThreadsAreRecordedUntilTheyReturn) {
    DWORD id = 0;
    // Created suspended so the entry can be inspected before the routine runs and returns.
    HANDLE thread = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, CREATE_SUSPENDED, &id);
    ASSERT_TRUE(thread);
    // Asked for suspended: it stays suspended, and is recorded meanwhile, with this function as creator.
    EXPECT_EQ(WaitForSingleObject(thread, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    jov::ThreadNode info;
    EXPECT_TRUE(jov::ThreadNodeOf(id, info));
    EXPECT_EQ(info.CreatorThreadId, GetCurrentThreadId());
    jov::AddressInfo where;
    // The recorded creator address must resolve to this test's own function.
    EXPECT_TRUE(jov::GetAddressInfo(uintptr_t(info.CreatorAddress), where));
    EXPECT_NE(where.publicName.find("PlainAndRuntimeThreadsAreRecordedUntilTheyReturn"), std::string::npos)
        << where.publicName;
    ResumeThread(thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_FALSE(jov::ThreadNodeOf(id, info)) << "the wrapper removes the entry when the routine returns";

    // Through the C runtime: another module's CreateThread import.
    SeenFromInside seen;
    // The thread looks itself up before returning, since its entry goes once it returns; a nonzero
    // creator address and an empty class name are expected.
    auto* runtime = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, LookUpSelf, &seen, 0, nullptr));
    ASSERT_TRUE(runtime);
    WaitForSingleObject(runtime, INFINITE);
    CloseHandle(runtime);
    EXPECT_TRUE(seen.recorded);
    EXPECT_NE(seen.info.CreatorAddress, 0u);
    EXPECT_TRUE(seen.info.ClassName.empty());
}

// Not inlined: the creator address must fall inside this function.
__attribute__((noinline)) void RunStdThread(SeenFromInside& seen) {
    // The lambda runs on the new thread and reads its own entry; join makes seen complete before
    // the caller checks it.
    std::thread([&seen] { seen.recorded = jov::ThreadNodeOf(GetCurrentThreadId(), seen.info); }).join();
}

TEST(ThreadRegistry, AStdThreadIsCreatedByTheCodeThatMadeIt) {
    // The runtime's thread start (the library's thread class, the threads library, the C runtime) is
    // passed over: the creator is the user's code.
    SeenFromInside seen;
    RunStdThread(seen);
    ASSERT_TRUE(seen.recorded);
    // The creator must be the thread that called RunStdThread, and the address must resolve to
    // RunStdThread itself rather than to the thread library's code.
    EXPECT_EQ(seen.info.CreatorThreadId, GetCurrentThreadId());
    jov::AddressInfo where;
    EXPECT_TRUE(jov::GetAddressInfo(uintptr_t(seen.info.CreatorAddress), where));
    EXPECT_EQ(where.publicName, "RunStdThread");
}

TEST(ThreadRegistry, ImportsLeadToTheHookUntilRestored) {
    // Taken from kernel32's export table, so it is the real routine whatever the executable's
    // import cells hold.
    const void* real =
        reinterpret_cast<const void*>(jov::ExportByName(GetModuleHandleA("kernel32.dll"), "CreateThread"));
    const void* hook = reinterpret_cast<const void*>(&jov::HookedCreateThread);
    const HMODULE exe = GetModuleHandleA(nullptr);
    // Hook present and real routine absent at the start shows the imports were patched before the
    // test; restoring swaps them, and patching again puts the hook back so later tests still
    // record threads.
    EXPECT_NE(CellHolding(exe, hook), nullptr);
    EXPECT_EQ(CellHolding(exe, real), nullptr);
    jov::RestoreCreateThreadImports();
    EXPECT_EQ(CellHolding(exe, hook), nullptr);
    EXPECT_NE(CellHolding(exe, real), nullptr);
    jov::PatchCreateThreadImports();
    EXPECT_NE(CellHolding(exe, hook), nullptr);
}

TEST(ModuleList, OurProgramAndKernel32InAddressOrder) {
    // Lists modules with versions; handles must ascend, and the executable's folder is kept
    // without a trailing backslash.
    const std::vector<jov::TModuleEntry> modules = jov::ListProcessModules(true);
    ASSERT_FALSE(modules.empty());
    EXPECT_TRUE(std::is_sorted(modules.begin(), modules.end(),
                               [](const auto& a, const auto& b) { return a.Handle < b.Handle; }));
    auto find = [&](HMODULE handle) {
        return std::find_if(modules.begin(), modules.end(),
                            [&](const auto& m) { return m.Handle == handle; });
    };
    const auto exe = find(GetModuleHandleA(nullptr));
    ASSERT_NE(exe, modules.end());
    EXPECT_EQ(exe->FileName, "thread_registry_test.exe");
    EXPECT_FALSE(exe->Folder.empty());
    EXPECT_NE(exe->Folder.back(), '\\');
    const auto kernel = find(GetModuleHandleA("kernel32.dll"));
    ASSERT_NE(kernel, modules.end());
    // Lowercased on a copy, so the comparison ignores the case in which the name is reported;
    // listing with false leaves Version empty.
    EXPECT_EQ(CharLowerA(std::string(kernel->FileName).data()), std::string("kernel32.dll"));
    EXPECT_FALSE(kernel->Version.empty());
    EXPECT_TRUE(jov::ListProcessModules(false).front().Version.empty());
}

TEST(ThreadPause, AThreadHoldingTheListIsNotSuspended) {
    // Started first: creating a thread records it, which waits for the list.
    Busy busy;
    busy.start();
    // The list mutex is held for 2.5 s by another thread: suspension gives up after 2 s.
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Holder holder{held, release};
    HANDLE thread = CreateThread(nullptr, 0, HoldTheList, &holder, 0, nullptr);
    ASSERT_TRUE(thread);
    // Waits until the holder owns the mutex, so the first suspension attempt surely meets a locked
    // list.
    WaitForSingleObject(held, INFINITE);
    HANDLE target = jov::OpenThreadById(busy.id, THREAD_SUSPEND_RESUME);
    // Refused while the list is locked, and the thread keeps counting; once the holder has let go,
    // the same call succeeds and the count stops.
    EXPECT_FALSE(jov::SuspendThreadGuarded(target));
    EXPECT_TRUE(busy.running());
    SetEvent(release);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_TRUE(jov::SuspendThreadGuarded(target));
    EXPECT_FALSE(busy.running());
    // Undoes the successful suspension so Busy's destructor can end the thread.
    ResumeThread(target);
    CloseHandle(target);
    CloseHandle(thread);
    CloseHandle(held);
    CloseHandle(release);
}

TEST(ThreadPause, ThreadsOfOurCodeStandStillAndThreadsStartedMeanwhileAreLeftAlone) {
    Busy before;
    before.start();
    // Must already be counting, so its later stop is due to the pause.
    ASSERT_TRUE(before.running());
    jov::PauseOtherThreads(true, true);
    EXPECT_FALSE(before.running());
    Busy meanwhile;
    meanwhile.start();
    // Ending the pause lets before run again; meanwhile, started while the pause was on, was never
    // held.
    jov::PauseOtherThreads(false, true);
    EXPECT_TRUE(before.running());

    // The second pause holds before again but leaves meanwhile running; pauses with false as
    // second argument still hold and release before, and the test ends on a release with true so
    // no thread stays held.
    jov::PauseOtherThreads(true, true);
    EXPECT_FALSE(before.running());
    EXPECT_TRUE(meanwhile.running()) << "started during the last pause";
    jov::PauseOtherThreads(false, false);
    EXPECT_TRUE(before.running()) << "let go for the clipboard or a mail program";
    jov::PauseOtherThreads(true, false);
    EXPECT_FALSE(before.running());
    jov::PauseOtherThreads(false, true);
    EXPECT_TRUE(before.running());

    // Once it ended, a later pause may hold a thread with its id again.
    meanwhile.stop = true;
    WaitForSingleObject(meanwhile.thread, INFINITE);
    // Once meanwhile has ended, pruning drops its record so a later pause can hold a new thread
    // that reuses its id.
    jov::PruneEndedThreads();
}

TEST(ThreadPause, APauseLeftBehindIsEndedByTheNextAndTheProgramsOwnSuspensionStays) {
    Busy held, suspendedByProgram;
    held.start();
    suspendedByProgram.start();
    // Suspended in its loop, not while it starts up inside the loader or a heap.
    ASSERT_TRUE(suspendedByProgram.running());
    // A previous count of 0 shows it was running; the program's own suspension count is now one.
    ASSERT_EQ(SuspendThread(suspendedByProgram.thread), 0u);
    jov::PauseOtherThreads(true, true);
    EXPECT_FALSE(held.running());
    // A report whose worker was lost never ended its pause; the next report's pause begins anew.
    jov::PauseOtherThreads(true, true);
    EXPECT_FALSE(held.running());
    jov::PauseOtherThreads(false, true);
    EXPECT_TRUE(held.running());
    // Still frozen after the release: the pause lifted only the suspensions it made itself.
    EXPECT_FALSE(suspendedByProgram.running());
    EXPECT_EQ(ResumeThread(suspendedByProgram.thread), 1u) << "the program's own step, and no other";
}

TEST(ThreadPause, AWindowingSystemThatDoesNotAnswerCostsThePauseSecondsNotOneWaitPerThread) {
    // Whichever thread the pause holds, the windowing system does not answer, as when a held thread (or one
    // it waits for) is inside its locks: here the thread that asks it is held.
    DWORD probeId = 0;
    // Finds the thread the library uses to ask the windowing system; suspending it makes that
    // system unanswered for all four workers.
    for (DWORD id : jov::ListProcessThreads())
        if (jov::IsWindowingProbe(id)) probeId = id;
    ASSERT_NE(probeId, 0u);
    HANDLE probe = OpenThread(THREAD_SUSPEND_RESUME, FALSE, probeId);
    ASSERT_EQ(SuspendThread(probe), 0u);
    {
        Busy threads[4];
        for (Busy& busy : threads) busy.start();
        // All four workers are paused under one clock; were each to cost its own wait on the
        // windowing system, the total would grow with the thread count, whereas the test wants it
        // under 8000 ms with every worker left unheld and running.
        const DWORD start = GetTickCount();
        jov::PauseOtherThreads(true, true);
        const DWORD spent = GetTickCount() - start;
        EXPECT_LT(spent, 8000u);
        for (Busy& busy : threads) {
            EXPECT_FALSE(jov::IsHeldByPause(busy.id));
            EXPECT_TRUE(busy.running()) << "left to run rather than held inside the windowing system";
        }
        // Ended inside the scope, before the workers' destructors run and before the probe is
        // resumed.
        jov::PauseOtherThreads(false, true);
    }
    ResumeThread(probe);
    CloseHandle(probe);
}
