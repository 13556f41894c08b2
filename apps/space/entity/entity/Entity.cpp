/*
 * Ties a game entity to its code in the EntityCodeManager, its world object (a NetEntity) and the
 * server's lists for world, thinking and events. Entity keeps these links in step and answers with
 * fixed values while it has no server or world object. EntityInterface passes states, messages,
 * events and thinking on to the EntityClass. Loading goes through xread, which creates the entity
 * if that has not happened yet and ends in afterLoad. On destruction the class's destroy runs
 * first, then Entity leaves the server and gives up its world object.
 */
#include "entity/Entity.h"
#include "server/EntityPositionIndex.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Report.h"
#include "entity/EntityClass.h"
#include "entity/EntityPointerArchive.h"
#include "event/EventDeliver.h"
#include "io/NodeItem.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "modul/EntityModul.h"
#include "sense/SenseManager.h"
#include "server/ServerCore.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

namespace {
// The result can still be null when no server instance exists, which is why the methods below test
// m_server before using it.
ServerCore* serverOrInstance(ServerCore* server)
{
    return server ? server : ServerCore::getInstance();
}

std::string codeText(const SCode& code)
{
    return toUtf8(codeToString(code));
}
} // namespace

// The callback is counted on its own and can outlive its entity. The destructor calls entityGone
// before dropping it, and a message arriving later ends at this test.
void EntityCallback::receiveMessage(Entity* sender, const CQelString& text, int classModulIndex, int value)
{
    if (m_entity)
        m_entity->receiveEntityMessage(sender, text, classModulIndex, value);
}

Entity::Entity(ServerCore* server) : m_server(serverOrInstance(server))
{
    setEntityCode(m_server ? m_server->getEntityCodeManager()->newCode() : createCode());
    m_callback = new EntityCallback(this);
}

// The order matters: the code is cleared while m_server is still set, so setEntityCode can take
// the entity out of the code table, and the class is given up last, after the world object and the
// callback have been cut off.
Entity::~Entity()
{
    leaveSenses();
    if (m_server) {
        if (EventDeliver* queue = m_server->getEventDeliver())
            queue->removeForEntity(this);
        m_server->removeEntity(this);
    }
    setEntityCode(SCode());
    if (m_server) {
        m_server->removeWorldEntity(this);
        m_server->removeThinkEntity(this);
        m_server->removeEntityNames(this);
    }
    // The local reference keeps the world object alive after m_net is cleared. User data and
    // callback are removed before Destroy, so nothing it does then can lead back into the
    // half-destroyed entity.
    if (qel_refptr<NetEntity> net = m_net) {
        if (m_server)
            m_server->unregisterNetEntity(net.get(), this);
        net->setUserData(nullptr);
        net->setMessageCallback(nullptr);
        m_net = nullptr;
        net->Destroy();
    }
    m_callback->entityGone();
    m_callback = nullptr;
    setEntityClass(nullptr);
}

void Entity::leaveSenses()
{
    if (QelGraph::SenseManager* senses = m_server ? m_server->getSenseManager() : nullptr)
        senses->entityGone(this);
}

// Once the server is null, later calls skip their server work, the destructor's included. The
// indices are places in the server's lists and mean nothing without it.
void Entity::serverGone()
{
    m_server = nullptr;
    m_worldIndex = m_playerIndex = m_thinkIndex = -1;
}

SCode Entity::getObjectCode()
{
    return m_code.isNull() ? CQelOB::getObjectCode() : m_code;
}

void Entity::setEntityClass(EntityClass* entityClass)
{
    // The same class is skipped only while its node exists. With a null class there is no node, so
    // that call runs through, harmlessly: nothing is deleted and no count changes.
    if (entityClass == m_class && m_node)
        return;
    // Another class places the entity through another movement module.
    notePositionsMoved();
    delete m_node;
    m_node = nullptr;
    if (m_class)
        m_class->decInstanceCount();
    m_class = entityClass;
    if (m_class) {
        m_class->incInstanceCount();
        m_node = new CNode(m_class->getDescription());
    }
}

// Leaves the table under the old code before entering under the new one; a null code is never
// entered. If another entity already holds the new code, this one still carries it in m_code, but
// findEntity keeps returning the first holder.
void Entity::setEntityCode(const SCode& code)
{
    if (code == m_code)
        return;
    EntityCodeManager* codes = m_server ? m_server->getEntityCodeManager() : nullptr;
    if (codes && !m_code.isNull())
        codes->removeEntity(m_code, this);
    m_code = code;
    if (codes && !m_code.isNull())
        codes->enter(m_code, this);
}

// The old world object is unhooked but not destroyed; releaseNetEntity is the way to end it as
// well. A null argument just unhooks. User data and callback must point here before messages or
// ray hits on the new object can be traced back to this entity.
void Entity::setEntity(NetEntity* net)
{
    if (net == m_net.get())
        return;
    // The entity's place is now the new world object's.
    notePositionsMoved();
    if (m_net) {
        if (m_server)
            m_server->unregisterNetEntity(m_net.get(), this);
        m_net->setUserData(nullptr);
        m_net->setMessageCallback(nullptr);
    }
    m_net = net;
    if (net) {
        net->setUserData(this);
        net->setMessageCallback(m_callback.get());
        if (m_server)
            m_server->registerNetEntity(net, this);
    }
}

// Null without a server, a net system or a created object; the entity then keeps the world object
// it had.
NetEntity* Entity::createNetEntity(const CVector3& position)
{
    NetSystem* system = m_server ? m_server->getNetSystem() : nullptr;
    NetEntity* net = system ? system->createEntity(position) : nullptr;
    if (net)
        setEntity(net);
    return net;
}

void Entity::releaseNetEntity()
{
    // setEntity drops the member's reference, so this one has to hold the object until Destroy has
    // been called.
    qel_refptr<NetEntity> net = m_net;
    setEntity(static_cast<NetEntity*>(nullptr));
    if (net)
        net->Destroy();
}

void Entity::setEntityState(int state)
{
    const int old = m_state;
    m_state = state;
    if (!m_server)
        return;
    // The world list changes only when esWorld is entered or left. Moves between two other states,
    // or setting esWorld again, just store the number.
    if (old == esWorld && state != esWorld) {
        // A server that holds its world entities lets go of this one only
        // when the state is set: the last release may end it here.
        qel_refptr<Entity> keep = m_server->takeWorldEntity(this);
    } else if (state == esWorld && old != esWorld)
        m_server->addWorldEntity(this);
}

CVector3 Entity::getPosition()
{
    NetEntity* net = getEntity();
    return net ? net->getPosition() : CVector3(0, 0, 0);
}

CBox Entity::getBoundingBox()
{
    NetEntity* net = getEntity();
    return net ? net->getBoundingBox() : CBox(-16, -16, -16, 16, 16, 16);
}

// The largest horizontal reach from the origin along x or z, with the height left out. A box from
// x -10 to 30 and z -5 to 5 gives 30; the default box gives 16. It is no diagonal, so box corners
// can lie further out.
float Entity::getEntityRadius()
{
    const CBox box = getBoundingBox();
    return std::max(std::max(std::fabs(box.m_min.x), std::fabs(box.m_min.z)),
                    std::max(std::fabs(box.m_max.x), std::fabs(box.m_max.z)));
}

// The box is moved, not turned: the default box at x = 100 spans 84 to 116 whatever the rotation.
CBox Entity::getPositionBoundingBox()
{
    const CBox box = getBoundingBox();
    const CVector3 at = getPosition();
    return CBox(box.m_min + at, box.m_max + at);
}

void Entity::entityError(int /*code*/, const CQelString& text)
{
    showErrorBox(text);
    sendMessageString(0, 1, text);
}

// Climbs until an entity has no holder. In a cycle it stops before the first repeat: with A held
// by B and B held by A, asking A returns B. After maxHolderDepth steps the entity reached so far
// is returned.
Entity* Entity::getTopHolder()
{
    Entity* entity = this;
    std::vector<Entity*> seen{this};
    for (int depth = 0; depth < maxHolderDepth; ++depth) {
        Entity* parent = entity->getInventoryParent();
        if (!parent || std::find(seen.begin(), seen.end(), parent) != seen.end())
            return entity;
        seen.push_back(parent);
        entity = parent;
    }
    return entity;
}

// The entity's own world object wins; otherwise the nearest holder's is used, so a carried item is
// represented by whoever carries it. A cycle or too long a chain without one gives null.
NetEntity* Entity::ei_getUseEntity()
{
    // Asked by every ray and status think: the holders seen are kept on the
    // stack (the walk is at most maxHolderDepth + 1 long).
    Entity* entity = this;
    Entity* seen[maxHolderDepth + 1];
    int count = 0;
    for (int depth = 0; entity && depth <= maxHolderDepth; ++depth) {
        if (std::find(seen, seen + count, entity) != seen + count)
            return nullptr;
        if (NetEntity* net = entity->getEntity())
            return net;
        seen[count++] = entity;
        entity = entity->getInventoryParent();
    }
    return nullptr;
}

void Entity::sendMessageString(int channel, int kind, const CQelString& text)
{
    // Up the holders to the first one with a player; a cycle or a chain
    // beyond the depth limit ends the walk.
    Entity* entity = this;
    std::vector<Entity*> seen;
    for (int depth = 0; entity && depth <= maxHolderDepth; ++depth) {
        if (std::find(seen.begin(), seen.end(), entity) != seen.end())
            return;
        if (NetPlayer* player = entity->ei_getPlayer()) {
            player->sendMessageString(channel, kind, text);
            return;
        }
        seen.push_back(entity);
        entity = entity->getInventoryParent();
    }
}

void Entity::ei_setPosition(const CVector3& position)
{
    notePositionsMoved();
    if (NetEntity* net = getEntity())
        net->setPosition(position);
}

void Entity::ei_setRotation(const NetRotation& rotation)
{
    if (NetEntity* net = getEntity())
        net->setRotation(rotation);
}

NetRotation Entity::ei_getRotation()
{
    NetEntity* net = getEntity();
    return net ? net->getRotation() : NetRotation();
}

// The parent is kept as a code and looked up at each call. An entity that has left the code table
// therefore gives null instead of a dangling pointer.
Entity* Entity::getSubParent()
{
    if (m_subParentCode.isNull() || !m_server)
        return nullptr;
    return m_server->getEntityCodeManager()->findEntity(m_subParentCode);
}

CVector3 Entity::getDirection()
{
    NetEntity* net = getEntity();
    return net ? net->toWorldNormal(CVector3(0, 0, 1)) : CVector3(0, 0, 1);
}

CIVector3 Entity::getVoxelPosition()
{
    NetSystem* system = m_server ? m_server->getNetSystem() : nullptr;
    COstrelController* voxels = system ? system->getVoxelController() : nullptr;
    const float size = voxels ? voxels->getVoxelSize() : 0.0f;
    // Written as a negation so that a size that is not a number is refused along with zero and
    // negative ones, before the divisions below.
    if (!(size > 0))
        return CIVector3(0, 0, 0);
    const CVector3 at = ei_getPosition();
    // Rounding down keeps the cells equally large across zero: with a size of 32, x = 31 lies in
    // cell 0 and x = -1 in cell -1.
    return CIVector3(floorToInt(at.x / size), floorToInt(at.y / size), floorToInt(at.z / size));
}

// Bit 1 of the flags turns on voxel mode, bit 2 clears the object mask. The outputs that are asked
// for are written whether or not the result is true, so callers must not take a written distance
// as proof of a hit.
bool Entity::traceToEntity(const CVector3& origin, const CVector3& direction, float length, int flags,
                           float* distance, CVector3* point, Entity** hit)
{
    NetRayControl control;
    control.voxelMode = (flags & 1) != 0;
    if (flags & 2)
        control.objectMask = 0;
    NetRayResult result;
    NetSystem* system = m_server ? m_server->getNetSystem() : nullptr;
    if (system)
        system->throwRay(getEntity(), origin, direction, length, control, result);
    if (hit)
        *hit = result.entity ? result.entity->getUserData() : nullptr;
    if (distance)
        *distance = result.distance;
    if (point)
        *point = result.position;
    // A hit within the last 0.1 of the ray counts as none. With a length of 10, a distance of 9.8
    // is a hit and 9.95 is not.
    return result.distance < length - 0.1f;
}

bool Entity::rayTest(const CVector3& origin, const CVector3& target, int flags, float* distance, CVector3* point,
                     Entity** hit)
{
    CVector3 direction = target - origin;
    const float length = direction.length();
    // Points that practically coincide would mean dividing by zero, so the direction stays as it
    // is. The limit in traceToEntity is then about -0.1, and a distance of 0 is reported as no
    // hit.
    if (length >= 0.00001f)
        direction = direction * (1.0f / length);
    return traceToEntity(origin, direction, length, flags, distance, point, hit);
}

// Looks straight down along -y in voxel mode. The maximum is returned explicitly on a miss because
// traceToEntity overwrites the local distance even then.
float Entity::distanceTo(const CVector3& origin, float maximum)
{
    float distance = maximum;
    if (traceToEntity(origin, CVector3(0, -1, 0), maximum, 1, &distance, nullptr, nullptr))
        return distance;
    return maximum;
}

void Entity::playSound(int a, int b, int c, float value)
{
    if (m_server)
        m_server->playEntitySound(this, a, b, c, value);
}

void Entity::playSoundSimple(int a, int b, float value)
{
    if (m_server)
        m_server->playEntitySoundSimple(this, a, b, value);
}

// Requests are counted, and the entity sits in the server's think list only while the count is
// above 0 and thinking is enabled. After two calls, one decThink leaves it listed and the second
// takes it out. While disabled, requests are still counted and take effect in enableThink.
void Entity::addThink(const char* /*reason*/)
{
    if (m_thinkCount == 0 && m_thinkEnabled && m_server)
        m_server->addThinkEntity(this);
    ++m_thinkCount;
}

void Entity::decThink(const char* reason)
{
    // An unmatched call must not push the count below 0: at -1 the next addThink would not see 0
    // and would never list the entity.
    if (m_thinkCount <= 0) {
        qelLogLine(std::string("Entity::decThink without a matching addThink") + (reason ? ": " : "") +
                   (reason ? reason : ""));
        return;
    }
    --m_thinkCount;
    if (m_thinkCount == 0 && m_thinkEnabled && m_server)
        m_server->removeThinkEntity(this);
}

void Entity::enableThink()
{
    if (m_thinkEnabled)
        return;
    m_thinkEnabled = true;
    if (m_thinkCount > 0 && m_server)
        m_server->addThinkEntity(this);
}

void Entity::disableThink()
{
    if (!m_thinkEnabled)
        return;
    m_thinkEnabled = false;
    if (m_thinkCount > 0 && m_server)
        m_server->removeThinkEntity(this);
}

// ---------------------------------------------------------------- archive

namespace {
// xwrite and restoreMovement match keys to values by position, so the order here, in the values
// array and in the v indices must change together. Renaming a key makes older archives read as
// zero for it.
const char16_t* const kMovementKeys[] = {u"position", u"rotation", u"rotation2",
                                         u"velocity", u"rotvelocity", u"selfmove"};

} // namespace

void Entity::xwrite(CXNode* node, CWriteReadInterface* info)
{
    xwriteCode(m_code, node, info, u"code");
    xwriteInt(m_state, node, info, u"entitystate");
    NetEntity* net = getEntity();
    xwriteBool(net != nullptr, node, info, u"hasentity");
    xwriteBool(m_deleteMe, node, info, u"deleteme");
    // The clock at saving time, from which readArchive works out how far saved times must shift.
    xwriteDouble(m_server ? m_server->getGameTime() : 0.0, node, info, u"gametime");
    xwriteInt(m_modifyFlags, node, info, u"modifyflags");
    xwriteEntityPointer(m_inventoryParent, node, info, u"inventarParent");
    if (net) {
        const NetPositionData data = net->getPositionData();
        CXNode* sub = node->addNode(u"entitynode");
        const CVector3 values[] = {data.position,
                                   data.rotation.angles,
                                   CVector3(data.rotation.number, data.rotation.flag ? 1.0f : 0.0f, 0),
                                   data.velocity,
                                   data.angularVelocity,
                                   data.selfMove};
        for (int i = 0; i < 6; ++i)
            sub->setPropVector(kMovementKeys[i], values[i]);
    }
    CReferenceList<DeliverElement> events;
    if (EventDeliver* queue = m_server ? m_server->getEventDeliver() : nullptr) {
        std::vector<qel_refptr<DeliverElement>> found;
        queue->collectForEntity(this, found);
        for (const auto& element : found)
            events.pushBack(element.get());
    }
    xwriteReferenceList(new CListReferenceAdapter<DeliverElement>(&events), node, info, u"events");
}

// Does nothing without a saved node or a world object; missing keys read as zero vectors. The data
// is applied at once and also queued with the server under this entity.
void Entity::restoreMovement(CXNode* entityNode)
{
    NetEntity* net = getEntity();
    if (!entityNode || !net)
        return;
    CVector3 v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = entityNode->getPropVector(kMovementKeys[i], CVector3(0, 0, 0));
    NetPositionData data;
    data.position = v[0];
    data.rotation.angles = v[1];
    data.rotation.number = v[2].x;
    data.rotation.flag = v[2].y > 0.5f;
    data.velocity = v[3];
    data.angularVelocity = v[4];
    data.selfMove = v[5];
    net->setPositionData(data);
    if (m_server)
        m_server->queueMovementRestore(this, data);
}

// Works only while a first load is running, since readArchive sets m_readNode just for that time.
// It lets code that makes the world object during create put the saved movement on it straight
// away.
void Entity::restoreEntityNode()
{
    if (!m_loading || !m_readNode)
        return;
    if (m_readNode->getPropBool(u"hasentity", false))
        restoreMovement(m_readNode->getNodeByName(u"entitynode"));
}

// Wraps readArchive so that a throw cannot leave the load marks behind: m_readNode would point to
// a node its caller may already have freed. Values read before the throw stay in the entity.
void Entity::xread(CXNode* node, CWriteReadInterface* info)
{
    const bool wasLoading = m_loading;
    try {
        readArchive(node, info);
    } catch (...) {
        m_loadTimeShift = 0;
        m_loading = wasLoading;
        m_readNode = nullptr;
        m_readInfo = nullptr;
        throw;
    }
}

void Entity::readArchive(CXNode* node, CWriteReadInterface* info)
{
    SCode code;
    xreadCode(code, node, info, u"code", SCode());
    setEntityCode(code);
    int state = esNone;
    xreadInt(state, node, info, u"entitystate", esNone);
    // A number outside the known states, as from a damaged archive, becomes esNone.
    if (state < esNone || state > esUsed)
        state = esNone;
    bool deleteMe = false;
    xreadBool(deleteMe, node, info, u"deleteme", false);
    // The archive can set the mark but not clear it, so an entity already due for deletion stays
    // so.
    if (deleteMe)
        m_deleteMe = true;
    m_inventoryParent = nullptr;
    int flags = 0;
    xreadInt(flags, node, info, u"modifyflags", 0);
    m_modifyFlags = flags;
    double savedTime = 0;
    xreadDouble(savedTime, node, info, u"gametime", 0.0);
    // Moves saved times onto the present clock: saved at 100 and loaded at 250, the shift is 150.
    // A saved time that is infinite or no number would spoil every event time, so it counts as no
    // shift.
    double shift = (m_server ? m_server->getGameTime() : 0.0) - savedTime;
    if (!std::isfinite(shift))
        shift = 0;
    xreadEntityPointer(&m_inventoryParent, node, info, u"inventarParent");

    if (EventDeliver* queue = m_server ? m_server->getEventDeliver() : nullptr) {
        // Events still waiting from before the read go first; otherwise they would be delivered
        // beside the ones loaded below.
        queue->removeForEntity(this);
        CReferenceList<DeliverElement> read;
        // Delivery elements are stored whole: a reference among them would
        // leave a link into this local list, resolved after it is gone. A
        // list that holds one is not read.
        bool referenced = false;
        if (CXNode* events = node->getNodeByName(u"events"))
            for (int i = 0; i < events->getChildCount() && !referenced; ++i)
                referenced = events->getChild(i)->getPropBool(u"qelreserved_isreference", false);
        if (referenced)
            qelLogLine("Entity " + codeText(m_code) + ": an \"events\" list holding a reference dropped");
        else
            xreadReferenceList(new CListReferenceAdapter<DeliverElement>(&read), node, info, u"events");
        std::vector<qel_refptr<DeliverElement>> elements;
        for (int i = 0; i < read.getCount(); ++i) {
            if (DeliverElement* element = read.get(i))
                elements.emplace_back(element);
            else
                qelLogLine("Entity " + codeText(m_code) +
                           ": an \"events\" element that is no delivery element dropped");
        }
        queue->loadElements(elements, shift);
    }

    const bool hasEntity = node->getPropBool(u"hasentity", false);
    // An entity read again after its creation keeps what create built and just takes over the
    // saved values. For a first read the marks are set before create, so that code running inside
    // it can tell it is loading and reach the node.
    const bool fresh = !m_created;
    if (fresh) {
        m_loading = true;
        m_readNode = node;
        m_readInfo = info;
        create();
        notifyAll(5, nullptr);
    }
    setEntityState(state);
    // Applied after create and the state change, so the saved movement has the last word over
    // whatever position those two gave the world object.
    if (hasEntity)
        restoreMovement(node->getNodeByName(u"entitynode"));
    // The shift can be read during afterLoad only, where the class can correct its own saved
    // times; afterwards it is 0 again.
    m_loadTimeShift = shift;
    afterLoad();
    m_loadTimeShift = 0;
    if (fresh)
        m_loading = false;
    // The node and the read information belong to this read only.
    m_readNode = nullptr;
    m_readInfo = nullptr;
}

// ---------------------------------------------------------- EntityInterface

EntityInterface::~EntityInterface()
{
    // What the class's destroy ends (a lasting trigger) no longer shows
    // the entity.
    leaveSenses();
    // This has to happen here and not in ~Entity: by then the EntityInterface part is gone and the
    // class could no longer be handed a whole entity. An entity never created skips destroy, and
    // the destroyed mark is set before the class is called.
    disableThink();
    if (isCreated() && getEntityClass()) {
        setDestroyed();
        getEntityClass()->destroy(this);
    }
}

void EntityInterface::setEntityState(int state)
{
    const int old = getEntityState();
    if (state == old)
        return;
    // The class hears of the change before it is stored, so getEntityState still gives the old
    // state inside entityStateChanged. Setting the same state again reports nothing.
    if (EntityClass* c = getEntityClass())
        c->entityStateChanged(this, old, state);
    Entity::setEntityState(state);
}

void EntityInterface::think(double seconds)
{
    if (EntityClass* c = getEntityClass())
        c->think(this, seconds);
}

// The end of the path a world object's message takes through EntityCallback: the index picks the
// module of the class. Without a class or a module at that index the message is dropped.
void EntityInterface::receiveEntityMessage(Entity* sender, const CQelString& text, int classModulIndex, int value)
{
    EntityClass* c = getEntityClass();
    if (EntityModul* modul = c ? c->getClassModul(classModulIndex) : nullptr)
        modul->receiveEntityMessage(this, sender, text, value);
}

void EntityInterface::notifyAll(int code, CQelOB* argument)
{
    if (EntityClass* c = getEntityClass())
        c->notifyAll(this, code, argument);
}

void EntityInterface::create()
{
    EntityClass* c = getEntityClass();
    // Enabled before the class's create, so an addThink made in there puts the entity on the
    // server's list at once.
    if (c && c->needThink())
        enableThink();
    if (c)
        c->create(this);
    // Set only after the class is done. If its create throws, the mark stays unset and the
    // destructor will not call destroy.
    setCreated(true);
}

void EntityInterface::aftercreate()
{
    if (EntityClass* c = getEntityClass())
        c->aftercreate(this);
    setInitialised(true);
    setCreated(true);
}

// The loading counterpart of aftercreate. It marks the entity initialised but not created, which
// create has already done by this point of a load.
void EntityInterface::afterLoad()
{
    if (EntityClass* c = getEntityClass())
        c->afterLoad(this);
    setInitialised(true);
}

void EntityInterface::init()
{
    if (EntityClass* c = getEntityClass())
        c->init(this);
}

void EntityInterface::resurrect()
{
    notifyAll(1, nullptr);
}

void EntityInterface::receiveEvent(Entity* sender, Event* event)
{
    if (EntityClass* c = getEntityClass())
        c->receiveEvent(this, sender, event);
}

// -------------------------------------------------------- EntityCodeManager

SCode EntityCodeManager::newCode() const
{
    SCode code = createCode();
    // Draws again while the code is null or taken. The result is not reserved: it belongs to an
    // entity only once enter has been called, so two calls in a row do not check against each
    // other.
    while (code.isNull() || m_entities.count(code))
        code = createCode();
    return code;
}

bool EntityCodeManager::enter(const SCode& code, Entity* entity)
{
    // emplace leaves an existing entry as it is, so the first holder stays. Entering the same
    // entity twice under one code succeeds.
    auto [it, entered] = m_entities.emplace(code, entity);
    if (!entered && it->second != entity) {
        qelLogLine("Entity code " + codeText(code) + " is held by another entity already: the first one keeps it");
        return false;
    }
    return true;
}

void EntityCodeManager::removeEntity(const SCode& code, Entity* entity)
{
    auto it = m_entities.find(code);
    // The entity is compared as well as the code. One that was refused by enter still carries the
    // code, and its leaving must not remove the entry of the real holder.
    if (it != m_entities.end() && it->second == entity)
        m_entities.erase(it);
}

Entity* EntityCodeManager::findEntity(const SCode& code) const
{
    auto it = m_entities.find(code);
    return it == m_entities.end() ? nullptr : it->second;
}

} // namespace QelGame
