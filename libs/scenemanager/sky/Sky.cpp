/*
 * Builds a sky out of stars, sun, moon, moon glow, a coloured dome and a flat cloud sheet, and
 * paints it back to front through the scene port. Setup runs once, in a fixed order: materials and
 * vertex stores, cloud layer, sun state, sprites, dome. After that, think() advances the clock and
 * recolours the dome from time to time, while paint() derives the sun from the clock and then
 * draws. The two meet in the sun angles and m_daylight, which setSun() writes and the dome, clouds
 * and light read. An element without shader, image, vertices or port ends up without a mesh and is
 * skipped, while the colour tables are still filled.
 */
#include "sky/Sky.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bitmap/QelBitmap.h"
#include "builder/VertexGrow.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderMode.h"
#include "engine/RenderSettings.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "math/Numeric.h"
#include "math/Rotation.h"
#include "port/RetainedScenePort.h"
#include "port/SystemPort.h"
#include "resource/XMLBitmap.h"
#include "scene/Mesh.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/GLSLProgram.h"
#include "shader/hdr/HDRPrograms.h"

using namespace scenemanager;

namespace {

constexpr float kPi = 3.14159265358979f;
// Radius of the sphere that carries the sprites and the dome. Star sizes are lengths at this
// distance, so changing it alone changes how large the stars look.
constexpr float kRadius = 4.0f;

// NaN passes through (the callers decide what a non-finite value becomes).
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The y axis points up and angles are in radians. Azimuth 0 at elevation 0 gives (4, 0, 0), and
// azimuth pi / 2 gives (0, 0, 4), the +z point where the sun and moon sprites are built.
CVector3 onSphere(float azimuth, float elevation)
{
    return CVector3(kRadius * std::cos(elevation) * std::cos(azimuth), kRadius * std::sin(elevation),
                    kRadius * std::sin(azimuth) * std::cos(elevation));
}

// A vector shorter than 0.00001 comes back unchanged, which avoids a division by zero. Callers
// therefore can't count on a unit vector for near-zero input.
CVector3 normalisedIfLong(const CVector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length >= 0.00001f)
        return CVector3(v.x / length, v.y / length, v.z / length);
    return v;
}

// The rotation that turns +z toward the direction (the celestial sprites are
// built pointing along +z).
CMatrix rotationToward(const CVector3& direction)
{
    CMatrix m;
    m.LoadIdentity();
    m.Rotate(directionToEulerAngles(normalisedIfLong(direction)));
    return m;
}

uint8_t channelByte(float v)
{
    if (!std::isfinite(v))
        return 0;
    return uint8_t(clamp01(v) * 255.0f);
}

// The colour class of an element: HDR class with its factor, or the plain class.
qel_refptr<ReferenceQelOB> makeParameters(bool hdr, bool colourSprite, bool dome, const CVector4& factor,
                                          int32_t mode, CQelBitmap* texture)
{
    // The dome takes its colour from its vertices, so this branch uses neither texture nor
    // colourSprite.
    if (dome) {
        if (hdr) {
            qel_refptr<ColorShaderAlphaHDR_Material> p = new ColorShaderAlphaHDR_Material;
            p->HDRColor = factor;
            p->AlphaBlend.blendMode = mode;
            return qel_refptr<ReferenceQelOB>(p.get());
        }
        // The plain classes have no colour factor here, so factor has an effect only when hdr is
        // set.
        qel_refptr<ColorShaderAlpha_Material> p = new ColorShaderAlpha_Material;
        p->alphaBlend.blendMode = mode;
        return qel_refptr<ReferenceQelOB>(p.get());
    }
    if (hdr) {
        qel_refptr<CSpriteHDRMaterialValues> p;
        if (colourSprite)
            p = new SpriteNoZBufferChange_ColorHDR_Material;
        else
            p = new SpriteNoZBufferChangeHDR_Material;
        p->BaseTexture = texture;
        p->HDRColor = factor;
        p->AlphaBlend.blendMode = mode;
        return qel_refptr<ReferenceQelOB>(p.get());
    }
    qel_refptr<SpriteBlendMaterial> p;
    if (colourSprite)
        p = new SpriteNoZBufferChange_Color_Material;
    else
        p = new SpriteNoZBufferChange_Material;
    p->texture = texture;
    p->alphaBlend.blendMode = mode;
    return qel_refptr<ReferenceQelOB>(p.get());
}

} // namespace

// x goes into the lowest byte and w into the highest, so (1, 0.5, 0, 1) gives 0xff007fff. Code
// that masks or shifts these values, such as the cloud fade, depends on this order.
uint32_t packSkyColour(const CVector4& c)
{
    return uint32_t(channelByte(c.x)) | (uint32_t(channelByte(c.y)) << 8) | (uint32_t(channelByte(c.z)) << 16) |
           (uint32_t(channelByte(c.w)) << 24);
}

CQelBitmap* CSkyWorld::loadSkyBitmap(const CQelString& name)
{
    // A missing file would give the cache's placeholder, which draws as a
    // washed-out sheet: the sky leaves that element out instead.
    CResourceController* controller = getGLResourceController();
    if (!controller || !CFileSystem::getInstance()->fileExists(name))
        return nullptr;
    CBitmapReference* reference = controller->getBitmap(1, name, CQelString(), false);
    return reference ? reference->getBitmap() : nullptr;
}

// The two files form one bitmap, so if either is missing the result is null and createMaterials()
// leaves the clouds out.
CQelBitmap* CSkyWorld::loadSkyBitmapWithAlpha(const CQelString& rgb, const CQelString& alpha)
{
    CResourceController* controller = getGLResourceController();
    CFileSystem* files = CFileSystem::getInstance();
    if (!controller || !files->fileExists(rgb) || !files->fileExists(alpha))
        return nullptr;
    CBitmapReference* reference = controller->getBitmap(2, rgb, alpha, false);
    return reference ? reference->getBitmap() : nullptr;
}

CQelBitmap* CSkyWorld::loadMoonBitmap(CVector4& rectangle)
{
    // The whole image is set first, so the caller has a usable rectangle on each early return too.
    rectangle = CVector4(0.0f, 0.0f, 1.0f, 1.0f);
    const CQelString image(u"hud/sky.png");
    qel_refptr<CXMLBitmapController> document = new CXMLBitmapController();
    document->getBitmap(image, CQelString(u"hud/sky.xml"));
    const CXMLBitmapObjectInfo moon(document.get(), CQelString(u"MOON"));
    if (!moon.found())
        return nullptr;
    CQelBitmap* bitmap = loadSkyBitmap(image);
    if (!bitmap)
        return nullptr;
    const CVector4 r = moon.getTextureRect(bitmap);
    // A rectangle without width or height would stretch a single line of texels over the moon, so
    // the whole image is kept in that case.
    if (r.x != r.z && r.y != r.w)
        rectangle = r;
    return bitmap;
}

// The pointers are taken out of the engine's own holders. createMaterials() tests each shader it
// picks, so an element whose shader is null is left out.
CSkyShaders skyShadersOf(const COpenGLEngine* engine)
{
    CSkyShaders s;
    if (!engine)
        return s;
    s.colorShaderAlpha = engine->m_colorShaderAlpha.get();
    s.colorShaderAlphaHDR = engine->m_colorShaderAlphaHDR.get();
    s.spriteNoZBufferChange = engine->m_spriteNoZBufferChangeShader.get();
    s.spriteNoZBufferChangeHDR = engine->m_spriteNoZBufferChangeHDRShader.get();
    s.spriteNoZBufferChangeColor = engine->m_spriteNoZBufferChangeColorShader.get();
    s.spriteNoZBufferChangeColorHDR = engine->m_spriteNoZBufferChangeColorHDRShader.get();
    return s;
}

// --- cloud layer

CCloudLayer::CCloudLayer(CSkyClass* sky, PixelMaterial* material, float height, float halfSizeX, float halfSizeZ,
                         const CVector4& textureRect)
    : m_sky(sky), m_height(height), m_halfSize{halfSizeX, halfSizeZ}, m_textureRect(textureRect)
{
    // Without a port or material, or with an invalid store, m_vertices stays null. The grid loop
    // still runs then, because colorize() writes m_colours by index and needs its 121 entries.
    SystemPort* port = sky ? sky->getPort() : nullptr;
    if (port && material) {
        m_vertices = new CGeneralVertexGrow(port, material);
        if (!m_vertices->isValid())
            m_vertices = nullptr;
    }
    const CVector3 up(0.0f, 1.0f, 0.0f);
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i) {
            m_colours.push_back(0xffffffffu);
            if (!m_vertices)
                continue;
            // Eleven points per side span the full width: with a half size of 6, i = 0 gives -6, i
            // = 5 gives 0 and i = 10 gives 6. The texture coordinates run across textureRect in
            // the same way, so -5 to 5 covers ten texture units.
            const CVector3 position(2.0f * halfSizeX * float(i) / 10.0f - halfSizeX, height,
                                    2.0f * halfSizeZ * float(j) / 10.0f - halfSizeZ);
            const CVector2 uv(textureRect.x + float(i) / 10.0f * (textureRect.z - textureRect.x),
                              textureRect.y + float(j) / 10.0f * (textureRect.w - textureRect.y));
            m_vertices->setVertex(position, up, uv, 0xffffffffu);
            m_vertices->nextVertex();
        }
    if (m_vertices) {
        // A row holds 11 points, so point (i, j) has index j * 11 + i. This matches the order in
        // which the loop above adds vertices, and colorize() overwrites them by the same index.
        auto at = [](int i, int j) { return uint32_t(j * 11 + i); };
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                // The two triangles of a cell share the diagonal from (i, j) to (i + 1, j + 1) and
                // have the same winding.
                m_vertices->addTriangle(at(i + 1, j + 1), at(i + 1, j), at(i, j));
                m_vertices->addTriangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            }
    }
    // The mesh list is still empty up to here; this call fades the edge and creates the first
    // mesh.
    colorize(CVector4(1.0f, 1.0f, 1.0f, 1.0f), halfSizeX);
}

CCloudLayer::~CCloudLayer() = default;

void CCloudLayer::think(double) {}

BaseMesh* CCloudLayer::getMesh() const { return m_meshes.empty() ? nullptr : m_meshes.front().get(); }

void CCloudLayer::colorize(const CVector4& colour, float radius)
{
    ++m_colorizeCount;
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i) {
            const float x = 2.0f * m_halfSize[0] * float(i) / 10.0f - m_halfSize[0];
            const float z = 2.0f * m_halfSize[1] * float(j) / 10.0f - m_halfSize[1];
            const float f = 1.0f - std::sqrt(x * x + z * z) / radius;
            uint32_t alpha = 0;
            if (f >= 0.5f)
                alpha = 255;
            else if (f >= 0.0f)
                alpha = uint32_t(std::trunc(f * 2.0f * 255.0f));
            // The mask clears the top byte so that the fade alpha can take its place.
            const uint32_t packed = (packSkyColour(CVector4(colour.x, colour.y, colour.z, 0.0f)) & 0x00ffffffu) |
                                    (alpha << 24);
            const int index = j * 11 + i;
            m_colours[size_t(index)] = packed;
            if (m_vertices)
                m_vertices->buffer().setVertexAt(
                    index,
                    CVector3(x, m_height, z), CVector3(0.0f, 1.0f, 0.0f),
                    CVector2(m_textureRect.x + float(i) / 10.0f * (m_textureRect.z - m_textureRect.x),
                             m_textureRect.y + float(j) / 10.0f * (m_textureRect.w - m_textureRect.y)),
                    packed);
        }
    // The old mesh is dropped before the port is tested, so a layer whose port is gone ends with
    // an empty list and paint() draws nothing.
    m_meshes.clear();
    if (m_vertices && m_sky && m_sky->getPort())
        if (TriMesh* mesh = m_vertices->createMesh(u"CLOUD"))
            m_meshes.emplace_back(mesh);
}

// Recolouring is counted in paints, not in time: after the countdown is set to 10, the tenth paint
// brings it to 0 and recolours. CSkyClass::paint() updates the sun before it paints the layers, so
// the daylight read here belongs to the current frame.
void CCloudLayer::paint()
{
    --m_countdown;
    if (m_countdown <= 0) {
        const float d = m_sky ? m_sky->getDaylight() : 1.0f;
        colorize(CVector4(d, d, d, 1.0f), m_halfSize[0]);
        m_countdown = 10;
    }
    SystemPort* port = m_sky ? m_sky->getPort() : nullptr;
    if (port && !m_meshes.empty()) {
        std::vector<BaseMesh*> list;
        for (const auto& mesh : m_meshes)
            list.push_back(mesh.get());
        port->paintMeshList(port->getStage(), CMatrix(), list.data(), int(list.size()), false);
    }
}

// --- sky

CSkyClass::CSkyClass(CSkyWorld* world, int slices, int rings)
    : m_world(world), m_slices(std::max(1, slices)), m_rings(std::max(1, rings))
{
    // This order matters. createMaterials() sets the port and the vertex stores, which the cloud
    // layer, sprites and dome need. setSun() has to run before buildDome(), because the dome
    // colours are computed from its coefficients.
    createMaterials();
    m_cloudLayers.emplace_back(
        new CCloudLayer(this, m_materials[kClouds].get(), 0.1f, 6.0f, 6.0f, CVector4(-5.0f, -5.0f, 5.0f, 5.0f)));
    // A starting state with the sun on the horizon, which gives a daylight of 0.5. It holds until
    // the first paint() computes the sun from the clock.
    setSun(2.0f, 0.0f, 0.0f);
    buildSprites();
    buildDome();
}

CSkyClass::~CSkyClass() = default;

// Gives the port only while its scene handle still yields something and the world still names the
// same port. m_port is compared here, not followed. Callers should ask again for each use and
// handle null.
SystemPort* CSkyClass::getPort() const
{
    if (!m_portHandle || !m_portHandle->get())
        return nullptr;
    return m_world && m_world->getSkyPort() == m_port ? m_port : nullptr;
}

bool CSkyClass::isHDR() const
{
    SystemPort* port = getPort();
    return port && port->getRenderMode() && port->getRenderMode()->isHDRActive();
}

void CSkyClass::createMaterials()
{
    SystemPort* port = m_world ? m_world->getSkyPort() : nullptr;
    if (!port)
        return;
    // The port and its handle must be stored before isHDR() is called below: it goes through
    // getPort(), which returns null until both are set.
    m_port = port;
    m_portHandle = port->getRetainedScene()->handle();
    const CSkyShaders shaders = m_world->getSkyShaders();
    // The mode is read once, and the material classes chosen from it stay with the elements.
    // paint() asks isHDR() again, but only to decide on the moon glow.
    const bool hdr = isHDR();

    CVector4 moonRect(0.0f, 0.0f, 1.0f, 1.0f);
    m_bitmaps[kMoon] = m_world->loadMoonBitmap(moonRect);
    // Kept for buildSprites(), which cuts the moon out of the shared image with it.
    m_moonRect = moonRect;
    m_bitmaps[kStars] = m_world->loadSkyBitmap(CQelString(u"hud/star.png"));
    m_bitmaps[kSun] = m_bitmaps[kStars];
    m_bitmaps[kMoonGlow] = m_world->loadSkyBitmap(CQelString(u"hud/moonglow.png"));
    m_bitmaps[kClouds] = m_world->loadSkyBitmapWithAlpha(CQelString(u"hud/cloudrgb.png"), CQelString(u"hud/cloud.png"));
    if (m_bitmaps[kClouds])
        m_bitmaps[kClouds]->setCompression(false);
    // An element whose image is missing is not drawn (its sampler would
    // read nothing useful); one line names what is missing.
    std::string missing;
    const struct {
        Element element;
        const char* files;
    } images[] = {{kMoon, "hud/sky.png (hud/sky.xml, MOON)"},
                  {kStars, "hud/star.png (stars and sun)"},
                  {kMoonGlow, "hud/moonglow.png"},
                  {kClouds, "hud/cloudrgb.png with hud/cloud.png"}};
    for (const auto& image : images)
        if (!m_bitmaps[image.element])
            missing += (missing.empty() ? "" : ", ") + std::string(image.files);
    if (!missing.empty())
        qelLogLine("Sky images missing: " + missing + "; the sky is drawn without them");

    struct Row {
        Element element;
        bool dome;
        bool colourSprite;
        bool hdrClass; // the moon glow keeps the plain class in both modes
        CVector4 factor;
        int32_t mode;
    };
    // The factor reaches a material only through the HDR classes, so the one given for the moon
    // glow has no effect.
    const Row rows[] = {
        {kDome, true, false, true, CVector4(1.375f, 1.375f, 1.375f, 1.0f), 1},
        {kMoon, false, false, true, CVector4(2.0f, 2.0f, 2.0f, 2.0f), 1},
        {kSun, false, false, true, CVector4(5.0f, 5.0f, 5.0f, 1.0f), 3},
        {kStars, false, false, true, CVector4(0.5f, 0.5f, 0.5f, 1.0f), 3},
        {kMoonGlow, false, false, false, CVector4(1.0f, 1.0f, 1.0f, 1.0f), 3},
        {kClouds, false, true, true, CVector4(1.25f, 1.25f, 1.25f, 1.0f), 1},
    };
    for (const Row& row : rows) {
        const bool useHdr = hdr && row.hdrClass;
        Shader* shader = nullptr;
        if (row.dome)
            shader = useHdr ? shaders.colorShaderAlphaHDR : shaders.colorShaderAlpha;
        else if (row.colourSprite)
            shader = useHdr ? shaders.spriteNoZBufferChangeColorHDR : shaders.spriteNoZBufferChangeColor;
        else
            shader = useHdr ? shaders.spriteNoZBufferChangeHDR : shaders.spriteNoZBufferChange;
        // The dome has no image and needs only its shader. Skipping here leaves the material null,
        // and from that follow no vertex store, no mesh and nothing painted.
        if (!shader || (!row.dome && !m_bitmaps[row.element]))
            continue;
        qel_refptr<ReferenceQelOB> parameters = makeParameters(useHdr, row.colourSprite, row.dome, row.factor,
                                                               row.mode, m_bitmaps[row.element].get());
        m_materials[row.element] = port->createMaterial(shader, parameters.get(), 0);
    }
    // The clouds are not in this list because CCloudLayer makes its own vertex store from the
    // material.
    for (Element e : {kDome, kStars, kSun, kMoon, kMoonGlow})
        if (m_materials[e]) {
            m_vertices[e] = new CGeneralVertexGrow(port, m_materials[e].get());
            if (!m_vertices[e]->isValid())
                m_vertices[e] = nullptr;
        }
}

// The cloud mesh belongs to the first cloud layer, not to m_meshes. The result is null for an
// element that could not be built.
BaseMesh* CSkyClass::getMesh(Element element) const
{
    if (element == kClouds)
        return m_cloudLayers.empty() ? nullptr : m_cloudLayers.front()->getMesh();
    return m_meshes[element].get();
}

// Makes a new mesh from what the element's vertex store holds now, so it has to be called after
// vertices are added or recoloured. The old mesh is released first: without a store or port the
// element has no mesh afterwards.
void CSkyClass::replaceMesh(Element element, const char16_t* name)
{
    m_meshes[element] = nullptr;
    if (m_vertices[element] && getPort())
        m_meshes[element] = m_vertices[element]->createMesh(CQelString(name));
}

void CSkyClass::addSphereSprite(CGeneralVertexGrow& grow, float azimuth, float elevation, float halfW, float halfH,
                                float rotation, const CVector4& rect)
{
    const CVector2 corners[4] = {CVector2(-halfW, -halfH), CVector2(halfW, -halfH), CVector2(halfW, halfH),
                                 CVector2(-halfW, halfH)};
    const CVector2 uvs[4] = {CVector2(rect.x, rect.y), CVector2(rect.z, rect.y), CVector2(rect.z, rect.w),
                             CVector2(rect.x, rect.w)};
    int first = -1;
    for (int k = 0; k < 4; ++k) {
        const CVector2 d = rotateVector2(corners[k], rotation);
        grow.setVertex(onSphere(azimuth + d.x, elevation + d.y), CVector3(0.0f, 1.0f, 0.0f), uvs[k], 0xffffffffu);
        const int index = grow.nextVertex();
        // The indices start from what nextVertex() returns, so a quad can be appended to a store
        // that already holds others.
        if (k == 0)
            first = index;
    }
    const uint32_t b = uint32_t(first);
    // Around +z a growing azimuth moves toward -x, which mirrors the corners. The reversed order
    // here gives these quads the same winding as the stars, whose corners are not mirrored.
    grow.addTriangle(b + 2, b + 1, b);
    grow.addTriangle(b, b + 3, b + 2);
}

// The sprites are centred on +z, at azimuth pi / 2 and elevation 0, because paint() turns them
// into place with rotationToward(). Building them anywhere else would add that offset to the final
// position.
void CSkyClass::buildSprites()
{
    const CVector4 whole(0.0f, 0.0f, 1.0f, 1.0f);
    if (m_vertices[kMoon]) {
        addSphereSprite(*m_vertices[kMoon], kPi / 2.0f, 0.0f, 0.04f, 0.04f, 0.0f, m_moonRect);
        replaceMesh(kMoon, u"MOON");
    }
    if (m_vertices[kMoonGlow]) {
        addSphereSprite(*m_vertices[kMoonGlow], kPi / 2.0f, 0.0f, 0.2f, 0.2f, 0.0f, whole);
        replaceMesh(kMoonGlow, u"MOONGLOW");
    }
    if (m_vertices[kSun]) {
        addSphereSprite(*m_vertices[kSun], kPi / 2.0f, 0.0f, 0.1f, 0.1f, 0.0f, whole);
        replaceMesh(kSun, u"SUN");
    }
    buildStars();
}

// Scatters stars over the upper half of the sky. The random numbers are drawn in the same order
// whether or not there is a vertex store, so the star count doesn't depend on a port being
// present.
void CSkyClass::buildStars()
{
    m_starsMade = 0;
    CGeneralVertexGrow* grow = m_vertices[kStars].get();
    for (int attempt = 0; attempt < kStarCount; ++attempt) {
        const float r1 = randomUnit();
        const float r2 = randomUnit();
        const float r3 = randomUnit();
        const float r4 = randomUnit();
        const float r5 = randomUnit();
        CVector3 direction(r5 - 0.5f, r4 * 0.5f, r3 - 0.5f);
        // The length is taken before normalising, since afterwards it would be 1 and the test
        // below could not reject anything.
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                       direction.z * direction.z);
        direction = normalisedIfLong(direction);
        // A direction this short can't be turned into angles reliably. The attempt is dropped
        // without a replacement, so m_starsMade can end below kStarCount.
        if (length < 0.001f)
            continue;
        const int m = randomInt(256);
        // One value in the three colour bytes gives a grey of random brightness with full alpha:
        // 128 gives 0xff808080.
        const uint32_t colour = uint32_t(m) | (uint32_t(m) << 8) | (uint32_t(m) << 16) | 0xff000000u;
        const float half = (r1 + 1.0f) * 0.01f;
        const float rotation = r2 * 360.0f;
        ++m_starsMade;
        if (!grow)
            continue;
        CMatrix place;
        place.LoadIdentity();
        place.Rotate(directionToEulerAngles(direction));
        const CVector2 corners[4] = {CVector2(-half, -half), CVector2(half, -half), CVector2(half, half),
                                     CVector2(-half, half)};
        const CVector2 uvs[4] = {CVector2(0.0f, 0.0f), CVector2(1.0f, 0.0f), CVector2(1.0f, 1.0f),
                                 CVector2(0.0f, 1.0f)};
        int first = -1;
        for (int k = 0; k < 4; ++k) {
            const CVector2 c = rotateVector2(corners[k], rotation);
            // The star is a flat quad at distance kRadius on +z, turned as a whole toward its
            // direction. Unlike addSphereSprite(), this keeps its shape close to the zenith.
            grow->setVertex(place.TransformP(CVector3(c.x, c.y, kRadius)), CVector3(0.0f, 1.0f, 0.0f), uvs[k],
                            colour);
            const int index = grow->nextVertex();
            if (k == 0)
                first = index;
        }
        const uint32_t b = uint32_t(first);
        grow->addTriangle(b, b + 1, b + 2);
        grow->addTriangle(b + 2, b + 3, b);
    }
    replaceMesh(kStars, u"STARS");
}

// cosTheta must not be 0 because c[1] is divided by it; getSkyColor() replaces values near the
// horizon before calling.
float CSkyClass::perez(const float* c, float cosTheta, float gamma, float cosGamma) const
{
    return (1.0f + c[0] * std::exp(c[1] / cosTheta)) *
           (1.0f + c[2] * std::exp(c[3] * gamma) + c[4] * cosGamma * cosGamma);
}

// Gives the colour of one sky direction from the state setSun() left behind, so setSun() must have
// run first. Directions more than 0.1 radians below the horizon are fully transparent black.
CVector4 CSkyClass::getSkyColor(float azimuth, float elevation)
{
    if (elevation < -0.1f)
        return CVector4(0.0f, 0.0f, 0.0f, 0.0f);
    const float theta = kPi / 2.0f - elevation;
    m_evalSunAzimuth = m_sunAzimuth;
    m_evalSunAngle = m_sunElevation;
    const float es = m_evalSunAngle;
    float cosGamma = std::sin(theta) * std::sin(es) * std::cos(m_evalSunAzimuth - azimuth) +
                     std::cos(es) * std::cos(theta);
    float gamma;
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
    if (cosGamma > 1.0f)
        gamma = 0.0f;
    else if (cosGamma < -1.0f)
        gamma = kPi;
    else
        gamma = std::acos(cosGamma);
    m_evalCosSunAngle = std::cos(es);
    float k = std::cos(theta);
    // At the horizon the cosine is almost 0 and may have either sign. The small positive value
    // keeps c[1] / k finite and, for the negative c[1] that T = 2 gives, drives the exponential to
    // 0.
    if (std::fabs(theta - kPi / 2.0f) < 0.001f)
        k = 0.00001f;

    auto ratio = [&](const float* c) {
        // f0 is the same formula looking straight up, with a cosine of 1 and gamma equal to es.
        // For es from 0 to pi the ratio at the zenith is therefore 1, and the zenith values come
        // out unchanged.
        const float f0 = (1.0f + c[0] * std::exp(c[1])) *
                         (1.0f + c[2] * std::exp(c[3] * es) + c[4] * std::cos(es) * std::cos(es));
        return perez(c, k, gamma, cosGamma) / f0;
    };
    const float x = m_zenithX * ratio(m_xCoeff);
    const float y = m_zenithY * ratio(m_yCoeff);
    const float Y = m_zenithLuminance * ratio(m_YCoeff);

    // CIE xyY -> XYZ -> linear RGB, then an exposure curve.
    const float X = Y * x / y;
    const float Z = Y * (1.0f - x - y) / y;
    const float rgb[3] = {3.240479f * X - 1.53715f * Y - 0.498535f * Z,
                          -0.969256f * X + 1.875991f * Y + 0.041556f * Z,
                          0.0556848f * X - 0.204043f * Y + 1.057311f * Z};
    float out[3];
    for (int n = 0; n < 3; ++n) {
        // Just below the horizon exp(b / k) overflows and the ratios become
        // inf / inf: such a channel is black rather than NaN.
        const float v = clamp01(1.0f - std::exp(-rgb[n] / 15.0f));
        out[n] = std::isfinite(rgb[n]) && std::isfinite(v) ? v : 0.0f;
    }
    // Alpha is the daylight, so the dome thins out toward night and uncovers the stars painted
    // before it.
    return CVector4(out[0], out[1], out[2], m_daylight);
}

// Stores the sun angles in radians, derives the sky model's coefficients and zenith values from
// the turbidity T, then the daylight, and last sets the world's light. getSkyColor() and the dome
// see the change only when they are next evaluated.
void CSkyClass::setSun(float T, float azimuth, float elevation)
{
    m_sunAzimuth = azimuth;
    m_sunElevation = elevation;

    const float Yc[5] = {0.17872f * T - 1.46303f, -0.3554f * T + 0.42749f, -0.02266f * T + 5.32505f,
                         0.12064f * T - 2.57705f, -0.06696f * T + 0.37027f};
    const float xc[5] = {-0.01925f * T - 0.25922f, -0.06651f * T + 0.00081f, -0.00041f * T + 0.21247f,
                         -0.06409f * T - 0.89887f, -0.00325f * T + 0.04527f};
    const float yc[5] = {-0.01669f * T - 0.26078f, -0.09495f * T + 0.00921f, -0.00792f * T + 0.21023f,
                         -0.04405f * T - 1.65369f, -0.01092f * T + 0.05291f};
    std::copy(Yc, Yc + 5, m_YCoeff);
    std::copy(xc, xc + 5, m_xCoeff);
    std::copy(yc, yc + 5, m_yCoeff);

    const float chi = (4.0f / 9.0f - T / 120.0f) * (kPi - 2.0f * elevation);
    m_zenithLuminance = (4.0453f * T - 4.971f) * std::tan(chi) - 0.2155f * T + 2.4192f;
    const float s = elevation;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float T2 = T * T;
    m_zenithX = T2 * (0.00166f * s3 - 0.00375f * s2 + 0.00209f * s) +
                T * (-0.02903f * s3 + 0.06377f * s2 - 0.03202f * s + 0.00394f) +
                (0.11693f * s3 - 0.21196f * s2 + 0.06052f * s + 0.25886f);
    m_zenithY = T2 * (0.00275f * s3 - 0.0061f * s2 + 0.00317f * s) +
                T * (-0.04214f * s3 + 0.0897f * s2 - 0.04152f * s + 0.00516f) +
                (0.15346f * s3 - 0.26756f * s2 + 0.0667f * s + 0.26688f);

    // Daylight rises evenly between 10 degrees below and 10 degrees above the horizon: -10 gives
    // 0, 0 gives 0.5, 5 gives 0.75 and 10 gives 1.
    const float degrees = elevation * 180.0f / kPi;
    if (degrees < -10.0f)
        m_daylight = 0.0f;
    else if (degrees > 10.0f)
        m_daylight = 1.0f;
    else
        m_daylight = (degrees + 10.0f) / 20.0f;

    CSkyLight* light = m_world ? m_world->getSkyLight() : nullptr;
    // Without a light the angles, coefficients and daylight are already updated, but
    // m_sunIntensity and m_hdrParameters keep their earlier values.
    if (!light)
        return;
    const float o = m_world->getUndergroundFade(m_world->getCameraPosition());
    CVector3 p = onSphere(azimuth, elevation);
    // Below 0.5 the light comes from the moon, otherwise from the sun. Both strengths are 0 at
    // exactly 0.5, so the direction switches while the diffuse colour is black. At a daylight of
    // 0.25 the moon branch gives half of the underground fade. A change to one ramp has to keep
    // that meeting point.
    if (m_daylight < 0.5f) {
        p = onSphere(m_moonAzimuth, m_moonElevation);
        const float w = o * clamp01(1.0f - 2.0f * m_daylight);
        light->setDiffuse(CVector4(0.0f, w * 0.03529412f, w * 0.19607843f, 1.0f));
        light->setSkyColor(CVector4(w, w, w, 1.0f));
        m_sunIntensity = w;
    } else {
        const float q = o * clamp01((m_daylight - 0.5f) * 2.0f);
        m_sunIntensity = q;
        light->setDiffuse(CVector4(q, q, q, 1.0f));
        // Reads back the diffuse colour, so it has to follow setDiffuse().
        light->setSkyColor(light->getDiffuse());
    }
    const float ambient = 0.12f * m_daylight + 0.08f;
    light->setAmbient(CVector4(ambient, ambient, ambient, 1.0f));
    const IRenderSettings* settings = m_world->getRenderSettings();
    const float brightness = settings ? settings->getHDRBrightness() : SRenderSettingsDefaults::hdrBrightness;
    const float colourfulness =
        settings ? settings->getHDRColorfullness() : SRenderSettingsDefaults::hdrColorfullness;
    // Brightness and colourfulness are scaled by daylight, so the first and third values are 1 at
    // night whatever the settings say. The last one runs from 2.5 at night to 0.5 by day.
    m_hdrParameters[0] = m_daylight * brightness + 1.0f;
    m_hdrParameters[1] = 0.0f;
    m_hdrParameters[2] = m_daylight * colourfulness + 1.0f;
    m_hdrParameters[3] = 2.5f - 2.0f * m_daylight;
    // onSphere() returns a point at distance 4, while the light is given a direction of length 1.
    p = normalisedIfLong(p);
    light->setIntensity(m_daylight * 0.7f + 0.3f);
    light->setDirection(p);
}

// A point on the sky sphere at distance kRadius, not a unit direction.
CVector3 CSkyClass::getSunPosition() const { return onSphere(m_sunAzimuth, m_sunElevation); }

// Computes the sun angles from m_day and m_timeOfDay and hands them to setSun(), which also
// updates daylight and light. paint() calls it for each frame, so angles set by hand through
// setSun() last only until the next paint.
void CSkyClass::updateSunFromClock()
{
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    const double n = m_day;
    const double h = m_timeOfDay / 3600.0;
    double L = 280.46 + 0.9856474 * n;
    // Subtracting whole turns through floor brings the angle into 0 to 360, for negative days as
    // well. Day 365 gives 640.22, which becomes 280.22.
    L -= 360.0 * std::floor(L / 360.0);
    double g = 357.528 + 0.9856003 * n;
    g -= 360.0 * std::floor(g / 360.0);
    // g is handed to sin as it stands, in degrees, on purpose (no conversion
    // to radians): the sun heights of the game's days follow from this form.
    double lambda = L + 1.915 * std::sin(g) + 0.02 * std::sin(2.0 * g);
    lambda *= kDegree;
    const double epsilon = (23.439 - 0.0000004 * n) * kDegree;
    double alpha = std::atan(std::cos(epsilon) * std::sin(lambda) / std::cos(lambda)) / kDegree;
    if (alpha < 0.0)
        alpha += 180.0;
    // The declination is taken with the arc tangent, as the game always did.
    const double delta = std::atan(std::sin(epsilon) * std::sin(lambda));
    double t = 6.697376 + 2400.05134 * n / 36525.0 + 1.002738 * h;
    t -= 24.0 * std::floor(t / 24.0);
    const double H = (15.0 * t + 0.20245819 - alpha) * kDegree;
    // These two are the sine and cosine of one fixed angle, so they have to be changed together.
    const double sinPhi = 0.014651573245816743;
    const double cosPhi = 0.999892659939767;
    double azimuth = std::atan(std::sin(H) / (std::cos(H) * sinPhi - std::tan(delta) * cosPhi)) / kDegree;
    if (azimuth < 0.0)
        azimuth += 360.0;
    azimuth *= kDegree;
    const double elevation = std::asin(std::cos(H) * std::cos(delta) * cosPhi + std::sin(delta) * sinPhi);
    setSun(2.0f, float(azimuth), float(elevation));
}

// Rows start at j = -2, hence the shift by two: with 8 slices, i = 3 and j = 0 is slot 19. Indices
// outside the dome give 0.
uint32_t CSkyClass::getDomeColour(int i, int j) const
{
    if (i < 0 || i >= m_slices || j < -2 || j > m_rings)
        return 0;
    return m_domeColours[size_t((j + 2) * m_slices + i)];
}

// Lays out m_rings + 3 rows: two below the horizon, the horizon itself at j = 0, and the rest up
// to the zenith. m_domeGrid links each slot to its vertex and stays -1 without a store. Slices and
// rings are at least 1 from the constructor, which the divisions here rely on.
void CSkyClass::buildDome()
{
    const size_t points = size_t(m_rings + 3) * size_t(m_slices);
    m_domeGrid.assign(points, -1);
    m_domeColours.assign(points, 0);
    CGeneralVertexGrow* grow = m_vertices[kDome].get();
    for (int j = -2; j <= m_rings; ++j)
        for (int i = 0; i < m_slices; ++i) {
            const float a = float(i) * 2.0f * kPi / float(m_slices);
            const float e = float(j) * (kPi / 2.0f) / float(m_rings);
            const uint32_t colour = packSkyColour(getSkyColor(a, e));
            m_domeColours[size_t((j + 2) * m_slices + i)] = colour;
            if (!grow)
                continue;
            grow->setVertex(onSphere(a, e), CVector3(0.0f, 1.0f, 0.0f),
                            CVector2(float(i) / float(m_slices), float(j) / float(m_rings)), colour);
            m_domeGrid[size_t((j + 2) * m_slices + i)] = grow->nextVertex();
        }
    m_domeNadir = -1;
    if (grow) {
        grow->setVertex(onSphere(0.0f, -kPi / 2.0f), CVector3(0.0f, 1.0f, 0.0f), CVector2(0.0f, -1.0f), 0u);
        m_domeNadir = grow->nextVertex();
    }
    if (grow) {
        auto at = [&](int i, int j) { return uint32_t(m_domeGrid[size_t((j + 2) * m_slices + i)]); };
        for (int i = 0; i < m_slices; ++i) {
            // The last slice wraps round to slice 0, which closes the ring without a second column
            // of vertices.
            const int next = (i + 1) % m_slices;
            // The strips stop at row m_rings - 1. The top row's points all lie at the zenith, so
            // the cap below uses just the first of them, and a fan to the nadir vertex closes the
            // bottom.
            for (int j = -2; j <= m_rings - 2; ++j) {
                grow->addTriangle(at(next, j + 1), at(next, j), at(i, j));
                grow->addTriangle(at(i, j), at(i, j + 1), at(next, j + 1));
            }
            grow->addTriangle(at(0, m_rings), at(next, m_rings - 1), at(i, m_rings - 1));
            grow->addTriangle(uint32_t(m_domeNadir), at(i, -2), at(next, -2));
        }
    }
    // Replaces the colours set above, including those below the horizon and at the nadir, and
    // creates the dome mesh, which nothing earlier in this method does.
    recolorDome();
}

// Computes the dome colours again for the current sun and rebuilds the mesh. The vertices are
// rewritten in place through m_domeGrid, so buildDome() must have filled it first; the triangles
// stay as they are.
void CSkyClass::recolorDome()
{
    ++m_recolourCount;
    CGeneralVertexGrow* grow = m_vertices[kDome].get();
    CVector4 horizonSum(0.0f, 0.0f, 0.0f, 0.0f);
    for (int j = -2; j <= m_rings; ++j)
        for (int i = 0; i < m_slices; ++i) {
            const float a = float(i) * 2.0f * kPi / float(m_slices);
            const float e = float(j) * (kPi / 2.0f) / float(m_rings);
            // Below the horizon the sky model has no meaning (its view term
            // turns negative): the horizon's colour carries on downwards.
            CVector4 c = getSkyColor(a, std::max(e, 0.0f));
            c.w = m_daylight;
            // The horizon row is summed so that the nadir can take its average, which lets the
            // underside end in a colour that fits the whole ring.
            if (j == 0)
                horizonSum = CVector4(horizonSum.x + c.x, horizonSum.y + c.y, horizonSum.z + c.z, horizonSum.w + c.w);
            const uint32_t colour = packSkyColour(c);
            const size_t slot = size_t((j + 2) * m_slices + i);
            m_domeColours[slot] = colour;
            if (grow && m_domeGrid[slot] >= 0)
                grow->setVertexAt(m_domeGrid[slot], onSphere(a, e), CVector3(0.0f, 1.0f, 0.0f),
                                  CVector2(float(i) / float(m_slices), float(j) / float(m_rings)), colour);
        }
    const float share = 1.0f / float(std::max(m_slices, 1));
    m_nadirColour = packSkyColour(
        CVector4(horizonSum.x * share, horizonSum.y * share, horizonSum.z * share, horizonSum.w * share));
    if (grow && m_domeNadir >= 0)
        grow->setVertexAt(m_domeNadir, onSphere(0.0f, -kPi / 2.0f), CVector3(0.0f, 1.0f, 0.0f), CVector2(0.0f, -1.0f),
                          m_nadirColour);
    replaceMesh(kDome, u"SKYDOME");
}

// Only the clock changes here. The sun follows at the next paint(), and the dome at the next
// recolouring in think().
void CSkyClass::setTimeOfDay(double seconds)
{
    m_timeOfDay = seconds;
    for (const auto& layer : m_cloudLayers)
        layer->invalidateColors();
}

void CSkyClass::setDay(int day)
{
    for (const auto& layer : m_cloudLayers)
        layer->invalidateColors();
    m_day = day;
}

// The dome is recoloured before the clock moves, with the sun angles last set, normally by the
// previous paint().
void CSkyClass::think(double dt)
{
    m_recolourCountdown -= dt;
    if (m_recolourCountdown <= 0.0) {
        // Dividing by the time scale recolours more often when game time runs faster, so the sun
        // moves about equally far between two recolourings.
        m_recolourCountdown = m_recolourPeriod / m_timeScale;
        recolorDome();
        SystemPort* port = getPort();
        // The environment map was made with the old sky colours, so it is marked as out of date
        // along with the dome.
        if (port && port->getRenderMode())
            port->getRenderMode()->invalidateEnvironmentMap();
    }
    // At a time scale of 1, a dt of 1 moves the clock by 60 game seconds, so a full day takes
    // 1440. At most one day is carried over per call.
    double t = m_timeOfDay + dt * 60.0 * m_timeScale;
    if (t >= 86400.0) {
        ++m_day;
        t -= 86400.0;
    }
    m_timeOfDay = t;
    for (const auto& layer : m_cloudLayers)
        layer->think(dt);
}

void CSkyClass::paintElement(Element element, const CMatrix& matrix)
{
    SystemPort* port = getPort();
    BaseMesh* mesh = m_meshes[element].get();
    if (port && mesh)
        port->paintMeshList(port->getStage(), matrix, &mesh, 1, false);
}

// The sun is updated first because the tests and rotations below read its results. The rest is the
// drawing order: stars and moon lie behind the dome, whose alpha follows the daylight, and sun and
// clouds come on top.
void CSkyClass::paint()
{
    updateSunFromClock();
    const CMatrix identity;
    // Close to full daylight the dome is practically opaque and would hide the stars anyway.
    if (m_daylight < 0.999f)
        paintElement(kStars, identity);
    const CMatrix moon = rotationToward(onSphere(m_moonAzimuth, m_moonElevation));
    paintElement(kMoon, moon);
    if (!isHDR())
        paintElement(kMoonGlow, moon);
    // At 0.011 the dome's alpha byte is only 2 of 255, so leaving it out at night makes no visible
    // difference.
    if (m_daylight > 0.011f)
        paintElement(kDome, identity);
    paintElement(kSun, rotationToward(onSphere(m_sunAzimuth, m_sunElevation)));
    for (const auto& layer : m_cloudLayers)
        layer->paint();
}
