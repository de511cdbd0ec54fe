#include "DesktopIcons.h"
#include <windows.h>
#include <commctrl.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include "ConstVars.h"
#include "core/IconPositions.h"
#include "framework/Handles.h"
#include "framework/Registry.h"

namespace {

constexpr UINT shellTimeoutMs = 2000;

std::string iconKey() {
    return TOSTREL_Settings::RegistryKey() + "\\IconPositions";
}

HWND desktopListView() {
    HWND progman = FindWindowA("Progman", "Program Manager");
    HWND view = progman ? FindWindowExA(progman, nullptr, "SHELLDLL_DefView", nullptr) : nullptr;
    return view ? FindWindowExA(view, nullptr, "SysListView32", "FolderView") : nullptr;
}

// The item record as a 64-bit list view reads it: pointers and lParam are 8 bytes there.
struct ItemRecord64 {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    UINT padding1;
    uint64_t pszText;
    int cchTextMax;
    int iImage;
    uint64_t lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT padding2;
    uint64_t puColumns;
    uint64_t piColFmt;
    int iGroup;
    UINT padding3;
};
static_assert(offsetof(ItemRecord64, pszText) == 24 && offsetof(ItemRecord64, cchTextMax) == 32 &&
                  offsetof(ItemRecord64, puColumns) == 64 && sizeof(ItemRecord64) == 88,
              "the x64 LVITEMA layout");

// Under WOW64 the shell is usually a native 64-bit process, which reads the 64-bit item record. When its
// bitness can't be told, nothing is sent: a record of the wrong layout makes the shell write elsewhere.
std::optional<bool> shellIs64Bit(DWORD shellProcessId) {
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
    BOOL selfWow64 = FALSE;
    if (!isWow64) return false;
    if (!isWow64(GetCurrentProcess(), &selfWow64)) return std::nullopt;
    if (!selfWow64) return false;
    fw::Handle shell(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellProcessId));
    BOOL shellWow64 = FALSE;
    if (!shell || !isWow64(shell.get(), &shellWow64)) return std::nullopt;
    return !shellWow64;
}

// A buffer in the shell's process: the item record, then the label text after it.
class RemoteBuffer {
public:
    static constexpr size_t textOffset = sizeof(ItemRecord64); // room for either record
    static constexpr size_t textChars = 260;
    static constexpr size_t size = textOffset + textChars + 1;

    // For a 64-bit shell our 32-bit pointer must name the buffer as the shell sees it, and a message's
    // lParam reaches a 64-bit window zero- or sign-extended: only an address below 2 GiB means the same to
    // both. The system may place a buffer higher and hand back the address cut short, so we place it.
    RemoteBuffer(HANDLE process, bool shell64) : process_(process) {
        remote_ =
            shell64 ? placeLow()
                    : static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    }
    ~RemoteBuffer() {
        if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    explicit operator bool() const { return remote_ != nullptr; }
    char* remote() const { return remote_; }
    char* local() { return local_; }
    bool write() { return WriteProcessMemory(process_, remote_, local_, size, nullptr); }
    bool read() { return ReadProcessMemory(process_, remote_, local_, size, nullptr); }

private:
    static constexpr uintptr_t lowLimit = 0x80000000u;
    static constexpr uintptr_t granularity = 0x10000;

    char* placeLow() {
        MEMORY_BASIC_INFORMATION info{};
        for (uintptr_t at = granularity; at < lowLimit;) {
            if (VirtualQueryEx(process_, reinterpret_cast<void*>(at), &info, sizeof info) != sizeof info)
                return nullptr;
            const uintptr_t end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
            const uintptr_t start =
                (reinterpret_cast<uintptr_t>(info.BaseAddress) + granularity - 1) & ~(granularity - 1);
            if (info.State == MEM_FREE && start + size <= end && start + size <= lowLimit) {
                auto* placed =
                    static_cast<char*>(VirtualAllocEx(process_, reinterpret_cast<void*>(start), size,
                                                      MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
                if (placed) return placed;
            }
            if (end <= at) return nullptr;
            at = end;
        }
        return nullptr;
    }

    HANDLE process_;
    char* remote_;
    char local_[size] = {};
};

// The record that asks for an icon's label, in the shell's own layout.
template <typename Record> void putTextRequest(char* local, int index, decltype(Record::pszText) remoteText) {
    Record item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = remoteText;
    item.cchTextMax = RemoteBuffer::textChars;
    std::memcpy(local, &item, sizeof item);
}

class ShellIconView : public core::IconView {
public:
    ShellIconView(HWND listView, RemoteBuffer& buffer, bool shell64)
        : listView_(listView), buffer_(buffer), shell64_(shell64) {}

    int count() override {
        DWORD_PTR n = 0;
        return send(LVM_GETITEMCOUNT, 0, 0, n) ? static_cast<int>(n) : 0;
    }

    std::optional<std::string> label(int index) override {
        std::memset(buffer_.local(), 0, RemoteBuffer::size);
        char* remoteText = buffer_.remote() + RemoteBuffer::textOffset;
        if (shell64_)
            putTextRequest<ItemRecord64>(buffer_.local(), index, reinterpret_cast<uintptr_t>(remoteText));
        else
            putTextRequest<LVITEMA>(buffer_.local(), index, remoteText);
        DWORD_PTR ignored;
        if (!buffer_.write() || !send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(buffer_.remote()), ignored) ||
            !buffer_.read())
            return std::nullopt;
        const char* text = buffer_.local() + RemoteBuffer::textOffset;
        return std::string(text, strnlen(text, RemoteBuffer::textChars));
    }

    std::optional<core::IconPoint> position(int index) override {
        DWORD_PTR ok = 0;
        if (!send(LVM_GETITEMPOSITION, index, reinterpret_cast<LPARAM>(buffer_.remote()), ok) || !ok ||
            !buffer_.read())
            return std::nullopt;
        POINT point;
        std::memcpy(&point, buffer_.local(), sizeof point);
        return core::IconPoint{point.x, point.y};
    }

    void move(int index, core::IconPoint point) override {
        DWORD_PTR ignored;
        send(LVM_SETITEMPOSITION, index, MAKELPARAM(point.x, point.y), ignored);
    }

private:
    // The shell may hang; we don't hang with it.
    bool send(UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
        return SendMessageTimeoutA(listView_, message, wParam, lParam, SMTO_ABORTIFHUNG, shellTimeoutMs,
                                   &result);
    }

    HWND listView_;
    RemoteBuffer& buffer_;
    bool shell64_;
};

// Runs `work` over the desktop's icons when the list view and its process can be had.
template <typename Work> void withDesktopIcons(Work work) {
    HWND listView = desktopListView();
    if (!listView) return;
    DWORD processId = 0;
    GetWindowThreadProcessId(listView, &processId);
    auto shell64 = shellIs64Bit(processId);
    if (!shell64) return;
    fw::Handle process(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) return;
    RemoteBuffer buffer(process.get(), *shell64);
    if (!buffer) return;
    ShellIconView view(listView, buffer, *shell64);
    work(listView, view);
}

// Registry value names ignore letter case, so labels that differ only there share one value: at save the
// later icon's place wins, as for a repeated label, and at restore each of them finds it.
std::wstring valueNameKey(const std::string& name) {
    std::wstring wide(name.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return wide;
}

bool sameValueName(const std::string& a, const std::string& b) {
    return a == b || valueNameKey(a) == valueNameKey(b);
}

void clearValues(fw::Registry& registry) {
    for (const auto& name : registry.valueNames()) registry.deleteValue(name);
}

} // namespace

void SaveIconPositions() {
    if (OstrelSettings && OstrelSettings->SaveDesktopIcons) SaveIconPositionsUnder(iconKey());
}

void RestoreIconPositions() {
    RestoreIconPositionsUnder(iconKey());
}

void SaveIconPositionsUnder(const std::string& key) {
    try {
        fw::Registry registry;
        if (!registry.openKey(key, true)) return;
        clearValues(registry);
        withDesktopIcons([&](HWND, core::IconView& view) {
            for (const auto& [label, point] : core::CollectIconPositions(view, sameValueName)) {
                auto bytes = core::EncodeIconPoint(point);
                registry.writeBinaryData(label, bytes.data(), bytes.size());
            }
        });
    } catch (const std::exception&) {
        // best-effort: a failed write ends the walk
    }
}

void RestoreIconPositionsUnder(const std::string& key) {
    try {
        fw::Registry registry;
        if (!registry.openKey(key, true)) return;
        core::StoredIconPositions stored;
        for (const auto& name : registry.valueNames()) {
            std::vector<uint8_t> value(16);
            try {
                value.resize(registry.readBinaryData(name, value.data(), value.size()));
            } catch (const std::exception&) {
                continue; // not binary, or too long to be a position
            }
            stored.emplace_back(name, std::move(value));
        }
        withDesktopIcons([&](HWND listView, core::IconView& view) {
            LONG style = GetWindowLongA(listView, GWL_STYLE);
            bool autoArrange = style & LVS_AUTOARRANGE;
            if (autoArrange) SetWindowLongA(listView, GWL_STYLE, style & ~LVS_AUTOARRANGE);
            core::RestoreIconPositions(view, stored, sameValueName);
            if (autoArrange)
                SetWindowLongA(listView, GWL_STYLE, GetWindowLongA(listView, GWL_STYLE) | LVS_AUTOARRANGE);
        });
        clearValues(registry);
    } catch (const std::exception&) {
        // best-effort
    }
}
