// Helpers shared by the sources of the OpenGL canvas (GLCanvas.cpp,
// GLCanvas2D.cpp, GLTextureStages.cpp). Include after "gl/GLApi.h".
#pragma once

#include <cstdint>

#include "gl/GLCanvas.h"

class CQelBitmap;

namespace glcanvas {

// The texture target of a bitmap kind (0 1D, 1 2D, 2 3D, 3 cube map); 0 when
// the kind has none or its extension is missing.
GLenum textureTargetOfKind(int kind, const SGLCanvasExtensions& ext);

// Whether the texture the bitmap had when it was bound (serial) is still
// what OpenGL has: the same bitmap, its texture created, not replaced and
// with no pixels waiting for an upload.
bool textureStillBound(CQelBitmap* bound, uint64_t serial, CQelBitmap* bitmap);

} // namespace glcanvas
