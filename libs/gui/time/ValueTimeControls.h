// Timed value controls: small counted objects that turn elapsed time into a
// level between 0 and 1 (or into a smoothly followed value). Painters give
// them the state of their widget once per paint (setTarget, setValue) and
// read the level with getValue, which also advances the control; a control
// that is not read does not advance, and its next reading catches up the
// whole time since the last one.
//
// Every control reads a CTimeDataSource, held by counted reference, and
// keeps the clock reading of its previous step (its last time, starting at
// 0, so the first step after construction counts the whole clock time).
// A clock that goes backwards counts as no time passing.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "time/TimeDataSource.h"

class CGUISound;

// A value that follows its target at a fixed speed (units per second). A
// step counts at most a quarter second, so a long frame moves it no further
// than a quarter second's worth.
class CDelayValueTimeControl : public ReferenceQelOB {
public:
    CDelayValueTimeControl(double speed, CTimeDataSource* source);
    ~CDelayValueTimeControl() override;

    // The current value moves towards the target over the next steps.
    void setTarget(float value) { m_target = value; }
    // Current value and target both become the value at once.
    void setValue(float value);
    // One follow step.
    void update();
    // One follow step, then the current value.
    float getValue();

    float getTarget() const { return m_target; }
    float getSpeed() const { return m_speed; }
    CTimeDataSource* getSource() const { return m_source.get(); }

private:
    float m_current = 0.0f;
    float m_target = 0.0f;
    float m_speed;
    // Kept in double precision: a single-precision copy of a clock that has
    // run for a day steps in whole frames.
    double m_lastTime = 0.0;
    qel_refptr<CTimeDataSource> m_source;
};

// An on/off state shown with a delay, a linear ramp and a hold. The position
// runs between 0 and delay + hold + ramp, up while the target is on and down
// while it is off; the level is 0 up to the delay, rises linearly over the
// ramp and stays 1 above it. Switched on, the level waits for the delay,
// ramps up and then collects up to hold more seconds; switched off, it stays
// 1 while that hold runs back, ramps down and runs back through the delay.
class CBooleanTimeControl : public ReferenceQelOB {
public:
    CBooleanTimeControl(double delay, double hold, double ramp, CTimeDataSource* source);
    ~CBooleanTimeControl() override;

    // Plays the rise sound on an off-to-on change and the fall sound on an
    // on-to-off change, then stores the target; the position is not touched.
    void setTarget(bool on);
    // Stores the target and puts the position at its end (the total when on,
    // 0 when off) without a sound.
    void jumpTo(bool on);
    // The sounds of setTarget, then the jump of jumpTo.
    void jumpToWithSound(bool on);
    // One advance step.
    void update();
    // One advance step, then the level (0..1).
    float getValue();

    void setRiseSound(CGUISound* sound);
    void setFallSound(CGUISound* sound);
    CGUISound* getRiseSound() const { return m_riseSound.get(); }
    CGUISound* getFallSound() const { return m_fallSound.get(); }

    bool getTarget() const { return m_target; }
    double getPosition() const { return m_position; }
    double getDelay() const { return m_delay; }
    double getHold() const { return m_hold; }
    double getRamp() const { return m_ramp; }
    double getTotal() const { return m_delay + m_hold + m_ramp; }
    CTimeDataSource* getSource() const { return m_source.get(); }

    // The level of a position t for a delay and a ramp: 0 up to the delay,
    // (t - delay) / ramp over the ramp, 1 above it. Shared with the list
    // controls, whose entries fade by the same rule.
    static float levelAt(double t, double delay, double ramp);

private:
    void playSwitchSound(bool on);

    double m_delay;
    double m_hold;
    double m_ramp;
    double m_position = 0.0;
    bool m_target = false;
    double m_lastTime = 0.0;
    qel_refptr<CTimeDataSource> m_source;
    qel_refptr<CGUISound> m_riseSound;
    qel_refptr<CGUISound> m_fallSound;
};

// A short triangular pulse: from 0 to 1 over the rise time, back to 0 over
// the rest of the duration, started by ping. A ping while the pulse rises
// changes nothing; a ping while it falls turns the fall into a rise from the
// same height; only a ping on a stopped (or ending) pulse starts it from 0.
// A pulse whose duration is not longer than its rise time has no falling
// part: its level is 0 once the rise is over.
class CPingTimeControl : public ReferenceQelOB {
public:
    CPingTimeControl(double duration, double riseTime, CTimeDataSource* source);
    ~CPingTimeControl() override;

    void ping();
    // One advance step.
    void update();
    // One advance step, then whether the pulse runs.
    bool isRunning();
    // One advance step, then the level (0..1); 0 when the pulse did not run
    // before the step or ended in it.
    float getValue();

    double getDuration() const { return m_duration; }
    double getRiseTime() const { return m_riseTime; }
    double getPosition() const { return m_position; }
    // The running flag as it stands, without a step.
    bool running() const { return m_running; }
    CTimeDataSource* getSource() const { return m_source.get(); }

private:
    // dt since the last reading (never negative); stores the new last time.
    double readClock();
    // Advances a running pulse by dt; stops it past the duration. Returns
    // whether it ended in this step.
    bool advance(double dt);
    // The level of the falling part at the present position.
    float fallingLevel() const;

    double m_duration;
    double m_riseTime;
    double m_position = 0.0;
    double m_lastTime = 0.0;
    bool m_running = false;
    qel_refptr<CTimeDataSource> m_source;
};

// A watched value that pings its pulse whenever the value changes. The first
// value that differs from the starting one (0, the empty text) already pings.
// Texts compare by their characters.
template <class T>
class CPingOnChange : public ReferenceQelOB {
public:
    // Holds the pulse by counted reference.
    explicit CPingOnChange(CPingTimeControl* pulse, const T& lastValue = T()) : m_lastValue(lastValue), m_pulse(pulse) {}
    ~CPingOnChange() override = default;

    // When the value differs from the last one: keeps it and pings.
    void setValue(const T& value)
    {
        if (value == m_lastValue)
            return;
        m_lastValue = value;
        if (m_pulse)
            m_pulse->ping();
    }

    const T& getLastValue() const { return m_lastValue; }
    CPingTimeControl* getPulse() const { return m_pulse.get(); }
    void setPulse(CPingTimeControl* pulse) { m_pulse = pulse; }

private:
    T m_lastValue;
    qel_refptr<CPingTimeControl> m_pulse;
};

extern template class CPingOnChange<int>;
extern template class CPingOnChange<CQelString>;
