/*
 * Translates key codes between the framework and SDL 1.2 through two ordered maps, one for each
 * direction, which are filled together by addPair and read by a plain lookup. A fresh map
 * translates nothing until pairs are added. Pairs added before addDefaultPairs win over its
 * entries, and running it twice changes nothing.
 */
#include "platform/sdl/SDLKeyMap.h"

#include <SDL.h>

#include "platform/Keys.h"

void CSDLKeyMap::addPair(int frameworkCode, int sdlKey)
{
    // Each direction keeps its first value on its own: after (1, 50) and (2, 50), code 2 gives 50,
    // but 50 still gives 1.
    m_toSDL.emplace(frameworkCode, sdlKey);
    m_fromSDL.emplace(sdlKey, frameworkCode);
}

int CSDLKeyMap::toSDL(int frameworkCode) const
{
    auto it = m_toSDL.find(frameworkCode);
    return it == m_toSDL.end() ? -1 : it->second;
}

int CSDLKeyMap::fromSDL(int sdlKey) const
{
    auto it = m_fromSDL.find(sdlKey);
    return it == m_fromSDL.end() ? -1 : it->second;
}

void CSDLKeyMap::addDefaultPairs()
{
    // Numbers the listed SDL keys upwards from firstCode, so their order must follow the constants
    // in Keys.h; a key left out or swapped shifts the codes after it.
    auto run = [this](int firstCode, std::initializer_list<int> keys) {
        int code = firstCode;
        for (int key : keys)
            addPair(code++, key);
    };
    // Needs both sides to be contiguous.
    auto range = [this](int firstCode, int firstKey, int count) {
        for (int i = 0; i < count; ++i)
            addPair(firstCode + i, firstKey + i);
    };
    run(QelKey::Exclamation, {SDLK_EXCLAIM, SDLK_QUOTEDBL, SDLK_HASH, SDLK_DOLLAR});
    run(QelKey::Ampersand, {SDLK_AMPERSAND, SDLK_QUOTE, SDLK_LEFTPAREN, SDLK_RIGHTPAREN, SDLK_ASTERISK});
    run(QelKey::FullStop, {SDLK_PERIOD, SDLK_SLASH, SDLK_LESS, SDLK_GREATER, SDLK_CARET});
    addPair(QelKey::Backspace, SDLK_BACKSPACE);
    addPair(QelKey::Tab, SDLK_TAB);
    addPair(QelKey::Clear, SDLK_CLEAR);
    addPair(QelKey::Pause, SDLK_PAUSE);
    addPair(QelKey::ScrollLock, SDLK_SCROLLOCK);
    addPair(QelKey::Escape, SDLK_ESCAPE);
    addPair(QelKey::Delete, SDLK_DELETE);
    addPair(QelKey::Space, SDLK_SPACE);
    addPair(QelKey::Enter, SDLK_RETURN);
    addPair(QelKey::Home, SDLK_HOME);
    addPair(QelKey::End, SDLK_END);
    addPair(QelKey::Left, SDLK_LEFT);
    addPair(QelKey::Up, SDLK_UP);
    addPair(QelKey::Right, SDLK_RIGHT);
    addPair(QelKey::Down, SDLK_DOWN);
    addPair(QelKey::PageUp, SDLK_PAGEUP);
    addPair(QelKey::PageDown, SDLK_PAGEDOWN);
    addPair(QelKey::Insert, SDLK_INSERT);
    addPair(QelKey::Comma, SDLK_COMMA);
    range(QelKey::F1, SDLK_F1, 12);
    // SDL names letter keys by their lower-case codes: SDLK_a + 1 (98) pairs with 66, the
    // framework's B.
    range(QelKey::A, SDLK_a, 26);
    addPair(QelKey::LeftBracket, SDLK_LEFTBRACKET);
    addPair(QelKey::Backslash, SDLK_BACKSLASH);
    addPair(QelKey::RightBracket, SDLK_RIGHTBRACKET);
    addPair(QelKey::Underscore, SDLK_UNDERSCORE);
    addPair(QelKey::ShiftLeft, SDLK_LSHIFT);
    addPair(QelKey::ShiftRight, SDLK_RSHIFT);
    addPair(QelKey::ControlLeft, SDLK_LCTRL);
    addPair(QelKey::ControlRight, SDLK_RCTRL);
    addPair(QelKey::CapsLock, SDLK_CAPSLOCK);
    addPair(QelKey::AltLeft, SDLK_LALT);
    addPair(QelKey::AltRight, SDLK_RALT);
    // Seven keys fill 0x4000 to 0x4006, ending at NumLock; Help continues at 0x4007.
    run(QelKey::SuperLeft, {SDLK_LSUPER, SDLK_RSUPER, SDLK_MODE, SDLK_COMPOSE, SDLK_LMETA, SDLK_RMETA, SDLK_NUMLOCK});
    run(QelKey::Help, {SDLK_HELP, SDLK_PRINT, SDLK_SYSREQ, SDLK_BREAK, SDLK_MENU, SDLK_POWER, SDLK_EURO, SDLK_UNDO});
    range(QelKey::Digit0, SDLK_0, 10);
    addPair(QelKey::KeypadEnter, SDLK_KP_ENTER);
    range(QelKey::Keypad0, SDLK_KP0, 10);
    // Covers 512 to 516; KeypadEquals (517) and KeypadEnter (518) have pairs of their own.
    run(QelKey::KeypadDecimal, {SDLK_KP_PERIOD, SDLK_KP_DIVIDE, SDLK_KP_MULTIPLY, SDLK_KP_MINUS, SDLK_KP_PLUS});
    addPair(QelKey::KeypadEquals, SDLK_KP_EQUALS);
    addPair(QelKey::Equals, SDLK_EQUALS);
    addPair(QelKey::Plus, SDLK_PLUS);
    addPair(QelKey::Minus, SDLK_MINUS);
}
