// Input records of the platform layer: the keyboard event, the framework's
// own key codes (independent of SDL or X11), the mouse event codes and the
// key binding pair of the settings.
#pragma once

#include <cstdint>

#include "core/HotKey.h"

// A keyboard event as the platform queues it.
struct TKeyEvent {
    enum : uint8_t {
        FlagShift = 0x01,
        FlagControl = 0x02,
        FlagAlt = 0x04,
        FlagPressed = 0x08, // set for key down, clear for key up
    };

    char16_t character = 0; // the UTF-16 unit the key produced, 0 when none
    int32_t key = 0;        // a framework key code (QelKey)
    uint8_t flags = 0;

    bool isPressed() const { return (flags & FlagPressed) != 0; }
    bool isShift() const { return (flags & FlagShift) != 0; }
    bool isControl() const { return (flags & FlagControl) != 0; }
    bool isAlt() const { return (flags & FlagAlt) != 0; }
};

// Mouse events are small codes: buttons pressed 0..2 (left, middle, right),
// released 10..12, the wheel 3 (down) and 13 (up). Button indices elsewhere
// are 0 left, 1 middle, 2 right.
namespace QelMouseEvent {
inline constexpr int LeftDown = 0;
inline constexpr int MiddleDown = 1;
inline constexpr int RightDown = 2;
inline constexpr int WheelDown = 3;
inline constexpr int LeftUp = 10;
inline constexpr int MiddleUp = 11;
inline constexpr int RightUp = 12;
inline constexpr int WheelUp = 13;
} // namespace QelMouseEvent

// Framework key codes. Digits and letters are their ASCII codes (letters upper
// case whatever the shift state). Codes 0..5 never come from the keyboard: key
// bindings use them for "no key" and for the mouse.
namespace QelKey {
inline constexpr int None = 0;
inline constexpr int MouseLeft = 1;
inline constexpr int MouseRight = 2;
inline constexpr int MouseMiddle = 3;
inline constexpr int MouseWheelUp = 4;
inline constexpr int MouseWheelDown = 5;

inline constexpr int Digit0 = 48; // .. Digit0 + 9
inline constexpr int A = 65;      // .. A + 25 = Z
inline constexpr int LeftBracket = 91;
inline constexpr int Backslash = 92;
inline constexpr int RightBracket = 93;
inline constexpr int Underscore = 95;

inline constexpr int KeypadDecimal = 512;
inline constexpr int KeypadDivide = 513;
inline constexpr int KeypadMultiply = 514;
inline constexpr int KeypadMinus = 515;
inline constexpr int KeypadPlus = 516;
inline constexpr int KeypadEquals = 517;
inline constexpr int KeypadEnter = 518;
inline constexpr int Keypad0 = 560; // .. Keypad0 + 9

inline constexpr int Enter = 0x1000;
inline constexpr int Comma = 0x1002;

inline constexpr int SuperLeft = 0x4000;
inline constexpr int SuperRight = 0x4001;
inline constexpr int ModeSwitch = 0x4002;
inline constexpr int Compose = 0x4003;
inline constexpr int MetaLeft = 0x4004;
inline constexpr int MetaRight = 0x4005;
inline constexpr int NumLock = 0x4006;
inline constexpr int Help = 0x4007;
inline constexpr int Print = 0x4008;
inline constexpr int SysReq = 0x4009;
inline constexpr int Break = 0x400a;
inline constexpr int Menu = 0x400b;
inline constexpr int Power = 0x400c;
inline constexpr int Euro = 0x400d;
inline constexpr int Undo = 0x400e;

inline constexpr int Exclamation = 0x6000;
inline constexpr int DoubleQuote = 0x6001;
inline constexpr int Hash = 0x6002;
inline constexpr int Dollar = 0x6003;
inline constexpr int Ampersand = 0x6004;
inline constexpr int Apostrophe = 0x6005;
inline constexpr int LeftParenthesis = 0x6006;
inline constexpr int RightParenthesis = 0x6007;
inline constexpr int Asterisk = 0x6008;
inline constexpr int FullStop = 0x6009;
inline constexpr int Slash = 0x600a;
inline constexpr int Less = 0x600b;
inline constexpr int Greater = 0x600c;
inline constexpr int Caret = 0x600d;

inline constexpr int Backspace = 0xff08;
inline constexpr int Tab = 0xff09;
inline constexpr int Clear = 0xff0b;
inline constexpr int Pause = 0xff13;
inline constexpr int ScrollLock = 0xff14;
inline constexpr int Escape = 0xff1b;
inline constexpr int Space = 0xff80;
inline constexpr int Home = 0xff95;
inline constexpr int Left = 0xff96;
inline constexpr int Up = 0xff97;
inline constexpr int Right = 0xff98;
inline constexpr int Down = 0xff99;
inline constexpr int PageUp = 0xff9a;
inline constexpr int PageDown = 0xff9b;
inline constexpr int End = 0xff9c;
inline constexpr int Insert = 0xff9e;
inline constexpr int Plus = 0xffab;
inline constexpr int Minus = 0xffad;
inline constexpr int Equals = 0xffbd;
inline constexpr int F1 = 0xffbe; // .. F1 + 11 = F12
inline constexpr int ShiftLeft = 0xffe1;
inline constexpr int ShiftRight = 0xffe2;
inline constexpr int ControlLeft = 0xffe3;
inline constexpr int ControlRight = 0xffe4;
inline constexpr int CapsLock = 0xffe5;
inline constexpr int AltLeft = 0xffe9;
inline constexpr int AltRight = 0xffea;
inline constexpr int Delete = 0xffff;

constexpr int digit(int n) { return Digit0 + n; }
constexpr int letter(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + A : c; }
constexpr int function(int n) { return F1 + n - 1; } // n = 1..12
} // namespace QelKey

// The printable character of a key (a UTF-16 unit), 0 when the key has none:
// digits and letters give their own code, then underscore, comma, the full
// stop of the key symbol 0xffae, double quote, apostrophe, less-than,
// greater-than and the euro sign. Hot-key texts use it before their key names.
constexpr char16_t keyCodeToCharacter(int code)
{
    if ((code >= QelKey::Digit0 && code <= QelKey::Digit0 + 9) || (code >= QelKey::A && code <= QelKey::A + 25))
        return static_cast<char16_t>(code);
    switch (code) {
    case QelKey::Underscore: return u'_';
    case QelKey::Comma: return u',';
    case 0xffae: return u'.';
    case QelKey::DoubleQuote: return u'"';
    case QelKey::Apostrophe: return u'\'';
    case QelKey::Less: return u'<';
    case QelKey::Greater: return u'>';
    case QelKey::Euro: return u'\u20ac';
    default: return 0;
    }
}
