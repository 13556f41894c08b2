#include "JavaCanvas.h"

namespace Orbendal {

namespace {
// Nested hooks (a draw calling into a mod that draws) count up.
int drawingDepth = 0;
} // namespace

bool javaDrawingPhase() { return drawingDepth > 0; }

CJavaDrawingPhase::CJavaDrawingPhase() { ++drawingDepth; }

CJavaDrawingPhase::~CJavaDrawingPhase() { --drawingDepth; }

} // namespace Orbendal
