/*
 * Translates an SDL key into a KeyCode holding a VK_ virtual key, a scan code and an extended
 * flag. FromScancode maps the physical key through contiguous SDL ranges and then a switch.
 * KeyCodeFromSdl then replaces the virtual key of letters with the one named by the layout's
 * keycode. Keys that are not listed yield a default-constructed KeyCode.
 */
#include "platform/os/KeyTable.h"

#include "platform/os/VirtualKeys.h"

#include <SDL.h>

namespace Korvane::OS
{

namespace
{
// Builds one KeyCode; extended defaults to false and is set only for keys whose scan code needs it
// to be told apart.
constexpr KeyCode Key(std::uint8_t virtualKey, std::uint8_t scanCode, bool extended = false)
{
    return KeyCode{virtualKey, scanCode, extended};
}

KeyCode FromScancode(SDL_Scancode scancode)
{
    // Letters and digits of the main block.
    static constexpr std::uint8_t letterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // Indexed by offset from A: SDL_SCANCODE_C gives index 2, virtual key 'C' and the table's
    // third scan code; only the scan code comes from the table.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    {
        int index = scancode - SDL_SCANCODE_A;
        return Key(std::uint8_t('A' + index), letterScanCodes[index]);
    }
    // SDL orders 1 to 9 consecutively with 0 after them, so 0 is listed separately below; here '5'
    // is offset 4, giving virtual key '5' and scan code 0x02 + 4 = 0x06.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return Key(std::uint8_t('1' + (scancode - SDL_SCANCODE_1)), std::uint8_t(0x02 + (scancode - SDL_SCANCODE_1)));
    // F3 is offset 2, giving VK_F1 + 2 and scan code 0x3B + 2 = 0x3D; F11, F12 and F24 appear
    // below because their scan codes do not continue these runs.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return Key(std::uint8_t(VK_F1 + (scancode - SDL_SCANCODE_F1)), std::uint8_t(0x3B + (scancode - SDL_SCANCODE_F1)));
    // F13 to F23 run from scan code 0x64, so F15 gives 0x66.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F23)
        return Key(std::uint8_t(VK_F13 + (scancode - SDL_SCANCODE_F13)), std::uint8_t(0x64 + (scancode - SDL_SCANCODE_F13)));
    // The keypad's scan codes are not consecutive, hence the table, but the virtual keys are
    // consecutive from VK_NUMPAD1.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    {
        static constexpr std::uint8_t keypadScanCodes[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        return Key(std::uint8_t(VK_NUMPAD1 + (scancode - SDL_SCANCODE_KP_1)), keypadScanCodes[scancode - SDL_SCANCODE_KP_1]);
    }

    switch (scancode)
    {
    case SDL_SCANCODE_0: return Key('0', 0x0B);
    case SDL_SCANCODE_RETURN: return Key(VK_RETURN, 0x1C);
    case SDL_SCANCODE_ESCAPE: return Key(VK_ESCAPE, 0x01);
    case SDL_SCANCODE_BACKSPACE: return Key(VK_BACK, 0x0E);
    case SDL_SCANCODE_TAB: return Key(VK_TAB, 0x0F);
    case SDL_SCANCODE_SPACE: return Key(VK_SPACE, 0x39);
    case SDL_SCANCODE_MINUS: return Key(VK_OEM_MINUS, 0x0C);
    case SDL_SCANCODE_EQUALS: return Key(VK_OEM_PLUS, 0x0D);
    case SDL_SCANCODE_LEFTBRACKET: return Key(VK_OEM_4, 0x1A);
    case SDL_SCANCODE_RIGHTBRACKET: return Key(VK_OEM_6, 0x1B);
    case SDL_SCANCODE_BACKSLASH: return Key(VK_OEM_5, 0x2B);
    // The non-US hash key reports as the backslash key, with the same virtual key and scan code.
    case SDL_SCANCODE_NONUSHASH: return Key(VK_OEM_5, 0x2B);
    case SDL_SCANCODE_SEMICOLON: return Key(VK_OEM_1, 0x27);
    case SDL_SCANCODE_APOSTROPHE: return Key(VK_OEM_7, 0x28);
    case SDL_SCANCODE_GRAVE: return Key(VK_OEM_3, 0x29);
    case SDL_SCANCODE_COMMA: return Key(VK_OEM_COMMA, 0x33);
    case SDL_SCANCODE_PERIOD: return Key(VK_OEM_PERIOD, 0x34);
    case SDL_SCANCODE_SLASH: return Key(VK_OEM_2, 0x35);
    case SDL_SCANCODE_CAPSLOCK: return Key(VK_CAPITAL, 0x3A);
    case SDL_SCANCODE_F11: return Key(VK_F11, 0x57);
    case SDL_SCANCODE_F12: return Key(VK_F12, 0x58);
    case SDL_SCANCODE_F24: return Key(VK_F24, 0x76);
    // Print Screen shares scan code 0x37 with keypad multiply and differs from it only by the
    // extended flag.
    case SDL_SCANCODE_PRINTSCREEN: return Key(VK_SNAPSHOT, 0x37, true);
    case SDL_SCANCODE_SCROLLLOCK: return Key(VK_SCROLL, 0x46);
    case SDL_SCANCODE_PAUSE: return Key(VK_PAUSE, 0x45);
    case SDL_SCANCODE_INSERT: return Key(VK_INSERT, 0x52, true);
    // Home, End, Page Up/Down, Insert, Delete and the arrows reuse the scan codes of the keypad
    // digits and decimal point; the extended flag is what separates them.
    case SDL_SCANCODE_HOME: return Key(VK_HOME, 0x47, true);
    case SDL_SCANCODE_PAGEUP: return Key(VK_PRIOR, 0x49, true);
    case SDL_SCANCODE_DELETE: return Key(VK_DELETE, 0x53, true);
    case SDL_SCANCODE_END: return Key(VK_END, 0x4F, true);
    case SDL_SCANCODE_PAGEDOWN: return Key(VK_NEXT, 0x51, true);
    case SDL_SCANCODE_RIGHT: return Key(VK_RIGHT, 0x4D, true);
    case SDL_SCANCODE_LEFT: return Key(VK_LEFT, 0x4B, true);
    case SDL_SCANCODE_DOWN: return Key(VK_DOWN, 0x50, true);
    case SDL_SCANCODE_UP: return Key(VK_UP, 0x48, true);
    // Num Lock and Pause share 0x45 and are told apart only by the extended flag.
    case SDL_SCANCODE_NUMLOCKCLEAR: return Key(VK_NUMLOCK, 0x45, true);
    case SDL_SCANCODE_KP_DIVIDE: return Key(VK_DIVIDE, 0x35, true);
    case SDL_SCANCODE_KP_MULTIPLY: return Key(VK_MULTIPLY, 0x37);
    case SDL_SCANCODE_KP_MINUS: return Key(VK_SUBTRACT, 0x4A);
    case SDL_SCANCODE_KP_PLUS: return Key(VK_ADD, 0x4E);
    // Same virtual key and scan code as Return; only the extended flag marks the keypad Enter.
    case SDL_SCANCODE_KP_ENTER: return Key(VK_RETURN, 0x1C, true);
    case SDL_SCANCODE_KP_0: return Key(VK_NUMPAD0, 0x52);
    case SDL_SCANCODE_KP_PERIOD: return Key(VK_DECIMAL, 0x53);
    case SDL_SCANCODE_KP_COMMA: return Key(VK_SEPARATOR, 0x7E);
    case SDL_SCANCODE_KP_EQUALS: return Key(VK_OEM_PLUS, 0x59);
    case SDL_SCANCODE_KP_CLEAR: return Key(VK_CLEAR, 0x4C);
    case SDL_SCANCODE_NONUSBACKSLASH: return Key(VK_OEM_102, 0x56);
    case SDL_SCANCODE_APPLICATION: return Key(VK_APPS, 0x5D, true);
    // Application and Menu both map to VK_APPS with one scan code, so they cannot be told apart
    // afterwards.
    case SDL_SCANCODE_MENU: return Key(VK_APPS, 0x5D, true);
    // Keys given no scan code here get 0.
    case SDL_SCANCODE_EXECUTE: return Key(VK_EXECUTE, 0);
    case SDL_SCANCODE_HELP: return Key(VK_HELP, 0x63);
    case SDL_SCANCODE_SELECT: return Key(VK_SELECT, 0);
    case SDL_SCANCODE_STOP: return Key(VK_BROWSER_STOP, 0x68, true);
    case SDL_SCANCODE_MUTE: return Key(VK_VOLUME_MUTE, 0x20, true);
    case SDL_SCANCODE_VOLUMEUP: return Key(VK_VOLUME_UP, 0x30, true);
    case SDL_SCANCODE_VOLUMEDOWN: return Key(VK_VOLUME_DOWN, 0x2E, true);
    case SDL_SCANCODE_INTERNATIONAL1: return Key(VK_OEM_102, 0x73);
    case SDL_SCANCODE_INTERNATIONAL2: return Key(VK_KANA, 0x70);
    case SDL_SCANCODE_INTERNATIONAL3: return Key(VK_OEM_5, 0x7D);
    case SDL_SCANCODE_INTERNATIONAL4: return Key(VK_CONVERT, 0x79);
    case SDL_SCANCODE_INTERNATIONAL5: return Key(VK_NONCONVERT, 0x7B);
    case SDL_SCANCODE_LANG1: return Key(VK_KANA, 0x72);
    case SDL_SCANCODE_LANG2: return Key(VK_HANJA, 0x71);
    case SDL_SCANCODE_SYSREQ: return Key(VK_SNAPSHOT, 0x54);
    case SDL_SCANCODE_CANCEL: return Key(VK_CANCEL, 0x46, true);
    case SDL_SCANCODE_CLEAR: return Key(VK_CLEAR, 0x4C);
    case SDL_SCANCODE_CRSEL: return Key(VK_CRSEL, 0);
    case SDL_SCANCODE_EXSEL: return Key(VK_EXSEL, 0);
    // Left and right Control, like the two Alts, share a virtual key and scan code and differ by
    // the extended flag; the two Shifts differ by scan code instead.
    case SDL_SCANCODE_LCTRL: return Key(VK_CONTROL, 0x1D);
    case SDL_SCANCODE_LSHIFT: return Key(VK_SHIFT, 0x2A);
    case SDL_SCANCODE_LALT: return Key(VK_MENU, 0x38);
    case SDL_SCANCODE_LGUI: return Key(VK_LWIN, 0x5B, true);
    case SDL_SCANCODE_RCTRL: return Key(VK_CONTROL, 0x1D, true);
    case SDL_SCANCODE_RSHIFT: return Key(VK_SHIFT, 0x36);
    case SDL_SCANCODE_RALT: return Key(VK_MENU, 0x38, true);
    case SDL_SCANCODE_RGUI: return Key(VK_RWIN, 0x5C, true);
    case SDL_SCANCODE_AUDIONEXT: return Key(VK_MEDIA_NEXT_TRACK, 0x19, true);
    case SDL_SCANCODE_AUDIOPREV: return Key(VK_MEDIA_PREV_TRACK, 0x10, true);
    case SDL_SCANCODE_AUDIOSTOP: return Key(VK_MEDIA_STOP, 0x24, true);
    case SDL_SCANCODE_AUDIOPLAY: return Key(VK_MEDIA_PLAY_PAUSE, 0x22, true);
    case SDL_SCANCODE_AUDIOMUTE: return Key(VK_VOLUME_MUTE, 0x20, true);
    case SDL_SCANCODE_MEDIASELECT: return Key(VK_LAUNCH_MEDIA_SELECT, 0x6D, true);
    case SDL_SCANCODE_WWW: return Key(VK_BROWSER_HOME, 0x32, true);
    case SDL_SCANCODE_MAIL: return Key(VK_LAUNCH_MAIL, 0x6C, true);
    case SDL_SCANCODE_CALCULATOR: return Key(VK_LAUNCH_APP2, 0x21, true);
    case SDL_SCANCODE_COMPUTER: return Key(VK_LAUNCH_APP1, 0x6B, true);
    case SDL_SCANCODE_AC_SEARCH: return Key(VK_BROWSER_SEARCH, 0x65, true);
    case SDL_SCANCODE_AC_HOME: return Key(VK_BROWSER_HOME, 0x32, true);
    case SDL_SCANCODE_AC_BACK: return Key(VK_BROWSER_BACK, 0x6A, true);
    case SDL_SCANCODE_AC_FORWARD: return Key(VK_BROWSER_FORWARD, 0x69, true);
    case SDL_SCANCODE_AC_STOP: return Key(VK_BROWSER_STOP, 0x68, true);
    case SDL_SCANCODE_AC_REFRESH: return Key(VK_BROWSER_REFRESH, 0x67, true);
    case SDL_SCANCODE_AC_BOOKMARKS: return Key(VK_BROWSER_FAVORITES, 0x66, true);
    case SDL_SCANCODE_SLEEP: return Key(VK_SLEEP, 0x5F, true);
    default: break;
    }
    return KeyCode{};
}
} // namespace

KeyCode KeyCodeFromSdl(std::int32_t sdlScancode, std::int32_t sdlKeycode)
{
    // The scan code and extended flag always describe the physical key: on a layout where the key
    // at Q's position types 'a', the result keeps Q's scan code but gets virtual key 'A'.
    KeyCode key = FromScancode(SDL_Scancode(sdlScancode));
    // Letters follow the layout: the key that types "a" is 'A' wherever it sits.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        key.virtualKey = std::uint8_t('A' + (sdlKeycode - SDLK_a));
    return key;
}

} // namespace Korvane::OS
