/*
 * Turns scripted key and mouse actions into events posted to the headless platform. Posting only
 * queues them; frame has the platform process them and then runs the test's handler. The posting
 * methods return the object itself for chaining, and without a platform they do nothing.
 */
#include "platform/ScriptedInput.h"

namespace testsupport {

ScriptedInput& ScriptedInput::keyDown(int key, char16_t character, uint8_t modifiers)
{
    TKeyEvent e;
    e.key = key;
    e.character = character;
    e.flags = static_cast<uint8_t>(modifiers | TKeyEvent::FlagPressed);
    if (CHeadlessComputer* p = platform())
        p->postKeyEvent(e);
    return *this;
}

ScriptedInput& ScriptedInput::keyUp(int key, uint8_t modifiers)
{
    TKeyEvent e;
    e.key = key;
    // Press and release differ only in FlagPressed, so it is masked out here in case the caller's
    // modifiers contain it.
    e.flags = static_cast<uint8_t>(modifiers & ~TKeyEvent::FlagPressed);
    if (CHeadlessComputer* p = platform())
        p->postKeyEvent(e);
    return *this;
}

ScriptedInput& ScriptedInput::key(int key, char16_t character, uint8_t modifiers)
{
    keyDown(key, character, modifiers);
    return keyUp(key, modifiers);
}

int ScriptedInput::keyFor(char16_t c, bool* shift)
{
    // Written for every character, so the caller never sees a stale value.
    if (shift)
        *shift = c >= u'A' && c <= u'Z';
    // Relies on consecutive letter codes: 'c' gives QelKey::A + 2, and 'C' gives the same code
    // with shift set.
    if (c >= u'a' && c <= u'z')
        return QelKey::A + (c - u'a');
    if (c >= u'A' && c <= u'Z')
        return QelKey::A + (c - u'A');
    if (c >= u'0' && c <= u'9')
        return QelKey::digit(c - u'0');
    switch (c) {
    case u' ': return QelKey::Space;
    case u'\t': return QelKey::Tab;
    case u'\n': return QelKey::Enter;
    case u'\b': return QelKey::Backspace;
    default: return QelKey::None;
    }
}

ScriptedInput& ScriptedInput::type(std::u16string_view text)
{
    // Goes by UTF-16 unit, so a surrogate pair posts two keys. Shift is only a flag on the event;
    // no Shift key press is posted.
    for (char16_t c : text) {
        bool shift = false;
        const int code = keyFor(c, &shift);
        key(code, c == u'\n' ? u'\r' : c, shift ? TKeyEvent::FlagShift : 0);
    }
    return *this;
}

ScriptedInput& ScriptedInput::moveTo(float x, float y)
{
    if (CHeadlessComputer* p = platform())
        p->postMouseMove(x, y);
    return *this;
}

ScriptedInput& ScriptedInput::mouseEvent(int code)
{
    if (CHeadlessComputer* p = platform())
        p->postMouseEvent(code);
    return *this;
}

ScriptedInput& ScriptedInput::mouseEventAt(int code, float x, float y)
{
    if (CHeadlessComputer* p = platform())
        p->postMouseEventAt(code, x, y);
    return *this;
}

// Relies on the button codes being consecutive: button 2 adds 2 to LeftDown here and to LeftUp in
// release. The button is not range-checked.
ScriptedInput& ScriptedInput::press(int button) { return mouseEvent(QelMouseEvent::LeftDown + button); }

ScriptedInput& ScriptedInput::release(int button) { return mouseEvent(QelMouseEvent::LeftUp + button); }

ScriptedInput& ScriptedInput::click(float x, float y, int button)
{
    moveTo(x, y);
    press(button);
    return release(button);
}

bool ScriptedInput::frame()
{
    CHeadlessComputer* p = platform();
    if (!p)
        return false;
    const bool open = p->processEvents();
    // Runs even when processEvents asks to close, so the events of that last frame can still be
    // read.
    if (m_handler)
        m_handler();
    return open;
}

} // namespace testsupport
