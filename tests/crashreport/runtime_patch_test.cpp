/*
 * Checks that runtime patching and hooks can be applied and then undone. PatchJump, PatchCode and
 * PatchDword record each patch in a shared list that CodePatchCount reports and UndoCodePatches
 * reverts, so each test undoes what it patched and the count returns to zero. Installing the
 * runtime hooks is checked to replace the exception filter, terminate handler and catch-point
 * hook, and removing them is checked to give back what was set before. Two further tests check the
 * text made for an access-violation record and how ReadRegistryString reads string, binary, empty
 * and missing values.
 */
#include "crashreport/CrashHook.h"
#include "crashreport/DormantCrashSettings.h"
#include "crashreport/catching/jovExceptHooks.h"
#include "crashreport/catching/jovExceptLastChance.h"
#include "crashreport/catching/jovExceptPatch.h"
#include "crashreport/jovToolsHelpers.h"
#include "crashreport/jovTypes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <csignal>
#include <cstring>

// The program's crash settings constant, set at compile time through constinit.
constinit const jov::CrashSettings jov::ProgramCrashSettings = DormantCrashSettings();

namespace {

// noinline and the empty asm keep Original and Replacement as separate real functions that a patch
// can overwrite.
__attribute__((noinline)) int Original(int value) {
    __asm__ volatile("");
    return value + 1;
}
__attribute__((noinline)) int Replacement(int value) {
    __asm__ volatile("");
    return value * 100;
}
// A volatile function pointer forces a real call each time, so the compiler cannot fold
// callOriginal(3) into 4.
int (*volatile callOriginal)(int) = Original;

// Executable memory holding FF 25 and the address of a cell that holds `target`, as an import thunk.
struct Thunk {
    explicit Thunk(void* target) {
        memory = static_cast<uint8_t*>(VirtualAlloc(nullptr, 64, MEM_COMMIT, PAGE_EXECUTE_READWRITE));
        // The target sits in a cell at offset 16, apart from the jump's bytes at the start.
        void** cell = reinterpret_cast<void**>(memory + 16);
        *cell = target;
        memory[0] = 0xFF;
        memory[1] = 0x25;
        // Only four bytes of the cell's address are stored, which is the whole pointer on the
        // 32-bit build these tests assume.
        std::memcpy(memory + 2, &cell, 4);
    }
    ~Thunk() { VirtualFree(memory, 0, MEM_RELEASE); }
    uint8_t* memory;
};

LONG WINAPI SomeFilter(EXCEPTION_POINTERS*) {
    return EXCEPTION_CONTINUE_SEARCH;
}
// A second filter with its own address, so the test can tell which filter was restored.
LONG WINAPI OtherFilter(EXCEPTION_POINTERS*) {
    return EXCEPTION_CONTINUE_SEARCH;
}
void SomeTerminate() {
    std::abort();
}
void SomeAbortHandler(int) {}

// Returns the current protection of the page that holds the address.
DWORD Protection(const void* address) {
    MEMORY_BASIC_INFORMATION info;
    VirtualQuery(address, &info, sizeof info);
    return info.Protect;
}

} // namespace

TEST(RuntimePatch, JumpOnOwnFunctionAndThroughAThunk) {
    // Saved so the test can check that patching puts the page's protection back.
    const DWORD protection = Protection(reinterpret_cast<void*>(&Original));
    ASSERT_TRUE(jov::PatchJump(reinterpret_cast<void*>(&Original), reinterpret_cast<void*>(&Replacement)));
    // The call now lands in Replacement: 3 * 100 = 300.
    EXPECT_EQ(callOriginal(3), 300);
    EXPECT_EQ(Protection(reinterpret_cast<void*>(&Original)), protection);
    // The same jump again changes nothing and records nothing.
    EXPECT_FALSE(jov::PatchJump(reinterpret_cast<void*>(&Original), reinterpret_cast<void*>(&Replacement)));
    EXPECT_EQ(jov::CodePatchCount(), 1u);
    // Undo restores Original's bytes: 3 + 1 = 4.
    jov::UndoCodePatches();
    EXPECT_EQ(callOriginal(3), 4);

    Thunk thunk(reinterpret_cast<void*>(&Original));
    uint8_t before[6];
    std::memcpy(before, thunk.memory, 6);
    EXPECT_EQ(jov::FollowImportJumps(thunk.memory), reinterpret_cast<void*>(&Original));
    // Patching through the thunk patches its target and leaves the thunk's bytes alone: 5 * 100 =
    // 500 until undone.
    ASSERT_TRUE(jov::PatchJump(thunk.memory, reinterpret_cast<void*>(&Replacement)));
    EXPECT_EQ(std::memcmp(before, thunk.memory, 6), 0); // the thunk itself stays
    EXPECT_EQ(callOriginal(5), 500);
    jov::UndoCodePatches();
    EXPECT_EQ(callOriginal(5), 6);
    EXPECT_EQ(jov::CodePatchCount(), 0u);
}

TEST(RuntimePatch, UndoLeavesBytesChangedAgain) {
    // The page is execute-read only, so PatchCode must make it writable itself and put the
    // protection back, as checked below.
    auto* code = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_EXECUTE_READ));
    ASSERT_NE(code, nullptr);
    const uint8_t first[] = {1, 2, 3, 4};
    ASSERT_TRUE(jov::PatchCode(code, first, sizeof first));
    ASSERT_TRUE(jov::PatchDword(code + 8, 0x11223344));
    EXPECT_EQ(Protection(code), static_cast<DWORD>(PAGE_EXECUTE_READ));
    DWORD old;
    VirtualProtect(code, 4096, PAGE_READWRITE, &old);
    code[1] = 0x77; // somebody else patches over ours
    VirtualProtect(code, 4096, PAGE_EXECUTE_READ, &old);
    // Undo restores our bytes but leaves the one another writer changed: offset 1 stays 0x77,
    // while freshly committed memory gives back zeros elsewhere.
    jov::UndoCodePatches();
    const uint8_t kept[] = {1, 0x77, 3, 4};
    EXPECT_EQ(std::memcmp(code, kept, 4), 0);
    const uint8_t zeros[4] = {};
    EXPECT_EQ(std::memcmp(code + 8, zeros, 4), 0);
    // An address that cannot be read is no patch.
    EXPECT_FALSE(jov::PatchCode(nullptr, first, sizeof first));
    VirtualFree(code, 0, MEM_RELEASE);
}

TEST(RuntimeHooks, RemovingRestoresWhatWasThere) {
    // The previous filter, terminate handler and SIGABRT handler are set first, so removal can be
    // checked to restore them.
    SetUnhandledExceptionFilter(SomeFilter);
    std::set_terminate(SomeTerminate);
    std::signal(SIGABRT, SomeAbortHandler);
    ASSERT_TRUE(jov::InstallRuntimeHooks());
    EXPECT_EQ(std::get_terminate(), &jov::TerminateReport);
    EXPECT_EQ(jov::CatchPointHook, &jov::CatchPointReport);
    // Code that installs a filter later does not displace ours; its filter is the one restored.
    EXPECT_EQ(SetUnhandledExceptionFilter(OtherFilter), &SomeFilter);
    jov::UndoCodePatches();
    jov::RemoveRuntimeHooks();
    // Removal gives back OtherFilter, the filter set last while the hooks were in place, not
    // SomeFilter.
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), &OtherFilter);
    EXPECT_EQ(std::get_terminate(), &SomeTerminate);
    EXPECT_EQ(std::signal(SIGABRT, SIG_DFL), &SomeAbortHandler);
    EXPECT_EQ(jov::CatchPointHook, nullptr);
}

TEST(LastChance, AccessViolationTextsOfARecord) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*>(&Original);
    record.NumberParameters = 2;
    // For an access violation, 8 in the first parameter means execution; the second is the
    // address, which appears as $1234 in the text.
    record.ExceptionInformation[0] = 8;
    record.ExceptionInformation[1] = 0x1234;
    const std::string text = jov::OsExceptionMessage(record);
    EXPECT_EQ(text.rfind("Access violation at address $", 0), 0u) << text;
    EXPECT_NE(text.find(" in module 'runtime_patch_test.exe'. Execute of address $1234"), std::string::npos)
        << text;
    // The integer divide-by-zero status code gets a fixed text with no address.
    record.ExceptionCode = 0xC0000094;
    EXPECT_EQ(jov::OsExceptionMessage(record), "Division by zero");
}

// A string value up to its first zero, other types as their bytes; anything missing gives an empty text.
TEST(Helpers, ReadRegistryString) {
    const char* key = "Software\\OstrelToolsTest";
    HKEY handle;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
        ERROR_SUCCESS);
    // The value holds a zero in the middle, so only "first" should come back.
    const char text[] = "first\0second";
    RegSetValueExA(handle, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegSetValueExA(handle, "unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
    const BYTE bytes[] = {'x', 0, 'y'};
    RegSetValueExA(handle, "binary", 0, REG_BINARY, bytes, sizeof bytes);
    RegSetValueExA(handle, "empty", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0);
    RegCloseKey(handle);
    const std::pair<const char*, std::string> cases[] = {
        {"text", "first"}, {"unterminated", "abc"}, {"binary", std::string("x\0y", 3)},
        {"empty", ""},     {"missing", ""},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(jov::ReadRegistryString(HKEY_CURRENT_USER, key, value), expected) << value;
    // A key that does not exist gives an empty text, as a missing value does.
    EXPECT_EQ(jov::ReadRegistryString(HKEY_CURRENT_USER, "Software\\OstrelNoSuchKey", "text"), "");
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
}
