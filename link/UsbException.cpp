/*
 * Gives the exception a message such as "USB transfer failed: 0xE0001102 Device not open.", with
 * the text left out for codes the table does not know.
 */
#include "link/UsbException.h"

#include <cstdio>

namespace kx {
namespace {

std::string Describe(UsbStatus status) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", status);
    std::string text = std::string("USB transfer failed: ") + code;
    std::string meaning = UsbStatusText(status);
    if (!meaning.empty()) {
        text += " " + meaning;
    }
    return text;
}

}  // namespace

CUsbException::CUsbException(UsbStatus status)
    : std::runtime_error(Describe(status)), status_(status) {}

}  // namespace kx
