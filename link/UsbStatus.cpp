/*
 * Turns a transport status code into a readable sentence by searching a fixed table of code and
 * text pairs. A code not in the table gives an empty string, which CUsbException's message then
 * leaves out, keeping only the hex code. The table is private to this file, so UsbStatusText is
 * the only way to reach it.
 */
#include "link/UsbStatus.h"

#include <array>
#include <utility>

namespace kx {
namespace {

// One row of the table. The text points to a string literal, so it lives as long as the program
// and is copied only when returned.
struct StatusText {
    UsbStatus code;
    const char* text;
};

// Rows are compared one at a time, so their order does not matter, and they are not in numeric
// order. A code must appear only once, because the first matching row wins. A new status needs a
// new row here, or its messages show only the hex code.
constexpr StatusText kStatusTextTable[] = {
    {0x00000000, "No error."},
    {0xE0000001, "HC Error: Wrong CRC."},
    {0xE0000002, "HC Error: Wrong bitstuffing."},
    {0xE0000003, "HC Error: Data toggle mismatch."},
    {0xE0000004, "HC Error: stall PID."},
    {0xE0000005, "HC Error: Device not responding."},
    {0xE0000006, "HC Error: PID check failed."},
    {0xE0000007, "HC Error: Unexpected PID."},
    {0xE0000008, "HC Error: Data Overrun."},
    {0xE0000009, "HC Error: Data Underrun."},
    {0xE000000A, "HC Error: Reserved1."},
    {0xE000000B, "HC Error: Reserved2."},
    {0xE000000C, "HC Error: Buffer Overrun."},
    {0xE000000D, "HC Error: Buffer Underrun."},
    {0xE000000F, "HC Error: Not accessed."},
    {0xE0000010, "HC Error: FIFO error."},
    {0xE0000030, "USBD Error: Endpoint halted."},
    {0xE0000100, "USBD Error: No System Memory."},
    {0xE0000200, "USBD Error: Invalid URB function."},
    {0xE0000300, "USBD Error: Invalid parameter."},
    {0xE0000400, "USBD Error: Error: BUSY."},
    {0xE0000500, "USBD Error: Request failed."},
    {0xE0000600, "USBD Error: Invalid pipe handle."},
    {0xE0000700, "USBD Error: No bandwidth available."},
    {0xE0000800, "USBD Error: Internal HC error."},
    {0xE0000900, "USBD Error: Error: short transfer."},
    {0xE0000A00, "USBD Error: Bad start frame."},
    {0xE0000B00, "USBD Error: Isochronous request failed."},
    {0xE0000C00, "USBD Error: Frame control owned."},
    {0xE0000D00, "USBD Error: Frame control not owned."},
    {0xE0010000, "USBD Error: cancelled."},
    {0xE0020000, "USBD Error: cancelling."},
    {0xE0001000, "Operation failed."},
    {0xE0001001, "Input buffer too small."},
    {0xE0001002, "Output buffer too small."},
    {0xE0001003, "Out of memory."},
    {0xE0001004, "There are pending requests. Use Abort first."},
    {0xE0001005, "USB device is already configured."},
    {0xE0001006, "USB device is not configured."},
    {0xE0001007, "There are open pipes. Use Unbind/Close first."},
    {0xE0001008, "Pipe is already bound."},
    {0xE0001009, "Handle is not bound to a pipe."},
    {0xE000100A, "Device is removed."},
    {0xE000100B, "Control code is not supported."},
    {0xE000100C, "Request timeout interval has expired."},
    {0xE000100D, "Invalid recipient."},
    {0xE000100E, "Invalid pipe type. Use IOCTRL for control pipe."},
    {0xE000100F, "Invalid I/O control code."},
    {0xE0001010, "Invalid direction of I/O operation."},
    {0xE0001011, "Too much ISO packets. Adjust registry parameter."},
    {0xE0001012, "Request pool empty."},
    {0xE0001013, "Pipe not found."},
    {0xE0001014, "Invalid ISO packet. Offset + Length > Buffer Size!"},
    {0xE0001015, "Out of address space."},
    {0xE0001016, "Interface not found."},
    {0xE0001017, "Invalid device state (stopped or power down)."},
    {0xE0001018, "Invalid parameter."},
    {0xE000101A, "Power state not allowed. Set to D0 first."},
    {0xE000101B, "Requests cancelled while device goes power down."},
    {0xE000101C, "API Version does not match."},
    {0xE000101D, "Set configuration failed. Configure one interface only."},
    {0xE0001100, "Device not found."},
    {0xE0001102, "Device not open."},
    {0xE0001104, "No such device instance."},
    {0xE0001105, "An invalid parameter was passed."},
};

}  // namespace

std::string UsbStatusText(UsbStatus status) {
    // The scan is linear and stops at the first row whose code is equal.
    for (const StatusText& entry : kStatusTextTable) {
        if (entry.code == status) {
            return entry.text;
        }
    }
    // An unknown code gives an empty string, not a placeholder sentence, so callers can test for
    // empty.
    return std::string();
}

}  // namespace kx
