// The debug drawing hook: a process-wide pointer to whoever shows debug
// lines, rays, boxes and points. While none is installed every call does
// nothing. The hook does not own the receiver.
#pragma once

#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"

class CLineDrawingDebugOutputInterface : public CQelOB {
public:
    virtual void debug_Line(const CVector3& a, const CVector3& b, const CVector3& c, float f) = 0;
    virtual void debug_Ray(const CVector3& a, const CVector3& b, const CVector3& c, float f) = 0;
    virtual void debug_Box(const CBox& box, const CVector3& c, float f) = 0;
    virtual void debug_Point(const CVector3& p, const CVector3& c, float f) = 0;
    virtual void debug_Output5(const CVector3& a, const CVector3& b, float f, int i) = 0;
};

// Stores the receiver; null removes the hook.
void setDebugOutputInterface(CLineDrawingDebugOutputInterface* receiver);
CLineDrawingDebugOutputInterface* getDebugOutputInterface();

void debugLine(const CVector3& a, const CVector3& b, const CVector3& c, float f);
void debugRay(const CVector3& a, const CVector3& b, const CVector3& c, float f);
void debugBox(const CBox& box, const CVector3& c, float f);
void debugPoint(const CVector3& p, const CVector3& c, float f);
void debugOutput5(const CVector3& a, const CVector3& b, float f, int i);
