// The HUD element that shows a property window module's properties for the
// player to edit. The client's bridge builds its window from the module and
// rebuilds it when the element tells it the data changed (updateView); it
// fires the accept output after it wrote the edited values into the module
// and the cancel output after it restored them. Built by code; the module is
// not owned. Its event is in HUDPropertyWindowEvents.h.
#pragma once

#include "hud/BaseHUD.h"

namespace QelGame {

class EventSource;
class PropertyWindowModul;

class HUDPropertyWindow : public BaseHUD {
public:
    HUDPropertyWindow(EntityClass* owner, BaseHUD* hudParent);

    CQelString getClassName() override { return CQelString(u"HUDPropertyWindow"); }

    // The data-changed message to every bridge, whatever the entity.
    void updateView(Entity* entity) { notifyDataChange(entity); }
    // The outputs with the entity as both entities.
    void accept(EntityInterface* entity);
    void cancel(EntityInterface* entity);

    PropertyWindowModul* getPropertyModul() const { return m_propertyModul; }
    void setPropertyModul(PropertyWindowModul* modul) { m_propertyModul = modul; }
    EventSource* getAcceptSource() const { return m_accept; }
    EventSource* getCancelSource() const { return m_cancel; }

private:
    EventSource* m_accept; // children: the container holds them
    EventSource* m_cancel;
    PropertyWindowModul* m_propertyModul = nullptr;
};

} // namespace QelGame
