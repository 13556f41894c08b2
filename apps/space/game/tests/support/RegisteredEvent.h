// An event class looked up by its name, checked against its id: the id it
// reports, its type code, and that the id finds the same class.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "event/Event.h"
#include "event/EventRegistration.h"
#include "io/ClassRegistry.h"

namespace gametest {

inline std::unique_ptr<QelGame::Event> registeredEvent(const char* name, int id)
{
    std::unique_ptr<QelGame::Event> byName(QelGame::EventRegistry::getInstance()->createEventByName(name));
    std::unique_ptr<QelGame::Event> byId(QelGame::EventRegistry::getInstance()->createEventById(id));
    EXPECT_NE(byName, nullptr) << name;
    EXPECT_NE(byId, nullptr) << id;
    if (!byName || !byId)
        return nullptr;
    EXPECT_EQ(byName->getEventID(), id) << name;
    EXPECT_TRUE(byName->GetTypeCode() == eventClassCode(id)) << name;
    EXPECT_TRUE(byId->GetTypeCode() == byName->GetTypeCode()) << name;
    return byName;
}

} // namespace gametest
