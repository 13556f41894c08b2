// The shape generators the controller keeps, one per shape mode of a voxel
// cell: 0 none (a plain cube), 1 ramp, 2 cylinder, 3 inverted cylinder.
// Here they carry what the controller's table needs (their owner and the
// cylinder's flags); the shape words, covered faces and painting come with
// the building tools' shapes.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

class COstrelControllerInterface;

class CBaseOstrelGenerator : public ReferenceADR {
public:
    COstrelControllerInterface* getController() const { return m_controller; }

protected:
    // The controller is not counted: it owns its generators.
    explicit CBaseOstrelGenerator(COstrelControllerInterface* controller) : m_controller(controller) {}

    COstrelControllerInterface* m_controller;
};

class CRampGenerator : public CBaseOstrelGenerator {
public:
    explicit CRampGenerator(COstrelControllerInterface* controller) : CBaseOstrelGenerator(controller) {}
    CQelString getClassName() override { return CQelString(u"CRampGenerator"); }
};

class CCylinderGenerator : public CBaseOstrelGenerator {
public:
    // inverted: the solid lies outside the ellipse. The second flag is kept
    // for the building tool that made the generator.
    CCylinderGenerator(COstrelControllerInterface* controller, bool inverted, bool secondFlag = false)
        : CBaseOstrelGenerator(controller), m_inverted(inverted), m_secondFlag(secondFlag)
    {
    }
    CQelString getClassName() override { return CQelString(u"CCylinderGenerator"); }
    bool isInverted() const { return m_inverted; }
    bool getSecondFlag() const { return m_secondFlag; }

private:
    bool m_inverted;
    bool m_secondFlag;
};
