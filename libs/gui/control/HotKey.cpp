/*
 * Records an input code and translates codes to display names. Wheel turns and accepted keys go
 * through storeCode, while a click writes the code itself because it sends its event even when
 * nothing is captured. The time noted in onFocusGained decides whether a click counts, and now
 * supplies both sides of that comparison, so they must come from the same clock. Painting is left
 * to the painter, with the name available from getKeyName.
 */
#include "control/HotKey.h"

#include "canvas/Canvas.h"
#include "desktop/Desktop.h"
#include "painter/Painter.h"
#include "platform/Keys.h"
#include "text/NumberFormat.h"

namespace {

// Key symbols of the name table that have no QelKey constant.
constexpr int kKeyNumpadMultiply = 0xffaa;
constexpr int kKeyNumpadDivide = 0xffaf;
constexpr int kKeyShiftLock = 0xffe6;

struct SKeyName {
    int code;
    const char16_t* name;
};

// Searched from the top, and the first entry with a matching code wins. Codes that keyName
// resolves earlier, as a character, keypad digit or function key, never get here.
constexpr SKeyName kKeyNames[] = {
    {QelKey::None, u"No Key"},
    {QelKey::MouseLeft, u"Mouse Left"},
    {QelKey::MouseRight, u"Mouse Right"},
    {QelKey::MouseMiddle, u"Mouse Middle"},
    {QelKey::MouseWheelUp, u"Mouse Wheel Up"},
    {QelKey::MouseWheelDown, u"Mouse Wheel Down"},
    {QelKey::KeypadDecimal, u", Keypad"},
    {QelKey::KeypadDivide, u"/ Keypad"},
    {QelKey::KeypadMultiply, u"* Keypad"},
    {QelKey::KeypadMinus, u"- Keypad"},
    {QelKey::KeypadPlus, u"+ Keypad"},
    {QelKey::KeypadEquals, u"Equal Keypad"},
    {QelKey::KeypadEnter, u"Enter Keypad"},
    {QelKey::Enter, u"Enter"},
    {QelKey::Print, u"Print"},
    {QelKey::SysReq, u"Sysreq"},
    {QelKey::Break, u"Break"},
    {QelKey::Hash, u"#"},
    {QelKey::Dollar, u"$"},
    {QelKey::Ampersand, u"&"},
    {QelKey::LeftParenthesis, u"("},
    {QelKey::RightParenthesis, u")"},
    {QelKey::Asterisk, u"*"},
    {QelKey::FullStop, u"."},
    {QelKey::Slash, u"/"},
    {QelKey::Caret, u"^"},
    {QelKey::Backspace, u"Backspace"},
    {QelKey::Tab, u"Tab"},
    {QelKey::Pause, u"Pause"},
    {QelKey::Escape, u"Escape"},
    {QelKey::Space, u"Space"},
    {QelKey::Home, u"Pos 1"},
    {QelKey::Left, u"Left"},
    {QelKey::Up, u"Up"},
    {QelKey::Right, u"Right"},
    {QelKey::Down, u"Down"},
    {QelKey::PageUp, u"Page up"},
    {QelKey::PageDown, u"Page down"},
    {QelKey::End, u"End"},
    {QelKey::Insert, u"Insert"},
    {kKeyNumpadMultiply, u"*"},
    {QelKey::Plus, u"+"},
    {QelKey::Minus, u"-"},
    {kKeyNumpadDivide, u"/"},
    {QelKey::ShiftLeft, u"Shift Left"},
    {QelKey::ShiftRight, u"Shift Right"},
    {QelKey::ControlLeft, u"Control Left"},
    {QelKey::ControlRight, u"Control Right"},
    {QelKey::CapsLock, u"Caps Lock"},
    {kKeyShiftLock, u"Shift Lock"},
    {QelKey::AltLeft, u"Alt Left"},
    {QelKey::AltRight, u"Alt Right"},
    {QelKey::Delete, u"Del"},
};

} // namespace

CEHotKey::CEHotKey(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseControl(desktop, parent, painter)
{
}

CEHotKey::~CEHotKey() = default;

CQelString CEHotKey::keyName(int code)
{
    // Codes that stand for a printable character are named by it; a zero result means there is
    // none and the search goes on.
    if (const char16_t c = keyCodeToCharacter(code))
        return CQelString(c);
    // The ten keypad digits have consecutive codes, so Keypad0 + 7 becomes "Num 7".
    if (code >= QelKey::Keypad0 && code <= QelKey::Keypad0 + 9)
        return CQelString(u"Num ") + (code - QelKey::Keypad0);
    // Counted from one: F1 + 11 is the last code accepted and gives "F12".
    if (code >= QelKey::F1 && code <= QelKey::F1 + 11)
        return CQelString(u"F") + (code - QelKey::F1 + 1);
    for (const SKeyName& entry : kKeyNames)
        if (entry.code == code)
            return CQelString(entry.name);
    return CQelString(u"Invalid Key");
}

CQelString CEHotKey::getKeyName() const { return keyName(m_keyCode); }

double CEHotKey::now() const
{
    // The owner's clock goes first. With neither clock nor desktop the time stands at 0, so the
    // capture delay never runs out for a focus time of 0.
    if (m_clock)
        return m_clock();
    CEDesktop* desktop = getDesktop();
    return desktop ? desktop->getTime() : 0.0;
}

void CEHotKey::storeCode(int code)
{
    // Stored before the event, so a handler that asks getKeyCode gets the new binding.
    m_keyCode = code;
    sendEvent(keyHandler, GuiEventAction, -1, nullptr);
}

void CEHotKey::paint()
{
    if (m_visible)
        CEBaseControl::paint();
}

void CEHotKey::paintAfterPainter(CEBasePainter* painter, CQelCanvas* canvas)
{
    if (auto* text = dynamic_cast<CEHotKeyPainter*>(painter))
        text->paintText(this, 0, canvas);
}

bool CEHotKey::canFocus() { return true; }

void CEHotKey::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    // The base handling comes first because it can give the field the focus and so reset
    // m_focusTime. The check below then sees no time passed and leaves the focusing click
    // uncaptured.
    CEBaseControl::onMouseDown(x, y, button);
    if (!isInside(x, y))
        return;
    // With focus gained at 10.0, a click at 10.3 leaves the code as it is and one at 10.6 is
    // stored.
    if (now() > m_focusTime + kCaptureDelay) {
        switch (button) {
        case GuiButtonLeft: m_keyCode = QelKey::MouseLeft; break;
        case GuiButtonMiddle: m_keyCode = QelKey::MouseMiddle; break;
        case GuiButtonRight: m_keyCode = QelKey::MouseRight; break;
        // Other buttons keep the previous code, but the event below is still sent.
        default: break;
        }
    }
    sendEvent(keyHandler, GuiEventAction, -1, nullptr);
}

void CEHotKey::onMouseWheel(float /*delta*/, int steps)
{
    if (steps == 0)
        return;
    CEWindowKeepAlive keep(this);
    // The sign alone matters: a turn of three steps stores one code and sends one event.
    storeCode(steps > 0 ? QelKey::MouseWheelUp : QelKey::MouseWheelDown);
}

void CEHotKey::onKeyDown(int key, int /*modifiers*/)
{
    // Keys are ignored while a mouse button is down.
    if (CEDesktop* desktop = getDesktop(); desktop && desktop->isButtonHeld())
        return;
    if (key == QelKey::Tab)
        return;
    CEWindowKeepAlive keep(this);
    storeCode(key == QelKey::Escape ? QelKey::None : key);
}

void CEHotKey::onKeyUp(int /*key*/, int /*modifiers*/) {}
// Characters are dropped because onKeyDown has already taken the key code.
void CEHotKey::onChar(char16_t /*character*/, int /*modifiers*/) {}

// Starts the capture delay that onMouseDown checks.
void CEHotKey::onFocusGained() { m_focusTime = now(); }
void CEHotKey::onFocusLost() {}
