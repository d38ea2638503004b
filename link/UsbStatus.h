#pragma once
// Status codes of the USB transport. 0 is success; the transport's own codes and the driver's
// codes live from 0xE0000000 up; anything else is a system error number (5 = access denied).

#include <cstdint>
#include <string>

namespace kx {

using UsbStatus = uint32_t;

inline constexpr UsbStatus kUsbOk = 0;
inline constexpr UsbStatus kUsbAccessDenied = 5;  // the system's "access denied"
inline constexpr UsbStatus kUsbIoPending = 997;   // a transfer was started and runs on
inline constexpr UsbStatus kUsbNoSystemMemory = 0xE0000100;
inline constexpr UsbStatus kUsbStallPid = 0xE0000004;
inline constexpr UsbStatus kUsbDataOverrun = 0xE0000008;
inline constexpr UsbStatus kUsbOperationFailed = 0xE0001000;
inline constexpr UsbStatus kUsbNotConfigured = 0xE0001006;
inline constexpr UsbStatus kUsbPipeAlreadyBound = 0xE0001008;
inline constexpr UsbStatus kUsbNotBound = 0xE0001009;
inline constexpr UsbStatus kUsbDeviceRemoved = 0xE000100A;
inline constexpr UsbStatus kUsbControlNotSupported = 0xE000100B;
inline constexpr UsbStatus kUsbTimeout = 0xE000100C;
inline constexpr UsbStatus kUsbInvalidParameterDriver = 0xE0001018;
inline constexpr UsbStatus kUsbApiVersionMismatch = 0xE000101C;
inline constexpr UsbStatus kUsbSetConfigurationFailed = 0xE000101D;
inline constexpr UsbStatus kUsbDeviceNotFound = 0xE0001100;
inline constexpr UsbStatus kUsbDeviceNotOpen = 0xE0001102;
inline constexpr UsbStatus kUsbNoSuchInstance = 0xE0001104;
inline constexpr UsbStatus kUsbInvalidParameter = 0xE0001105;
inline constexpr UsbStatus kUsbCancelled = 0xE0010000;

// The API version the driver stand-in reports; any other value closes the handle at open.
inline constexpr uint16_t kUsbDriverApiVersion = 0x0141;

// Control requests of the driver, by code.
inline constexpr uint32_t kIoctlGetDriverInfo = 0x8094206C;
inline constexpr uint32_t kIoctlGetDescriptor = 0x80942006;
inline constexpr uint32_t kIoctlSetConfiguration = 0x80942024;
inline constexpr uint32_t kIoctlResetDevice = 0x80942054;
inline constexpr uint32_t kIoctlBindPipe = 0x80942078;
inline constexpr uint32_t kIoctlUnbindPipe = 0x8094207C;
inline constexpr uint32_t kIoctlResetPipe = 0x80942080;

inline constexpr uint32_t kDriverInfoSize = 12;
inline constexpr uint32_t kDeviceDescriptorSize = 18;
inline constexpr uint32_t kSetConfigurationSize = 260;

// Endpoints of the cartridge.
inline constexpr uint8_t kCartridgeOutEndpoint = 0x02;
inline constexpr uint8_t kCartridgeInEndpoint = 0x81;

// The status text table: the text of a code, or "" for a code it does not hold.
std::string UsbStatusText(UsbStatus status);

}  // namespace kx
