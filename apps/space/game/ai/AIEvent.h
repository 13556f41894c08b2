// An AI event: where something happened and how strongly. An archivable
// record; the class registry and archives make and read it.
#pragma once

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CXNode;
class CWriteReadInterface;

namespace QelGame {

class CAIEvent : public ReferenceADR {
public:
    static constexpr int classNumber = 85675;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIEvent"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The base object's keys, then "Position", "Strength".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    const CVector3& getPosition() const { return m_position; }
    void setPosition(const CVector3& value) { m_position = value; }
    float getStrength() const { return m_strength; }
    void setStrength(float value) { m_strength = value; }

private:
    CVector3 m_position;
    float m_strength = 1.0f;
};

} // namespace QelGame
