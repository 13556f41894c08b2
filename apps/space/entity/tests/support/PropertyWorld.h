// The world of property module tests.
#pragma once

#include <memory>
#include <utility>

#include "entity/EntityClass.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"
#include "text/QelString.h"

namespace entitytest {

// A server with the recording net system, one map group and helpers that
// make a class of property modules and entities placed from the group (or
// from none). A bare server core by default, else the server given.
struct PropertyWorld {
    PropertyWorld() { f.server->setNetSystem(&net); }
    explicit PropertyWorld(std::unique_ptr<QelGame::ServerCore> server) : f(std::move(server))
    {
        f.server->setNetSystem(&net);
    }
    ~PropertyWorld() { f.server->setNetSystem(nullptr); }

    template <class M>
    M* add(QelGame::EntityClass* cls, const char16_t* name, const char16_t* propertyName = nullptr)
    {
        auto* m = new M(cls);
        m->setName(CQelString(name));
        if constexpr (requires { m->setPropertyName(CQelString()); })
            if (propertyName)
                m->setPropertyName(CQelString(propertyName));
        cls->registerModul(m);
        return m;
    }
    // A created entity of the compiled class, placed from the group or not.
    TestEntity* place(QelGame::EntityClass* cls, bool fromGroup)
    {
        cls->compile();
        TestEntity* e = f.makeEntity(cls);
        if (fromGroup)
            e->group = &group;
        e->create();
        return e;
    }
    void setGroup(const char16_t* name, const char16_t* text) { setGroup(name, CQelString(text)); }
    void setGroup(const char16_t* name, const CQelString& text) { group.properties[CQelString(name)] = text; }

    RecordingNetSystem net;
    ServerFixture f;
    RecordingNetGroup group;
};

} // namespace entitytest
