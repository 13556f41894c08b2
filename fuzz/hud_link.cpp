// Fuzz target: the link texts of HTML pages in the HUD, which come back from
// the client when a link is clicked. The bytes are read as the UTF-8 text of
// a link and, a second time, as UTF-16 code units, and sent as a link message
// to an HTML viewer of a class with four recording modules. A text of
// decimal digits, an "X" and a decimal number (with an optional '-') reaches
// the module of that number once with that subcode (beyond the int range the
// nearest limit); every other text, a number the class lacks and the viewer's
// own number reach nobody.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "hud/HUDViewers.h"
#include "support/EntityFixture.h"
#include "support/MessageModul.h"

namespace {

// Digits (after one '-' where allowed), not empty: the value, saturated.
bool decimal(std::u16string_view text, bool signAllowed, int64_t& out)
{
    const bool negative = signAllowed && !text.empty() && text[0] == u'-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty())
        return false;
    int64_t v = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        v = v > (int64_t{1} << 40) ? v : v * 10 + (c - u'0');
    }
    out = negative ? -v : v;
    return true;
}

void sendLink(const CQelString& link)
{
    entitytest::ServerFixture f;
    QelGame::EntityClass* cls = f.makeClass(u"Reader");
    auto* viewer = new QelGame::HUDHtmlViewer(cls, nullptr);
    cls->registerModul(viewer);
    std::vector<entitytest::MessageModul*> moduls;
    for (int i = 0; i < 4; ++i) {
        moduls.push_back(new entitytest::MessageModul(cls));
        cls->registerModul(moduls.back());
    }
    cls->compile();
    entitytest::TestEntity* e = f.makeEntity(cls);
    e->create();

    CQelString text(link);
    bool handled = false;
    if (viewer->receiveEvent(e, QelGame::HUDHtmlViewer::messageLink, 0, &text, &handled) != 0)
        __builtin_trap();

    const std::u16string_view units(link.c_str(), static_cast<size_t>(link.length()));
    const size_t x = units.find(u'X');
    int64_t number = -1;
    int64_t subcode = 0;
    const bool wellFormed = x != std::u16string_view::npos && decimal(units.substr(0, x), false, number) &&
                            decimal(units.substr(x + 1), true, subcode);
    const int expected = wellFormed && number < cls->getClassModulCount() && number != viewer->getClassModulIndex()
                             ? static_cast<int>(number)
                             : -1;
    const int64_t clamped = subcode > INT32_MAX ? INT32_MAX : (subcode < INT32_MIN ? INT32_MIN : subcode);
    for (entitytest::MessageModul* modul : moduls) {
        const bool meant = modul->getClassModulIndex() == expected;
        if (modul->messages.size() != (meant ? 1u : 0u))
            __builtin_trap();
        if (meant && (modul->messages[0].sender != e || modul->messages[0].type != 1000 ||
                      modul->messages[0].parameter != clamped || modul->messages[0].handled != &handled ||
                      !fromUtf8(modul->messages[0].text).equals(link)))
            __builtin_trap();
    }
    f.entities.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    sendLink(fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
    std::vector<char16_t> units(size / 2 + 1, 0);
    if (size >= 2)
        std::memcpy(units.data(), data, size / 2 * 2);
    CQelString wide;
    wide.assign(units.data(), static_cast<int>(size / 2));
    sendLink(wide);
    return 0;
}
