/*
 * Collects the present devices for the report's hardware section and prints that section.
 * AddNtDevice filters a device and works out its class display name, description and driver key,
 * then hands them to AddHardwareDevice. AddHardwareDevice files the device into classes and
 * devices, both kept in case-insensitive order. HardwareSectionText prints the list and adds a
 * DriverNote, read from the driver key, after each device that has one.
 */
#include "crashreport/core/HardwareList.h"

#include "crashreport/core/TextHelpers.h"

namespace jov {

void AddHardwareDevice(HardwareList& list, const std::string& className, const std::string& description,
                       const std::string& driverKey) {
    // The first class that is not less than the new name is the insertion point that keeps the
    // list in order.
    auto cls = list.begin();
    while (cls != list.end() && CompareTextNoCase(cls->Name, className) < 0) ++cls;
    // Names that differ only in case sort side by side: the exact one may be any of them.
    auto same = cls;
    while (same != list.end() && same->Name != className && CompareTextNoCase(same->Name, className) == 0)
        ++same;
    // Only an exact match is reused, so "USB" and "usb" stay two classes, and a new one goes in
    // front of the run of case-equal names.
    if (same != list.end() && same->Name == className)
        cls = same;
    else
        cls = list.insert(cls, HardwareClass{className, {}});
    auto device = cls->Devices.begin();
    while (device != cls->Devices.end() && CompareTextNoCase(device->Description, description) < 0) ++device;
    // Example: with "Disk A" and "disk b" present, adding "DISK B" stops at "disk b" and goes in
    // front of it.
    cls->Devices.insert(device, HardwareDevice{description, driverKey});
}

void AddNtDevice(HardwareList& list, const NtDevice& device) {
    constexpr char classKeys[] = "System\\CurrentControlSet\\Control\\Class\\";
    const std::string deviceClass = device.Property(DeviceProperty::Class);
    if (deviceClass == "LegacyDriver" || deviceClass == "Unknown" || deviceClass == "Volume") return;
    if (StartsWithText("sw\\", device.Property(DeviceProperty::HardwareId))) return;
    const std::string guid = device.Property(DeviceProperty::ClassGuid);
    // The default value of the class's key holds its display name, and the guid itself stands in
    // when that value is empty.
    std::string className = guid.empty() ? std::string() : device.RegistryText(classKeys + guid, nullptr);
    if (className.empty()) className = guid;
    if (className.empty()) return;
    std::string description = device.Property(DeviceProperty::FriendlyName);
    if (description.empty()) description = device.Property(DeviceProperty::Description);
    const std::string driver = device.Property(DeviceProperty::Driver);
    const std::string driverKey = driver.empty() ? std::string() : classKeys + driver;
    if (!driverKey.empty()) {
        // Only a value of exactly four bytes is tested, and only bit 3 of its first stored byte.
        const std::string characteristics = device.RegistryBytes(driverKey, "Characteristics");
        if (characteristics.size() == 4 && (characteristics[0] & 8) != 0) return; // a hidden device
    }
    AddHardwareDevice(list, className, description, driverKey);
}

std::string DriverNote(std::string_view provider, std::string_view version, std::string_view date) {
    if (provider.empty() || provider[0] == '(' || SameTextNoCase(provider, "Microsoft")) return {};
    std::string value = TrimBlanksCopy(version);
    // The version comes first: a blank version with date "X" gives " (driver X)", and when both
    // are blank the note is empty.
    if (value.empty()) value = TrimBlanksCopy(date);
    return value.empty() ? std::string() : " (driver " + value + ")";
}

std::string HardwareSectionText(const HardwareList& list, DriverValueReader read) {
    std::string text = "hardware:";
    for (const HardwareClass& cls : list) {
        text += "\r\n+ " + cls.Name;
        for (const HardwareDevice& device : cls.Devices) {
            text += "\r\n  - " + device.Description;
            if (!device.DriverKey.empty())
                text +=
                    DriverNote(read(device.DriverKey, "ProviderName"),
                               read(device.DriverKey, "DriverVersion"), read(device.DriverKey, "DriverDate"));
        }
    }
    return text;
}

} // namespace jov
