/*
 * Registers four state items and passes reads and writes through to them. One module serves all
 * entities of its class: the members are only handles, and the entity argument selects whose value
 * is meant.
 */
#include "ai/GlobalAIVars.h"

#include "modul/NestedSource.h"

namespace QelGame {


void GlobalAIVars::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // The module's name prefixes the item names, so two such modules need different names to keep
    // their items apart. Times are doubles, the other two a float and an int.
    property_detail::addDefaultItem(stateDescription, m_time0, getName() + u"Time0", 0.0);
    property_detail::addDefaultItem(stateDescription, m_time1, getName() + u"Time1", 0.0);
    property_detail::addDefaultItem(stateDescription, m_float0, getName() + u"Float0", 0.0f);
    property_detail::addDefaultItem(stateDescription, m_int0, getName() + u"Int0", 0);
}

// Nothing is notified or checked on a write, so states sharing a variable overwrite each other's
// value.
double GlobalAIVars::getTime0(Entity* entity) { return readItem(entity, m_time0); }
void GlobalAIVars::setTime0(Entity* entity, double value) { writeItem(entity, m_time0, value); }
double GlobalAIVars::getTime1(Entity* entity) { return readItem(entity, m_time1); }
void GlobalAIVars::setTime1(Entity* entity, double value) { writeItem(entity, m_time1, value); }
float GlobalAIVars::getFloat0(Entity* entity) { return readItem(entity, m_float0); }
void GlobalAIVars::setFloat0(Entity* entity, float value) { writeItem(entity, m_float0, value); }
int GlobalAIVars::getInt0(Entity* entity) { return readItem(entity, m_int0); }
void GlobalAIVars::setInt0(Entity* entity, int value) { writeItem(entity, m_int0, value); }

} // namespace QelGame
