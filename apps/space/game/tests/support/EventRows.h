// Checks that an event class is registered as event classes must be: by its
// name with the event registry (giving an event of its id and type code) and
// its creator with the class registry under that type code and the name.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "event/Event.h"
#include "event/EventRegistration.h"
#include "io/ClassRegistry.h"
#include "text/TextConvert.h"

namespace gametest {

inline void expectRegisteredEvent(int id, const char* name)
{
    SCOPED_TRACE(name);
    std::unique_ptr<QelGame::Event> byName(QelGame::EventRegistry::getInstance()->createEventByName(name));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->getEventID(), id);
    EXPECT_TRUE(byName->GetTypeCode() == eventClassCode(id));
    CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(eventClassCode(id));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(toUtf8(creator->getClassName()), name);
}

} // namespace gametest
