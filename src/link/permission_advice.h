// What to tell an operator whom a serial device refused for lack of permission:
// the window and lcrdesk-log give the same advice.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace lcr {

// A USB adapter's identity as udev matches it: four hexadecimal digits each.
struct UsbId {
    std::string vendor;   // "1a86"
    std::string product;  // "7523"
};

// What the system says about a device.
struct DeviceAccess {
    mode_t mode = 0;           // permission bits from stat
    std::string group;         // the owning group's name, empty when unknown
    std::optional<UsbId> usb;  // the adapter behind the device, when known
};

// stat (links followed), the group database and sysfs below `sysRoot`.
DeviceAccess ProbeDeviceAccess(const std::string& device, const std::string& sysRoot = "/sys");

// The USB adapter behind character device major:minor: the nearest device
// above /dev/char/MAJOR:MINOR in sysfs that has an idVendor and an idProduct.
std::optional<UsbId> UsbIdOf(const std::string& sysRoot, unsigned devMajor, unsigned devMinor);

// When the owning group may read and write the device, the advice is to join
// that group; otherwise the device is open only to its owner and access must
// be granted by a udev rule (given for the adapter when it is known) or by the
// administrator. In the language `lang` (as gPara.lang: 0 Chinese, any other
// value English); one or more lines without a final line end.
std::string PermissionAdvice(const DeviceAccess& access, int lang);

}  // namespace lcr
