/*
 * Drives one scene light and links it to up to two entities: a parent it can follow and an entity
 * it lights. In mode 1 the position and direction are converted through the parent at each update;
 * in mode 2 the light is moved into the parent's own group. Changes of entity or model are
 * bracketed by unbind(), which returns the light to the root group and empties m_litGroups, and
 * bind(), which works both out again. The entities report moves, model changes and their own end
 * through the notification methods.
 */
#include "mirror/LocalLight.h"

#include <algorithm>

#include "engine/IntLight.h"
#include "mirror/LocalEntityModel.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"

namespace QelGame {

namespace {

CGroup* modelGroupOf(LocalEntity* entity) { return entity ? entity->getNode() : nullptr; }

} // namespace

LocalLight::LocalLight(LocalEntityManager* manager, const CVector3& position) : m_manager(manager)
{
    // Without a root group there is no scene light; the other methods check m_light for that
    // reason.
    if (CGroup* root = rootGroup()) {
        m_light = root->createLight();
        m_light->setPosition(position);
    }
    if (m_manager)
        m_manager->registerLight(this);
}

LocalLight::~LocalLight()
{
    if (m_manager)
        m_manager->unregisterLight(this);
    if (m_parent)
        m_parent->removeLight(this);
    // An entity that is both parent and lit is told once.
    if (m_lit && m_lit != m_parent)
        m_lit->removeLight(this);
    m_parent = nullptr;
    m_lit = nullptr;
    if (m_light)
        m_light->destroy();
    m_light = nullptr;
}

// The light must have been created with new, and the caller must not touch it afterwards.
void LocalLight::Destroy() { delete this; }

CGroup* LocalLight::rootGroup() const { return m_manager ? m_manager->getRootGroup() : nullptr; }

void LocalLight::managerGone()
{
    // The scene root may go with the manager: the scene light goes now.
    unbind();
    if (m_light)
        m_light->destroy();
    m_light = nullptr;
    // Cleared only after unbind(), which finds the root group through the manager.
    m_manager = nullptr;
    m_listPosition = -1;
}

// ---------------------------------------------------------------------------
// Attaching.
void LocalLight::attach(NetEntity* net, int mode)
{
    auto* entity = dynamic_cast<LocalEntity*>(net);
    // Detaching twice does nothing, whatever the mode. The same entity with another mode goes on,
    // since the light may have to change group.
    if (entity == m_parent && (entity == nullptr || mode == m_mode))
        return;
    unbind();
    // An entity that is also the lit one keeps the light in its list.
    if (m_parent && m_parent != m_lit)
        m_parent->removeLight(this);
    m_parent = entity;
    m_mode = entity ? mode : 0;
    if (entity)
        entity->addLight(this);
    bind();
    // Mode 1 is placed now rather than at the parent's next move. In mode 2, bind() has already
    // placed the light if it changed group.
    if (entity && mode == 1)
        place();
}

void LocalLight::setLitEntity(NetEntity* net)
{
    auto* entity = dynamic_cast<LocalEntity*>(net);
    if (entity == m_lit)
        return;
    // Same order as in attach(): unbind while the old entity is still set, swap, then bind again.
    unbind();
    if (m_lit && m_lit != m_parent)
        m_lit->removeLight(this);
    m_lit = entity;
    if (m_lit)
        m_lit->addLight(this);
    bind();
}

void LocalLight::unbind()
{
    m_litGroups.clear();
    if (!m_light)
        return;
    CGroup* root = rootGroup();
    // Only a light in another group is moved; place() then writes its position and direction again
    // for the root group.
    if (root && m_light->getParentGroup() != root) {
        m_light->setGroup(root);
        place();
    }
}

void LocalLight::bind()
{
    // The list is rebuilt from nothing, so bind() can be called repeatedly without adding entries
    // twice.
    m_litGroups.clear();
    if (!m_light)
        return;
    CGroup* own = modelGroupOf(m_parent);
    if (own && m_mode == 2 && m_light->getParentGroup() != own) {
        m_light->setGroup(own);
        place();
    }
    if (own && m_lightParent)
        m_litGroups.push_back(own);
    // If parent and lit entity share a group, it is listed once. An entity without a group adds
    // nothing; modelInstalled() calls bind() again when its model arrives.
    if (CGroup* lit = modelGroupOf(m_lit))
        if (std::find(m_litGroups.begin(), m_litGroups.end(), lit) == m_litGroups.end())
            m_litGroups.push_back(lit);
}

void LocalLight::releaseParent()
{
    unbind();
    if (m_parent && m_parent != m_lit)
        m_parent->removeLight(this);
    // The mode goes back to 0 with the parent, and bind() then restores the lit entity's group. A
    // mode 1 light already in the root group is not placed again, so it stays where its parent
    // last put it.
    m_parent = nullptr;
    m_mode = 0;
    bind();
}

void LocalLight::place()
{
    if (!m_light)
        return;
    // Only mode 1 converts, from the parent's view space to the world. Otherwise the local values
    // are written as they are; in mode 2 the light sits in the parent's group.
    if (m_mode == 1 && m_parent) {
        m_light->setPosition(m_parent->toWorldFromView(m_localPosition));
        m_light->setSpotDirection(m_parent->toWorldFromViewNormal(m_localDirection));
    } else {
        m_light->setPosition(m_localPosition);
        m_light->setSpotDirection(m_localDirection);
    }
}

void LocalLight::update()
{
    if (!m_light)
        return;
    // The other modes need no new placing when the parent moves.
    if (m_mode == 1)
        place();
    m_light->markChanged();
    m_light->update();
}

CVector3 LocalLight::getWorldPosition() const
{
    // Read from the render light, not from m_localPosition; the zero vector when there is no
    // render light.
    scenemanager::IntLight* render = m_light ? m_light->getRenderLight() : nullptr;
    return render ? render->getPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// What the entities tell.
void LocalLight::entityMoved(LocalEntity* entity)
{
    // Moves of an entity that is only lit do not matter here.
    if (entity == m_parent)
        update();
}

void LocalLight::entityGone(LocalEntity* entity)
{
    if (entity == m_lit) {
        // Drops the lit entity; its group is never used again.
        unbind();
        m_lit = nullptr;
        bind();
    }
    // An entity that was both reaches this with m_lit already null, so releaseParent() also takes
    // the light out of its list.
    if (entity == m_parent)
        releaseParent();
}

void LocalLight::modelReleasing(LocalEntity* entity)
{
    // The light may sit in the model's group and m_litGroups may point to it, so both links are
    // cut before the model goes.
    if (entity == m_parent || entity == m_lit)
        unbind();
}

void LocalLight::modelInstalled(LocalEntity* entity)
{
    if (entity == m_parent || entity == m_lit)
        bind();
}

// A new body is handled like a new model: the entity's group is looked up again.
void LocalLight::bodyCreated(LocalEntity* entity) { modelInstalled(entity); }

void LocalLight::bodyRemoved(LocalEntity* entity) { modelReleasing(entity); }

// ---------------------------------------------------------------------------
// Values: most go straight to the scene light.
void LocalLight::setPosition(const CVector3& position)
{
    // Kept even without a scene light, because place() reads it whenever the group, parent or mode
    // changes.
    m_localPosition = position;
    if (!m_light)
        return;
    m_light->setPosition(m_mode == 1 && m_parent ? m_parent->toWorldFromView(position) : position);
}

void LocalLight::setSpotDirection(const CVector3& direction)
{
    m_localDirection = direction;
    if (!m_light)
        return;
    m_light->setSpotDirection(m_mode == 1 && m_parent ? m_parent->toWorldFromViewNormal(direction) : direction);
}

// Not cached here: without a scene light the value is dropped. The same goes for attenuation, the
// colours, factor, spot shape and appearance below.
void LocalLight::setMaxDistance(float distance)
{
    if (m_light)
        m_light->setRange(distance);
}

void LocalLight::setAttenuation(const CVector3& attenuation)
{
    if (m_light)
        m_light->setAttenuation(attenuation);
}

void LocalLight::setAmbient(const CVector4& colour)
{
    if (m_light)
        m_light->setAmbient(colour);
}

void LocalLight::setDiffuse(const CVector4& colour)
{
    if (m_light)
        m_light->setDiffuse(colour);
}

void LocalLight::setSpecular(const CVector4& colour)
{
    if (m_light)
        m_light->setSpecular(colour);
}

void LocalLight::setFactor(float factor)
{
    if (!m_light)
        return;
    m_light->setIntensity(factor);
    m_light->markChanged();
}

void LocalLight::setSpotCutoff(float degrees)
{
    if (m_light)
        m_light->setSpotCutoff(degrees);
}

void LocalLight::setSpotExponent(float exponent)
{
    if (m_light)
        m_light->setSpotExponent(exponent);
}

void LocalLight::setAppearance(const CQelString& appearance)
{
    if (!m_light)
        return;
    m_light->setStyle(appearance);
    m_light->markChanged();
}

void LocalLight::setAppearanceStep(float seconds)
{
    if (!m_light)
        return;
    m_light->setStyleStep(seconds);
    m_light->markChanged();
}

void LocalLight::setRandomAppearanceStart(bool random)
{
    if (!m_light)
        return;
    m_light->setRandomStylePhase(random ? 1 : 0);
    m_light->markChanged();
}

void LocalLight::setLightGroup(bool grouped)
{
    // Decides whether the parent's own group is listed; the lit entity's group is not affected.
    // bind() clears the list itself, so switching this off removes the parent's group unless the
    // lit entity shares it.
    m_lightParent = grouped;
    bind();
}

void LocalLight::setShadow(bool shadow)
{
    m_shadow = shadow;
    // Shadow casting is set on the render light, not the scene light. If there is none yet, only
    // m_shadow records the wish.
    if (scenemanager::IntLight* render = m_light ? m_light->getRenderLight() : nullptr)
        render->setCastShadow(shadow ? 1 : 0);
}

} // namespace QelGame
