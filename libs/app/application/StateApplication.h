// The layered application: an ordered list of application layers, one of
// which is current. Every frame all layers think and paint (the current one
// through its full operations, the others through their background
// variants, in the order they were added); a switch to another layer, or to
// no layer (which ends the application), completes only when the current
// layer has faded out.
#pragma once

#include <memory>
#include <vector>

#include "application/Application.h"

class CQelCanvas;
class CStateApplication;

class CAppLayer : public CQelOB {
public:
    enum : int { StateHidden = 0, StateFadingIn = 1, StateActive = 2, StateFadingOut = 3 };

    explicit CAppLayer(CStateApplication* application) : m_application(application) {}
    ~CAppLayer() override = default;
    CAppLayer(const CAppLayer&) = delete;
    CAppLayer& operator=(const CAppLayer&) = delete;

    // The canvas of the application's render window (null without one).
    virtual CQelCanvas* getCanvas();
    virtual double getFadeInTime() { return 0.0; }
    virtual double getFadeOutTime() { return 0.0; }
    // Starts fading in (from timer 0, whatever the state).
    virtual void activate();
    // Starts fading out; from a fade-in it continues at the same visible fraction.
    virtual void deactivate();
    virtual bool isVisible() { return m_state != StateHidden; }
    // Current layer: advances the fade, then onThink.
    virtual void think(double dt);
    virtual void onThink(double dt) {}
    virtual void onThinkBackground(double dt) {}
    // Other layers: onThinkBackground only; the fade does not advance.
    virtual void thinkBackground(double dt) { onThinkBackground(dt); }
    virtual void paint(CQelCanvas* canvas) {}
    virtual void paintBackground(CQelCanvas* canvas) {}
    // Before the frame begins: no drawing here (the last frame is still
    // being finished and not yet shown).
    virtual void prePaint() {}
    virtual void prePaintBackground() {}
    // Once the frame has begun, before any layer paints (every layer,
    // current or not): a layer that clears the screen does it here.
    virtual void clearFrame() {}
    virtual void exit() {}
    virtual void init() {}
    virtual bool handlesInput() { return false; }

    int getState() const { return m_state; }
    double getFadeTimer() const { return m_fadeTimer; }
    // 0 hidden .. 1 fully shown, from the state and the fade timer.
    double getVisibleFraction();
    CStateApplication* getApplication() const { return m_application; }

protected:
    CStateApplication* m_application;
    int32_t m_state = StateHidden;
    double m_fadeTimer = 0.0;
};

class CStateApplication : public CQelApplication {
public:
    CStateApplication();
    ~CStateApplication() override;

    // The base init, then every layer's init in list order, then activates the
    // current layer. A current index that names no layer is logged and
    // becomes "no layer".
    void init(int argc, char** argv) override;
    bool step(double dt) override;
    void exit() override;
    // Always false: a quit request becomes a switch to no layer, which ends
    // the loop once the current layer has faded out. Without a current layer
    // there is nothing to fade out and the result is true.
    bool canQuit() override;

    // Appends a layer; the application owns it from now on.
    virtual void addState(CAppLayer* layer);
    // Index in the list, -1 when the layer is not in it.
    virtual int indexOfState(CAppLayer* layer);
    // The current layer, null when there is none.
    virtual CAppLayer* getCurrentState();
    virtual bool isSwitching() { return m_switching != 0; }
    // Requests a switch to the layer; null requests the switch to no layer,
    // which ends the application. A layer that is not in the list is refused
    // with a log line and changes nothing.
    virtual void switchState(CAppLayer* layer);

    int getStateCount() const { return static_cast<int>(m_layers.size()); }
    CAppLayer* getState(int index) const;
    int getCurrentIndex() const { return m_current; }
    int getPendingIndex() const { return m_pending; }

protected:
    int32_t m_switching = 0;
    int32_t m_current = 0; // -1: no layer
    int32_t m_pending = 0; // -1: no layer, ends the application
    std::vector<std::unique_ptr<CAppLayer>> m_layers;
};
