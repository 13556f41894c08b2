// The sky of a running world as the game layer starts it: the hook through
// which the game, when it starts a voxel world, makes the world's sky.
//
// createWorldSky makes a CSkyClass over the world (dome of 32 slices and 16
// rings), hands it to the world (its think advances the sky's clock, its
// background paint draws it) and, when the world's scene manager renders
// with the deferred render mode, makes it that mode's sun source: the sun
// colour and ambient light of the shading come from the world's main light,
// the final HDR stage's sky values from the sky. The sky's images are loaded
// where the sky looks for them ("hud/sky.png" with "hud/sky.xml",
// "hud/star.png", "hud/moonglow.png", "hud/cloudrgb.png" with
// "hud/cloud.png"); a missing one leaves its element out (one log line).
//
// Main thread only.
#pragma once

#include "core/RefPtr.h"
#include "engine/DeferredRenderMode.h"
#include "scenegraph/World.h"
#include "sky/Sky.h"

class CWorldSkyOfSky : public CWorldSky, public IDeferredSunSource {
public:
    // Builds the sky over the world (not owned; it outlives this object).
    explicit CWorldSkyOfSky(CWorld* world, int slices = 32, int rings = 16);
    // Leaves the deferred mode's sun source when it is still this one.
    ~CWorldSkyOfSky() override;

    void update(double dt) override;
    void paint() override;

    // The world's main light: its sky colour and ambient colour; false
    // without a main light.
    bool getSunColours(CVector4& skyColour, CVector4& ambient) const override;
    // The sky's four HDR parameters.
    bool getSkyHDR(CVector4& values) const override;

    CSkyClass* getSkyClass() const { return m_sky.get(); }
    // Makes this the sun source of the deferred render mode the world's scene
    // manager renders with; false when it renders otherwise.
    bool attachToRenderMode();

private:
    CWorld* m_world;
    qel_refptr<CSkyClass> m_sky;
    qel_refptr<DeferredRenderMode> m_deferred;
};

// Makes the sky of the world, sets it as the world's sky and attaches it to
// the deferred render mode when there is one. Answers the sky (the world
// holds it).
CWorldSkyOfSky* createWorldSky(CWorld* world);
