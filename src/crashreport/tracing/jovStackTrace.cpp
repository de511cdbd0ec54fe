// Tracing: call stacks, throw sites, symbol files and the disassembly of the process's code.
#include "crashreport/tracing/jovStackTrace.h"

#include "crashreport/core/PeImage.h"
#include "crashreport/core/StackTrace.h"
#include "crashreport/jovDisAsmSafeRead.h"
#include "crashreport/jovStepGuard.h"
#include "crashreport/jovTools.h"
#include "crashreport/jovToolsHelpers.h"
#include "crashreport/tracing/jovMapFile.h"
#include "crashreport/tracing/jovProcessCode.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace jov {
namespace {

using core::Address;

// Addresses cross between the core's integer Address and process pointers through uintptr_t in
// both directions, so the cast is between an integer and a pointer of the same width.
const void* Pointer(Address address) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
}

Address AddressOf(const void* pointer) {
    return static_cast<Address>(reinterpret_cast<uintptr_t>(pointer));
}

// Cuts at the last backslash, slash or colon: "C:\app\x.dll" gives "x.dll", "d:y.exe" gives
// "y.exe", and a name without any of them comes back whole.
std::string WithoutFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Stack slots of a live thread, through the same snapshot as every other read of the trace.
class LiveStack final : public core::CodeReader {
public:
    explicit LiveStack(const TDATryRead* readable) : readable_(readable) {}
    // Every read goes through SafeReadMemory with the trace's snapshot, so an unreadable slot is
    // reported as false instead of being read directly.
    bool Read(Address address, void* destination, std::uint32_t length) override {
        return SafeReadMemory(Pointer(address), destination, length, readable_);
    }

private:
    const TDATryRead* readable_;
};

// The stack as a throw left it: its copy where it has one, the live stack above the catch, which the catch
// left as it was, between them the throwers' frame links, and nothing below the copy, where the throw's
// own calls stood.
class SavedStack final : public core::CodeReader {
public:
    SavedStack(const TSavedStack& copy, const TDATryRead* readable) : copy_(copy), readable_(readable) {}
    // Example: Base 0x1000, Size 0x100, LiveBegin 0x1400. Eight bytes at 0x10FC take four bytes
    // from the copy, and the four at 0x1100 must then lie inside one saved link. Eight bytes at
    // 0x1400 are read live.
    bool Read(Address address, void* destination, std::uint32_t length) override {
        const Address copyEnd = Address(copy_.Base + copy_.Size);
        // Rejects reads below the copy and ranges whose end wraps past the top of the address
        // space.
        if (address < copy_.Base || address + length < address) return false;
        auto* out = static_cast<std::uint8_t*>(destination);
        if (address < copyEnd) {
            // Since address < copyEnd here, the difference is positive and the memcpy stays inside
            // the copy.
            const std::uint32_t copied = std::min(length, copyEnd - address);
            std::memcpy(out, copy_.Bytes + (address - copy_.Base), copied);
            out += copied, address += copied, length -= copied;
        }
        if (length == 0) return true;
        if (address >= copy_.LiveBegin) return SafeReadMemory(Pointer(address), out, length, readable_);
        // The first link whose saved values hold the whole remaining range answers. A range split
        // across two links is not served.
        for (std::size_t i = 0; i < copy_.LinkCount; ++i) {
            const TFrameLink& link = copy_.Links[i];
            if (address >= link.At && address + length <= link.At + sizeof link.Values) {
                std::memcpy(out, reinterpret_cast<const std::uint8_t*>(link.Values) + (address - link.At),
                            length);
                return true;
            }
        }
        // A gap between the copy and LiveBegin that no link covers fails, though the bytes taken
        // from the copy are already in the destination.
        return false;
    }

private:
    TSavedStack copy_;
    const TDATryRead* readable_;
};

class ProcessTrace final : public core::TraceEnvironment {
public:
    explicit ProcessTrace(const TDATryRead* readable) : code_(readable), readable_(readable) {}

    core::CodeEnvironment& Code() override { return code_; }

    // Only committed memory counts. For an address inside a loaded image, the allocation base is
    // the image's base.
    bool AllocationBase(Address address, Address& base) override {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(Pointer(address), &region, sizeof region) != sizeof region ||
            region.State != MEM_COMMIT)
            return false;
        base = AddressOf(region.AllocationBase);
        return true;
    }

    bool LoadModule(Address base, core::ModuleCacheEntry& module) override {
        const auto handle = reinterpret_cast<HMODULE>(const_cast<void*>(Pointer(base)));
        std::string path;
        const IMAGE_NT_HEADERS* headers = nullptr;
        IMAGE_NT_HEADERS nt;
        // Every field below comes from the header copy in `nt`. Only the section table is read
        // through the live `headers` pointer, because it lies past the structure.
        if (!ReadImage(base, path, headers, nt)) return false;
        module.FileName = WithoutFolder(path);
        IMAGE_SECTION_HEADER first;
        const auto* sections = reinterpret_cast<const std::uint8_t*>(headers) +
                               offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
                               nt.FileHeader.SizeOfOptionalHeader;
        // The section table starts right after the optional header. A first section marked as code
        // gives the code range; otherwise the optional header's BaseOfCode and SizeOfCode do.
        if (nt.FileHeader.NumberOfSections && SafeReadMemory(sections, &first, sizeof first, readable_) &&
            (first.Characteristics & IMAGE_SCN_CNT_CODE)) {
            module.CodeBegin = base + first.VirtualAddress;
            module.CodeEnd = module.CodeBegin + first.Misc.VirtualSize;
        } else {
            module.CodeBegin = base + nt.OptionalHeader.BaseOfCode;
            module.CodeEnd = module.CodeBegin + nt.OptionalHeader.SizeOfCode;
        }
        module.DataBegin = base + nt.OptionalHeader.BaseOfData;
        module.DataEnd = module.DataBegin + nt.OptionalHeader.SizeOfInitializedData +
                         nt.OptionalHeader.SizeOfUninitializedData;
        // The executable's module handle is its base, so this marks the main image.
        module.IsMain = handle == GetModuleHandleA(nullptr);
        // An image without an entry point leaves EntryPoint as the entry already had it.
        if (nt.OptionalHeader.AddressOfEntryPoint)
            module.EntryPoint = base + nt.OptionalHeader.AddressOfEntryPoint;
        // Symbols are attached only when a map file was found and reported itself valid.
        const std::shared_ptr<TMapFile> symbols = MapFileForAddress(base);
        if (symbols && symbols->valid) module.Symbols = symbols;
        ReadExports(handle, nt.OptionalHeader.SizeOfImage, module.ExportedFunctions);
        return true;
    }

    // The file's path and the link time its headers record.
    std::string ModuleIdentity(Address base) override {
        std::string path;
        const IMAGE_NT_HEADERS* headers = nullptr;
        IMAGE_NT_HEADERS nt;
        if (!ReadImage(base, path, headers, nt)) return {};
        return path + '|' + std::to_string(nt.FileHeader.TimeDateStamp);
    }

    std::string ExportName(const core::ModuleCacheEntry& module, Address address) override {
        return ExportNameOfAddress(reinterpret_cast<HMODULE>(const_cast<void*>(Pointer(module.Handle))),
                                   Pointer(address), false);
    }

    std::string DescribeAddress(Address address) override { return jov::DescribeAddress(Pointer(address)); }

    // The fault address is copied out whether or not the step completed. The caller decides by the
    // returned flag.
    bool RunStep(void (*step)(void*), void* context, Address& failure) override {
        TStepFailure fault;
        const bool completed = RunGuardedStep(step, context, fault);
        failure = fault.Address;
        return completed;
    }

private:
    // The path of the image loaded at `base` and a copy of its headers.
    bool ReadImage(Address base, std::string& path, const IMAGE_NT_HEADERS*& headers, IMAGE_NT_HEADERS& nt) {
        const auto handle = reinterpret_cast<HMODULE>(const_cast<void*>(Pointer(base)));
        char name[MAX_PATH];
        // A length equal to the buffer size means the path was truncated, so the image is rejected
        // like one with no path.
        const DWORD length = GetModuleFileNameA(handle, name, sizeof name);
        headers = ImageNtHeaders(handle);
        if (length == 0 || length >= sizeof name || !headers ||
            !SafeReadMemory(headers, &nt, sizeof nt, readable_))
            return false;
        path.assign(name, length);
        return true;
    }

    // Entries with no RVA, a zero RVA, an RVA outside the image or a forwarder RVA are skipped.
    // The rest are appended as absolute addresses and the whole vector is sorted ascending.
    void ReadExports(HMODULE handle, DWORD imageSize, std::vector<Address>& functions) {
        TLoadedImage image(handle);
        const auto exports = PeExports::Read(image.image());
        if (!exports) return;
        for (std::uint32_t i = 0; i < exports->FunctionCount(); ++i) {
            const auto rva = exports->FunctionRva(i);
            if (rva && *rva && *rva < imageSize && !exports->IsForwarder(*rva))
                functions.push_back(AddressOf(handle) + *rva);
        }
        std::sort(functions.begin(), functions.end());
    }

    ProcessCodeEnvironment code_;
    const TDATryRead* readable_;
};

class TrackerProgress final : public core::TraceProgress {
public:
    explicit TrackerProgress(ProgressTracker* tracker) : tracker_(tracker) {}
    // SetProgressPosition does nothing for a null tracker, so traces without progress pass
    // nullptr.
    void SetPosition(int position) override { SetProgressPosition(tracker_, position); }

private:
    ProgressTracker* tracker_;
};

// Created by the first trace, shared by every later one, and freed only by FreeStackTraceCaches.
core::TraceCaches* caches = nullptr;
// Set while a trace runs: a trace whose thread was ended in the middle leaves the caches half-changed.
volatile bool tracing = false;

// The system's record of a thread, as far as the tracer reads it.
struct ThreadBasicInformation {
    LONG ExitStatus;
    // Only TebBaseAddress is used. The fields before it fix its offset in the buffer the query
    // fills.
    const void* TebBaseAddress;
    HANDLE UniqueProcess;
    HANDLE UniqueThread;
    ULONG_PTR AffinityMask;
    LONG Priority;
    LONG BasePriority;
};
using NtQueryInformationThreadProc = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
constexpr int kThreadBasicInformation = 0;

} // namespace

bool ThreadStackLimits(HANDLE thread, const void*& stackLimit, const void*& stackBase) {
    // Looked up once per process. A missing export makes every later call fail.
    static const auto query = reinterpret_cast<NtQueryInformationThreadProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    ThreadBasicInformation information{};
    NT_TIB tib{};
    // The block's first bytes are read as an NT_TIB. The query fails on a negative status, an
    // unreadable block, a zero base or a limit not below the base.
    if (!query || query(thread, kThreadBasicInformation, &information, sizeof information, nullptr) < 0 ||
        !SafeReadMemory(information.TebBaseAddress, &tib, sizeof tib) || !tib.StackBase ||
        tib.StackLimit >= tib.StackBase)
        return false;
    stackLimit = tib.StackLimit;
    stackBase = tib.StackBase;
    return true;
}

std::string DescribeAddress(const void* address) {
    AddressInfo info;
    const bool found = GetAddressInfo(reinterpret_cast<uintptr_t>(address), info);
    // The lookup's result flag goes along, so the text falls back to the bare address when nothing
    // was found.
    return core::DescribeAddressText(AddressOf(address), found, WithoutFolder(info.moduleFileName),
                                     info.unitName, info.line, info.publicName);
}

// The defaults use __builtin_return_address(0) and __builtin_frame_address(0). Keeping this
// function out of line makes them refer to this frame and its caller.
__attribute__((noinline)) std::string TraceStack(bool HideItemsWithoutLine, bool ShowRelativeAddress,
                                                 bool ShowRelativeLine, const void* currentAddress,
                                                 bool exception, bool externalException,
                                                 const void* stackBegin, const void* stackEnd,
                                                 const void* creatorAddress, const void*& outAddress,
                                                 const void*& outEntryPoint, ProgressTracker* progress,
                                                 const void* framePointer, const TSavedStack* saved) {
    // Cleared first so that every early return leaves both outputs null.
    outAddress = outEntryPoint = nullptr;
    core::TraceInput input;
    input.Options = {HideItemsWithoutLine, ShowRelativeAddress, ShowRelativeLine};
    input.Current = AddressOf(currentAddress);
    // Only a trace without exception defaults to the return point in the caller.
    if (!input.Current && !exception) input.Current = AddressOf(__builtin_return_address(0));
    input.Exception = exception;
    input.External = externalException;
    input.StackBegin = AddressOf(stackBegin);
    input.StackEnd = AddressOf(stackEnd);
    if (saved) {
        if (!input.StackBegin) input.StackBegin = Address(saved->Base);
        if (!input.StackEnd) input.StackEnd = Address(saved->Base + saved->Size);
    } else {
        // Above our own return slot: the caller's line comes from the current address.
        if (!input.StackBegin) input.StackBegin = AddressOf(__builtin_frame_address(0)) + 8;
        if (!input.StackEnd) input.StackEnd = AddressOf(OwnStackBase());
    }
    // What a copy does not hold is read live, and must be readable as a whole.
    const Address liveBegin =
        saved ? std::max({input.StackBegin, Address(saved->Base + saved->Size), Address(saved->LiveBegin)})
              : input.StackBegin;
    // An empty range or an unreadable live part returns empty text before the caches are touched.
    if (input.StackEnd <= input.StackBegin ||
        (input.StackEnd > liveBegin && !IsReadableMemory(Pointer(liveBegin), input.StackEnd - liveBegin)))
        return {};
    input.Creator = AddressOf(creatorAddress);
    input.FramePointer = AddressOf(framePointer);

    // The steps have guards of their own; this one holds what lies around them. Results leave it only
    // when it completes.
    std::string text;
    Address address = 0, entry = 0;
    RunGuarded(
        [&] {
            // Taken first, so the stack readers and the process environment all read through one
            // snapshot.
            const ReadableSnapshot snapshot = TakeReadableSnapshot();
            tracing = true;
            // Created here rather than outside so that creation also runs under the guard.
            if (!caches) caches = new core::TraceCaches;
            ProcessTrace process(snapshot.get());
            LiveStack live(snapshot.get());
            std::unique_ptr<SavedStack> copy =
                saved ? std::make_unique<SavedStack>(*saved, snapshot.get()) : nullptr;
            TrackerProgress tracker(progress);
            // With a saved copy every stack read goes through it; otherwise the live stack is
            // read.
            core::StackTracer tracer(process, *caches, copy ? static_cast<core::CodeReader&>(*copy) : live,
                                     input, &tracker);
            std::string trace = tracer.Run();
            address = tracer.OutAddress;
            entry = tracer.OutEntryPoint;
            // The results are assigned only at the lambda's end, so a step cut off midway leaves
            // the text empty and both addresses zero.
            text.swap(trace);
        });
    // Reached only when this thread gets past the guard. A thread ended inside the trace leaves
    // the flag set.
    tracing = false;
    outAddress = Pointer(address);
    outEntryPoint = Pointer(entry);
    return text;
}

std::string TraceThrowSite(bool HideItemsWithoutLine, bool ShowRelativeAddress, bool ShowRelativeLine,
                           const TThrowSite& site, const void* stackEnd, const void* creatorAddress,
                           const void*& outAddress, const void*& outEntryPoint, ProgressTracker* progress) {
    TSavedStack saved;
    saved.Base = site.StackCopyBase;
    saved.Bytes = site.StackCopy;
    // Both counts are clamped to the record's capacity, so stored counts above the array sizes
    // cannot read past the arrays.
    saved.Size = std::min<std::size_t>(site.StackCopySize, sizeof site.StackCopy);
    saved.Links = site.Links;
    saved.LinkCount = std::min<std::size_t>(site.LinkCount, ThrowSiteLinkLimit);
    // A site with no recorded catch has 0 here, so the live part starts where the copy ends.
    saved.LiveBegin = site.CatchStackPointer;
    // The exception flag is set without the external flag: the return address behind the throwing
    // call is the current address, and the thrower's stack pointer and frame pointer begin the
    // walk.
    return TraceStack(HideItemsWithoutLine, ShowRelativeAddress, ShowRelativeLine,
                      Pointer(site.ReturnAddress), true, false, Pointer(site.StackPointer), stackEnd,
                      creatorAddress, outAddress, outEntryPoint, progress, Pointer(site.FramePointer),
                      &saved);
}

void FreeStackTraceCaches() {
    // While the flag is set, whether a trace is running or one was cut off, the caches are kept
    // rather than freed in a half-changed state.
    if (tracing) return;
    delete caches;
    caches = nullptr;
}

} // namespace jov
