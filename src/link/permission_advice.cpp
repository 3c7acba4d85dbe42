/*
 * Builds the advice given when a serial device refuses the user. ProbeDeviceAccess stats the
 * device, names its owning group and, for a character device, asks UsbIdOf for the USB adapter
 * behind it in sysfs. PermissionAdvice picks one of three texts from the group permission bits,
 * the group name and whether an adapter was found. Only in the last case does it append a udev
 * rule for that adapter. Every text comes in Chinese or English, with %1 replaced by a group name.
 */
#include "permission_advice.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace lcr {

namespace fs = std::filesystem;

namespace {

// Whoever writes such a rule puts its adapter in the usual serial group.
constexpr char kSerialGroup[] = "dialout";

std::string GroupName(gid_t gid) {
    group entry{};
    group* found = nullptr;
    // A group entry too large for 4096 bytes makes getgrgid_r fail, and the name is then empty, as
    // it is for an unknown gid.
    std::vector<char> buffer(4096);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return {};
    }
    return found->gr_name;
}

// The four hexadecimal digits of a sysfs id file; empty for anything else, so
// that nothing but an id ends up in the rule.
std::string ReadUsbIdFile(const fs::path& file) {
    std::ifstream in(file);
    std::string id;
    // The >> operator reads the first whitespace-separated word, so a trailing newline is dropped.
    // Any other length or a non-hex character gives an empty string.
    if (!(in >> id) || id.size() != 4 ||
        id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return {};
    }
    return id;
}

std::string UdevRule(const UsbId& usb) {
    // For vendor 1a86 and product 7523 this yields SUBSYSTEM=="tty", ATTRS{idVendor}=="1a86",
    // ATTRS{idProduct}=="7523", MODE="0660", GROUP="dialout".
    return R"(SUBSYSTEM=="tty", ATTRS{idVendor}==")" + usb.vendor + R"(", ATTRS{idProduct}==")" +
           usb.product + R"(", MODE="0660", GROUP=")" + kSerialGroup + '"';
}

// `chinese` or `english` by `lang`, with every "%1" replaced by `group`.
std::string InLanguage(int lang, std::string_view chinese, std::string_view english,
                       const std::string& group = {}) {
    const std::string_view text = lang == 0 ? chinese : english;
    std::string out;
    // For "join %1 now" with group dialout: "join " is copied, dialout is added, then no mark is
    // found and substr from npos copies the rest, " now".
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t mark = text.find("%1", at);
        out += text.substr(at, mark - at);
        if (mark == std::string_view::npos) {
            break;
        }
        out += group;
        at = mark + 2;
    }
    return out;
}

}  // namespace

DeviceAccess ProbeDeviceAccess(const std::string& device, const std::string& sysRoot) {
    DeviceAccess access;
    struct stat info {};
    // A device that cannot be stat'ed keeps mode 0, no group and no adapter, which
    // PermissionAdvice reads as open only to its owner.
    if (::stat(device.c_str(), &info) != 0) {
        return access;
    }
    access.mode = info.st_mode;
    access.group = GroupName(info.st_gid);
    if (S_ISCHR(info.st_mode)) {
        access.usb = UsbIdOf(sysRoot, major(info.st_rdev), minor(info.st_rdev));
    }
    return access;
}

std::optional<UsbId> UsbIdOf(const std::string& sysRoot, unsigned devMajor, unsigned devMinor) {
    std::error_code error;
    // Both paths are made canonical so that the upward walk can meet root exactly, even though
    // /dev/char entries are symlinks.
    const fs::path root = fs::canonical(sysRoot, error);
    if (error) {
        return std::nullopt;
    }
    const fs::path node =
        root / "dev" / "char" / (std::to_string(devMajor) + ":" + std::to_string(devMinor));
    fs::path dir = fs::canonical(node, error);
    if (error) {
        return std::nullopt;  // pseudo-terminals, for one, are not in sysfs
    }
    // Each level is tried for both id files, starting at the device's own directory. The
    // has_relative_path test stops at / should the walk never meet root.
    for (; dir != root && dir.has_relative_path(); dir = dir.parent_path()) {
        UsbId usb{ReadUsbIdFile(dir / "idVendor"), ReadUsbIdFile(dir / "idProduct")};
        if (!usb.vendor.empty() && !usb.product.empty()) {
            return usb;
        }
    }
    return std::nullopt;
}

std::string PermissionAdvice(const DeviceAccess& access, int lang) {
    // Both group read and write bits are needed: mode 0660 leads to joining the group, while 0640
    // or 0600 counts as open only to the owner.
    const bool groupMayUse = (access.mode & S_IRGRP) != 0 && (access.mode & S_IWGRP) != 0;
    if (groupMayUse && !access.group.empty()) {
        return InLanguage(lang,
                          "用户必须属于拥有该设备的用户组“%1”。\n"
                          "加入该组：sudo usermod -aG %1 $USER，然后重新登录。",
                          "The user must be a member of the group \"%1\" that owns the device.\n"
                          "Join it with: sudo usermod -aG %1 $USER, then log in again.",
                          access.group);
    }
    if (groupMayUse) {
        return InLanguage(lang, "用户必须属于拥有该设备的用户组。",
                          "The user must be a member of the group that owns the device.");
    }
    const std::string ownerOnly =
        InLanguage(lang, "该设备只对其所有者开放：需要一条 udev 规则或由管理员授予访问权限。",
                   "The device is open only to its owner: a udev rule or the administrator must "
                   "grant access.");
    // With no adapter id, as for a pseudo-terminal, no rule can be written for it.
    if (!access.usb) {
        return ownerOnly;
    }
    return ownerOnly + '\n' +
           InLanguage(lang,
                      "例如把下面一行写入 /etc/udev/rules.d/60-lcr-meter.rules，重新插入仪器后，"
                      "用户组“%1”的成员即可打开它：",
                      "For example this line in /etc/udev/rules.d/60-lcr-meter.rules lets the "
                      "members of the group \"%1\" open it once the meter is plugged in again:",
                      kSerialGroup) +
           '\n' + UdevRule(*access.usb);
}

}  // namespace lcr
