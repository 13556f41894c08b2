// A kind of sense trigger (a sound, a human presence): the weakest strength
// that still counts as sensed, how the strength falls with the distance, the
// travel time of the stimulus and whether receivers run their visibility
// test. A class made under a parent starts as a copy of the parent's values
// and counts as a kind of every class up its parent chain. Trigger classes
// are made by the sense manager and live with it; they are not archived
// (trigger class files hold the stored form and give their values through
// TriggerClassValues).
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "text/QelString.h"

namespace QelGraph {

class SenseManager;

// How the strength falls with the distance d: by DecreasePerUnit x d or by
// DecreasePerUnit x d squared.
enum TTriggerDecreaseType : int32_t { dtLinear = 0, dtQuadratic = 1 };

// The number of decrease types and their names ("dtLinear", "dtQuadratic"),
// for choices in editors; an unknown type gives an empty name.
constexpr int triggerDecreaseTypeCount = 2;
CQelString triggerDecreaseTypeName(int type);

// The five values of a trigger class with their defaults, in the order in
// which a class takes them from a trigger class file.
struct TriggerClassValues {
    float minimumSense = 0.1f;
    float decreasePerUnit = 0.1f;
    int32_t decreaseType = dtLinear;
    double travelSpeed = 0.0;
    bool visibleTest = false;
};

class TriggerClass : public ReferenceQelOB {
public:
    // With a parent: a copy of its values, and the parent is held; without
    // one: the defaults.
    TriggerClass(SenseManager* manager, TriggerClass* parent);
    CQelString getClassName() override { return CQelString(u"TriggerClass"); }

    void setMinimumSense(float value) { m_values.minimumSense = value; }
    float getMinimumSense() const { return m_values.minimumSense; }
    void setDecreasePerUnit(float value) { m_values.decreasePerUnit = value; }
    float getDecreasePerUnit() const { return m_values.decreasePerUnit; }
    // Any other number than dtQuadratic falls linearly.
    void setDecreaseType(int32_t value) { m_values.decreaseType = value; }
    int32_t getDecreaseType() const { return m_values.decreaseType; }
    void setTravelSpeed(double value) { m_values.travelSpeed = value; }
    double getTravelSpeed() const { return m_values.travelSpeed; }
    void setVisibleTest(bool value) { m_values.visibleTest = value; }
    bool getVisibleTest() const { return m_values.visibleTest; }

    // All five through the setters above, in their stored order.
    void setValues(const TriggerClassValues& values);
    const TriggerClassValues& getValues() const { return m_values; }

    TriggerClass* getParent() const { return m_parent.get(); }
    SenseManager* getSenseManager() const { return m_manager; }
    // True for this class and every class up the parent chain.
    bool isKindOf(const TriggerClass* other) const;

    // The reach of a trigger of the given strength: the distance at which
    // the strength falls to MinimumSense. Always a number from 0 to
    // maxReach: a strength below the minimum or values that are no numbers
    // reach 0, a DecreasePerUnit of 0 or below (no falloff) reaches maxReach.
    float getReach(float strength) const;
    // The strength left at a distance (before the receiver's own change).
    float getStrengthAt(float strength, float distance) const
    {
        const float falloff = m_values.decreaseType == dtQuadratic ? distance * distance : distance;
        return strength - m_values.decreasePerUnit * falloff;
    }

    static constexpr float maxReach = 16384.0f;

private:
    friend class SenseManager;
    // The manager goes before the class: it no longer reaches it.
    void managerGone() { m_manager = nullptr; }

    TriggerClassValues m_values;
    qel_refptr<TriggerClass> m_parent;
    SenseManager* m_manager;
};

} // namespace QelGraph
