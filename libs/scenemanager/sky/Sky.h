// The sky of a voxel world and its clock.
//
// CSkyClass models the daylight sky analytically (Perez distribution of
// luminance and chromaticity for a turbidity, converted from CIE xyY to RGB),
// places the sun from the day number and the time of day, and derives from
// the sun's height a daylight factor that fades the dome, dims and colours
// the world's sun light and sets the HDR parameters of the post-processing.
// It draws a dome of coloured vertices, up to 1024 random stars, a moon, a
// moon glow, a sun sprite and a flat cloud sheet (CCloudLayer). Everything
// lies on or inside a sphere of radius 4 around the origin; the world's
// background paint places it around the camera.
//
// The sky reaches its world only through CSkyWorld (below): the system port
// that makes its materials and meshes and paints them, the six shaders of the
// engine, the sun light, the camera position, the underground fade of the
// voxel world, the render settings and the textures.
//
// Clock: one real second is one game minute at time scale 1; a game day lasts
// 24 real minutes. The dome is recoloured at most every 5 real seconds, the
// clouds every tenth paint. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "engine/RetainedScene.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelBitmap;
class IRenderSettings;

namespace scenemanager {
class BaseMesh;
class CGeneralVertexGrow;
class PixelMaterial;
class Shader;
class SystemPort;
} // namespace scenemanager

// The light the sky drives (the world's sun light).
class CSkyLight {
public:
    virtual ~CSkyLight() = default;
    virtual void setDiffuse(const CVector4& colour) = 0;
    virtual CVector4 getDiffuse() const = 0;
    virtual void setAmbient(const CVector4& colour) = 0;
    virtual CVector4 getAmbient() const = 0;
    virtual void setIntensity(float intensity) = 0;
    // The light becomes directional (w = 0) along the direction.
    virtual void setDirection(const CVector3& direction) = 0;
    virtual void setSkyColor(const CVector4& colour) = 0;
    virtual CVector4 getSkyColor() const = 0;
};

// The shaders the sky's materials are made with (the engine's members); a
// null shader gives no material and the element is not built.
struct CSkyShaders {
    scenemanager::Shader* colorShaderAlpha = nullptr;
    scenemanager::Shader* colorShaderAlphaHDR = nullptr;
    scenemanager::Shader* spriteNoZBufferChange = nullptr;
    scenemanager::Shader* spriteNoZBufferChangeHDR = nullptr;
    scenemanager::Shader* spriteNoZBufferChangeColor = nullptr;
    scenemanager::Shader* spriteNoZBufferChangeColorHDR = nullptr;
};

// The six shaders of the engine's members.
class COpenGLEngine;
CSkyShaders skyShadersOf(const COpenGLEngine* engine);

// What the sky needs of its world. Everything may be absent: without a port
// nothing is built or painted, without a sun light no light is set.
class CSkyWorld {
public:
    virtual ~CSkyWorld() = default;
    virtual scenemanager::SystemPort* getSkyPort() = 0;
    virtual CSkyShaders getSkyShaders() = 0;
    virtual CSkyLight* getSkyLight() = 0;
    virtual CVector3 getCameraPosition() { return CVector3(0.0f, 0.0f, 0.0f); }
    // 1 above ground; the voxel world fades the sun light underground.
    virtual float getUndergroundFade(const CVector3& /*position*/) { return 1.0f; }
    // "Render_HDR_Brightness" and "Render_HDR_Colorfullness" come from here.
    virtual const IRenderSettings* getRenderSettings() { return nullptr; }
    // The texture of the file (null when missing); the sky holds a reference
    // for as long as it lives. The default loads it through the OpenGL
    // resource controller's cache of plain images (load mode 1).
    virtual CQelBitmap* loadSkyBitmap(const CQelString& name);
    // The colour image combined with the alpha image (null when either is
    // missing); the sky switches its compression off. The default loads the
    // pair through the cache of images with an alpha file (load mode 2).
    virtual CQelBitmap* loadSkyBitmapWithAlpha(const CQelString& rgb, const CQelString& alpha);
    // The moon picture of the sky bitmap document ("hud/sky.png" described by
    // "hud/sky.xml", object "MOON"): the image (held as above) and the
    // texture rectangle (left u, top v, right u, bottom v). The default reads
    // the layout through the mounted file system and the image through
    // loadSkyBitmap; without the layout, its object or the image: no image
    // and the whole rectangle.
    virtual CQelBitmap* loadMoonBitmap(CVector4& rectangle);
};

class CSkyClass;

class CCloudLayer : public ReferenceQelOB {
public:
    // Builds the 10 x 10 grid at the height with the material (may be null:
    // nothing is built) and colours it white.
    CCloudLayer(CSkyClass* sky, scenemanager::PixelMaterial* material, float height, float halfSizeX,
                float halfSizeZ, const CVector4& textureRect);
    ~CCloudLayer() override;

    virtual void think(double dt);
    // Recolours with the daylight every tenth paint (the first paint after
    // invalidateColors), then draws.
    virtual void paint();
    virtual void invalidateColors() { m_countdown = 0; }

    // Alpha 0 outside the radius, 255 inside half of it, a ramp between;
    // replaces the mesh "CLOUD".
    void colorize(const CVector4& colour, float radius);

    int getCountdown() const { return m_countdown; }
    int getColorizeCount() const { return m_colorizeCount; }
    const std::vector<uint32_t>& getPointColours() const { return m_colours; }
    scenemanager::BaseMesh* getMesh() const;

private:
    CSkyClass* m_sky;
    float m_height;
    float m_halfSize[2];
    CVector4 m_textureRect;
    qel_refptr<scenemanager::CGeneralVertexGrow> m_vertices;
    std::vector<qel_refptr<scenemanager::BaseMesh>> m_meshes;
    std::vector<uint32_t> m_colours;
    int m_countdown = 0;
    int m_colorizeCount = 0;
};

class CSkyClass : public ReferenceQelOB {
public:
    static constexpr int kStarCount = 1024;

    // Builds the materials, the cloud layer, the sun model (turbidity 2 at
    // azimuth and elevation 0), the celestial sprites and the dome.
    CSkyClass(CSkyWorld* world, int slices, int rings);
    ~CSkyClass() override;

    // Clock and dome refresh; dt in real seconds.
    void think(double dt);
    // Follows the clock with the sun, then stars (night), moon (and its glow
    // without HDR), dome (day), sun and clouds.
    void paint();

    void setSun(float turbidity, float azimuth, float elevation);
    // RGBA colour of the sky in a direction. Every channel is finite.
    CVector4 getSkyColor(float azimuth, float elevation);
    CVector3 getSunPosition() const;
    float getSunIntensity() const { return m_sunIntensity; }
    const float* getHDRParameters() const { return m_hdrParameters; }
    float getDaylight() const { return m_daylight; }
    float getSunAzimuth() const { return m_sunAzimuth; }
    float getSunElevation() const { return m_sunElevation; }

    // Places the sun for the day and the time of day.
    void updateSunFromClock();
    void buildDome();
    void recolorDome();

    void setTimeOfDay(double seconds);
    double getTimeOfDay() const { return m_timeOfDay; }
    void setDay(int day);
    int getDay() const { return m_day; }
    float toGameSeconds(double realSeconds) const { return float(realSeconds * 60.0 * m_timeScale); }
    void setTimeScale(double scale) { m_timeScale = scale; }
    double getTimeScale() const { return m_timeScale; }

    CSkyWorld* getWorld() const { return m_world; }
    // The port the sky's materials and meshes were built on, while it exists
    // and its world still paints through it; null otherwise (the sky then
    // builds and paints nothing). The sky keeps that port's handle (the one
    // of its retained scene, emptied first when the port goes), never only
    // its address.
    scenemanager::SystemPort* getPort() const;
    bool isHDR() const;
    const std::vector<qel_refptr<CCloudLayer>>& getCloudLayers() const { return m_cloudLayers; }

    // The dome grid: (rings + 3) rows (j = -2 .. rings) by slices columns,
    // closed below its lowest ring at the nadir. Below the horizon every
    // point takes the horizon's colour of its azimuth (the nadir their mean),
    // so that where the ground ends (the edge of a small world, a cliff) the
    // view fades into haze, not into the black behind the sky.
    int getSlices() const { return m_slices; }
    int getRings() const { return m_rings; }
    // The packed colour (bytes R, G, B, A) of the grid point; 0 outside.
    uint32_t getDomeColour(int i, int j) const;
    uint32_t getNadirColour() const { return m_nadirColour; }
    int getDomeRecolourCount() const { return m_recolourCount; }

    // The materials (null without port or shader) and meshes of the elements.
    enum Element { kDome, kStars, kSun, kMoon, kMoonGlow, kClouds, kElementCount };
    scenemanager::PixelMaterial* getMaterial(Element element) const { return m_materials[element].get(); }
    scenemanager::BaseMesh* getMesh(Element element) const;
    int getStarsMade() const { return m_starsMade; }

private:
    void createMaterials();
    void buildSprites();
    void buildStars();
    void addSphereSprite(scenemanager::CGeneralVertexGrow& grow, float azimuth, float elevation, float halfW,
                         float halfH, float rotation, const CVector4& rect);
    void replaceMesh(Element element, const char16_t* name);
    void paintElement(Element element, const CMatrix& matrix);
    float perez(const float* c, float cosTheta, float gamma, float cosGamma) const;

    CSkyWorld* m_world;
    scenemanager::SystemPort* m_port = nullptr;
    qel_refptr<CRetainedSceneHandle> m_portHandle;
    float m_xCoeff[5] = {};
    float m_yCoeff[5] = {};
    float m_YCoeff[5] = {};
    float m_zenithX = 0.0f;
    float m_zenithY = 0.0f;
    float m_zenithLuminance = 0.0f;
    int m_slices;
    int m_rings;
    float m_moonAzimuth = 1.0471976f;
    float m_moonElevation = 1.0471976f;
    float m_sunAzimuth = 0.0f;
    float m_sunElevation = 0.0f;
    float m_evalSunAngle = 0.0f;
    float m_evalSunAzimuth = 0.0f;
    float m_evalCosSunAngle = 1.0f;
    float m_daylight = 1.0f;
    float m_sunIntensity = 1.0f;
    double m_timeScale = 1.0;
    double m_recolourPeriod = 5.0;
    qel_refptr<scenemanager::BaseMesh> m_meshes[kElementCount];
    qel_refptr<scenemanager::CGeneralVertexGrow> m_vertices[kElementCount];
    qel_refptr<scenemanager::PixelMaterial> m_materials[kElementCount];
    qel_refptr<CQelBitmap> m_bitmaps[kElementCount];
    CVector4 m_moonRect{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<qel_refptr<CCloudLayer>> m_cloudLayers;
    std::vector<int> m_domeGrid;
    std::vector<uint32_t> m_domeColours;
    // The vertex that closes the dome below its lowest ring, and its colour.
    int m_domeNadir = -1;
    uint32_t m_nadirColour = 0;
    double m_recolourCountdown = 0.0;
    double m_timeOfDay = 28800.0;
    int m_day = 180;
    int m_starsMade = 0;
    int m_recolourCount = 0;
    float m_hdrParameters[4] = {1.0f, 0.0f, 1.0f, 0.5f};
};

// Bytes R, G, B, A of the colour (x 255, truncated): channels clamped to
// [0, 1], a non-finite channel packs as 0.
uint32_t packSkyColour(const CVector4& colour);
