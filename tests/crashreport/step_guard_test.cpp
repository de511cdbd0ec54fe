/*
 * Checks that RunGuarded runs a step and returns true when it finishes, or returns false with the
 * failure's Code and Address for a C++ throw, a hardware fault or a stack overflow, and leaves the
 * thread usable afterwards. Guards nest: an inner failure is caught by the inner guard and the
 * outer step goes on. When a step fails, the loader lock, heap lock and runtime heap it held are
 * given back and its TFaultRelease callbacks run, but those callbacks do not run when the step
 * completes. Composing the crash report runs its parts as guarded steps, so a fault ends the
 * report with a failure line or drops a single header line while keeping the rest.
 */
#include "crashreport/jovDisAsmSafeRead.h"
#include "crashreport/jovStepGuard.h"
#include "crashreport/report/jovExceptReport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

// constexpr so it can initialize the constinit settings below; the freeze timeout is 0 and the
// exception box is off.
constexpr jov::CrashSettings GuardSettings() {
    jov::CrashSettings settings;
    settings.FreezeTimeout = 0;
    settings.ShowExceptionBox = false;
    return settings;
}

} // namespace

constinit const jov::CrashSettings jov::ProgramCrashSettings = GuardSettings();

namespace {

// Address 0x20 lies in the lowest 64 KB, which Windows never maps, so any access faults; the
// volatile pointer keeps the compiler from seeing or removing the access.
volatile int* volatile badPointer = reinterpret_cast<int*>(0x20);
volatile int zero = 0;

__attribute__((noinline)) void WriteThroughBadPointer() {
    *badPointer = 1;
}

void ThrowLanguageException() {
    throw std::runtime_error("step failed");
}

void ReadInForeignModule() {
    using Length = size_t(__cdecl*)(const char*);
    const auto length = reinterpret_cast<Length>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "strlen")));
    // Passing the bad pointer to strlen faults inside msvcrt.dll, so the failure's Address lies in
    // that module.
    zero = static_cast<int>(length(reinterpret_cast<const char*>(0x20)));
}

void DivideByZero() {
    int quotient = 1;
    // cltd sign-extends eax into edx and idivl divides by the run-time zero, raising the integer
    // divide fault that C++ division code could have optimized away.
    __asm__ volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(int(zero)) : "edx");
    zero = quotient;
}

void IllegalInstruction() {
    __asm__ volatile("ud2");
}

void InPageError() {
    // Raised with no parameters, so the test checks only the code, not where it happened.
    RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 0, nullptr);
}

// Volatile and far too deep, so the recursion ends only by overflowing the stack.
volatile int deepest = 0x7FFFFFFF; // far beyond any stack

__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    // Adding frame[0] after the call keeps the call from being a tail call, so every level keeps
    // its 4 KB frame.
    return depth < deepest ? Recurse(depth + 1) + frame[0] : 0;
}

void OverflowTheStack() {
    zero = Recurse(0);
}

// The image (or other allocation) that holds an address.
const void* AllocationOf(uint32_t address) {
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region);
    return region.AllocationBase;
}

struct Failure {
    bool completed;
    jov::TStepFailure failure;
};

Failure RunStep(void (*step)()) {
    Failure result;
    result.completed = jov::RunGuarded([&] { step(); }, result.failure);
    return result;
}

// Overflows the stack three times on the same thread, writing each result into the caller's
// vector.
DWORD WINAPI RunOnSmallStack(void* parameter) {
    auto& failures = *static_cast<std::vector<Failure>*>(parameter);
    for (Failure& failure : failures) failure = RunStep(OverflowTheStack);
    return 0;
}

TEST(StepGuard, EveryKindOfFailureReturnsToTheGuard) {
    // The allocation that holds this test's own code, the expected place of faults raised here.
    const void* self = AllocationOf(reinterpret_cast<uint32_t>(&DivideByZero));
    const struct {
        const char* name;
        void (*step)();
        DWORD code;
        const void* where; // the image the failure is in; nil: not checked
    } cases[] = {
        {"C++ throw", ThrowLanguageException, 0, nullptr},
        {"access violation", WriteThroughBadPointer, EXCEPTION_ACCESS_VIOLATION, self},
        {"access violation in a foreign module", ReadInForeignModule, EXCEPTION_ACCESS_VIOLATION,
         GetModuleHandleA("msvcrt.dll")},
        {"divide", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, self},
        {"illegal instruction", IllegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION, self},
        {"in-page error", InPageError, EXCEPTION_IN_PAGE_ERROR, nullptr},
        {"stack fault", OverflowTheStack, EXCEPTION_STACK_OVERFLOW, self},
    };
    for (const auto& c : cases) {
        const Failure result = RunStep(c.step);
        EXPECT_FALSE(result.completed) << c.name;
        EXPECT_EQ(c.code, result.failure.Code) << c.name;
        // A null `where` skips the place check, as for a C++ throw whose Code is 0.
        if (c.where) {
            EXPECT_EQ(c.where, AllocationOf(result.failure.Address)) << c.name;
        }
    }
    // The thread goes on as before: the guard left nothing on its handler chain.
    EXPECT_TRUE(RunStep([] {}).completed);
}

TEST(StepGuard, AThreadSurvivesOneStackOverflowAfterAnother) {
    std::vector<Failure> failures(3);
    // A 256 KB stack reservation makes each overflow come quickly.
    HANDLE thread = CreateThread(nullptr, 256 * 1024, RunOnSmallStack, &failures,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_TRUE(thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000));
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    // Exit code 0 means the thread returned normally after three overflows in a row.
    EXPECT_EQ(0u, code);
    for (const Failure& failure : failures) {
        EXPECT_FALSE(failure.completed);
        EXPECT_EQ(DWORD(EXCEPTION_STACK_OVERFLOW), failure.failure.Code);
    }
}

TEST(StepGuard, ForeignCodeKeepsTheExceptionsItHandlesItself) {
    BOOL bad = FALSE;
    jov::TStepFailure failure;
    EXPECT_TRUE(jov::RunGuarded(
        [&] {
            // IsBadReadPtr and OutputDebugStringA raise and handle exceptions of their own; the
            // guard must leave those alone, so the step completes and `bad` is true.
            bad = IsBadReadPtr(const_cast<int*>(badPointer), sizeof(int));
            OutputDebugStringA("a step may write debug output");
        },
        failure));
    EXPECT_TRUE(bad);
}

TEST(StepGuard, GuardsNest) {
    jov::TStepFailure outer, inner;
    bool innerCompleted = true, afterInner = false;
    EXPECT_TRUE(jov::RunGuarded(
        [&] {
            // The inner fault is caught by the inner guard alone, and the outer step carries on
            // past it.
            innerCompleted = jov::RunGuarded([] { WriteThroughBadPointer(); }, inner);
            afterInner = true;
        },
        outer));
    EXPECT_FALSE(innerCompleted);
    EXPECT_TRUE(afterInner);
    EXPECT_EQ(DWORD(EXCEPTION_ACCESS_VIOLATION), inner.Code);

    EXPECT_FALSE(jov::RunGuarded(
        [&] {
            // A completed inner guard does not stop the outer guard from catching a later fault.
            innerCompleted = jov::RunGuarded([] {}, inner);
            WriteThroughBadPointer();
        },
        outer));
    EXPECT_TRUE(innerCompleted);
    EXPECT_EQ(DWORD(EXCEPTION_ACCESS_VIOLATION), outer.Code);
}

CRITICAL_SECTION* LoaderLock() {
    // Reads the loader lock pointer from the process environment block at PebLoaderLockOffset.
    return *reinterpret_cast<CRITICAL_SECTION**>(jov::PebPointer() + jov::PebLoaderLockOffset);
}

struct Probe {
    HANDLE mutex;
    bool heap = false, runtimeHeap = false, loaderLock = false, mutexFree = false;
};

// What another thread can have within a second.
DWORD WINAPI TakeEverything(void* parameter) {
    auto& probe = *static_cast<Probe*>(parameter);
    probe.mutexFree = WaitForSingleObject(probe.mutex, 1000) == WAIT_OBJECT_0;
    if (probe.mutexFree) ReleaseMutex(probe.mutex);
    probe.heap = HeapLock(GetProcessHeap()) && HeapUnlock(GetProcessHeap());
    void* block = malloc(64);
    free(block);
    probe.runtimeHeap = true;
    probe.loaderLock = TryEnterCriticalSection(LoaderLock());
    if (probe.loaderLock) LeaveCriticalSection(LoaderLock());
    return 0;
}

TEST(StepGuard, WhatTheFailedStepHeldIsGivenBack) {
    Probe probe;
    probe.mutex = CreateMutexA(nullptr, FALSE, nullptr);
    // Entry count after this is 1; the step's own entry raises it to 2 and the guard takes it back
    // to 1, so the TryEnter makes 2 and the two leaves below bring it to 0.
    EnterCriticalSection(LoaderLock()); // held before the step: stays held
    jov::TStepFailure failure;
    bool released = false;
    EXPECT_FALSE(jov::RunGuarded(
        [&] {
            EnterCriticalSection(LoaderLock());
            HeapLock(GetProcessHeap());
            WaitForSingleObject(probe.mutex, INFINITE);
            // A mutex can only be released by its owning thread, so the release has to run on this
            // thread when the step fails.
            jov::TFaultRelease release([](void* mutex) { ReleaseMutex(mutex); }, probe.mutex);
            jov::TFaultRelease flag([](void* done) { *static_cast<bool*>(done) = true; }, &released);
            WriteThroughBadPointer();
        },
        failure));
    EXPECT_TRUE(released);
    EXPECT_TRUE(TryEnterCriticalSection(LoaderLock()));
    LeaveCriticalSection(LoaderLock());
    LeaveCriticalSection(LoaderLock());

    HANDLE thread = CreateThread(nullptr, 0, TakeEverything, &probe, 0, nullptr);
    ASSERT_TRUE(thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000)) << "a lock of the failed step is still held";
    CloseHandle(thread);
    CloseHandle(probe.mutex);
    EXPECT_TRUE(probe.mutexFree);
    EXPECT_TRUE(probe.heap);
    EXPECT_TRUE(probe.runtimeHeap);
    EXPECT_TRUE(probe.loaderLock);

    // A release of a step that completed is not run.
    released = false;
    // The step completes, so its registered release is not run.
    EXPECT_TRUE(jov::RunGuarded(
        [&] { jov::TFaultRelease flag([](void* done) { *static_cast<bool*>(done) = true; }, &released); },
        failure));
    EXPECT_FALSE(released);
}

TEST(StepGuard, AFaultInsideACatchLeavesNoExceptionBehind) {
    jov::TStepFailure failure;
    EXPECT_FALSE(jov::RunGuarded(
        [] {
            try {
                throw std::runtime_error("handled");
            } catch (const std::exception&) {
                // The fault happens while a C++ exception is being handled; after the guard, no
                // caught or in-flight exception may remain on the thread.
                WriteThroughBadPointer();
            }
        },
        failure));
    EXPECT_EQ(0, std::uncaught_exceptions());
    EXPECT_FALSE(std::current_exception());
}

// Shaped as a disassembly callback; it writes text and then faults, so "never seen" must not reach
// the report.
void FaultingDisassembly(const void*, std::string& text, const void*, int, bool, jov::TFunctionInfo&) {
    text = "never seen";
    WriteThroughBadPointer();
}

// Points into the unmapped lowest 64 KB, so reading the version through it faults.
const std::string* const badVersion = reinterpret_cast<const std::string*>(0x30);

TEST(Report, AFailingStepEndsTheReportWithTheFailureLineAndKeepsWhatWasComposed) {
    // The running settings are changed for the test and restored from `saved` at the end.
    jov::CrashSettings& settings = jov::RunningSettings();
    const jov::CrashSettings saved = settings;
    settings.ListHardware = false;
    const std::string failureLine = "\r\n\r\nAn exception occurred during composing the bug report. $";
    const struct {
        const char* name;
        jov::TDisassemblyProc disassembly;
        std::vector<const char*> kept, lost;
    } cases[] = {
        {"in the disassembly",
         FaultingDisassembly,
         {"date/time         : ", "exception message : The application seems to be frozen.",
          "\r\n\r\nmain thread ($", "\r\n\r\nmodules:\r\n"},
         {"disassembling:", "never seen"}},
    };
    for (const auto& c : cases) {
        settings.DisassemblyProc = c.disassembly;
        std::string text;
        jov::ComposeCrashReport(true, nullptr, nullptr, 0, nullptr, nullptr, false, text);
        const size_t line = text.rfind(failureLine);
        ASSERT_NE(std::string::npos, line) << c.name << "\n" << text;
        // The failure's address follows, and nothing after it.
        const std::string address = text.substr(line + failureLine.size());
        // Only lowercase hex digits follow the failure line, so the report ends with the failure's
        // address.
        EXPECT_EQ(std::string::npos, address.find_first_not_of("0123456789abcdef")) << c.name << address;
        for (const char* part : c.kept)
            EXPECT_NE(std::string::npos, text.find(part)) << c.name << ": " << part;
        for (const char* part : c.lost)
            EXPECT_EQ(std::string::npos, text.find(part)) << c.name << ": " << part;
    }
    settings = saved;
}

TEST(Report, AHeaderSourceThatFaultsLosesItsOwnLineOnly) {
    jov::CrashSettings& settings = jov::RunningSettings();
    const jov::CrashSettings saved = settings;
    settings.ListHardware = false;
    const std::string givenVersion = "4.5.6 test";
    const std::vector<const char*> header = {
        "date/time         : ", "computer name     : ", "operating system  : ", "exec. date/time   : ",
        "jovExcept version : 2.7c\r\n"};
    const struct {
        const char* name;
        const std::string* version;
        bool versionLine;
    } cases[] = {{"a version given", &givenVersion, true}, {"a version that faults", badVersion, false}};
    for (const auto& c : cases) {
        // A valid version adds its line; the faulting pointer must drop that line alone and raise
        // no report failure.
        settings.VersionVariable = c.version;
        std::string text;
        jov::ComposeCrashReport(true, nullptr, nullptr, 0, nullptr, nullptr, false, text);
        for (const char* part : header)
            EXPECT_NE(std::string::npos, text.find(part)) << c.name << ": " << part;
        EXPECT_EQ(c.versionLine, text.find("version           : 4.5.6 test\r\n") != std::string::npos)
            << c.name;
        EXPECT_EQ(c.versionLine, text.find("\r\nversion ") != std::string::npos) << c.name << "\n" << text;
        // The rest of the report follows whole.
        EXPECT_NE(std::string::npos, text.find("\r\n\r\nmodules:\r\n")) << c.name;
        EXPECT_EQ(std::string::npos, text.find("An exception occurred during composing")) << c.name;
    }
    settings = saved;
}

} // namespace
