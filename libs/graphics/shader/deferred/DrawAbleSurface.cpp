/*
 * Provides the surfaces that shadow maps and the cube environment map are rendered into. A surface
 * pairs a view description with a bitmap and attaches that bitmap to a frame buffer for drawing.
 * Shadow surfaces derive their view from the owning light in updateView and invalidate themselves
 * only when it has changed enough. The cube kinds hold one bitmap and six sub-surfaces, each with
 * a fixed rotation, that attach their own face of it. The simple shadow map can also be drawn into
 * a second bitmap, which swapBehind then brings to the front.
 */
#include "shader/deferred/DrawAbleSurface.h"

#include <cmath>
#include <utility>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "gl/FrameBuffer.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/deferred/DeferredGlobalData.h"

namespace {

constexpr int32_t kModeSimpleShadow = 2;
constexpr int32_t kModeCubeShadow = 5;
constexpr int32_t kModeEnvironment = 7;
constexpr int32_t kWrapClampToBorder = 2;
constexpr int32_t kWrapClampToEdge = 3;
constexpr int32_t kFilterLinear = 1;
constexpr int32_t kFormatRGB8 = 1;
constexpr int32_t kFormatRGBA8 = 3;

// A new bitmap of the canvas (not yet referenced) with the wrap mode and linear filters; null without a canvas.
CQelBitmap* newBitmap(CQelCanvas* canvas, int32_t wrap)
{
    CQelBitmap* bitmap = canvas ? canvas->createBitmap() : nullptr;
    if (!bitmap)
        return nullptr;
    bitmap->setWrapS(wrap);
    bitmap->setWrapT(wrap);
    bitmap->setMagFilter(kFilterLinear);
    bitmap->setMinFilter(kFilterLinear);
    return bitmap;
}

CVector3 normalisedOr(const CVector3& v, const CVector3& fallback)
{
    const float len = v.length();
    // The negated comparison also catches a NaN length, which would pass a plain "less than" test.
    // A vector (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    if (!(len >= 0.00001f) || !std::isfinite(len))
        return fallback;
    return v * (1.0f / len);
}

} // namespace

// Angles are in degrees. The index is the same face number that attachTo passes on, so table and
// attachment must keep one order. Face 5 takes the default, as does any index out of range. Shadow
// and environment cubes share this table.
CVector3 cubeFaceRotation(int32_t face)
{
    switch (face) {
    case 0: return CVector3(0.0f, -90.0f, 0.0f);
    case 1: return CVector3(0.0f, 90.0f, 0.0f);
    case 2: return CVector3(90.0f, 0.0f, 180.0f);
    case 3: return CVector3(-90.0f, 0.0f, 180.0f);
    case 4: return CVector3(180.0f, 0.0f, 180.0f);
    default: return CVector3(0.0f, 0.0f, 0.0f);
    }
}

// --- shadow maps

CBaseShadowMapSurface::CBaseShadowMapSurface(CAdvancedLight* owner_, CQelCanvas* canvas_, int32_t width_,
                                             int32_t height_, ReferenceQelOB* light)
    : CBaseDrawAbleSurface(canvas_, width_, height_, light), owner(owner_)
{
    // Only a default: the cube classes overwrite the mode after this constructor has run.
    viewInfo.m_mode = kModeSimpleShadow;
}

// Compares the light with the view stored at the last accepted change, not with the previous call,
// so slow drift adds up: steps of 0.004 pass the 0.01 limit on the third call. Below the limits
// the map stays valid and need not be redrawn. Without an owner the view is left alone.
void CBaseShadowMapSurface::updateView()
{
    CAdvancedLight* L = owner;
    if (!L)
        return;
    SDrawAbleViewInfo& v = viewInfo;
    v.m_far = L->getRadius();
    const CVector3 position = L->getPosition();
    switch (L->getType()) {
    case CAdvancedLight::kPoint:
        if (!v.m_valid || v.m_position.distanceTo(position) > 0.01f) {
            v.m_position = position;
            v.update();
            invalidate();
        }
        break;
    case CAdvancedLight::kSpot: {
        // The spot shines along the negated direction of the record (the
        // lighting compares the record's direction with the vector towards
        // the light).
        const CVector3 look = normalisedOr(-L->getDirection(), CVector3(0.0f, 0.0f, 1.0f));
        // Both directions are unit vectors, so a distance of 0.01 is a turn of about 0.6 degrees.
        if (!v.m_valid || v.m_position.distanceTo(position) > 0.01f || v.m_direction.distanceTo(look) > 0.01f) {
            v.m_position = position;
            // The target lies one unit ahead of the light and only fixes the line of sight.
            v.m_spottarget = position + look;
            v.setDirection(look);
            v.update();
            invalidate();
        }
        break;
    }
    case CAdvancedLight::kDirectional: {
        CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
        // The centre follows the camera in jumps, not continuously, so small camera movements do
        // not force a new map. With m_maxmove at 10, a camera 9 units away leaves the centre where
        // it is.
        if (global->cameraPosition.distanceTo(v.m_center) > v.m_maxmove)
            v.m_center = global->cameraPosition;
        // A directional light's position serves as the vector towards the light; negated and
        // normalised it is the direction the light travels.
        CVector3 d = -position;
        const float len = d.length();
        if (len >= 0.00001f)
            d = d * (1.0f / len);
        const float s = global->sunShadowDistance;
        v.m_orthogonal = 1;
        v.m_openangle = 60.0f;
        // The eye is set back from the centre against the light. For position (0, 10, 0), a centre
        // at the origin and distance 64, d is (0, -1, 0) and the eye is (0, 64, 0).
        const CVector3 eye = v.m_center - d * s;
        // Testing the eye covers the centre and the shadow distance at once. A turn moves the eye
        // too: a change of 0.01 in d at distance 64 shifts it by 0.64, so either limit can trigger
        // the rebuild.
        if (v.m_valid && v.m_direction.distanceTo(d) <= v.m_maxturn && v.m_position.distanceTo(eye) <= v.m_maxmove)
            break;
        v.m_position = eye;
        v.setDirection(d);
        v.update();
        invalidate();
        break;
    }
    default:
        break;
    }
}

namespace {

// A width x height 24-bit depth texture with depth comparison; null without a canvas.
CQelBitmap* newDepthMap(CQelCanvas* canvas, int32_t width, int32_t height)
{
    // With clamp to border, lookups outside the map read the border value instead of repeating the
    // edge texels.
    CQelBitmap* b = newBitmap(canvas, kWrapClampToBorder);
    if (b) {
        b->setDepthCompare(true);
        b->setSize(width, height, TBitmapFormat{3, 24, 0, false}.pack());
    }
    return b;
}

} // namespace

CShadowMapSimpleSurface::CShadowMapSimpleSurface(CAdvancedLight* owner_, CQelCanvas* canvas_, int32_t width_,
                                                 int32_t height_, ReferenceQelOB* light)
    : CBaseShadowMapSurface(owner_, canvas_, width_, height_, light)
{
    bitmap = newDepthMap(canvas_, width_, height_);
}

void CShadowMapSimpleSurface::attachTo(CFrameBufferObject* frameBuffer, int /*index*/)
{
    // drawingBehind may only be set after canDrawBehind has returned true; otherwise a null bitmap
    // would be attached here.
    if (frameBuffer)
        frameBuffer->attachTexture(CFrameBufferObject::kDepth, 0, drawingBehind ? behind : bitmap);
}

// The second map is created on first demand and in the same size, so lights that never draw behind
// do not pay for it. Without a first bitmap the answer is false.
bool CShadowMapSimpleSurface::canDrawBehind()
{
    if (!behind && bitmap)
        behind = newDepthMap(canvas, width, height);
    return behind != nullptr;
}

void CShadowMapSimpleSurface::swapBehind()
{
    if (!behind)
        return;
    // The finished map moves to the front and the old one becomes the next drawing target, so the
    // two are reused in turn. A bitmap pointer fetched before the swap refers to the map behind
    // afterwards.
    std::swap(bitmap, behind);
    // Makes attachTo choose the front map again.
    drawingBehind = false;
}

CSubShadowMapCubeMapSurface::CSubShadowMapCubeMapSurface(CAdvancedLight* owner_, CQelCanvas* canvas_,
                                                         int32_t width_, int32_t height_, ReferenceQelOB* light,
                                                         CShadowMapCubeMapSurface* cube_, int32_t face_)
    : CBaseShadowMapSurface(owner_, canvas_, width_, height_, light), cube(cube_), face(face_)
{
    viewInfo.m_mode = kModeCubeShadow;
    // The rotation is fixed per face; updateView changes only the position and range for a point
    // light.
    viewInfo.m_rotation = cubeFaceRotation(face_);
}

void CSubShadowMapCubeMapSurface::attachTo(CFrameBufferObject* frameBuffer, int /*index*/)
{
    // The bitmap is fetched from the parent at each attachment, as the face has none of its own.
    if (frameBuffer && cube)
        frameBuffer->attachTexture(0, face, cube->getBitmap());
}

CShadowMapCubeMapSurface::CShadowMapCubeMapSurface(CAdvancedLight* owner_, CQelCanvas* canvas_, int32_t width_,
                                                   int32_t height_, ReferenceQelOB* light)
    : CBaseShadowMapSurface(owner_, canvas_, width_, height_, light)
{
    viewInfo.m_mode = kModeCubeShadow;
    CQelBitmap* b = newBitmap(canvas_, kWrapClampToEdge);
    // All four 8-bit channels are needed, because CDepthSetCoded spreads the distance over red,
    // green, blue and alpha.
    if (b)
        b->setSizeCube(width_, height_, kFormatRGBA8);
    bitmap = b;
    // The faces receive this object while it is still being built, so their constructor may only
    // store the pointer.
    for (int32_t f = 0; f < 6; ++f)
        faces.emplace_back(new CSubShadowMapCubeMapSurface(owner_, canvas_, width_, height_, light, this, f));
}

// Indices 0 to 5 give a face; any other index gives null.
CBaseDrawAbleSurface* CShadowMapCubeMapSurface::getSubSurface(int i)
{
    return i >= 0 && i < static_cast<int>(faces.size()) ? faces[static_cast<size_t>(i)].get() : nullptr;
}

// --- environment map

CSubEnvMapCubeMapSurface::CSubEnvMapCubeMapSurface(CQelCanvas* canvas_, int32_t width_, int32_t height_,
                                                   ReferenceQelOB* light, CEnvMapCubeMapSurface* cube_,
                                                   int32_t face_)
    : CBaseDrawAbleSurface(canvas_, width_, height_, light), cube(cube_), face(face_)
{
    // These faces derive from CBaseDrawAbleSurface directly and have no owning light, so the
    // light-following updateView above does not serve them.
    viewInfo.m_mode = kModeEnvironment;
    viewInfo.m_rotation = cubeFaceRotation(face_);
}

void CSubEnvMapCubeMapSurface::attachTo(CFrameBufferObject* frameBuffer, int /*index*/)
{
    if (frameBuffer && cube)
        frameBuffer->attachTexture(0, face, cube->getBitmap());
}

CEnvMapCubeMapSurface::CEnvMapCubeMapSurface(CQelCanvas* canvas_, int32_t width_, int32_t height_,
                                             ReferenceQelOB* light)
    : CBaseDrawAbleSurface(canvas_, width_, height_, light)
{
    viewInfo.m_mode = kModeEnvironment;
    CQelBitmap* b = newBitmap(canvas_, kWrapClampToEdge);
    // Three channels suffice here, since the faces hold plain colour and no packed distance.
    if (b)
        b->setSizeCube(width_, height_, kFormatRGB8);
    bitmap = b;
    for (int32_t f = 0; f < 6; ++f)
        faces.emplace_back(new CSubEnvMapCubeMapSurface(canvas_, width_, height_, light, this, f));
}

CBaseDrawAbleSurface* CEnvMapCubeMapSurface::getSubSurface(int i)
{
    return i >= 0 && i < static_cast<int>(faces.size()) ? faces[static_cast<size_t>(i)].get() : nullptr;
}
