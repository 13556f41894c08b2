// A value between 0 and 1 per entity that fades in and out over the fade-in
// and fade-out times (seconds of game time, 0 without input), driven by two
// events. States: 0 off (0), 1 on (1), 2 fading in, 3 fading out; the
// entity's "<name>currentstate" holds the state and "<name>lastoperation"
// the game time that anchors the current fade (both saved).
//
// A fade completes lazily: the first read after its time has passed (d >
// time, strictly) moves the state on and fires the done output; a fade
// time of 0 or less completes at the first read. Reversing a fade resumes
// from the level reached, and every value read lies within 0..1.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "movement/ModulInputs.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

class FadeInOutModul : public EntityModulContainer, public IValue<float> {
public:
    enum State : int { stateOff = 0, stateOn = 1, stateFadingIn = 2, stateFadingOut = 3 };

    // The four outputs are made for the owner as children, in the order of
    // their getters.
    explicit FadeInOutModul(EntityClass* owner);

    CQelString getClassName() override { return CQelString(u"FadeInOutModul"); }
    // The children's items, then "<name>currentstate" and "<name>lastoperation".
    void doRegister(CNodeDescription* stateDescription) override;

    // The entity's level now; completes a fade whose time has passed.
    float getValue(Entity* entity) override;
    // From off: anchored now, fading in, fade-in started fires. Reversing a
    // fade-out: fading in from the level reached, nothing fires. On or
    // fading in: nothing.
    virtual void fadeIn(EntityInterface* entity);
    // From on: anchored now, fading out, fade-out started fires. Reversing
    // a fade-in: fading out from the level reached (fade-out started fires
    // only when more than the fade-out time has passed). Off or fading out:
    // nothing.
    virtual void fadeOut(EntityInterface* entity);

    int getState(Entity* entity);
    double getLastOperation(Entity* entity);

    EventSource* getFadeInStartEvent() const { return m_fadeInStart; }
    EventSource* getFadeOutStartEvent() const { return m_fadeOutStart; }
    EventSource* getFadeInDoneEvent() const { return m_fadeInDone; }
    EventSource* getFadeOutDoneEvent() const { return m_fadeOutDone; }

    ORB_MODUL_INPUT(float, FadeInTime, 0.0f)
    ORB_MODUL_INPUT(float, FadeOutTime, 0.0f)

private:
    void store(Entity* entity, int state, double lastOperation);
    static double now(Entity* entity);

    CDefaultItem<int>* m_state = nullptr;            // owned by the state description
    CDefaultItem<double>* m_lastOperation = nullptr; // owned by the state description
    EventSource* m_fadeInStart;                      // the children: the container holds them
    EventSource* m_fadeOutStart;
    EventSource* m_fadeInDone;
    EventSource* m_fadeOutDone;
};

} // namespace QelGame
