// The module an entity class carries to sense triggers, and the units that
// take what it senses. For every entity in the world the module keeps one
// SenseReceiverClass in the sense graph and brings it up to date on each
// tick. It accepts exactly the trigger classes for which a unit is
// registered and hands the begin and end of every sensed connection to the
// unit of the connection's trigger class: the child units at registration,
// others (an enemy picker, a shake receiver) by their builders.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"
#include "sense/SenseReceiverClass.h"
#include "sense/TriggerClass.h"

namespace QelGame {

class SenseReceiverModul;
class SenseReceiverItem;

// The base of every unit: its trigger class, its module, and the begin and
// end of the connections of that class.
class SenseReceiverUnit : public EntityModulContainer {
public:
    static constexpr int classNumber = 465045;

    explicit SenseReceiverUnit(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"SenseReceiverUnit"); }
    CQelString getCategory() override { return CQelString(u"none"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // The class the unit registers under by itself; null here.
    virtual QelGraph::TriggerClass* getTriggerClass() { return nullptr; }
    // Not held: the module outlives its units' use of it.
    virtual void setReceiverModul(SenseReceiverModul* modul) { m_receiverModul = modul; }
    SenseReceiverModul* getReceiverModul() const { return m_receiverModul; }
    // The entity's sensed connections that the module hands to this unit;
    // none while the unit is registered with no module.
    virtual void getConnections(Entity* entity, std::vector<QelGraph::TriggerConnection*>& list);
    virtual void senseBegin(Entity* /*entity*/, QelGraph::TriggerConnection* /*connection*/) {}
    virtual void senseEnd(Entity* /*entity*/, QelGraph::TriggerConnection* /*connection*/) {}

private:
    SenseReceiverModul* m_receiverModul = nullptr;
};

class SenseReceiverModul : public EntityModulContainer, public SenseReceiverHandlers {
public:
    static constexpr int classNumber = 674843;
    static constexpr const char* thinkReason = "SenseReceiverModul::create";

    explicit SenseReceiverModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"SenseReceiverModul"); }
    CQelString getCategory() override { return CQelString(u"AI"); }
    // No members; default units as children.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // Maps the class to the unit unless the class has a unit already (null
    // is a class like any other); the unit learns this module either way.
    // The unit map holds the class and the unit and never loses an entry.
    virtual void registerUnit(QelGraph::TriggerClass* triggerClass, SenseReceiverUnit* unit);
    // registerUnit under the unit's own class.
    virtual void addUnit(SenseReceiverUnit* unit);
    // To the unit of the connection's trigger class; nothing without one.
    void dispatchSenseBegin(Entity* entity, QelGraph::TriggerConnection* connection) override;
    void dispatchSenseEnd(Entity* entity, QelGraph::TriggerConnection* connection) override;
    // Whether the class has a unit; the entity is not asked.
    bool acceptsTriggerClass(Entity* entity, QelGraph::TriggerClass* triggerClass) override;
    // Appends the entity's sensed connections (in the order they were made)
    // whose trigger class maps to exactly this unit.
    virtual void collectConnections(Entity* entity, SenseReceiverUnit* unit,
                                    std::vector<QelGraph::TriggerConnection*>& list);

    // The unit of the class; null when there is none.
    SenseReceiverUnit* findUnit(QelGraph::TriggerClass* triggerClass) const;
    int getUnitCount() const { return static_cast<int>(m_units.size()); }
    // The entity's receiver while it is in the world; null otherwise.
    SenseReceiverClass* getReceiver(Entity* entity);

    // The children, then the update of the entity's receiver.
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }
    // The child units (addUnit, in child order), the children's items, then
    // "<name>_sensetemp".
    void doRegister(CNodeDescription* stateDescription) override;
    // The children, then one think reference for the entity's life.
    void create(EntityInterface* entity) override;
    // An entity that goes while in the world leaves the sense graph first;
    // then the think reference goes, then the children.
    void destroy(EntityInterface* entity) override;
    // Nothing, and the children are not called.
    void afterLoad(EntityInterface* /*entity*/) override {}
    // The children, then the entity's receiver enters the sense graph.
    void createEntity(EntityInterface* entity) override;
    // The receiver leaves the sense graph (the units see every connection
    // still sensed end) and goes, then the children.
    void destroyEntity(EntityInterface* entity) override;

private:
    void removeReceiver(Entity* entity);
    SenseReceiverUnit* unitOf(QelGraph::TriggerConnection* connection) const;

    // A flat table in registration order, searched by class identity: a
    // module has a few units, and a dispatch costs no more than a scan.
    struct UnitEntry {
        qel_refptr<QelGraph::TriggerClass> triggerClass;
        qel_refptr<SenseReceiverUnit> unit;
    };
    std::vector<UnitEntry> m_units;
    SenseReceiverItem* m_receiverItem = nullptr; // owned by the state description
};

} // namespace QelGame
