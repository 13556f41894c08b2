// The base of every activator (use ray, near, radius and line activators,
// the entity creator, the use-item module): an ordered list of target
// modifiers that one activation applies to the entity found, each with its
// display label. With stop-at-first only the first applicable target is
// applied, or, for activateIndex n, the (n + 1)-th applicable one.
#pragma once

#include <vector>

#include "event/EventSource.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

namespace QelGame {

class IModifier;
struct NetRayResult;

class AktuatorModul : public EntityModulContainer {
public:
    // The activation output (its "P1" the activated entity) is made for the
    // owner as a child.
    explicit AktuatorModul(EntityClass* owner);

    CQelString getClassName() override { return CQelString(u"AktuatorModul"); }

    void setStopAtFirst(bool stop) { m_stopAtFirst = stop; }
    bool getStopAtFirst() const { return m_stopAtFirst; }
    // Appends the target (not held, not null) and its label.
    void addTarget(IModifier* target, const CQelString& label);
    int getTargetCount() const { return static_cast<int>(m_targets.size()); }
    IModifier* getTarget(int index) const { return m_targets[static_cast<size_t>(index)]; }
    const CQelString& getLabel(int index) const { return m_labels[static_cast<size_t>(index)]; }
    EventSource1P<Entity*>* getActivationEvent() const { return m_activation; }

    // Subclasses find the target entity (by ray, distance, radius ...) and
    // call activateTargets with the index as skip count; the base does
    // nothing.
    virtual void activateIndex(EntityInterface* /*entity*/, int /*index*/) {}
    virtual void activate(EntityInterface* entity) { activateIndex(entity, 0); }
    // Without stop-at-first every target is applied in order, whatever it
    // answers. With it, the first `skip` applicable targets (asked with
    // testOnly) are passed over and the next one that applies ends the walk.
    // The list is walked by position, so targets added meanwhile are seen.
    virtual void activateTargets(EntityInterface* entity, Entity* target, NetRayResult* hit, int skip);

private:
    bool m_stopAtFirst = false;
    std::vector<IModifier*> m_targets;
    std::vector<CQelString> m_labels;
    EventSource1P<Entity*>* m_activation; // a child: the container holds it
};

// An activator with no behaviour of its own: something else calls
// activateTargets on it.
class SelfAktuator : public AktuatorModul {
public:
    explicit SelfAktuator(EntityClass* owner) : AktuatorModul(owner) {}
};

} // namespace QelGame
