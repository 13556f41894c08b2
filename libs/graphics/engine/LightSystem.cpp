/*
 * Collects the lights of one pass as paint records and hands them on for drawing. addLight
 * computes a light's screen rectangle and depth range at once from the current view matrix,
 * projection matrix and near depth, so these must be set before the first light; later changes do
 * not reach stored records. paintAll then empties the list through the callback. The tile grid
 * depends on the screen size alone, and the finalizer at the end only writes shader text.
 */
#include "engine/LightSystem.h"

#include <algorithm>
#include <limits>

#include "canvas/Canvas.h"
#include "shader/compose/ComposeText.h"

namespace {

// Keeps the perspective divisor away from zero; a tiny negative value also becomes +0.0001.
float safeW(float w) { return (w > -0.0001f && w < 0.0001f) ? 0.0001f : w; }

} // namespace

CDeferredLightSystem::CDeferredLightSystem() { m_records.reserve(20); }

CDeferredLightSystem::~CDeferredLightSystem() { clear(); }

void CDeferredLightSystem::setScreenSize(int width, int height)
{
    m_screenWidth = width;
    m_screenHeight = height;
    // Rounds up so a partial tile counts: 480 gives 511 / 32 = 15, 481 gives 512 / 32 = 16.
    const int tx = width > 0 ? (width + kTileSize - 1) / kTileSize : 0;
    const int ty = height > 0 ? (height + kTileSize - 1) / kTileSize : 0;
    if (!m_tileGrid.empty() && tx == m_tilesX && ty == m_tilesY)
        return;
    m_tilesX = tx;
    m_tilesY = ty;
    std::vector<STileSegment>(static_cast<size_t>(tx) * static_cast<size_t>(ty)).swap(m_tileGrid);
    ++m_tileGeneration;
}

void CDeferredLightSystem::setCanvas(CQelCanvas* canvas) { m_canvas = canvas; }

void CDeferredLightSystem::clear()
{
    // Swapping with a temporary also frees the capacity, which a plain clear() would keep.
    std::vector<qel_refptr<CDeferredPaintInfo>>().swap(m_records);
    m_coverage = 0.0f;
}

SDeferredScreenRect CDeferredLightSystem::projectBox(const CBox& box, float* minDepth) const
{
    // Starts inverted so that the first corner replaces the bounds.
    SDeferredScreenRect r{1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f};
    CVector3 corners[8];
    CBox::getCorners(box, corners);
    const float* v = m_view.m;
    const float* p = m_projection.m;
    for (const CVector3& c : corners) {
        const float ex = v[0] * c.x + v[1] * c.y + v[2] * c.z + v[3];
        const float ey = v[4] * c.x + v[5] * c.y + v[6] * c.z + v[7];
        const float z = v[8] * c.x + v[9] * c.y + v[10] * c.z + v[11];
        if (minDepth && z < *minDepth)
            *minDepth = z;
        // A corner behind the eye is projected as if just in front of it, while minDepth above
        // receives the unclamped depth.
        const float depth = std::max(z, 0.001f);
        const float w = safeW(p[12] * ex + p[13] * ey + p[14] * depth + p[15]);
        const float x = (p[0] * ex + p[1] * ey + p[2] * depth + p[3]) / w;
        const float y = (p[4] * ex + p[5] * ey + p[6] * depth + p[7]) / w;
        r.minX = std::min(r.minX, x);
        r.minY = std::min(r.minY, y);
        r.maxX = std::max(r.maxX, x);
        r.maxY = std::max(r.maxY, y);
    }
    if (minDepth && m_nearDepth > *minDepth)
        *minDepth = m_nearDepth;
    // Minimums are only raised and maximums only lowered, so a box spanning x 1.5 to 2 ends as 1.5
    // to 1, which isEmpty() detects.
    if (r.minX < -1.0f)
        r.minX = -1.0f;
    if (r.minY < -1.0f)
        r.minY = -1.0f;
    if (r.maxX >= 1.0f)
        r.maxX = 1.0f;
    if (r.maxY >= 1.0f)
        r.maxY = 1.0f;
    return r;
}

float CDeferredLightSystem::farDepthOf(const CBox& box) const
{
    CVector3 corners[8];
    CBox::getCorners(box, corners);
    const float* v = m_view.m;
    float far = -1000000.0f;
    for (const CVector3& c : corners)
        far = std::max(far, v[8] * c.x + v[9] * c.y + v[10] * c.z + v[11]);
    return far;
}

void CDeferredLightSystem::addLight(const SDeferredLightRequest& request)
{
    qel_refptr<CDeferredPaintInfo> info(new CDeferredPaintInfo);
    info->view = request.view;
    info->light = request.light;
    info->shader = request.shader;
    info->global = request.global ? 1 : 0;
    info->reserved = request.reserved;
    info->boxMinimum = request.boxMinimum;
    info->boxMaximum = request.boxMaximum;
    info->previousShaderInUse = request.previousShaderInUse ? 1 : 0;
    // projectBox only lowers this value before applying the near depth, so it has to start large.
    info->depth = 100000.0f;
    info->drawShader = request.shader;

    SDeferredScreenRect rect;
    float share;
    if (request.global) {
        rect = SDeferredScreenRect{-1.0f, -1.0f, 1.0f, 1.0f};
        info->depth = m_nearDepth;
        info->farDepth = std::numeric_limits<float>::infinity();
        share = 1.0f;
    } else {
        const CBox box(request.boxMinimum, request.boxMaximum);
        rect = projectBox(box, &info->depth);
        info->farDepth = farDepthOf(box);
        const SDeferredScreenRect again = projectBox(box, nullptr);
        // The full screen is 2 x 2 units, hence the quarter: a 1 x 2 rectangle gives 0.5.
        // Overlapping lights add up, so the total can exceed 1.
        share = (again.maxX - again.minX) * (again.maxY - again.minY) * 0.25f;
    }
    info->rect[0] = rect.minX;
    info->rect[1] = rect.minY;
    info->rect[2] = rect.maxX;
    info->rect[3] = rect.maxY;
    // Tested before the sum because two inverted axes would multiply to a positive share.
    if (rect.isEmpty())
        return;
    m_coverage += share;
    m_records.push_back(info);
}

void CDeferredLightSystem::paintAll()
{
    // The callback may add nothing here; keep the records alive while it runs.
    std::vector<qel_refptr<CDeferredPaintInfo>> records;
    // getLightCount() is already 0 during the callbacks, while the coverage keeps its value until
    // they finish.
    records.swap(m_records);
    if (m_paintCallback)
        for (auto& record : records)
            m_paintCallback->paintLight(record);
    m_coverage = 0.0f;
}

// --- CDeferredFinalizer

CDeferredFinalizer::CDeferredFinalizer(CVector4Source* colorSource) { setColorSource(colorSource); }

void CDeferredFinalizer::writeDeclarations(COutputDestination* /*destination*/, CComposeContextInfo* /*context*/) {}

void CDeferredFinalizer::writeMainCode(COutputDestination* destination, CComposeContextInfo* context)
{
    CVector4Source* colour = getColorSource();
    // The braces keep the names declared inside local to this block of the shader.
    writeLine(destination, "{");
    if (colour)
        colour->writeCode(destination, "temp_diffusetexture");
    writeLine(destination, "vec4 fragcolor = " + (colour ? colour->getExpression() : std::string("vec4(0.0)")) + ";");
    writeFogOutput(destination, context, "fragcolor");
    writeLine(destination, "}");
}
