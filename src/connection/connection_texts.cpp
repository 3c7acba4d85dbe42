/*
 * Builds the bilingual texts shown when a serial port fails to open or the meter's identification
 * is short. A failure text is a headline naming the port and the reason. It is followed by advice
 * picked by error kind: permission failures are explained from the device's own access bits, and a
 * few other kinds get fixed hints.
 */
#include "connection_texts.h"

#include "permission_advice.h"
#include "shared_state.h"

namespace lcr {

namespace {

// What the operator can do, by the kind of failure (PermissionAdvice for
// permission).
LangText AdviceFor(PortError error) {
    switch (error) {
        case PortError::NotFound:
            return {"设备不存在（是否已拔出？）。", "The device is not there (unplugged?)."};
        case PortError::Busy:
            return {"另一个程序正在使用它。", "Another program is using it."};
        case PortError::NotATerminal:
            return {"它不是串口设备。", "It is not a serial device."};
        case PortError::None:
        case PortError::PermissionDenied:
        case PortError::Other:
            break;
    }
    // None, PermissionDenied and Other fall through to an empty pair. PortOpenFailureText then
    // adds no advice line for them.
    return {"", ""};
}

}  // namespace

QString PortOpenFailureText(const QString& portName, const std::string& device,
                            const PortOpenResult& failure) {
    const LangText headline{"无法打开串口 %1：%2。", "Serial port %1 could not be opened: %2."};
    // %1 takes the name shown in the port list and %2 the reason text of the failed open.
    QString text = headline.shown().arg(portName, QString::fromStdString(failure.reason));
    const QString advice =
        failure.error == PortError::PermissionDenied
            ? QString::fromStdString(PermissionAdvice(ProbeDeviceAccess(device), gPara.lang))
            : AdviceFor(failure.error).shown();
    // Advice goes on a line of its own, and only when there is some, for example "Another program
    // is using it." for Busy.
    if (!advice.isEmpty()) {
        text += QLatin1Char('\n') + advice;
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
