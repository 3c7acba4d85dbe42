#include "connection_texts.h"

#include <grp.h>
#include <sys/stat.h>

#include <vector>

namespace lcr {

namespace {

// What the operator can do, by the kind of failure; %1 is the device's group.
LangText AdviceFor(PortError error, bool groupKnown) {
    switch (error) {
        case PortError::NotFound:
            return {"设备不存在（是否已拔出？）。", "The device is not there (unplugged?)."};
        case PortError::PermissionDenied:
            return groupKnown ? LangText{"用户必须属于拥有该设备的用户组“%1”。",
                                         "The user must be a member of the group \"%1\" that "
                                         "owns the device."}
                              : LangText{"用户必须属于拥有该设备的用户组。",
                                         "The user must be a member of the group that owns "
                                         "the device."};
        case PortError::Busy:
            return {"另一个程序正在使用它。", "Another program is using it."};
        case PortError::NotATerminal:
            return {"它不是串口设备。", "It is not a serial device."};
        case PortError::None:
        case PortError::Other:
            break;
    }
    return {"", ""};
}

}  // namespace

std::string DeviceGroup(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) {
        return {};
    }
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return {};
    }
    return found->gr_name;
}

QString PortOpenFailureText(const QString& portName, const std::string& device,
                            const PortOpenResult& failure) {
    const LangText headline{"无法打开串口 %1：%2。", "Serial port %1 could not be opened: %2."};
    QString text = headline.shown().arg(portName, QString::fromStdString(failure.reason));
    const std::string group =
        failure.error == PortError::PermissionDenied ? DeviceGroup(device) : std::string();
    const QString advice = AdviceFor(failure.error, !group.empty()).shown();
    if (!advice.isEmpty()) {
        text += QLatin1Char('\n') +
                (group.empty() ? advice : advice.arg(QString::fromStdString(group)));
    }
    return text;
}

QString ShortIdentificationText(const std::string& reply) {
    const LangText text{"仪器的识别信息“%1”少于五个字段，缺少的信息未知。",
                        "The meter's identification \"%1\" has fewer than five fields; what it "
                        "lacks stays unknown."};
    return text.shown().arg(QString::fromStdString(reply));
}

}  // namespace lcr
