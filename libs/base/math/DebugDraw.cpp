#include "math/DebugDraw.h"

#include <atomic>

namespace {
std::atomic<CLineDrawingDebugOutputInterface*> g_debugOutput{nullptr};
}

void setDebugOutputInterface(CLineDrawingDebugOutputInterface* receiver) { g_debugOutput.store(receiver); }
CLineDrawingDebugOutputInterface* getDebugOutputInterface() { return g_debugOutput.load(); }

void debugLine(const CVector3& a, const CVector3& b, const CVector3& c, float f)
{
    if (auto* r = g_debugOutput.load())
        r->debug_Line(a, b, c, f);
}

void debugRay(const CVector3& a, const CVector3& b, const CVector3& c, float f)
{
    if (auto* r = g_debugOutput.load())
        r->debug_Ray(a, b, c, f);
}

void debugBox(const CBox& box, const CVector3& c, float f)
{
    if (auto* r = g_debugOutput.load())
        r->debug_Box(box, c, f);
}

void debugPoint(const CVector3& p, const CVector3& c, float f)
{
    if (auto* r = g_debugOutput.load())
        r->debug_Point(p, c, f);
}

void debugOutput5(const CVector3& a, const CVector3& b, float f, int i)
{
    if (auto* r = g_debugOutput.load())
        r->debug_Output5(a, b, f, i);
}
