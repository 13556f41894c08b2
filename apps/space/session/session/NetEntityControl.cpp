/*
 * Hands the voxel controller's entity, player-file and progress requests on to the session behind
 * m_session. Objects arrive as general references and are cast to Entity on the way in, while
 * entities the session returns are wrapped in references on the way out. Every method that uses
 * m_session tests it first, so a call without a session does nothing or gives an empty, zero or
 * false answer. Only isOwnLife decides by itself, from the name alone.
 */
#include "session/NetEntityControl.h"

#include <string_view>

#include "entity/Entity.h"
#include "session/LocalClientServer.h"

namespace QelGame {

namespace {

// Entities the controller hands back are the server's (or null).
Entity* asEntity(ReferenceQelOB* object) { return dynamic_cast<Entity*>(object); }

// Copies the three angles over unchanged; no conversion of units or axis order happens here.
NetRotation eulerRotation(const CVector3& orientation)
{
    NetRotation rotation;
    rotation.angles = orientation;
    return rotation;
}

} // namespace

void CNetEntityControl::savePlayer(CXNode* node)
{
    if (m_session && node)
        m_session->saveGame(*node);
}

void CNetEntityControl::worldSaveFiles(const CQelString& worldPath, std::vector<SWorldSaveFile>& files)
{
    if (m_session)
        m_session->worldSaveFiles(worldPath, files);
}

void CNetEntityControl::loadPlayer(CXNode* node)
{
    if (m_session && node)
        m_session->loadGame(*node);
}

void CNetEntityControl::saveEntity(ReferenceQelOB* entity, CXNode* node)
{
    // The cast gives null both for a null reference and for an object that is not an Entity, and
    // either way nothing is written to the node.
    Entity* e = asEntity(entity);
    if (m_session && e && node)
        m_session->saveEntity(e, *node);
}

qel_refptr<ReferenceQelOB> CNetEntityControl::loadEntity(CXNode* node)
{
    if (!m_session || !node)
        return nullptr;
    return qel_refptr<ReferenceQelOB>(m_session->loadEntity(*node));
}

void CNetEntityControl::removeEntity(ReferenceQelOB* entity)
{
    if (Entity* e = asEntity(entity); m_session && e)
        m_session->removeEntity(e);
}

CBox CNetEntityControl::getEntityBox(ReferenceQelOB* entity)
{
    Entity* e = asEntity(entity);
    // A zero box at the origin means no session or no Entity, so it should not be read as a real
    // extent.
    return m_session && e ? m_session->getEntityBox(e) : CBox(0, 0, 0, 0, 0, 0);
}

CVector3 CNetEntityControl::getEntityPosition(ReferenceQelOB* entity)
{
    Entity* e = asEntity(entity);
    return m_session && e ? m_session->getEntityPosition(e) : CVector3(0, 0, 0);
}

void CNetEntityControl::findEntitiesInBox(const CBox& box, std::vector<qel_refptr<ReferenceQelOB>>& list)
{
    if (!m_session || !m_session->getServer())
        return;
    // The session fills plain pointers; each non-null one is then appended to list as a reference.
    // Entries already in list stay, as it is not cleared.
    std::vector<Entity*> found;
    m_session->findEntitiesInBox(box, found);
    for (Entity* e : found)
        if (e)
            list.emplace_back(e);
}

qel_refptr<ReferenceQelOB> CNetEntityControl::createEntity(const CQelString& className, const CVector3& position,
                                                           const CVector3& orientation, int /*value*/)
{
    if (!m_session)
        return nullptr;
    // The fourth argument, a null net group, picks the session's other createEntity overload than
    // createEntityAt does.
    return qel_refptr<ReferenceQelOB>(
        m_session->createEntity(className, position, eulerRotation(orientation), nullptr));
}

qel_refptr<ReferenceQelOB> CNetEntityControl::createEntityAt(const CQelString& className, const CVector3& position,
                                                             const CVector3& orientation)
{
    if (!m_session)
        return nullptr;
    return qel_refptr<ReferenceQelOB>(m_session->createEntity(className, position, eulerRotation(orientation)));
}

void CNetEntityControl::showProgress(const CQelString& title, const CQelString& text, float fraction, bool flag)
{
    if (m_session)
        m_session->showLoadingScreen(title, text, fraction, flag);
}

void CNetEntityControl::wakeUpEntities(const CBox& box)
{
    if (m_session)
        m_session->wakeUpEntities(box);
}

int CNetEntityControl::electronicChanged(const CIVector3& voxel)
{
    // Gives 1 when the session finds a block entity at the voxel, otherwise 0.
    return m_session && m_session->getBlockEntity(voxel) ? 1 : 0;
}

bool CNetEntityControl::isOwnLife(const CQelString& name)
{
    // Compared with the start of the name, case-sensitively: "swim2" matches, "Swim" does not.
    // "applyswim" needs its own entry because "swim" is not at its start.
    static const char16_t* const kPrefixes[] = {u"default_movement", u"statecontroller", u"statemachine",
                                                u"globalaivars",     u"default_ai",      u"default_defaultaisensor",
                                                u"enemyreceiver",    u"generator",       u"walkinfo",
                                                // the fish's water wander and its steering applier
                                                u"swim",             u"applyswim"};
    // These must match whole: "AIGoal" passes, "AIGoal2" does not.
    static const char16_t* const kNodes[] = {u"AIGoal", u"CurrentGoal"};
    const std::u16string_view text(name.c_str(), size_t(name.length()));
    for (const char16_t* prefix : kPrefixes)
        if (text.starts_with(prefix))
            return true;
    for (const char16_t* node : kNodes)
        if (text == node)
            return true;
    return false;
}

} // namespace QelGame
