// The player's use activator ("useactivator"): a line activator that also
// looks along its ray on every think of its entity, without being
// activated, and keeps a status text for the entity. The text names up to
// three actions its targets offer for the entity under the ray with the
// keys that choose them ("(E) PickUp (F) Drag "), the visible name of that
// entity when no action is offered, its health in percent (a hurtable one)
// or the digging progress of the voxel tool in the hand as "$%" and a
// number, and the overweight warning. The HUD reads it through the source
// "StatusString". Activating works as for the base class.
#pragma once

#include "logic/LineAktivatorModul.h"
#include "modul/NestedSource.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class PermanentLineAktivatorModul : public LineAktivatorModul {
public:
    static constexpr int classNumber = 58473;
    // The most key hints on the status text.
    static constexpr int maxHints = 3;

    explicit PermanentLineAktivatorModul(EntityClass* owner) : LineAktivatorModul(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"PermanentLineAktivatorModul"); }
    CQelString getCategory() override { return CQelString(u"Math"); }
    // Parent "AktuatorModul" and the source "StatusString"; the ray inputs
    // are not described.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's think, then the status rays.
    void think(EntityInterface* entity, double seconds) override;
    // The children's items, then "<name>InternStatusString".
    void doRegister(CNodeDescription* stateDescription) override;
    // The entity thinks from its creation to its destruction.
    void create(EntityInterface* entity) override;
    void destroy(EntityInterface* entity) override;

    // The entity's status text (empty without the item).
    virtual CQelString getStatusString(Entity* entity);
    void setStatusString(Entity* entity, const CQelString& text);
    // Builds the user's status text for the entity under the ray (null for
    // none) from the ray's record and stores it.
    virtual void updateStatusString(EntityInterface* user, Entity* hit, NetRayResult* ray);

    using StatusStringSource = NestedSource<PermanentLineAktivatorModul, CQelString,
                                            &PermanentLineAktivatorModul::getStatusString>;
    StatusStringSource* getStatusStringSource() { return &m_statusStringSource; }

private:
    // RayCount straight rays, each rewriting the text; none for a RayCount
    // set to 0 or less.
    void castStatusRays(EntityInterface* user);

    CDefaultItem<CQelString>* m_status = nullptr; // owned by the state description
    StatusStringSource m_statusStringSource{this};
};

} // namespace QelGame
