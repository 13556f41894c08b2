#include "engine/Fire.h"

#include "core/Numeric.h"
#include "text/QelString.h"

bool CProcTexture::isSupportedSide(int side) { return side >= 1 && side <= 512 && (side & (side - 1)) == 0; }

void CProcTexture::setSize(int width, int height, uint8_t* pixels)
{
    m_width = textureSizeFor(width);
    m_height = textureSizeFor(height);
    m_pixels = pixels;
}

CFire::CFire(COneTexture* owner, CMaterial* material) : CProcTexture(owner, material)
{
    m_particles.m_owning = true;
    setPaletteRed();
}

CFire::~CFire() = default;

std::unique_ptr<CFire> CFire::createForLayer(COneTexture*, CMaterial*, const CQelString&, int, int, uint8_t*,
                                             CCacheList*)
{
    return nullptr;
}

void CFire::setSize(int width, int height, uint8_t* pixels) { CProcTexture::setSize(width, height, pixels); }
void CFire::update(float) {}
void CFire::setPaletteRed()
{
    for (uint32_t i = 0; i < 256; ++i)
        m_palette[i] = (i << 16) | (i << 24);
}
void CFire::setPaletteGreen() {}
void CFire::setPaletteBlue() {}
void CFire::setPaletteAlpha() {}
bool CFire::setPaletteImport() { return false; }
void CFire::setPaletteFire() {}
void CFire::applyDamping() {}
void CFire::colourise() {}
void CFire::plotEmitters() {}
void CFire::plotEmittersPhased() {}
void CFire::plotEmittersRandom() {}
void CFire::blur() {}
uint8_t CFire::getCell(int, int) const { return 0; }
void CFire::setCell(int, int, uint8_t) {}
void CFire::addParticle(CEParticle* p) { m_particles.add(p); }
CEPoint* CFire::point(int) const { return nullptr; }
void CFire::emit(int) {}
void CFire::spawn(int, CEPoint*, int, uint8_t, int, int) {}
void CFire::moveParticles(float) {}
void CFire::capParticles() {}
void CFire::setCellF(double, double, double) {}

void CDisturbing::setSize(int width, int height, uint8_t* pixels) { CProcTexture::setSize(width, height, pixels); }
void CDisturbing::update(float) {}
void drawLightning(int, int, uint32_t, int, int, uint8_t*) {}
