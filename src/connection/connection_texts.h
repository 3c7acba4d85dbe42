// The texts of connecting and disconnecting, in both languages.
#pragma once

#include <QString>
#include <string>

#include "lang_text.h"
#include "serial_port.h"

namespace lcr {

inline constexpr LangText kConnectCaption{"连接设备", "Connecting device"};
inline constexpr LangText kDisconnectCaption{"断开设备", "DisConnect device"};
inline constexpr LangText kSelectPortFirst{"请先选择通讯串口！",
                                           "Please select serial port first！"};
inline constexpr LangText kMessageTitle{"提示", "Message"};

inline constexpr char kRemoteIndicator[] = "RMT";
inline constexpr char kLocalIndicator[] = "USB";
inline constexpr char kLostIndicator[] = "LOST";
inline constexpr char kPrimaryAutoIndicator[] = "主参自动";

// Why the port the list names `portName` (opening `device`) could not be
// opened, with what the operator can do about it, in the language of gPara.lang.
QString PortOpenFailureText(const QString& portName, const std::string& device,
                            const PortOpenResult& failure);

// An identification reply too short to hold model, version and serial number.
QString ShortIdentificationText(const std::string& reply);

}  // namespace lcr
