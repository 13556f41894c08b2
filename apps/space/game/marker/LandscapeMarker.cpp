/*
 * Keeps the client's marker for each entity in step with the module's value sources by sending
 * announcements, changes and withdrawals through the server's net system. The module object is
 * shared by the entities of its class, so what differs between them is kept in items of the
 * entity's state, which doRegister adds and the code accessors read and write. A non-zero current
 * code is the one sign that a marker is announced, and showing, refreshing and withdrawing all
 * branch on it. An entity gets its own code in create, is announced from createEntity or a later
 * updateMarker, and is withdrawn in destroyEntity.
 */
#include "marker/LandscapeMarker.h"

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "marker/LandscapeMarkerEvents.h"
#include "modul/Value.h"
#include "property/EntityInstanceProperty.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(LandscapeMarker, SCode(LandscapeMarker::classNumber), rowLandscapeMarker);
QEL_REGISTER_EVENT(Event_LandscapeMarker_updateMarker);

namespace {

// A null entity, an entity without a server and a server without a net system all end in null, so
// callers need just one check.
NetSystem* netSystemOf(Entity* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    return server ? server->getNetSystem() : nullptr;
}

// Returns by value, so callers may pass a temporary as the fallback. The entity is handed to the
// source unchecked.
template <class T>
T valueOf(IValue<T>* source, Entity* entity, const T& fallback)
{
    return source ? source->getValue(entity) : fallback;
}

} // namespace

// ClassName and MarkerType are plain members, the same for every entity of the class. Active,
// Position and Description are value sources and can differ per entity, which is why their
// accessors also take the owner class.
void LandscapeMarker::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    EntityClass* owner = op->getEntity();
    op->addProperty(u"ClassName", new CUniversalVarAccessTemplate<CQelString>(&m_className), CQelString());
    op->addInput(u"Active", new CUniversalIVarAccessTemplate<bool>(&m_active, owner), u"1");
    // The default text "1" is mpiEntity and matches the initial value of m_markerType; the two
    // have to be changed together.
    op->addEnumProperty(u"MarkerType", new CUniversalVarAccessTemplate<int>(&m_markerType), u"1",
                        {new EntityModulEnumValueDesc(mpiGlobal, u"mpiGlobal"),
                         new EntityModulEnumValueDesc(mpiEntity, u"mpiEntity"),
                         new EntityModulEnumValueDesc(mpiGlobal2D, u"mpiGlobal2D")});
    op->addInput(u"Position", new CUniversalIVarAccessTemplate<CVector3>(&m_position, owner),
                 vector3ToString(CVector3(0, 0, 0)));
    op->addInput(u"Description", new CUniversalIVarAccessTemplate<CQelString>(&m_description, owner), CQelString());
    op->addMethod(u"updateMarker",
                  new CUniversalMethodAccess(new Event_LandscapeMarker_updateMarkerCreator(), this));
}

void LandscapeMarker::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // The module's name prefixes each item, so two markers with different names in one class keep
    // separate codes. The zero default makes a new entity count as not announced.
    property_detail::addDefaultItem(stateDescription, m_markerID, getName() + u"MarkerID", SCode());
    property_detail::addDefaultItem(stateDescription, m_currentMarkerID, getName() + u"CurrentMarkerID", SCode());
    property_detail::addDefaultItem(stateDescription, m_sourceMarkerID, getName() + u"SourceMarkerID", SCode());
}

void LandscapeMarker::create(EntityInterface* entity)
{
    EntityModulContainer::create(entity);
    // An entity read back from a save is created after its stored values
    // are in place: it keeps the code it was saved with, which other
    // markers may name as their source.
    if (entity && entity->isLoaded() && !getMarkerID(entity).isNull())
        return;
    // Reached by new entities and also by loaded ones whose stored code is zero.
    setMarkerID(entity, createCode());
}

void LandscapeMarker::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    if (entity && entity->getEntityState() == esWorld) {
        // The saved state may still hold a current code. Clearing it first sends updateMarker down
        // the showMarker path; otherwise it would only refresh position and text of a marker that
        // was never announced in this session.
        removeMarker(entity);
        updateMarker(entity);
    }
}

void LandscapeMarker::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    if (!entity)
        return;
    // A new world object starts without a marker on the client.
    setCurrentMarkerID(entity, SCode());
    // The code has to be cleared before this point, because showMarker would take a leftover one
    // for an announced marker and merely refresh it. No source counts as active, as in isActive.
    if (m_active && !m_active->getValue(entity))
        return;
    // This applies to every marker type, whereas showMarker asks for a world object only for
    // mpiEntity. A global marker skipped here can still be announced by a later updateMarker.
    if (entity->getEntity())
        showMarker(entity);
}

void LandscapeMarker::destroyEntity(EntityInterface* entity)
{
    removeMarker(entity);
    EntityModulContainer::destroyEntity(entity);
}

void LandscapeMarker::showMarker(Entity* entity)
{
    // A refresh carries position and text only. A changed class name, type or source code reaches
    // the client after removeMarker followed by showMarker.
    if (hasCurrentMarker(entity)) {
        refreshMarker(entity);
        return;
    }
    NetSystem* system = netSystemOf(entity);
    if (!system)
        return;
    NetEntity* attachTo = nullptr;
    if (m_markerType == mpiEntity) {
        // Announced without its world object the client would keep a marker
        // attached to nothing; the next update after the object is there
        // announces it.
        attachTo = entity->getEntity();
        if (!attachTo)
            return;
    }
    NetMarkerInfo info;
    info.className = m_className;
    info.text = getDescription(entity);
    info.code = getMarkerID(entity);
    // Storing the new code keeps the announced code and the entity's own code the same.
    if (info.code.isNull()) {
        info.code = createCode();
        setMarkerID(entity, info.code);
    }
    info.position = getPosition(entity);
    info.type = m_markerType;
    // A height of -70000 turns the marker into a map marker, one of -100 does not. Only the
    // announcement is altered, so m_markerType stays mpiGlobal and the height is judged again at
    // the next showing.
    if (m_markerType == mpiGlobal && info.position.y <= mapOnlyHeight)
        info.type = mpiGlobal2D;
    info.sourceCode = getSourceMarkerID(entity);
    system->addMarker(info, attachTo);
    // Set last, after every early return: a failed attempt leaves the code zero, and the next
    // updateMarker tries again.
    setCurrentMarkerID(entity, info.code);
}

void LandscapeMarker::removeMarker(Entity* entity)
{
    if (!hasCurrentMarker(entity))
        return;
    if (NetSystem* system = netSystemOf(entity))
        system->removeMarker(getCurrentMarkerID(entity));
    // Cleared even without a net system, so the entity never goes on counting as announced after a
    // removal.
    setCurrentMarkerID(entity, SCode());
}

void LandscapeMarker::refreshMarker(Entity* entity)
{
    NetSystem* system = netSystemOf(entity);
    if (!system || !hasCurrentMarker(entity))
        return;
    // Uses the code the marker was announced under, which may differ from the entity's own code if
    // setMarkerID was called since.
    const SCode current = getCurrentMarkerID(entity);
    system->setMarkerPosition(current, getPosition(entity));
    system->setMarkerText(current, getDescription(entity));
}

// Compares the wanted state with the announced one, so it can be called repeatedly. Inactive and
// not announced is the one combination that does nothing.
void LandscapeMarker::updateMarker(Entity* entity)
{
    if (!entity)
        return;
    const bool active = isActive(entity);
    if (active && !hasCurrentMarker(entity))
        showMarker(entity);
    else if (active)
        refreshMarker(entity);
    else if (hasCurrentMarker(entity))
        removeMarker(entity);
}

bool LandscapeMarker::isActive(Entity* entity)
{
    return valueOf(m_active, entity, true);
}

CVector3 LandscapeMarker::getPosition(Entity* entity)
{
    return valueOf(m_position, entity, CVector3(0, 0, 0));
}

CQelString LandscapeMarker::getDescription(Entity* entity)
{
    return valueOf(m_description, entity, CQelString());
}

// This and the two setters below only store a value; the client learns of it with the next
// updateMarker or refreshMarker.
void LandscapeMarker::setActive(Entity* entity, const bool& active)
{
    writeInstanceValue(m_active, entity, active);
}

void LandscapeMarker::setPosition(Entity* entity, const CVector3& position)
{
    writeInstanceValue(m_position, entity, position);
}

void LandscapeMarker::setDescription(Entity* entity, const CQelString& text)
{
    writeInstanceValue(m_description, entity, text);
}

SCode LandscapeMarker::getMarkerID(Entity* entity)
{
    return property_detail::readItem(entity, m_markerID, SCode());
}

void LandscapeMarker::setMarkerID(Entity* entity, const SCode& code)
{
    property_detail::writeItem(entity, m_markerID, code);
}

SCode LandscapeMarker::getCurrentMarkerID(Entity* entity)
{
    return property_detail::readItem(entity, m_currentMarkerID, SCode());
}

void LandscapeMarker::setCurrentMarkerID(Entity* entity, const SCode& code)
{
    property_detail::writeItem(entity, m_currentMarkerID, code);
}

SCode LandscapeMarker::getSourceMarkerID(Entity* entity)
{
    return property_detail::readItem(entity, m_sourceMarkerID, SCode());
}

// The source code is read only while announcing, so a change does not affect a marker already
// shown.
void LandscapeMarker::setSourceMarkerID(Entity* entity, const SCode& code)
{
    property_detail::writeItem(entity, m_sourceMarkerID, code);
}

bool LandscapeMarker::hasCurrentMarker(Entity* entity)
{
    return !getCurrentMarkerID(entity).isNull();
}

} // namespace QelGame
