// Eight outputs, one for each life-cycle step of an entity, so that map logic
// can react to them; each fires with the entity as both entities after the
// step has reached the children.
#pragma once

#include "event/EventSource.h"
#include "modul/EntityModulContainer.h"

namespace QelGame {

class DefaultEventSender : public EntityModulContainer {
public:
    // Makes the eight outputs as children, in the order of the getters.
    explicit DefaultEventSender(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"EntityModul"); }

    EventSource* getCreateSource() const { return m_create; }
    EventSource* getDestroySource() const { return m_destroy; }
    EventSource* getAfterCreateSource() const { return m_afterCreate; }
    EventSource* getCreateEntitySource() const { return m_createEntity; }
    EventSource* getDestroyEntitySource() const { return m_destroyEntity; }
    EventSource* getAfterLoadSource() const { return m_afterLoad; }
    EventSource* getBeforeSaveSource() const { return m_beforeSave; }
    EventSource* getInitSource() const { return m_init; }

    void create(EntityInterface* entity) override;
    void init(EntityInterface* entity) override;
    // Silent for an entity read from an archive.
    void aftercreate(EntityInterface* entity) override;
    void destroy(EntityInterface* entity) override;
    void afterLoad(EntityInterface* entity) override;
    void beforeSave(EntityInterface* entity) override;
    void createEntity(EntityInterface* entity) override;
    void destroyEntity(EntityInterface* entity) override;

private:
    EventSource* m_create; // children: the container holds them
    EventSource* m_destroy;
    EventSource* m_afterCreate;
    EventSource* m_createEntity;
    EventSource* m_destroyEntity;
    EventSource* m_afterLoad;
    EventSource* m_beforeSave;
    EventSource* m_init;
};

} // namespace QelGame
