/*
 * Tests the hardware section: devices are added with AddHardwareDevice or with AddNtDevice,
 * HardwareSectionText renders the list, and DriverNote formats driver details. A global map keyed
 * by registry key, '|' and value name is what ReadValue and TableDevice read. Each test fills it
 * before the list is built or rendered. Devices are grouped by class name, sorted
 * case-insensitively, and filtered by class, hardware id, flags and class GUID.
 */
#include <gtest/gtest.h>
#include "crashreport/core/HardwareList.h"

#include <map>
#include <string>

using namespace jov;

namespace {

// Shared by every test and reassigned in each, so it must be set before AddNtDevice or
// HardwareSectionText reads it.
std::map<std::string, std::string> registry;

// A null value name is the key's default value.
std::string ReadValue(const std::string& key, const char* value) {
    // "k1" with "ProviderName" looks up "k1|ProviderName", and a null value name looks up "k1|"; a
    // missing entry reads as an empty string.
    auto it = registry.find(key + "|" + (value ? value : ""));
    return it == registry.end() ? std::string() : it->second;
}

// Class, hardware id, class GUID, friendly name, description and driver: in the order of DeviceProperty.
struct DeviceRow {
    // Indexed by static_cast<int>(DeviceProperty), so the order of the six strings must match that
    // enumeration.
    const char* properties[6];
};

// Both registry reads use the same map, so binary values such as 4- or 8-byte flags are stored as
// raw strings of that length.
class TableDevice final : public NtDevice {
public:
    explicit TableDevice(const DeviceRow& row) : row_(row) {}
    std::string Property(DeviceProperty which) const override {
        return row_.properties[static_cast<int>(which)];
    }
    std::string RegistryText(const std::string& key, const char* value) const override {
        return ReadValue(key, value);
    }
    std::string RegistryBytes(const std::string& key, const char* value) const override {
        return ReadValue(key, value);
    }

private:
    // Keeps a reference, so the row must outlive the device; the rows are in an array that lasts
    // the whole test.
    const DeviceRow& row_;
};

// A class GUID appended to this key, read as the default value, gives the class's display name.
const std::string classKeys = "System\\CurrentControlSet\\Control\\Class\\";

} // namespace

TEST(HardwareList, SortedCaseInsensitivelyWithEqualDevicesSideBySide) {
    HardwareList list;
    AddHardwareDevice(list, "System devices", "PCI bus", "");
    AddHardwareDevice(list, "Display adapters", "Vga", "k1");
    AddHardwareDevice(list, "system devices", "other case", "");
    AddHardwareDevice(list, "System devices", "ACPI", "");
    AddHardwareDevice(list, "System devices", "pci bus", "k2");
    AddHardwareDevice(list, "Display adapters", "vga", "");
    registry = {{"k1|ProviderName", "Maker"},
                {"k1|DriverVersion", " 1.2 "},
                {"k2|ProviderName", "microsoft"},
                {"k2|DriverVersion", "9"}};
    // Groups sort case-insensitively, yet "system devices" and "System devices" stay separate,
    // side by side. Within a group, "vga"/"Vga" and "pci bus"/"PCI bus" are kept apart the same
    // way. Only k1 gets a note, with " 1.2 " trimmed; k2's "microsoft" provider gives none. An
    // empty list renders only the header.
    EXPECT_EQ(HardwareSectionText(list, ReadValue), "hardware:\r\n"
                                                    "+ Display adapters\r\n"
                                                    "  - vga\r\n"
                                                    "  - Vga (driver 1.2)\r\n"
                                                    "+ system devices\r\n"
                                                    "  - other case\r\n"
                                                    "+ System devices\r\n"
                                                    "  - ACPI\r\n"
                                                    "  - pci bus\r\n"
                                                    "  - PCI bus");
    EXPECT_EQ(HardwareSectionText({}, ReadValue), "hardware:");
}

// A version wins over a date, and an empty version falls back to the date. A blank version with no
// date gives nothing, and an empty, "(Standard)" or "MICROSOFT" provider gives no note even with a
// version.
TEST(HardwareList, DriverNotes) {
    struct {
        const char *provider, *version, *date, *note;
    } cases[] = {
        {"Maker", "1.0", "1/1/2020", " (driver 1.0)"},
        {"Maker", "", "1/1/2020", " (driver 1/1/2020)"},
        {"Maker", " ", "", ""},
        {"", "1.0", "", ""},
        {"(Standard)", "1.0", "", ""},
        {"MICROSOFT", "1.0", "", ""},
    };
    for (auto& c : cases) EXPECT_EQ(DriverNote(c.provider, c.version, c.date), c.note) << c.provider;
}

// Left out: the three classes (by their exact names), hardware ids beginning "sw\" in any case, a device
// whose driver's 4-byte flags have the hidden bit, and a device without a class GUID.
TEST(HardwareList, PresentDevicesOfInterestUnderTheirClassNames) {
    // Kept: "SWD\" is not an "sw\" prefix, so the fax stays. The 8-byte flags are not tested for
    // the hidden bit. Flags 11 08 00 00 read little-endian as 0x811, which lacks the bit that 08
    // 00 00 00 has. A friendly name ("Power button") replaces the description. A GUID with no
    // class key ("{NoKey}") becomes the group name, while an empty GUID drops the device.
    const DeviceRow devices[] = {
        {"Display", "PCI\\VEN_1234&DEV_0001", "{D}", "", "Vga", "{D}\\0000"},
        {"System", "ACPI\\PNP0A03", "{S}", "", "PCI bus", "{S}\\0000"},
        {"System", "ACPI\\PNP0C0C", "{S}", "Power button", "ACPI button", "{S}\\0001"},
        {"System", "ROOT\\HIDDEN", "{S}", "", "Hidden bus", "{S}\\0002"},
        {"System", "ROOT\\QWORD", "{S}", "", "Flags of eight bytes", "{S}\\0003"},
        {"System", "ROOT\\OTHER", "{S}", "", "Other flags", "{S}\\0004"},
        {"LegacyDriver", "ROOT\\LEGACY_BEEP", "{L}", "", "Beep", ""},
        {"Unknown", "ROOT\\UNKNOWN", "{U}", "", "Unknown device", ""},
        {"Volume", "STORAGE\\Volume", "{V}", "", "Generic volume", ""},
        {"SoftwareDevice", "SW\\{B7EAFDC0}", "{W}", "", "Software bus", ""},
        {"SoftwareDevice", "sW\\{B7EAFDC1}", "{W}", "", "Other software bus", ""},
        {"PrintQueue", "SWD\\PRINTENUM\\Fax", "{P}", "", "Fax", ""},
        {"Ports", "ACPI\\PNP0501", "{NoKey}", "", "Serial port", ""},
        {"Ports", "ACPI\\PNP0401", "", "", "Printer port", ""},
    };
    registry = {{classKeys + "{D}|", "Display adapters"},
                {classKeys + "{S}|", "System devices"},
                {classKeys + "{L}|", "Non-Plug and Play Drivers"},
                {classKeys + "{U}|", "Other devices"},
                {classKeys + "{V}|", "Storage volumes"},
                {classKeys + "{W}|", "Software devices"},
                {classKeys + "{P}|", "Print queues"},
                {classKeys + "{D}\\0000|ProviderName", "Maker"},
                {classKeys + "{D}\\0000|DriverVersion", "2.0"},
                {classKeys + "{S}\\0002|Characteristics", std::string("\x08\x00\x00\x00", 4)},
                {classKeys + "{S}\\0003|Characteristics", std::string("\x08\x00\x00\x00\x00\x00\x00\x00", 8)},
                {classKeys + "{S}\\0004|Characteristics", std::string("\x11\x08\x00\x00", 4)}};
    HardwareList list;
    // Each TableDevice is a temporary that lives only for its AddNtDevice call.
    for (const DeviceRow& row : devices) AddNtDevice(list, TableDevice(row));
    EXPECT_EQ(HardwareSectionText(list, ReadValue), "hardware:\r\n"
                                                    "+ Display adapters\r\n"
                                                    "  - Vga (driver 2.0)\r\n"
                                                    "+ Print queues\r\n"
                                                    "  - Fax\r\n"
                                                    "+ System devices\r\n"
                                                    "  - Flags of eight bytes\r\n"
                                                    "  - Other flags\r\n"
                                                    "  - PCI bus\r\n"
                                                    "  - Power button\r\n"
                                                    "+ {NoKey}\r\n"
                                                    "  - Serial port");
}
