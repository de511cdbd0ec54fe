/*
 * Runs each release check on an already parsed image and collects one readable line per failed
 * check, in a fixed order. The icon check builds byte strings with IconGroupPictures for group 1
 * and for the first listed icon group, then compares them. The import check matches each imported
 * function name against the list below.
 */
#include "ReleaseCheck.h"

#include <algorithm>

namespace peinfo {

namespace {
// Matched by exact function name against any module. An import by ordinal is named "#" and a
// number, so it never matches.
const char* const lacking[] = {
    // comctl32 before version 6 exports these by ordinal only
    "SetWindowSubclass",
    "GetWindowSubclass",
    "RemoveWindowSubclass",
    "DefSubclassProc",
    // Windows XP
    "AddVectoredExceptionHandler",
    "RemoveVectoredExceptionHandler",
    "AddVectoredContinueHandler",
    "RemoveVectoredContinueHandler",
    "GetModuleHandleExA",
    "GetModuleHandleExW",
    "AttachConsole",
    "IsWow64Process",
    "GetNativeSystemInfo",
    "GetProcessId",
    "GetLogicalProcessorInformation",
    "RtlCaptureContext",
    // Windows Vista
    "GetTickCount64",
    "RegDeleteTreeA",
    "RegDeleteTreeW",
    "RegGetValueA",
    "RegGetValueW",
    "InitializeConditionVariable",
    "SleepConditionVariableCS",
    "SleepConditionVariableSRW",
    "WakeConditionVariable",
    "WakeAllConditionVariable",
    "InitializeSRWLock",
    "AcquireSRWLockExclusive",
    "AcquireSRWLockShared",
    "ReleaseSRWLockExclusive",
    "ReleaseSRWLockShared",
    "TryAcquireSRWLockExclusive",
    "TryAcquireSRWLockShared",
    "InitOnceInitialize",
    "InitOnceExecuteOnce",
    "InitOnceBeginInitialize",
    "InitOnceComplete",
    "GetThreadId",
    "SetThreadStackGuarantee",
    "FlsAlloc",
    "FlsFree",
    "FlsGetValue",
    "FlsSetValue",
    "InterlockedCompareExchange64",
    "QueryFullProcessImageNameA",
    "QueryFullProcessImageNameW",
    "CreateSymbolicLinkA",
    "CreateSymbolicLinkW",
    "GetFinalPathNameByHandleA",
    "GetFinalPathNameByHandleW",
    // Windows 8 and later
    "GetSystemTimePreciseAsFileTime",
    "SetThreadDescription",
    "GetThreadDescription",
};

// Text names are quoted, numbers are bare: {14, ""} gives 14 and {0, "MAIN"} gives "MAIN" in
// quotes.
std::string Name(const ResourceId& id) {
    return id.text.empty() ? std::to_string(id.number) : "\"" + id.text + "\"";
}

// The shell shows the file's first icon group: it must hold the program's pictures.
void CheckFileIcon(const PeFile& image, std::vector<std::string>& problems) {
    auto program = IconGroupPictures(image, programIconGroup);
    if (!program) {
        problems.push_back("no program icon (icon group 1)");
        return;
    }
    auto groups = image.ResourceNames({resourceIconGroup, {}}); // group 1 among them
    // Compares by content, not by number, so another group whose pictures are byte-for-byte the
    // same as group 1's also passes.
    if (IconGroupPictures(image, groups.front()) != program)
        problems.push_back("the first icon group, " + Name(groups.front()) +
                           ", which the shell shows for the file, is not the program's icon");
}
} // namespace

std::optional<std::vector<std::uint8_t>> IconGroupPictures(const PeFile& image, const ResourceId& group) {
    auto directory = image.ResourceBytes({resourceIconGroup, {}}, group);
    if (!directory || directory->size() < 6) return std::nullopt;
    // A little-endian count at bytes 4 and 5. For example, 02 00 means 2 entries, which need 6 +
    // 14 * 2 = 34 bytes.
    const std::size_t count = (*directory)[4] | (*directory)[5] << 8;
    std::vector<std::uint8_t> pictures;
    for (std::size_t i = 0; i < count; ++i) {
        // 12 bytes of size, colours and depth, then the icon's number
        const std::size_t entry = 6 + 14 * i;
        // A truncated directory makes the whole group absent rather than partial.
        if (entry + 14 > directory->size()) return std::nullopt;
        // For entry 0 the icon number is read from bytes 18 and 19, low byte first.
        const std::uint16_t number = std::uint16_t((*directory)[entry + 12] | (*directory)[entry + 13] << 8);
        auto icon = image.ResourceBytes({resourceIcon, {}}, {number, {}});
        if (!icon) return std::nullopt;
        // Only the 12 descriptive bytes are copied, not the number. Two groups that name different
        // icon numbers with equal contents therefore compare equal.
        pictures.insert(pictures.end(), directory->begin() + std::ptrdiff_t(entry),
                        directory->begin() + std::ptrdiff_t(entry + 12));
        pictures.insert(pictures.end(), icon->begin(), icon->end());
    }
    return pictures;
}

std::span<const char* const> FunctionsWindows2000Lacks() {
    return lacking;
}

std::vector<std::string> Windows2000MissingImports(const PeFile& image) {
    std::vector<std::string> found;
    // One line per matching import entry, in import order. If a name is imported twice, it is
    // reported twice.
    for (const Import& import : image.Imports()) {
        auto it = std::find_if(std::begin(lacking), std::end(lacking),
                               [&](const char* name) { return import.function == name; });
        if (it != std::end(lacking)) found.push_back(import.module + "!" + import.function);
    }
    return found;
}

std::vector<std::string> ReleaseProblems(const PeFile& image, std::size_t sizeLimit) {
    std::vector<std::string> problems;
    // Both the machine and the optional header width must match: an i386 machine field with a
    // 64-bit header still fails.
    if (image.Machine() != machineI386 || !image.Pe32()) problems.push_back("not a 32-bit x86 image (PE32)");
    if (image.Subsystem() != subsystemWindowsGui) problems.push_back("not a GUI image");
    // The limit is exclusive. A file of exactly 2 * 1024 * 1024 = 2097152 bytes fails.
    if (image.FileSize() >= sizeLimit)
        problems.push_back(std::to_string(image.FileSize()) + " bytes, not under " +
                           std::to_string(sizeLimit));
    if (!image.FileVersion()) problems.push_back("no version resource");
    if (!image.HasResource({0, "JOV"}, {0, "EXCEPT"}))
        problems.push_back("no symbol resource \"EXCEPT\" of type JOV");
    // Adds at most one problem. When group 1 is missing it skips the first-group comparison.
    CheckFileIcon(image, problems);
    for (const std::string& import : Windows2000MissingImports(image))
        problems.push_back("imports " + import + ", which Windows 2000 lacks");
    return problems;
}

} // namespace peinfo
