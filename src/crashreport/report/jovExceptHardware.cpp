#include "crashreport/report/jovExceptHardware.h"

#include "crashreport/core/HardwareList.h"

#include <windows.h>

#include <vector>

namespace jov {
namespace {

// The setup functions' own types, looked up at run time: the library is not linked.
struct DeviceInfoData {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using GetClassDevsProc = HANDLE(WINAPI*)(const GUID*, const char*, HWND, DWORD);
using DestroyListProc = BOOL(WINAPI*)(HANDLE);
using EnumDeviceInfoProc = BOOL(WINAPI*)(HANDLE, DWORD, DeviceInfoData*);
using GetPropertyProc = BOOL(WINAPI*)(HANDLE, DeviceInfoData*, DWORD, DWORD*, BYTE*, DWORD, DWORD*);

constexpr DWORD DigcfPresent = 0x2, DigcfAllClasses = 0x4;
constexpr DWORD SpdrpDeviceDesc = 0x0, SpdrpHardwareId = 0x1, SpdrpClass = 0x7, SpdrpClassGuid = 0x8,
                SpdrpDriver = 0x9, SpdrpFriendlyName = 0xC;

class Library {
public:
    explicit Library(const char* name) : module_(LoadLibraryA(name)) {}
    ~Library() {
        if (module_) FreeLibrary(module_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    template <typename T> T Get(const char* name) const {
        return module_ ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module_, name)))
                       : nullptr;
    }

private:
    HMODULE module_;
};

// value null: the key's default value. Empty when missing; with text, empty unless the value is text.
std::string RegistryValue(const std::string& key, const char* value, bool text) {
    HKEY handle;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return {};
    std::string result;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(handle, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
        (!text || type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<char> buffer(size + 1, 0);
        if (RegQueryValueExA(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
            ERROR_SUCCESS)
            result = text ? std::string(buffer.data()) : std::string(buffer.data(), size);
    }
    RegCloseKey(handle);
    return result;
}

std::string RegistryText(const std::string& key, const char* value) {
    return RegistryValue(key, value, true);
}

class SetupDevice final : public NtDevice {
public:
    SetupDevice(GetPropertyProc property, HANDLE set, DeviceInfoData& device)
        : property_(property), set_(set), device_(device) {}
    std::string Property(DeviceProperty which) const override {
        // In the order of DeviceProperty.
        static constexpr DWORD codes[] = {SpdrpClass,        SpdrpHardwareId, SpdrpClassGuid,
                                          SpdrpFriendlyName, SpdrpDeviceDesc, SpdrpDriver};
        const DWORD code = codes[static_cast<int>(which)];
        DWORD type = 0, size = 0;
        property_(set_, &device_, code, &type, nullptr, 0, &size);
        if (size == 0) return {};
        std::vector<BYTE> buffer(size * 2, 0);
        if (!property_(set_, &device_, code, &type, buffer.data(), size * 2, &size)) return {};
        return reinterpret_cast<const char*>(buffer.data());
    }
    std::string RegistryText(const std::string& key, const char* value) const override {
        return RegistryValue(key, value, true);
    }
    std::string RegistryBytes(const std::string& key, const char* value) const override {
        return RegistryValue(key, value, false);
    }

private:
    GetPropertyProc property_;
    HANDLE set_;
    DeviceInfoData& device_;
};

void ListHardwareNT(HardwareList& list) {
    Library setup("setupapi.dll");
    auto getClassDevs = setup.Get<GetClassDevsProc>("SetupDiGetClassDevsA");
    auto destroy = setup.Get<DestroyListProc>("SetupDiDestroyDeviceInfoList");
    auto enumerate = setup.Get<EnumDeviceInfoProc>("SetupDiEnumDeviceInfo");
    auto property = setup.Get<GetPropertyProc>("SetupDiGetDeviceRegistryPropertyA");
    if (!getClassDevs || !destroy || !enumerate || !property) return;
    HANDLE set = getClassDevs(nullptr, nullptr, nullptr, DigcfPresent | DigcfAllClasses);
    if (set == INVALID_HANDLE_VALUE) return;
    DeviceInfoData device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; enumerate(set, index, &device); ++index)
        AddNtDevice(list, SetupDevice(property, set, device));
    destroy(set);
}

} // namespace

// This build runs only on the NT family, so the Win9x configuration-manager keys are never read.
std::string ComposeHardwareSection() {
    HardwareList list;
    ListHardwareNT(list);
    return HardwareSectionText(list, RegistryText);
}

} // namespace jov
