#pragma once
// A window message with the meaning the engine's input and window code expects: an id
// from the list below, and two parameters whose content depends on the id.
//
//   WM_KEYDOWN / WM_KEYUP         wParam: virtual-key code (VirtualKeys.h)
//                                 lParam: repeat count 1 in bits 0-15, the scan code in
//                                 bits 16-23, bit 24 extended key, bit 30 previous state
//                                 down, bit 31 released
//   WM_SYSKEYDOWN / WM_SYSKEYUP   as above, for keys pressed with Alt held (and F10)
//   WM_CHAR                       wParam: one UTF-16 unit; a character outside the basic
//                                 plane arrives as two WM_CHAR, high surrogate first
//   WM_MOUSEMOVE, WM_*BUTTON*     lParam: client x in the low 16 bits, y in the high 16
//                                 bits (both signed); wParam: MK_* button and modifier state
//   WM_MOUSEWHEEL                 wParam high 16 bits: signed delta in WHEEL_DELTA units
//   WM_CLOSE                      the user asks to close the window
//   WM_DESTROY                    sent while the window is being destroyed
//   WM_SETFOCUS / WM_KILLFOCUS, WM_ACTIVATE (wParam WA_INACTIVE or WA_ACTIVE), WM_SIZE
//   (lParam client width/height), WM_MOVE, WM_PAINT, WM_SHOWWINDOW
//   WM_QUIT                       posted by PostQuitMessage; wParam: the exit code;
//                                 belongs to no window
//
// The ids are this layer's own constants; their values equal the Windows ones so code
// written against that platform keeps reading the same.

#include <cstdint>

namespace Korvane::OS
{

class Window;

struct Message
{
    Window* window = nullptr; // null for messages that belong to no window (WM_QUIT)
    std::uint32_t id = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::uint32_t time = 0; // TimeGetTime() when the message was queued
    std::uint64_t serial = 0; // the queue's own number of the message
};

inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_MOVE = 0x0003;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_SYSCHAR = 0x0106;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr std::uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr std::uint32_t WM_USER = 0x0400;

// WM_ACTIVATE
inline constexpr std::uintptr_t WA_INACTIVE = 0;
inline constexpr std::uintptr_t WA_ACTIVE = 1;

// WM_SIZE
inline constexpr std::uintptr_t SIZE_RESTORED = 0;
inline constexpr std::uintptr_t SIZE_MINIMIZED = 1;
inline constexpr std::uintptr_t SIZE_MAXIMIZED = 2;

// Mouse message wParam flags.
inline constexpr std::uintptr_t MK_LBUTTON = 0x0001;
inline constexpr std::uintptr_t MK_RBUTTON = 0x0002;
inline constexpr std::uintptr_t MK_SHIFT = 0x0004;
inline constexpr std::uintptr_t MK_CONTROL = 0x0008;
inline constexpr std::uintptr_t MK_MBUTTON = 0x0010;
inline constexpr std::uintptr_t MK_XBUTTON1 = 0x0020;
inline constexpr std::uintptr_t MK_XBUTTON2 = 0x0040;
inline constexpr std::int32_t WHEEL_DELTA = 120;

// Parameter helpers.
inline constexpr std::int16_t LowWord(std::intptr_t value) { return std::int16_t(value & 0xFFFF); }
inline constexpr std::int16_t HighWord(std::intptr_t value) { return std::int16_t((value >> 16) & 0xFFFF); }
inline constexpr std::intptr_t MakeLong(std::int32_t low, std::int32_t high)
{
    return std::intptr_t(std::uint32_t(std::uint16_t(low)) | (std::uint32_t(std::uint16_t(high)) << 16));
}

} // namespace Korvane::OS
