// The stored form of a trigger class: the root object of a trigger class
// file (".xmltriggerclass"). The server makes its run-time trigger class
// from these values when it first needs a class of that name, after the
// class named in Parent. Every field is watched, so the editor's changes
// become undo steps; reading a file assigns directly and records nothing.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "text/QelString.h"
#include "undo/Watched.h"

namespace QelGraph {
struct TriggerClassValues;
}

namespace QelGame {

class TriggerClassFile : public ReferenceADR {
public:
    TriggerClassFile();
    ~TriggerClassFile() override = default;

    static SCode typeCode() { return SCode(74535312); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"TriggerClassFile"); }
    // Keys "ID", "Name", "Parent", "MinimumSense", "DecreasePerUnit",
    // "DecreaseType", "TravelSpeed", "VisibleTest"; an absent key reads
    // its default (the ID a fresh code).
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    // The five values a run-time trigger class takes, in their order.
    QelGraph::TriggerClassValues getValues() const;

    const SCode& getID() const { return m_id.get(); }
    void setID(const SCode& id) { m_id = id; }
    const CQelString& getName() const { return m_name.get(); }
    void setName(const CQelString& name) { m_name = name; }
    // The class this one derives from; empty for none. (The object's own
    // parent of the class registry stays that of CQelOB: none.)
    using ReferenceADR::setParent;
    const CQelString& getParent() const { return m_parent.get(); }
    void setParent(const CQelString& parent) { m_parent = parent; }
    float getMinimumSense() const { return m_minimumSense.get(); }
    void setMinimumSense(float value) { m_minimumSense = value; }
    float getDecreasePerUnit() const { return m_decreasePerUnit.get(); }
    void setDecreasePerUnit(float value) { m_decreasePerUnit = value; }
    // 0 linear, 1 quadratic.
    int32_t getDecreaseType() const { return m_decreaseType.get(); }
    void setDecreaseType(int32_t value) { m_decreaseType = value; }
    float getTravelSpeed() const { return m_travelSpeed.get(); }
    void setTravelSpeed(float value) { m_travelSpeed = value; }
    bool getVisibleTest() const { return m_visibleTest.get(); }
    void setVisibleTest(bool value) { m_visibleTest = value; }

    // The watched fields, for editor rows and undo tests.
    CWatchedValue<CQelString>& nameField() { return m_name; }
    CWatchedValue<CQelString>& parentField() { return m_parent; }
    CWatchedValue<float>& minimumSenseField() { return m_minimumSense; }
    CWatchedValue<float>& decreasePerUnitField() { return m_decreasePerUnit; }
    CWatchedValue<int32_t>& decreaseTypeField() { return m_decreaseType; }
    CWatchedValue<float>& travelSpeedField() { return m_travelSpeed; }
    CWatchedValue<bool>& visibleTestField() { return m_visibleTest; }

private:
    CWatchedValue<SCode> m_id;
    CWatchedValue<CQelString> m_name;
    CWatchedValue<CQelString> m_parent;
    CWatchedValue<float> m_minimumSense{0.1f};
    CWatchedValue<float> m_decreasePerUnit{0.1f};
    CWatchedValue<int32_t> m_decreaseType{0};
    CWatchedValue<float> m_travelSpeed{0.0f};
    CWatchedValue<bool> m_visibleTest{false};
};

} // namespace QelGame
