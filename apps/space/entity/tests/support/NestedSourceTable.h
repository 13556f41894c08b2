// The table harness of nested value sources: one compiled class holding one
// module, an entity of it, and rows that each prepare the entity and name
// what a source answers for it.
//
//   auto one = makeOneModulClass<GateModul>(fixture, u"Gate", u"gate");
//   expectSourceRows<bool>(one.modul->isOpenSource, one.entity,
//                          {{"state 3", [&](Entity* e) { one.modul->setState(e, 3); }, true}, ...});
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "modul/Value.h"
#include "support/EntityFixture.h"

namespace entitytest {

template <class T>
struct SourceRow {
    const char* name;
    // Null leaves the entity as the row before left it.
    std::function<void(QelGame::Entity*)> prepare;
    T expected;
};

// Runs the rows in order against the same entity.
template <class T>
void expectSourceRows(QelGame::IValue<T>& source, QelGame::Entity* entity, const std::vector<SourceRow<T>>& rows)
{
    for (const SourceRow<T>& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.prepare)
            row.prepare(entity);
        EXPECT_EQ(source.getValue(entity), row.expected);
    }
}

template <class M>
struct OneModulClass {
    QelGame::EntityClass* cls;
    M* modul;
    TestEntity* entity;
};

// A class with the module (named) registered, compiled, and one entity.
template <class M>
OneModulClass<M> makeOneModulClass(ServerFixture& fixture, const char16_t* className, const char16_t* modulName)
{
    QelGame::EntityClass* cls = fixture.makeClass(className);
    auto* modul = new M(cls);
    modul->setName(CQelString(modulName, false));
    cls->registerModul(modul);
    cls->compile();
    return {cls, modul, fixture.makeEntity(cls)};
}

} // namespace entitytest
