/*
 * Runs one game server's bookkeeping: which entities are in the world, which think, what names,
 * classes and net entities stand for them, and what happens in each tick. A tick advances the game
 * time, delivers due events and sense work, then lets the listed entities think. World, player and
 * think lists store each entity's slot in the entity itself, so adding and removing need no
 * search. Sphere searches go through a position index that is rebuilt when the world version or
 * the count of moves has changed, and fall back to walking the world list while positions are in
 * motion. The destructor takes the parts down in a fixed order, because entities, effects and
 * senses reach into each other.
 */
#include "server/ServerCore.h"

#include <algorithm>
#include <cmath>

#include "containers/VolumeStructure.h"
#include "core/Log.h"
#include "core/Report.h"
#include "entity/ClassSystem.h"
#include "effect/EffectManager.h"
#include "entity/EntityClass.h"
#include "event/EventDeliver.h"
#include "gamedir/GameInstance.h"
#include "math/Numeric.h"
#include "modul/EntityModulManager.h"
#include "property/PublicPropertyRegistry.h"
#include "resource/XMLBitmap.h"
#include "server/EntityPositionIndex.h"
#include "server/NetInterfaces.h"
#include "sense/SenseManager.h"
#include "store/EntityClassFactory.h"
#include "store/GeneralStore.h"
#include "text/TextConvert.h"

namespace QelGame {

ServerCore* ServerCore::s_instance = nullptr;

namespace {
// Whether the entity's stored index names its slot. An index in range whose
// slot holds another entity is a broken bookkeeping: reported, never
// trusted.
template <class GetIndex>
bool isListedAt(const std::vector<Entity*>& list, Entity* entity, GetIndex getIndex)
{
    // A negative index means "in no such list" and is a normal answer, so it returns before the
    // assertion.
    const int index = getIndex(entity);
    if (index < 0)
        return false;
    const bool listed = index < static_cast<int>(list.size()) && list[static_cast<size_t>(index)] == entity;
    QEL_ASSERT(listed, u"the stored list index does not hold the entity");
    return listed;
}

// Appends the entity and stores its index, unless it is in the list.
template <class GetIndex, class SetIndex>
void addIndexed(std::vector<Entity*>& list, Entity* entity, GetIndex getIndex, SetIndex setIndex)
{
    // A stored index that does not match its slot is simply overwritten here, without the
    // assertion of isListedAt.
    const int index = getIndex(entity);
    if (index >= 0 && index < static_cast<int>(list.size()) && list[static_cast<size_t>(index)] == entity)
        return;
    // The size before the push is the slot the push fills, so the index has to be stored first.
    setIndex(entity, static_cast<int>(list.size()));
    list.push_back(entity);
}

// The last entity takes the freed place; false when it was not listed.
template <class GetIndex, class SetIndex>
bool removeIndexed(std::vector<Entity*>& list, Entity* entity, GetIndex getIndex, SetIndex setIndex)
{
    if (!isListedAt(list, entity, getIndex))
        return false;
    const int index = getIndex(entity);
    // With A, B, C in the list, removing A puts C into slot 0, stores 0 in C, drops the last slot
    // and stores -1 in A. When the entity is itself the last one, it first gets its own index
    // again, so the -1 must be written at the end. The order of the list is not kept.
    list[static_cast<size_t>(index)] = list.back();
    setIndex(list[static_cast<size_t>(index)], index);
    list.pop_back();
    setIndex(entity, -1);
    return true;
}

// Each list has its own index field in the entity, so one entity can be in the world, player and
// think lists at the same time.
const auto worldIndex = [](Entity* e) { return e->getWorldIndex(); };
const auto setWorldIndex = [](Entity* e, int i) { e->setWorldIndex(i); };
const auto playerIndex = [](Entity* e) { return e->getPlayerIndex(); };
const auto setPlayerIndex = [](Entity* e, int i) { e->setPlayerIndex(i); };
const auto thinkIndex = [](Entity* e) { return e->getThinkIndex(); };
const auto setThinkIndex = [](Entity* e, int i) { e->setThinkIndex(i); };
} // namespace

// The sense manager is handed the plain pointers of the sense queue and of both volume structures,
// so those members must be initialised before it. The order of declaration in the class decides
// this, not the order written here.
ServerCore::ServerCore(NetSystem* netSystem)
    : m_modulManager(new EntityModulManager()), m_eventDeliver(std::make_unique<EventDeliver>(this)),
      m_senseDeliver(std::make_unique<EventDeliver>(this)), m_receiverIndex(new UniformGridVolumeStructure(16.0f)),
      m_triggerIndex(new UniformGridVolumeStructure(16.0f)),
      m_senseManager(std::make_unique<QelGraph::SenseManager>(this, m_senseDeliver.get(), m_receiverIndex.get(),
                                                              m_triggerIndex.get())),
      m_effectManager(std::make_unique<EffectManager>(this)), m_netSystem(netSystem),
      m_publicProperties(std::make_unique<PublicPropertyRegistry>()), m_iconAtlas(new CXMLBitmapController())
{
    s_instance = this;
    // Counts the servers made in this process. The first gets 1, and a later server never repeats
    // the serial of one that is gone.
    static uint64_t s_lastSerial = 0;
    m_sessionSerial = ++s_lastSerial;
    static const char16_t* const publicNames[] = {
        u"state",           u"intstate",          u"ozepenmode",           u"concrete_materialid",
        u"tiles_materialid", u"brick_materialid", u"planks_materialid",    u"metalfloor_materialid",
        u"granite_materialid", u"brickround_materialid", u"brickstone_materialid",
        u"cobblestone_materialid", u"clay_materialid", u"claywall_materialid", u"glass_materialid"};
    // The ids follow the order of the array: state is 0, intstate 1, glass_materialid 14. A name
    // put in the middle would shift the ids of all names after it.
    int id = 0;
    for (const char16_t* name : publicNames)
        m_publicProperties->registerPublicProperty(id++, CQelString(name));
    // Both keep the defaults (minimum 0.1, 0.1 per unit, linear, no
    // visibility test).
    m_audioTriggerClass = m_senseManager->createTriggerClass(nullptr);
    m_humanTriggerClass = m_senseManager->createTriggerClass(nullptr);
    // Entered here, these two names are found by getTriggerClass at once, so no file is looked up
    // for them.
    registerTriggerClass(u"HumanEvent", m_humanTriggerClass);
    registerTriggerClass(u"AudioEvent", m_audioTriggerClass);
}

ServerCore::~ServerCore()
{
    // The entities the server made go while everything they reach is still
    // there (one that others still hold is told below that the server goes).
    std::vector<qel_refptr<Entity>> created;
    // Swapped out first, so whatever runs while the entities are released finds m_created already
    // empty.
    created.swap(m_created);
    created.clear();
    m_destroying = true;
    // No effect reaches a receiver while the server goes.
    m_effectManager.reset();
    // Sense work still queued is dropped: nothing is sensed on the way out.
    m_senseDeliver->clear();
    // The sense manager goes while the event queue still takes what its
    // handlers send (and discards it with the rest).
    m_senseManager.reset();
    m_audioTriggerClass = m_humanTriggerClass = nullptr;
    // The map holds references to the trigger classes and lets them go only after the manager that
    // made them.
    m_triggerClasses.clear();
    m_eventDeliver.reset();
    m_senseDeliver.reset();
    m_receiverIndex = nullptr;
    m_triggerIndex = nullptr;
    // What outlives the server must not reach back into it.
    std::vector<Entity*> left;
    // All three sources are copied before the first serverGone call, so a call that changes a list
    // cannot disturb the loop. An entity can stand in several of them; sorting and removing
    // duplicates makes sure each is told once.
    m_codes.forEach([&](Entity* e) { left.push_back(e); });
    for (Entity* e : m_world)
        left.push_back(e);
    for (Entity* e : m_thinkers)
        left.push_back(e);
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    for (Entity* e : left)
        e->serverGone();
    // With the member emptied first, a class that takes itself out through removeEntityClassObject
    // finds nothing to erase, and the loop over the local list stays valid.
    std::vector<EntityClass*> classes;
    classes.swap(m_classes);
    for (EntityClass* c : classes)
        c->serverGone();
    m_classNames.clear();
    m_entityNames.clear();
    // A server made later may have taken the place of this one; its entry must stay.
    if (s_instance == this)
        s_instance = nullptr;
}

// The first class under a name stays. A null class or a name already taken gives false and changes
// nothing.
bool ServerCore::registerTriggerClass(const CQelString& name, QelGraph::TriggerClass* triggerClass)
{
    if (!triggerClass)
        return false;
    return m_triggerClasses.emplace(name, triggerClass).second;
}

// Gives false, with both outputs untouched, when there is no game instance or it is not a
// GameInstance.
bool ServerCore::findTriggerClassFile(const CQelString& name, CQelString* parent,
                                      QelGraph::TriggerClassValues* values)
{
    auto* game = dynamic_cast<GameInstance*>(EntityGeneralStore::getInstance()->getGameInstance());
    return game && game->findTriggerClassValues(name, parent, values);
}

// Returns the known class of that name or makes it from its file, ancestors first. The chain
// upward ends at a parent called rootName, which is not made, and an empty rootName means no
// parent is looked for at all. A parent that cannot be found does not stop the class: it is made
// without one. Names without a file are not remembered, so each request looks again.
QelGraph::TriggerClass* ServerCore::getTriggerClass(const CQelString& name, const CQelString& rootName)
{
    if (name.isEmpty())
        return nullptr;
    auto it = m_triggerClasses.find(name);
    if (it != m_triggerClasses.end())
        return it->second.get();
    // A file that names itself or a class being made further up as parent
    // would never end: such a parent counts as none.
    if (!m_senseManager)
        return nullptr;
    // A class is registered only after its parent is made, so the map cannot reveal a circle; this
    // list of names in progress does. If A names B and B names A, the second request for A returns
    // null, B is made without a parent, and A gets B as its parent.
    if (std::find(m_triggerClassesMade.begin(), m_triggerClassesMade.end(), name) != m_triggerClassesMade.end()) {
        qelLogLine("Trigger class " + toUtf8(name) + " is its own ancestor; the chain ends without it");
        return nullptr;
    }
    CQelString parentName;
    QelGraph::TriggerClassValues values;
    if (!findTriggerClassFile(name, &parentName, &values))
        return nullptr;
    // Must be entered before the recursive call and taken out after it, so the list holds exactly
    // the chain being made.
    m_triggerClassesMade.push_back(name);
    QelGraph::TriggerClass* parent = nullptr;
    if (!parentName.isEmpty() && !rootName.isEmpty() && parentName != rootName)
        parent = getTriggerClass(parentName, rootName);
    m_triggerClassesMade.pop_back();
    QelGraph::TriggerClass* made = m_senseManager->createTriggerClass(parent);
    made->setValues(values);
    registerTriggerClass(name, made);
    return made;
}

// Null before the first server is made, and after the current one has left or gone.
ServerCore* ServerCore::getInstance()
{
    return s_instance;
}

void ServerCore::think(double seconds)
{
    advanceAndDeliver(seconds);
    thinkEntities(seconds);
}

// The time is raised before the queues run, so both deliveries happen at the new game time, entity
// events ahead of sense work.
void ServerCore::advanceAndDeliver(double seconds)
{
    // Every tick starts here (the game's server too): the world objects
    // moved since the last one.
    notePositionsMoved();
    m_gameTime += seconds;
    m_eventDeliver->deliverDue();
    m_senseDeliver->deliverDue();
}

// The size is read again on each round and slots are used instead of iterators, because thinking
// may change the list. An entity added meanwhile goes to the end and still thinks in this tick.
void ServerCore::thinkEntities(double seconds)
{
    // An entity that leaves the list while thinking hands its place to the
    // last one, which then waits for the next tick.
    for (size_t i = 0; i < m_thinkers.size(); ++i)
        m_thinkers[i]->think(seconds);
}

void ServerCore::addWorldEntity(Entity* entity)
{
    // The list's reference is taken only on the first entry; adding an entity that is already
    // listed must not count it twice. This has to be asked before addIndexed, which makes it
    // listed.
    if (m_holdsReferences && !isListedAt(m_world, entity, worldIndex))
        entity->incRef();
    addIndexed(m_world, entity, worldIndex, setWorldIndex);
    // Tells currentPositionIndex and a running sphere search that slots may have changed. It also
    // rises when nothing was added, which costs only a rebuild.
    ++m_worldVersion;
    if (entity->ei_getPlayer())
        addIndexed(m_players, entity, playerIndex, setPlayerIndex);
}

// Does not give back the reference the list may hold; takeWorldEntity does that.
void ServerCore::removeWorldEntity(Entity* entity)
{
    removeIndexed(m_world, entity, worldIndex, setWorldIndex);
    ++m_worldVersion;
    // Membership is told by the stored index, not by ei_getPlayer, so an entity that has lost its
    // player since it was added still leaves the player list.
    removeIndexed(m_players, entity, playerIndex, setPlayerIndex);
}

// Removes the entity and passes the list's reference on to the caller. Null means there was no
// reference to pass on, not that the removal was left out.
qel_refptr<Entity> ServerCore::takeWorldEntity(Entity* entity)
{
    if (!m_holdsReferences || !isListedAt(m_world, entity, worldIndex)) {
        removeWorldEntity(entity);
        return nullptr;
    }
    // Taken before decRef: if the list held the last reference, the count goes from 1 to 2 and
    // back to 1, and the entity lives until the caller drops the result.
    qel_refptr<Entity> keep(entity);
    removeWorldEntity(entity);
    entity->decRef();
    return keep;
}

// Returns whether the search should go on. A candidate that is filtered out counts as true; only
// the enumerator can end the search.
bool ServerCore::offerInSphere(Entity* candidate, Entity* excluded, bool visibleOnly, const CVector3& position,
                               CVector3 direction, float distance, GameClassDescription* group,
                               EntityEnumerator* enumerator)
{
    // With a group given, a candidate without an entity class or class description is left out, as
    // is one whose description does not have the group as parent.
    if (group) {
        auto* instance = dynamic_cast<EntityInterface*>(candidate);
        EntityClass* cls = instance ? instance->getEntityClass() : nullptr;
        GameClassDescription* description = cls ? cls->getClassDescription() : nullptr;
        if (!description || !description->hasParent(group))
            return true;
    }
    // Without a net system there is nothing to cast a ray against, and every candidate counts as
    // visible.
    if (visibleOnly && m_netSystem) {
        // Below this length the division would give a huge or infinite factor, so the direction is
        // left as it is.
        if (distance >= 0.00001f)
            direction = direction * (1.0f / distance);
        // The ray leaves the excluded entity's own world object out.
        NetRayResult hit;
        m_netSystem->throwRay(excluded ? excluded->getEntity() : nullptr, position, direction, distance,
                              NetRayControl(), hit);
        // A hit up to 0.0625 short of the candidate still counts as seeing it. At distance 5, a
        // hit at 4.95 lets it through and one at 4.9 hides it.
        if (distance - 0.0625f > hit.distance)
            return true;
    }
    return enumerator->onEntity(candidate);
}

// Tests the world list from the given slot on, reading each position afresh. The size is read on
// every round, since the enumerator may add or remove entities.
void ServerCore::walkSphere(size_t from, Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                            GameClassDescription* group, EntityEnumerator* enumerator)
{
    for (size_t i = from; i < m_world.size(); ++i) {
        Entity* candidate = m_world[i];
        if (candidate == excluded)
            continue;
        const CVector3 at = candidate->getPosition();
        const CVector3 direction = at - position;
        const float distance = direction.length();
        // The radius itself is outside, so a radius of 0 finds nothing. Written this way round, a
        // distance that is not a number is left out too.
        if (!(radius > distance))
            continue;
        if (!offerInSphere(candidate, excluded, visibleOnly, position, direction, distance, group, enumerator))
            return;
    }
}

// Null while positions are in motion, when copied positions could not be relied on; the caller
// then has to read them from the entities. The result points to the one shared index, which a
// later call may rebuild.
const EntityPositionIndex* ServerCore::currentPositionIndex()
{
    if (positionsInMotion())
        return nullptr;
    const uint64_t moved = positionsMovedCount();
    if (m_indexWorldVersion != m_worldVersion || m_indexMovedCount != moved) {
        m_positionIndex.rebuild(m_world);
        // Reading positions may itself note a move (a lazily placed
        // entity): the copies hold from the count after the reads.
        m_indexWorldVersion = m_worldVersion;
        m_indexMovedCount = positionsMovedCount();
    }
    return &m_positionIndex;
}

void ServerCore::enumEntitiesInSphere(Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                                      GameClassDescription* group, EntityEnumerator* enumerator)
{
    if (!enumerator)
        return;
    const EntityPositionIndex* index = currentPositionIndex();
    if (!index) {
        walkSphere(0, excluded, visibleOnly, position, radius, group, enumerator);
        return;
    }
    // The index names the entities the walk over the list would find, in
    // list order. While nothing changes, they are offered as the walk
    // would; once the enumerator changes the list or moves something, the
    // walk goes on from the next slot, reading positions again.
    std::vector<int> found;
    // The buffer is taken out of the member, so a search started by the enumerator works on its
    // own one and cannot overwrite the slots being walked here.
    found.swap(m_sphereFound);
    index->collectSphere(position, radius, found);
    const uint64_t version = m_worldVersion;
    const uint64_t moved = m_indexMovedCount;
    for (int slot : found) {
        Entity* candidate = m_world[static_cast<size_t>(slot)];
        if (candidate == excluded)
            continue;
        // The copied position still holds here: the index is rebuilt only after a change of the
        // list or a move, and the check below ends the loop on either.
        const CVector3 direction = index->positionAt(slot) - position;
        const float distance = direction.length();
        const bool goOn =
            offerInSphere(candidate, excluded, visibleOnly, position, direction, distance, group, enumerator);
        // After a change, the remaining slots may name other entities or lie past the end of the
        // list. If the enumerator removes an entity while slot 5 of 2, 5, 9 is offered, the 9 is
        // dropped and the walk goes on from slot 6 over the list as it now is.
        if (m_worldVersion != version || positionsMovedCount() != moved || positionsInMotion()) {
            if (goOn)
                walkSphere(static_cast<size_t>(slot) + 1, excluded, visibleOnly, position, radius, group,
                           enumerator);
            break;
        }
        if (!goOn)
            break;
    }
    // A nested search (from an enumerator) may have taken the buffer
    // meanwhile; the larger one stays.
    if (found.capacity() > m_sphereFound.capacity())
        m_sphereFound.swap(found);
}

void ServerCore::appendEntitiesInSphere(Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                                        GameClassDescription* group, std::vector<Entity*>* list)
{
    if (!list)
        return;
    EntityListGenerator generator(list);
    enumEntitiesInSphere(excluded, visibleOnly, position, radius, group, &generator);
}

void ServerCore::addThinkEntity(Entity* entity)
{
    addIndexed(m_thinkers, entity, thinkIndex, setThinkIndex);
}

void ServerCore::removeThinkEntity(Entity* entity)
{
    removeIndexed(m_thinkers, entity, thinkIndex, setThinkIndex);
}

void ServerCore::registerNetEntity(NetEntity* net, Entity* entity)
{
    // A later entity under the same net entity replaces the earlier one. Null never becomes a key,
    // so looking up null gives null.
    if (net)
        m_netEntities[net] = entity;
}

void ServerCore::unregisterNetEntity(NetEntity* net, Entity* entity)
{
    auto it = m_netEntities.find(net);
    // If B has taken over the net entity from A, a late call for A must not remove B's entry.
    if (it != m_netEntities.end() && it->second == entity)
        m_netEntities.erase(it);
}

Entity* ServerCore::getEntityByNet(NetEntity* net) const
{
    auto it = m_netEntities.find(net);
    return it == m_netEntities.end() ? nullptr : it->second;
}

namespace {
void logEntityName(const char* what, const CQelString& name, Entity* entity)
{
    EntityClass* cls = entity->getEntityClass();
    qelLogLine(std::string(what) + toUtf8(name) + " EntityClass: " + (cls ? toUtf8(cls->getName()) : std::string()));
}


// A name with a zero unit inside: the book's order reads a name only up to
// its first zero, so such a name would stand for the shorter one. It names
// nothing.
bool holdsZeroUnit(const CQelString& name)
{
    // The length counts zero units as well, so the search covers the whole name and not just the
    // part before the first zero.
    const char16_t* units = name.c_str();
    return std::find(units, units + name.length(), u'\0') != units + name.length();
}
} // namespace

void ServerCore::addEntityName(const CQelString& name, Entity* entity)
{
    if (!entity)
        return;
    if (holdsZeroUnit(name)) {
        logEntityName("EntityName refused (a zero unit inside): ", name, entity);
        return;
    }
    // Several entities can share a name; the same entity entered twice under it is kept once.
    m_entityNames[name].insert(entity);
    logEntityName("Add EntityName: ", name, entity);
}

void ServerCore::removeEntityName(const CQelString& name, Entity* entity)
{
    if (holdsZeroUnit(name))
        return;
    auto it = m_entityNames.find(name);
    if (!entity || it == m_entityNames.end() || it->second.erase(entity) == 0)
        return;
    // No empty set stays in the book. findEntityByName relies on this when it reads the first
    // element without a check.
    if (it->second.empty())
        m_entityNames.erase(it);
    logEntityName("Remove EntityName: ", name, entity);
}

const std::set<Entity*>* ServerCore::findEntityNameSet(const CQelString& name) const
{
    if (holdsZeroUnit(name))
        return nullptr;
    auto it = m_entityNames.find(name);
    return it == m_entityNames.end() ? nullptr : &it->second;
}

// With several entities under the name, the one first in the set's pointer order is returned,
// which need not be the one added first.
Entity* ServerCore::findEntityByName(const CQelString& name) const
{
    const std::set<Entity*>* found = findEntityNameSet(name);
    return found ? *found->begin() : nullptr;
}

// Goes through the whole book, since an entity does not tell here under which names it stands.
// Names left without an entity go too.
void ServerCore::removeEntityNames(Entity* entity)
{
    for (auto it = m_entityNames.begin(); it != m_entityNames.end();) {
        it->second.erase(entity);
        it = it->second.empty() ? m_entityNames.erase(it) : std::next(it);
    }
}

void ServerCore::addEntityClassObject(EntityClass* entityClass)
{
    if (std::find(m_classes.begin(), m_classes.end(), entityClass) != m_classes.end())
        return;
    m_classes.push_back(entityClass);
    if (m_holdsReferences)
        entityClass->incRef();
}

void ServerCore::untrackEntityClass(EntityClass* entityClass)
{
    auto it = std::find(m_classes.begin(), m_classes.end(), entityClass);
    if (it == m_classes.end())
        return;
    // Taken out before decRef, which may destroy the class; the pointer must not be used after
    // that.
    m_classes.erase(it);
    if (m_holdsReferences)
        entityClass->decRef();
}

// Ends the holding of references for world entities as well, since both share the flag: from here
// on addWorldEntity takes none and takeWorldEntity returns null.
void ServerCore::releaseClassReferences()
{
    if (!m_holdsReferences)
        return;
    // Cleared before the loop, so a class untracked during one of the decRef calls does not give
    // its reference back a second time.
    m_holdsReferences = false;
    // A class whose last holder this was leaves the list in its destructor.
    const std::vector<EntityClass*> held = m_classes;
    for (EntityClass* c : held)
        c->decRef();
}

void ServerCore::setIconAtlas(CXMLBitmapController* atlas)
{
    if (atlas)
        m_iconAtlas = atlas;
}

void ServerCore::leaveInstance()
{
    if (s_instance == this)
        s_instance = nullptr;
}

// Takes out the pointer only and leaves the reference count alone, unlike untrackEntityClass.
void ServerCore::removeEntityClassObject(EntityClass* entityClass)
{
    m_classes.erase(std::remove(m_classes.begin(), m_classes.end(), entityClass), m_classes.end());
}

void ServerCore::addEntityClass(EntityClass* entityClass, const CQelString& group)
{
    if (entityClass)
        m_registered.emplace_back(qel_refptr<EntityClass>(entityClass), group);
}

EntityClass* ServerCore::getEntityClassByName(const CQelString& name) const
{
    auto it = m_classNames.find(name);
    return it == m_classNames.end() ? nullptr : it->second;
}

// True when the name stands for this class afterwards, whether newly entered or already there. A
// name held by another class stays with it and gives false.
bool ServerCore::enterEntityClassName(const CQelString& name, EntityClass* entityClass)
{
    auto it = m_classNames.find(name);
    if (it != m_classNames.end())
        return it->second == entityClass;
    m_classNames.emplace(name, entityClass);
    return true;
}

void ServerCore::removeEntityClassName(const CQelString& name, EntityClass* entityClass)
{
    auto it = m_classNames.find(name);
    if (it != m_classNames.end() && it->second == entityClass)
        m_classNames.erase(it);
}

// Keeps the entity's code, not its pointer, because the entity may be gone before
// applyMovementRestores runs. One without a code could not be found again and is not queued.
void ServerCore::queueMovementRestore(Entity* entity, const NetPositionData& data)
{
    if (entity && !entity->getEntityCode().isNull())
        m_movementRestores.emplace_back(entity->getEntityCode(), data);
}

void ServerCore::applyMovementRestores()
{
    std::vector<std::pair<SCode, NetPositionData>> restores;
    // Emptied before the loop, so a restore queued meanwhile waits for the next call. Entities
    // that are gone or have no net entity are passed over, and of two restores for one entity the
    // later wins.
    restores.swap(m_movementRestores);
    for (const auto& [code, data] : restores) {
        Entity* entity = m_codes.findEntity(code);
        if (NetEntity* net = entity ? entity->getEntity() : nullptr)
            net->setPositionData(data);
    }
}

double ServerCore::getDayTime() const
{
    return m_netSystem ? m_netSystem->getDayTime() : 12.0;
}

Entity* ServerCore::createEntity(const CQelString& className, const CVector3& position, const NetRotation& rotation)
{
    EntityClass* entityClass = getEntityClassByName(className);
    EntityClassFactory* factory = EntityGeneralStore::getInstance()->getClassFactory();
    Entity* made = entityClass && factory ? factory->createEntity(this, entityClass) : nullptr;
    if (!made) {
        qelLogLine("Cannot create an entity of the class " + toUtf8(className));
        return nullptr;
    }
    // This reference keeps the entity alive for the server; the caller gets a plain pointer
    // without one of its own.
    m_created.emplace_back(made);
    made->create();
    made->setEntityState(esWorld);
    // Position and rotation are set before aftercreate, so that step already finds the entity in
    // its place.
    made->ei_setPosition(position);
    made->ei_setRotation(rotation);
    made->aftercreate();
    return made;
}

// Tries up to 20 random spots beside the anchor's box and takes the first free one; if none is
// free, the entity is put at the given position itself. Sides 0 and 1 lie along z, 2 and 3 along
// x, and the height is drawn from the anchor's height range. Both boxes are taken as relative to
// their positions and are not turned.
void ServerCore::findPlaceBesideEntity(Entity* anchor, const CVector3& position, Entity* placed)
{
    if (!anchor || !placed)
        return;
    const CBox a = anchor->ei_getBox();
    const CBox b = placed->ei_getBox();
    NetEntity* own = anchor->ei_getEntity();
    constexpr float gap = 0.25f;
    constexpr float reach = 0.5f; // the test box grows this far toward the anchor
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int side = randomInt(4);
        const float y = a.m_min.y + randomUnit() * (a.m_max.y - a.m_min.y);
        float dx = 0;
        float dz = 0;
        if (side < 2)
            dx = a.m_min.x + randomUnit() * (a.m_max.x - a.m_min.x);
        else
            dz = a.m_min.z + randomUnit() * (a.m_max.z - a.m_min.z);
        // Example for side 1: with position z 10, an anchor box up to 0.5 and a placed box from
        // -0.5, dz is 0.5 + 0.5 + 0.25 = 1.25. The placed box then starts at 10.75, a gap of 0.25
        // from the anchor's edge at 10.5.
        if (side == 0)
            dz = a.m_min.z - std::fabs(b.m_max.z) - gap;
        else if (side == 1)
            dz = a.m_max.z + std::fabs(b.m_min.z) + gap;
        else if (side == 2)
            dx = a.m_min.x - std::fabs(b.m_max.x) - gap;
        else
            dx = a.m_max.x + std::fabs(b.m_min.x) + gap;
        const CVector3 spot = position + CVector3(dx, y, dz);
        CBox test(b.m_min + spot, b.m_max + spot);
        // Growing the side that faces the anchor also tests the gap, so nothing thin can stand
        // between the two. As 0.5 is more than the gap, the box reaches into the anchor, which is
        // why the anchor's own net entity is passed as the exception.
        if (side == 0)
            test.m_max.z += reach;
        else if (side == 1)
            test.m_min.z -= reach;
        else if (side == 2)
            test.m_max.x += reach;
        else
            test.m_min.x -= reach;
        if (!m_netSystem || m_netSystem->isFreeBoxExcept(test, NetRotation(), VOXEL_WORLDCHECK, own)) {
            placed->ei_setPosition(spot);
            return;
        }
    }
    placed->ei_setPosition(position);
}

} // namespace QelGame
