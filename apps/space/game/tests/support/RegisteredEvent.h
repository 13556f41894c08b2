// Checks that an event class is registered as event classes must be: by its
// name with the event registry (giving an event of its id and type code, the
// same class the id finds) and its creator with the class registry under
// that type code and the name.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "event/Event.h"
#include "event/EventRegistration.h"
#include "io/ClassRegistry.h"
#include "text/TextConvert.h"

namespace gametest {

// The event made by name, checked against its id; null when either the name
// or the id makes none.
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

// registeredEvent, and the class registry's creator of the type code.
inline void expectRegisteredEvent(int id, const char* name)
{
    SCOPED_TRACE(name);
    ASSERT_NE(registeredEvent(name, id), nullptr);
    CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(eventClassCode(id));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(toUtf8(creator->getClassName()), name);
}

} // namespace gametest
