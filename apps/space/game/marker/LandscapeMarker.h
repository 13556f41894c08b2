// A point of interest the client shows on the world map and in the 3D view
// (a placed chest or bed, the player's goal). The module describes one
// marker per entity of its class: it announces the marker to the server's
// net system, sends its position and text again and withdraws it, while an
// active input decides whether it is shown. Each entity keeps its own marker
// code, the code it is announced under now (zero: none) and the code of a
// marker whose position it takes (zero: none); the codes are saved with the
// entity.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

template <class T>
class CDefaultItem;

namespace QelGame {

template <class T>
class IValue;

class LandscapeMarker : public EntityModulContainer {
public:
    static constexpr int classNumber = 464565;
    // How the position is meant: a world position, one relative to the
    // entity's world object, a map position without height (drawn at the
    // viewer's height).
    enum MarkerType : int { mpiGlobal = 0, mpiEntity = 1, mpiGlobal2D = 2 };
    // A world marker at this height or below is a map marker.
    static constexpr float mapOnlyHeight = -65536.0f;

    explicit LandscapeMarker(EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"LandscapeMarker"); }
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // ---- lifecycle
    // The container's items, then "<name>MarkerID", "<name>CurrentMarkerID"
    // and "<name>SourceMarkerID" (zero codes).
    void doRegister(CNodeDescription* stateDescription) override;
    // The container's, then the entity's own marker code (an entity being
    // loaded keeps the one it was saved with).
    void create(EntityInterface* entity) override;
    // The container's; an entity in the world announces its marker anew.
    void afterLoad(EntityInterface* entity) override;
    // The container's; nothing is announced any more, then the marker is
    // shown unless it is inactive or the entity has no world object.
    void createEntity(EntityInterface* entity) override;
    // The marker is withdrawn, then the container's.
    void destroyEntity(EntityInterface* entity) override;

    // ---- the marker of an entity
    // Announces it (refreshes it when it is announced already). A marker
    // attached to the entity is not announced while the entity has no
    // world object; nothing is announced without a net system.
    virtual void showMarker(Entity* entity);
    // Withdraws it when it is announced.
    virtual void removeMarker(Entity* entity);
    // Sends position and text of the announced marker again.
    virtual void refreshMarker(Entity* entity);
    // Shows, refreshes or withdraws it as the active input says.
    virtual void updateMarker(Entity* entity);

    // ---- members set by the class's builder (sources not held)
    void setClassName(const CQelString& name) { m_className = name; }
    CQelString getMarkerClassName() const { return m_className; }
    void setActiveSource(IValue<bool>* source) { m_active = source; }
    IValue<bool>* getActiveSource() const { return m_active; }
    void setMarkerType(const int& type) { m_markerType = type; }
    int getMarkerType() const { return m_markerType; }
    void setPositionSource(IValue<CVector3>* source) { m_position = source; }
    IValue<CVector3>* getPositionSource() const { return m_position; }
    void setDescriptionSource(IValue<CQelString>* source) { m_description = source; }
    IValue<CQelString>* getDescriptionSource() const { return m_description; }

    // ---- per-entity values
    // True without an active source.
    bool isActive(Entity* entity);
    // (0, 0, 0) without a position source.
    CVector3 getPosition(Entity* entity);
    // Empty without a description source.
    CQelString getDescription(Entity* entity);
    // Store the value as the entity's value of the matching source; only a
    // per-entity property of that kind takes it, anything else (or no
    // source) writes nothing.
    void setActive(Entity* entity, const bool& active);
    void setPosition(Entity* entity, const CVector3& position);
    void setDescription(Entity* entity, const CQelString& text);

    SCode getMarkerID(Entity* entity);
    void setMarkerID(Entity* entity, const SCode& code);
    SCode getCurrentMarkerID(Entity* entity);
    void setCurrentMarkerID(Entity* entity, const SCode& code);
    SCode getSourceMarkerID(Entity* entity);
    void setSourceMarkerID(Entity* entity, const SCode& code);
    bool hasCurrentMarker(Entity* entity);

private:
    CQelString m_className;
    IValue<bool>* m_active = nullptr;
    CDefaultItem<SCode>* m_markerID = nullptr; // owned by the state description
    CDefaultItem<SCode>* m_currentMarkerID = nullptr;
    CDefaultItem<SCode>* m_sourceMarkerID = nullptr;
    int32_t m_markerType = mpiEntity;
    IValue<CVector3>* m_position = nullptr;
    IValue<CQelString>* m_description = nullptr;
};

} // namespace QelGame
