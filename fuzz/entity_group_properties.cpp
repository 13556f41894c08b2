// Fuzz target: the texts of map group properties as entities read them. The
// input is the text of every group property of one map group; an entity of
// a class with a property module of every kind is placed from the group on
// a server core with the recording client doubles. Numbers come from the
// text when it starts with one, else from the defaults; bool follows the
// int; a double has the float's value; texts and the name an entity source
// looks for are the text itself, and the source finds the named entity
// only for its name.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "FuzzSupport.h"
#include "io/ValueText.h"
#include "property/EntityProperty.h"
#include "property/EntitySource.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

namespace {

template <class M>
M* addProperty(QelGame::EntityClass* cls, const char16_t* name)
{
    auto* m = new M(cls);
    m->setName(CQelString(name));
    m->setPropertyName(CQelString(name));
    cls->registerModul(m);
    return m;
}

bool sameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    const CQelString text = fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));

    entitytest::RecordingNetSystem net;
    entitytest::RecordingNetGroup group;
    for (const char16_t* name : {u"Count", u"On", u"Speed", u"Ratio", u"Label", u"Target"})
        group.properties[CQelString(name)] = text;
    {
        entitytest::ServerFixture f;
        f.server->setNetSystem(&net);
        QelGame::EntityClass* doors = f.makeClass(u"Door");
        doors->compile();
        entitytest::TestEntity* door = f.makeEntity(doors);
        f.server->addEntityName(CQelString(u"door1"), door);

        QelGame::EntityClass* cls = f.makeClass(u"Placed");
        auto* count = addProperty<QelGame::GameProperty<int>>(cls, u"Count");
        count->setDefault(5);
        auto* on = addProperty<QelGame::GameProperty<bool>>(cls, u"On");
        on->setDefault(true);
        auto* speed = addProperty<QelGame::GameProperty<float>>(cls, u"Speed");
        speed->setDefault(1.5f);
        auto* ratio = addProperty<QelGame::GameProperty<double>>(cls, u"Ratio");
        ratio->setDefault(0.1);
        auto* label = addProperty<QelGame::GameProperty<CQelString>>(cls, u"Label");
        auto* target = addProperty<QelGame::EntitySource>(cls, u"Target");
        cls->compile();
        entitytest::TestEntity* e = f.makeEntity(cls);
        e->group = &group;
        e->create();

        const std::string utf8 = toUtf8(text);
        int32_t number = 0;
        const bool isInt = qel_text::parseLeadingInt(utf8, number);
        double real = 0;
        const bool isReal = qel_text::parseLeadingDouble(utf8, real);
        float asFloat = 1.5f;
        if (isReal)
            asFloat = std::fabs(real) > static_cast<double>(std::numeric_limits<float>::max())
                          ? (real > 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity()
                          : static_cast<float>(real);
        if (count->getValue(e) != (isInt ? number : 5) || on->getValue(e) != (isInt ? number != 0 : true))
            __builtin_trap();
        if (!sameFloat(speed->getValue(e), asFloat))
            __builtin_trap();
        // The default goes through the float form too.
        const double expectedRatio = static_cast<double>(isReal ? asFloat : 0.1f);
        const double gotRatio = ratio->getValue(e);
        if (!((std::isnan(gotRatio) && std::isnan(expectedRatio)) || gotRatio == expectedRatio))
            __builtin_trap();
        if (!label->getValue(e).equals(text) || !target->getEntityName(e).equals(text))
            __builtin_trap();
        QelGame::Entity* found = target->getValue(e);
        if (found != (text.equals(CQelString(u"door1")) ? door : nullptr))
            __builtin_trap();
        f.server->removeEntityName(CQelString(u"door1"), door);
        f.entities.clear();
        f.server->setNetSystem(nullptr);
    }
    return 0;
}
