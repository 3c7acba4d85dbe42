/*
 * Explains why a serial device cannot be opened by examining it. ProbeDeviceAccess stats the
 * device and records its mode and owning group's name. For a character device, it also finds USB
 * vendor and product ids by walking sysfs upward from the device's dev/char entry.
 * PermissionAdvice uses that record to choose among three messages: join the owning group, a
 * generic group hint, or an owner-only notice. The owner-only notice is followed by a ready udev
 * rule when the ids are known. Any lookup that fails leaves its field empty, which only makes the
 * advice less specific.
 */
#include "permission_advice.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "lang_text.h"

namespace lcr {

namespace fs = std::filesystem;

namespace {

// Whoever writes such a rule puts its adapter in the usual serial group.
constexpr char kSerialGroup[] = "dialout";

// Uses the reentrant lookup with a fixed 4096-byte buffer. An unknown gid or a lookup error,
// including a buffer too small, yields an empty name, which PermissionAdvice treats as an unknown
// group.
std::string GroupName(gid_t gid) {
    group entry{};
    group* found = nullptr;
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
    // The stream read takes the first whitespace-separated word, so the file's trailing newline is
    // dropped before the length and digit checks.
    if (!(in >> id) || id.size() != 4 ||
        id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return {};
    }
    return id;
}

QString UdevRule(const UsbId& usb) {
    return QStringLiteral(R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="%1", ATTRS{idProduct}=="%2", )"
                          R"(MODE="0660", GROUP="%3")")
        .arg(QString::fromStdString(usb.vendor), QString::fromStdString(usb.product),
             QString::fromLatin1(kSerialGroup));
}

}  // namespace

DeviceAccess ProbeDeviceAccess(const std::string& device, const std::string& sysRoot) {
    DeviceAccess access;
    struct stat info {};
    // A device that cannot be stat'd comes back as a default-built DeviceAccess, with no mode,
    // group or USB ids filled in.
    if (::stat(device.c_str(), &info) != 0) {
        return access;
    }
    access.mode = info.st_mode;
    access.group = GroupName(info.st_gid);
    // Only a character device's st_rdev names an entry under dev/char, for example major 188 and
    // minor 0 giving "188:0".
    if (S_ISCHR(info.st_mode)) {
        access.usb = UsbIdOf(sysRoot, major(info.st_rdev), minor(info.st_rdev));
    }
    return access;
}

std::optional<UsbId> UsbIdOf(const std::string& sysRoot, unsigned devMajor, unsigned devMinor) {
    std::error_code error;
    // The root is made canonical so that the upward walk, which runs on canonical paths, can
    // compare against it and stop there.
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
    // Climbs one parent at a time until it reaches the sysfs root or the filesystem root. The
    // nearest ancestor whose idVendor and idProduct files both hold valid ids wins.
    for (; dir != root && dir.has_relative_path(); dir = dir.parent_path()) {
        UsbId usb{ReadUsbIdFile(dir / "idVendor"), ReadUsbIdFile(dir / "idProduct")};
        if (!usb.vendor.empty() && !usb.product.empty()) {
            return usb;
        }
    }
    return std::nullopt;
}

QString PermissionAdvice(const DeviceAccess& access) {
    // Both group bits are required. Mode 0660 gives group advice, while 0600, or 0640 with read
    // only, falls through to the owner-only text.
    const bool groupMayUse = (access.mode & S_IRGRP) != 0 && (access.mode & S_IWGRP) != 0;
    if (groupMayUse && !access.group.empty()) {
        const LangText join{
            "用户必须属于拥有该设备的用户组“%1”。\n"
            "加入该组：sudo usermod -aG %1 $USER，然后重新登录。",
            "The user must be a member of the group \"%1\" that owns the device.\n"
            "Join it with: sudo usermod -aG %1 $USER, then log in again."};
        return join.shown().arg(QString::fromStdString(access.group));
    }
    if (groupMayUse) {
        return LangText{"用户必须属于拥有该设备的用户组。",
                        "The user must be a member of the group that owns the device."}
            .shown();
    }
    const LangText ownerOnly{"该设备只对其所有者开放：需要一条 udev 规则或由管理员授予访问权限。",
                             "The device is open only to its owner: a udev rule or the "
                             "administrator must grant access."};
    // Without USB ids no rule can be written, so only the owner-only notice is given.
    if (!access.usb) {
        return ownerOnly.shown();
    }
    const LangText rule{
        "例如把下面一行写入 /etc/udev/rules.d/60-lcr-meter.rules，重新插入仪器后，"
        "用户组“%1”的成员即可打开它：",
        "For example this line in /etc/udev/rules.d/60-lcr-meter.rules lets the "
        "members of the group \"%1\" open it once the meter is plugged in again:"};
    // Three lines: the owner-only notice, the rule's introduction naming the serial group, and the
    // rule itself.
    return ownerOnly.shown() + QLatin1Char('\n') +
           rule.shown().arg(QString::fromLatin1(kSerialGroup)) + QLatin1Char('\n') +
           UdevRule(*access.usb);
}

}  // namespace lcr
