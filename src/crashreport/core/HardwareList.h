#pragma once
// The report's list of present devices grouped by class, both sorted case-insensitively.
#include <string>
#include <string_view>
#include <vector>

namespace jov {

struct HardwareDevice {
    std::string Description, DriverKey; // the driver key under HKEY_LOCAL_MACHINE, may be empty
};
struct HardwareClass {
    std::string Name;
    std::vector<HardwareDevice> Devices;
};
using HardwareList = std::vector<HardwareClass>;

// Before the first class (device) that compares greater or equal; a class of the same name is reused,
// equal devices stay side by side.
void AddHardwareDevice(HardwareList& list, const std::string& className, const std::string& description,
                       const std::string& driverKey);

// " (driver " version ")" for a driver of another maker than the system's; the date stands in for an
// empty version; empty when there is nothing to say.
std::string DriverNote(std::string_view provider, std::string_view version, std::string_view date);

// What the list needs from the registry: a driver key's text value, empty when missing.
using DriverValueReader = std::string (*)(const std::string& key, const char* value);

// The setup properties of a present device that the NT list reads.
enum class DeviceProperty { Class, HardwareId, ClassGuid, FriendlyName, Description, Driver };

// One present device of the setup functions' set, and the registry under HKEY_LOCAL_MACHINE beside it.
class NtDevice {
public:
    // Empty when missing; a multi-string gives its first string.
    virtual std::string Property(DeviceProperty which) const = 0;
    // A key's text value (null: its default value), empty when missing or not text.
    virtual std::string RegistryText(const std::string& key, const char* value) const = 0;
    // A key's value as it is stored, whatever its type; empty when missing.
    virtual std::string RegistryBytes(const std::string& key, const char* value) const = 0;

protected:
    ~NtDevice() = default;
};

// Adds the device under its class's display name unless it is of no interest to a reader of the report:
// legacy drivers, unknown devices, volumes, software-enumerated devices and those their driver hides.
void AddNtDevice(HardwareList& list, const NtDevice& device);

// "hardware:", then "+ " class and "  - " device lines; no trailing line break.
std::string HardwareSectionText(const HardwareList& list, DriverValueReader read);

} // namespace jov
