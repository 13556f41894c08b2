// Procedural textures: images that compute their own pixels step by step in
// time. CFire is the fire effect of a material layer named "FIREEFFECT": a
// particle and cellular simulation on an 8-bit intensity grid, fed by the
// layer's emitter points and coloured through a 256-entry palette into the
// layer's 32-bit image (bytes B, G, R, A per texel). CDisturbing draws a
// random lightning bolt into its image.
//
// Sizes: the simulation grid addresses rows by a shift, so both sides of the
// image must be powers of two from 1 to 512. Other sizes are refused with one
// log line and the image is left as it was. Random numbers come from the
// project generator (randomUnit/randomInt).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/CacheList.h"
#include "core/QelOB.h"

class CMaterial;
class COneTexture;
class CQelString;

// An emitter point of a material layer, stored with the layer's record. The
// layer keeps them in an owning CCacheList; the fire reads and (with random
// positions) moves them.
class CEPoint : public CQelOB {
public:
    int16_t x = 0;
    int16_t a = 0;
    int16_t y = 0;
    int16_t b = 0;
    int8_t spreadX = 0;
    int8_t spreadY = 0;
    uint8_t value = 0;
    uint8_t kind = 0;
};

// One particle of a fire.
class CEParticle : public CQelOB {
public:
    static constexpr uint8_t FlagJitter = 0x1;
    static constexpr uint8_t FlagVelocityNoise = 0x2;
    static constexpr uint8_t FlagOrbit = 0x20;
    static constexpr int ModeSolid = 0;
    static constexpr int ModeFading = 1;
    static constexpr int ModeFlickering = 3;

    // Index of the spawning emitter in the fire's point list; a particle
    // whose emitter is gone is dropped by the next move step.
    int32_t emitter = 0;
    uint8_t flags = 0;
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float age = 0.0f;
    float maxLife = 0.0f;
    int32_t mode = ModeSolid;
};

// Base of the procedural textures.
class CProcTexture : public CQelOB {
public:
    CProcTexture(COneTexture* owner, CMaterial* material) : m_owner(owner), m_material(material) {}
    ~CProcTexture() override = default;
    CProcTexture(const CProcTexture&) = delete;
    CProcTexture& operator=(const CProcTexture&) = delete;

    // Width and height rounded up by textureSizeFor; keeps the pixel pointer
    // (width x height texels of 4 bytes, owned by the layer).
    virtual void setSize(int width, int height, uint8_t* pixels);
    virtual uint8_t* getPixels() { return m_pixels; }
    // One step of elapsed seconds; the base does nothing.
    virtual void update(float seconds) {}

    COneTexture* getOwner() const { return m_owner; }
    CMaterial* getMaterial() const { return m_material; }
    double getTotalTime() const { return m_totalTime; }
    bool isUpdated() const { return m_updated; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    // True for the sides the grid supports: powers of two from 1 to 512.
    static bool isSupportedSide(int side);

protected:
    COneTexture* m_owner = nullptr;
    CMaterial* m_material = nullptr;
    double m_totalTime = 0.0;
    bool m_updated = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint8_t* m_pixels = nullptr;
};

class CFire : public CProcTexture {
public:
    // Particles kept at most; beyond it the oldest go first.
    static constexpr int MaxParticles = 16384;

    CFire(COneTexture* owner, CMaterial* material);
    ~CFire() override;

    // The fire of a "FIREEFFECT" layer: the description's keys ("Amount",
    // "Damp", "RPS", "Startspeed", "AlphaPal", "Maxlife", "Rotation",
    // "Palette"), sized on the layer's image, emitting from its points (may
    // be null). Null with one log line when the layer has no image or its
    // sides are not supported; the image then stays as it was.
    static std::unique_ptr<CFire> createForLayer(COneTexture* layer, CMaterial* material,
                                                 const CQelString& description, int width, int height,
                                                 uint8_t* pixels, CCacheList* points);

    // Clears the image, sets the row shift and a zero grid, then runs an
    // update of 0 seconds. An unsupported size or a null image is refused
    // with one log line: nothing is touched and updates only count time.
    void setSize(int width, int height, uint8_t* pixels) override;
    void update(float seconds) override;

    // Palette presets ("RED" is the construction value).
    void setPaletteRed();
    void setPaletteGreen();
    void setPaletteBlue();
    void setPaletteAlpha();
    // The first 256 texels of the image, bit for bit; false (palette kept,
    // one log line) when the image holds fewer.
    bool setPaletteImport();
    // Entries 0..254; entry 255 stays.
    void setPaletteFire();

    // Steps of the update, also callable alone.
    void applyDamping();
    void colourise();
    // Every emitter's cell: the current intensity; the phase rule of kind 40;
    // a random share of the current intensity.
    void plotEmitters();
    void plotEmittersPhased();
    void plotEmittersRandom();
    // Emits k particles per particle emitter and writes the cells of the
    // other kinds; moves and draws every particle by dt seconds; blurs the
    // grid in place.
    void emit(int k);
    void moveParticles(float dt);
    void blur();

    // The emitter points (the layer's list; not owned).
    void setPoints(CCacheList* points) { m_points = points; }
    CCacheList* getPoints() const { return m_points; }

    // Grid access with wrapped coordinates (any int).
    uint8_t getCell(int x, int y) const;
    void setCell(int x, int y, uint8_t value);
    bool hasGrid() const { return !m_grid.empty(); }

    uint32_t getPaletteEntry(int i) const { return m_palette[i & 255]; }
    void setPaletteEntry(int i, uint32_t v) { m_palette[i & 255] = v; }
    int getRowShift() const { return m_rowShift; }
    int getParticleCount() const { return m_particles.getCount(); }
    CEParticle* getParticle(int i) const { return static_cast<CEParticle*>(m_particles.get(i)); }
    // Adds a particle to the list (the fire owns it); beyond MaxParticles the
    // oldest are removed.
    void addParticle(CEParticle* p);

    // Settings (description keys).
    bool alphaPalette = false;
    int32_t amount = 10;
    float maxLife = 4.0f;
    uint8_t damping = 0;
    uint8_t currentIntensity = 255;
    bool rotation = false;
    bool randomPositions = false;
    float startSpeed = 32.0f;

private:
    CEPoint* point(int i) const;
    void spawn(int emitterIndex, CEPoint* p, int k, uint8_t flags, int mode, int direction);
    void capParticles();
    void setCellF(double x, double y, double value);

    std::vector<uint8_t> m_grid;
    uint32_t m_palette[256];
    int32_t m_rowShift = 5;
    CCacheList m_particles;
    CCacheList* m_points = nullptr;
    bool m_capReported = false;
};

class CDisturbing : public CProcTexture {
public:
    CDisturbing(COneTexture* owner, CMaterial* material) : CProcTexture(owner, material) {}

    // The base, a scratch buffer of width x height x 4 bytes, then an update
    // of 0 seconds. Unsupported sizes are refused as by the fire.
    void setSize(int width, int height, uint8_t* pixels) override;
    // Clears the image and draws a new opaque blue bolt across its middle row.
    void update(float seconds) override;

private:
    std::vector<uint8_t> m_scratch;
};

// A bolt of five levels of midpoint displacement from (first, height / 2) to
// (last, height / 2) in colour (B, G, R, A in bits 0-7, 8-15, 16-23, 24-31);
// rows outside the image are skipped. Levels whose displacement range is
// empty draw no random number.
void drawLightning(int first, int last, uint32_t colour, int width, int height, uint8_t* texels);
