/*
 * Animates two procedural textures, a fire and a lightning bolt, straight into a caller's image of
 * 4 bytes per texel. The fire keeps a grid of one-byte intensities; each update damps it, lets
 * emitters plot cells or spawn particles, moves and plots the particles, blurs the grid and turns
 * it into texels through a 256-entry palette. A successful setSize must come first, since it
 * supplies the image and sizes the buffers, and it draws a first frame itself. The bolt carries no
 * picture over: each update clears the image and draws a new random path.
 */
#include "engine/Fire.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/Numeric.h"
#include "math/Numeric.h"
#include "text/NumberFormat.h"
#include "text/QelString.h"
#include "text/TextFile.h"

namespace {

// A simulation value as an int: truncated, with NaN as 0 and the rest held
// within +-(2^31 - 2), so neither the conversion nor a negation or an
// increment of the result can overflow.
int truncToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483646.0)
        return 2147483646;
    if (v <= -2147483646.0)
        return -2147483646;
    return static_cast<int>(v);
}

// A cell value: truncated, then its low byte.
uint8_t toCellByte(double v) { return static_cast<uint8_t>(static_cast<uint32_t>(truncToInt(v))); }

// True modulo into 0 .. size - 1 for any coordinate.
int wrap(int v, int size)
{
    // The remainder takes the sign of v: -1 % 64 is -1, which becomes 63.
    const int r = v % size;
    return r < 0 ? r + size : r;
}

// Lowest byte first on any host, so palette bits 16 to 23 land in byte 2 and the alpha bits in
// byte 3.
void storeTexel(uint8_t* texel, uint32_t v)
{
    texel[0] = static_cast<uint8_t>(v);
    texel[1] = static_cast<uint8_t>(v >> 8);
    texel[2] = static_cast<uint8_t>(v >> 16);
    texel[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t loadTexel(const uint8_t* texel)
{
    return static_cast<uint32_t>(texel[0]) | (static_cast<uint32_t>(texel[1]) << 8) |
           (static_cast<uint32_t>(texel[2]) << 16) | (static_cast<uint32_t>(texel[3]) << 24);
}

void logRefusedSize(const char* who, int width, int height)
{
    qelLogLine(std::string(who) + ": image " + std::to_string(width) + " x " + std::to_string(height) +
               " refused (sides must be powers of two from 1 to 512)");
}

CQelString keyValue(const CQelString& text, const char16_t* key, const char16_t* fallback)
{
    CQelString out;
    getKeyValue(text, key, out, fallback);
    return out;
}

bool isOne(const CQelString& s) { return s == CQelString(u"1"); }

} // namespace

bool CProcTexture::isSupportedSide(int side) { return side >= 1 && side <= 512 && (side & (side - 1)) == 0; }

void CProcTexture::setSize(int width, int height, uint8_t* pixels)
{
    m_width = textureSizeFor(width);
    m_height = textureSizeFor(height);
    m_pixels = pixels;
}

// ---------------------------------------------------------------------------

CFire::CFire(COneTexture* owner, CMaterial* material) : CProcTexture(owner, material)
{
    m_particles.m_owning = true;
    m_particles.m_growStep = 1024;
    setPaletteRed();
}

CFire::~CFire() = default;

std::unique_ptr<CFire> CFire::createForLayer(COneTexture* layer, CMaterial* material, const CQelString& description,
                                             int width, int height, uint8_t* pixels, CCacheList* points)
{
    if (!pixels) {
        qelLogLine("CFire: a FIREEFFECT layer without an image makes no fire");
        return nullptr;
    }
    if (!isSupportedSide(width) || !isSupportedSide(height)) {
        logRefusedSize("CFire", width, height);
        return nullptr;
    }
    auto fire = std::make_unique<CFire>(layer, material);
    // Points and settings go in before setSize, whose first update already uses them.
    fire->setPoints(points);
    fire->amount = toInt(keyValue(description, u"Amount", u"10"));
    // Keeps the low byte: 300 becomes 44 and -1 becomes 255.
    fire->damping = static_cast<uint8_t>(static_cast<uint32_t>(toInt(keyValue(description, u"Damp", u"0"))));
    fire->randomPositions = isOne(keyValue(description, u"RPS", u"0"));
    fire->startSpeed = static_cast<float>(toInt(keyValue(description, u"Startspeed", u"32")));
    fire->alphaPalette = isOne(keyValue(description, u"AlphaPal", u"0"));
    fire->maxLife = static_cast<float>(toDouble(keyValue(description, u"Maxlife", u"4")));
    fire->rotation = isOne(keyValue(description, u"Rotation", u"0"));
    fire->setSize(width, height, pixels);

    // An unknown name keeps the constructor's red palette.
    const CQelString palette = keyValue(description, u"Palette", u"RED");
    if (palette == CQelString(u"RED"))
        fire->setPaletteRed();
    if (palette == CQelString(u"GREEN"))
        fire->setPaletteGreen();
    if (palette == CQelString(u"BLUE"))
        fire->setPaletteBlue();
    if (palette == CQelString(u"ALPHA"))
        fire->setPaletteAlpha();
    if (palette == CQelString(u"IMPORT"))
        fire->setPaletteImport();
    if (palette == CQelString(u"FIRE"))
        fire->setPaletteFire();
    return fire;
}

// The image must hold width * height * 4 bytes and stay alive while updates run, as only the
// pointer is kept. A refused call changes nothing, so an earlier size stays in force.
void CFire::setSize(int width, int height, uint8_t* pixels)
{
    if (!pixels || !isSupportedSide(width) || !isSupportedSide(height)) {
        logRefusedSize("CFire", width, height);
        return;
    }
    CProcTexture::setSize(width, height, pixels);
    std::memset(pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    int shift = 0;
    // The shift has to match m_width, for getCell and setCell find a row by y << shift and blur by
    // y * m_width. Width 64 gives 6.
    while ((1 << shift) < width)
        ++shift;
    m_rowShift = shift;
    m_grid.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    update(0.0f);
}

// Intensity goes into both red and alpha, so dark cells are also transparent: entry 128 is
// 0x80800000.
void CFire::setPaletteRed()
{
    for (uint32_t i = 0; i < 256; ++i)
        m_palette[i] = (i << 16) | (i << 24);
}

void CFire::setPaletteGreen()
{
    for (uint32_t i = 0; i < 256; ++i)
        m_palette[i] = (i << 8) | (i << 24);
}

void CFire::setPaletteBlue()
{
    for (uint32_t i = 0; i < 256; ++i)
        m_palette[i] = i | (i << 24);
}

void CFire::setPaletteAlpha()
{
    for (uint32_t i = 0; i < 256; ++i)
        m_palette[i] = i << 24;
}

bool CFire::setPaletteImport()
{
    if (!m_pixels || static_cast<int64_t>(m_width) * m_height < 256) {
        qelLogLine("CFire: IMPORT needs an image of at least 256 texels; the palette is kept");
        return false;
    }
    for (int i = 0; i < 256; ++i)
        m_palette[i] = loadTexel(m_pixels + 4 * i);
    return true;
}

void CFire::setPaletteFire()
{
    for (uint32_t i = 0; i < 64; ++i)
        m_palette[i] = i << 24;
    // Red and green climb together by 2 a step from entry 64; green stops at 212 from entry 169
    // and red at 252 from entry 189.
    for (uint32_t i = 64; i < 255; ++i) {
        const uint32_t g = std::min<uint32_t>(2 * (i - 63), 212);
        const uint32_t r = std::min<uint32_t>(2 * (i - 63), 252);
        m_palette[i] = (g << 8) | (r << 16) | (i << 24);
    }
}

// Coordinates wrap at each edge: on a 64 x 64 grid, (-1, 64) reads column 63 of row 0.
uint8_t CFire::getCell(int x, int y) const
{
    if (m_grid.empty())
        return 0;
    return m_grid[(static_cast<size_t>(wrap(y, m_height)) << m_rowShift) + static_cast<size_t>(wrap(x, m_width))];
}

void CFire::setCell(int x, int y, uint8_t value)
{
    if (m_grid.empty())
        return;
    m_grid[(static_cast<size_t>(wrap(y, m_height)) << m_rowShift) + static_cast<size_t>(wrap(x, m_width))] = value;
}

// Coordinates truncate towards zero, so -0.5 falls in cell 0. The value keeps its low byte and
// does not saturate: 300 is stored as 44.
void CFire::setCellF(double x, double y, double value) { setCell(truncToInt(x), truncToInt(y), toCellByte(value)); }

// Null for an index outside the list or an object of another class, so callers must test the
// result.
CEPoint* CFire::point(int i) const
{
    if (!m_points || i < 0 || i >= m_points->getCount())
        return nullptr;
    return dynamic_cast<CEPoint*>(m_points->get(i));
}

void CFire::addParticle(CEParticle* p)
{
    m_particles.add(p);
    capParticles();
}

void CFire::applyDamping()
{
    if (damping == 0)
        return;
    for (uint8_t& c : m_grid) {
        // With rotation the byte wraps and dark cells turn bright: 5 - 10 gives 251. Without it
        // the cell stops at 0.
        if (rotation)
            c = static_cast<uint8_t>(c - damping);
        else
            c = c > damping ? static_cast<uint8_t>(c - damping) : 0;
    }
}

void CFire::colourise()
{
    if (!m_pixels || m_grid.empty())
        return;
    const size_t n = m_grid.size();
    for (size_t i = 0; i < n; ++i) {
        uint8_t* texel = m_pixels + 4 * i;
        const uint32_t entry = m_palette[m_grid[i]];
        if (alphaPalette)
            texel[3] = static_cast<uint8_t>(entry >> 24);
        else
            storeTexel(texel, entry);
    }
}

void CFire::plotEmitters()
{
    const int n = m_points ? m_points->getCount() : 0;
    for (int i = 0; i < n; ++i)
        if (CEPoint* p = point(i))
            setCell(p->x, p->y, currentIntensity);
}

void CFire::plotEmittersPhased()
{
    const int n = m_points ? m_points->getCount() : 0;
    // A sawtooth with a period of 2 seconds, each emitter 0.25 s ahead of the one before. At time
    // 3 the first has s = 1.5 and gets half of currentIntensity; the second has s = 1.625 and gets
    // 0.625 of it.
    double c = m_totalTime;
    for (int i = 0; i < n; ++i) {
        if (CEPoint* p = point(i)) {
            const double s = c / 2.0;
            setCellF(p->x, p->y, currentIntensity * (s - std::trunc(s)));
            c += 0.25;
        }
    }
}

void CFire::plotEmittersRandom()
{
    const int n = m_points ? m_points->getCount() : 0;
    for (int i = 0; i < n; ++i)
        if (CEPoint* p = point(i))
            setCellF(p->x, p->y, randomUnit() * currentIntensity);
}

// Works in place, so the cells above and to the left are mostly blurred already when read;
// changing the scan order changes the picture. The weights 4, 2 and 1 add up to 16, so the sum is
// at most 16 * 255 and the result fits a byte. Rounding down lets faint cells die out: a lone 3
// gives 12 / 16 = 0.
void CFire::blur()
{
    if (m_grid.empty())
        return;
    const int w = m_width;
    const int h = m_height;
    uint8_t* g = m_grid.data();
    for (int y = 0; y < h; ++y) {
        const int up = (y == 0 ? h - 1 : y - 1) * w;
        const int row = y * w;
        const int down = (y == h - 1 ? 0 : y + 1) * w;
        for (int x = 0; x < w; ++x) {
            const int l = x == 0 ? w - 1 : x - 1;
            const int r = x == w - 1 ? 0 : x + 1;
            const int sum = 4 * g[row + x] + 2 * (g[up + x] + g[down + x] + g[row + l] + g[row + r]) + g[up + l] +
                            g[up + r] + g[down + l] + g[down + r];
            g[row + x] = static_cast<uint8_t>(sum / 16);
        }
    }
}

// Appends k particles without applying the cap, which is left to the caller. Direction 0 scatters
// both axes. Directions 1 to 4 move along y and 5 to 8 along x at the fixed speed b, odd numbers
// towards the negative side, with a random sideways part from a that 3, 4, 7 and 8 halve.
void CFire::spawn(int emitterIndex, CEPoint* p, int k, uint8_t flags, int mode, int direction)
{
    for (int i = 0; i < k; ++i) {
        auto* q = new CEParticle;
        q->emitter = emitterIndex;
        q->maxLife = maxLife;
        q->x = static_cast<float>(p->x + (0.5f - randomUnit()) * p->spreadX);
        q->y = static_cast<float>(p->y + (0.5f - randomUnit()) * p->spreadY);
        float a = p->a;
        float b = p->b;
        // A point without speeds of its own takes startSpeed on both axes, cut to a whole number.
        if (p->a == 0 && p->b == 0)
            a = b = static_cast<float>(truncToInt(startSpeed));
        if (direction == 0) {
            q->vx = (0.5f - randomUnit()) * a;
            q->vy = (0.5f - randomUnit()) * b;
        } else {
            const float r = 0.5f - randomUnit();
            switch (direction) {
            case 1: q->vx = a * r; q->vy = -b; break;
            case 2: q->vx = a * r; q->vy = b; break;
            case 3: q->vx = a * r / 2; q->vy = -b; break;
            case 4: q->vx = a * r / 2; q->vy = b; break;
            case 5: q->vy = a * r; q->vx = -b; break;
            case 6: q->vy = a * r; q->vx = b; break;
            case 7: q->vy = a * r / 2; q->vx = -b; break;
            default: q->vy = a * r / 2; q->vx = b; break;
            }
        }
        q->flags = flags;
        q->mode = mode;
        m_particles.add(q);
        // Moves the emitter itself, so the next particle starts elsewhere.
        if (randomPositions) {
            p->x = static_cast<int16_t>(randomInt(m_width));
            p->y = static_cast<int16_t>(randomInt(m_height));
        }
    }
}

void CFire::emit(int k)
{
    const int n = m_points ? m_points->getCount() : 0;
    const double t = m_totalTime;
    double c = t;
    for (int i = 0; i < n; ++i) {
        CEPoint* p = point(i);
        if (!p)
            continue;
        if (randomPositions) {
            p->x = static_cast<int16_t>(randomInt(m_width));
            p->y = static_cast<int16_t>(randomInt(m_height));
        }
        const int kind = p->kind;
        const double v = p->value;
        // The value as a signed byte, so 200 counts as -56; kinds 36 and 37 use it.
        const double sv = static_cast<int8_t>(p->value);
        const double sx = p->spreadX;
        const double sy = p->spreadY;
        // The remainder picks the motion and the group of three the mode: kind 7 jitters (7 % 3 =
        // 1) and flickers (7 >= 6).
        if (kind <= 8) {
            uint8_t flags = 0;
            if (kind % 3 == 1)
                flags = CEParticle::FlagJitter;
            else if (kind % 3 == 2)
                flags = CEParticle::FlagVelocityNoise;
            const int mode = kind >= 6 ? CEParticle::ModeFlickering
                             : kind >= 3 ? CEParticle::ModeFading
                                         : CEParticle::ModeSolid;
            spawn(i, p, k, flags, mode, 0);
        } else if (kind <= 11) {
            const int mode = kind == 10 ? CEParticle::ModeFading
                             : kind == 11 ? CEParticle::ModeFlickering
                                          : CEParticle::ModeSolid;
            spawn(i, p, k, CEParticle::FlagOrbit, mode, 0);
        } else if (kind <= 35) {
            // Three modes for each of eight directions: kind 16 gives (16 - 12) % 3 = 1, fading,
            // and 4 / 3 + 1 = direction 2.
            const int mode = (kind - 12) % 3 == 1   ? CEParticle::ModeFading
                             : (kind - 12) % 3 == 2 ? CEParticle::ModeFlickering
                                                    : CEParticle::ModeSolid;
            spawn(i, p, k, 0, mode, (kind - 12) / 3 + 1);
        } else {
            // Apart from 47, the kinds handled here plot at most one cell per update and make no
            // particles, so k does not affect them.
            switch (kind) {
            case 36: setCellF(p->x, p->y, randomUnit() * sv); break;
            case 37: setCellF(p->x, p->y, sv * std::sin(t)); break;
            case 38: setCell(p->x, p->y, p->value); break;
            case 39:
                // Plots while the fraction of the second is above 0.25: at 1.1 s the left side is
                // 0.2 and nothing is written, at 1.3 s it is 0.6.
                if (2 * t - 2 * std::trunc(t) > 0.5)
                    setCell(p->x, p->y, p->value);
                break;
            case 40: {
                const double s = c / 2.0;
                setCellF(p->x, p->y, currentIntensity * (s - std::trunc(s)));
                c += 0.25;
                break;
            }
            case 41: {
                const double r1 = randomUnit();
                const double r2 = randomUnit();
                setCellF(p->x + (0.5 - r2) * sx, p->y + (0.5 - r1) * sy, v);
                break;
            }
            // (sin + 1) / 2 runs from 0 to 1, so the cell sweeps between y and y + sy. The other
            // spread acts as the speed here, not as a width.
            case 42: setCellF(p->x, p->y + sy * (std::sin(sx * t / 10) + 1) / 2, v); break;
            case 43: setCellF(p->x + sx * (std::sin(sy * t / 10) + 1) / 2, p->y, v); break;
            case 44: setCellF(p->x + p->a * t / 10, p->y + sy * (std::sin(sx * t / 10) + 1) / 2, v); break;
            case 45: setCellF(p->x + sx * (std::sin(sy * t / 10) + 1) / 2, p->y + p->b * t / 10, v); break;
            case 47: {
                // Relies on spawn only appending: the new particles start at this index, and their
                // velocities are replaced by a steady vy and a small vx, within 1 of zero for
                // startSpeed 32.
                const int first = m_particles.getCount();
                spawn(i, p, k, 0, CEParticle::ModeFading, 0);
                for (int j = first; j < m_particles.getCount(); ++j) {
                    auto* q = static_cast<CEParticle*>(m_particles.get(j));
                    q->vx = (0.5f - randomUnit()) * startSpeed / 16;
                    q->vy = startSpeed;
                }
                break;
            }
            case 52:
                setCellF(p->x + sx * std::cos(p->a * t / 10) / 2, p->y + sy * std::sin(p->b * t / 10) / 2, v);
                break;
            default: break;
            }
        }
    }
    // Once for all emitters: the oldest go first either way, and the list is
    // packed once rather than after every emitter.
    capParticles();
}

// New particles are appended, so the oldest sit at the front: with 3 too many, items 0 to 2 go.
// pack then closes the gaps that releaseItem leaves.
void CFire::capParticles()
{
    const int excess = m_particles.getCount() - MaxParticles;
    if (excess <= 0)
        return;
    if (!m_capReported) {
        qelLogLine("CFire: more than " + std::to_string(MaxParticles) +
                   " particles; the oldest are removed from now on");
        m_capReported = true;
    }
    for (int i = 0; i < excess; ++i)
        m_particles.releaseItem(&m_particles.m_items[i]);
    m_particles.pack();
}

void CFire::moveParticles(float dt)
{
    const int n = m_particles.getCount();
    // Packing waits until the loop is over, so the indices stay put while it runs.
    bool emptied = false;
    for (int i = 0; i < n; ++i) {
        auto* q = static_cast<CEParticle*>(m_particles.get(i));
        CEPoint* e = point(q->emitter);
        // Motion and intensity depend on the emitter, so a particle whose point can no longer be
        // found goes too.
        if (!e) {
            m_particles.releaseItem(&m_particles.m_items[i]);
            emptied = true;
            continue;
        }
        currentIntensity = e->value;
        if (q->flags & CEParticle::FlagOrbit) {
            // The velocity is at right angles to the offset from the emitter and grows with it, so
            // the particle circles: offset (3, 0) gives (0, 3).
            q->vx = static_cast<float>(-truncToInt(q->y - e->y));
            q->vy = static_cast<float>(truncToInt(q->x - e->x));
        }
        q->x += dt * q->vx;
        q->y += dt * q->vy;
        if (q->flags & CEParticle::FlagJitter) {
            q->x += 1.0f - 2.0f * randomUnit();
            q->y += 1.0f - 2.0f * randomUnit();
        }
        if (q->flags & CEParticle::FlagVelocityNoise) {
            q->vx += 2.0f - 4.0f * randomUnit();
            q->vy += 2.0f - 4.0f * randomUnit();
        }
        const int cx = truncToInt(q->x);
        const int cy = truncToInt(q->y);
        // Fades linearly with age: intensity 200 at age 1 of 4 gives 150. A maxLife of 0 would
        // divide by zero, so such a particle is plotted at full intensity instead.
        if (q->mode == CEParticle::ModeFading && q->maxLife != 0.0f)
            setCell(cx, cy, toCellByte(static_cast<double>(currentIntensity) * (q->maxLife - q->age) / q->maxLife));
        else if (q->mode == CEParticle::ModeFlickering)
            setCell(cx, cy, toCellByte(randomUnit() * currentIntensity));
        else
            setCell(cx, cy, currentIntensity);
        // Ageing comes after plotting, so a new particle is first drawn at age 0. With maxLife 0
        // or less it does not age and leaves only through the cap or the loss of its emitter.
        if (q->maxLife > 0.0f) {
            q->age += dt;
            if (q->age > q->maxLife) {
                m_particles.releaseItem(&m_particles.m_items[i]);
                emptied = true;
            }
        }
    }
    if (emptied)
        m_particles.pack();
}

void CFire::update(float seconds)
{
    m_updated = true;
    m_totalTime += seconds;
    if (m_grid.empty())
        return;
    // amount is particles per second for each emitter. The fraction becomes the chance of one
    // more: amount 10 over 0.27 s gives n = 2.7, so k is 2, or 3 in about 70 percent of such
    // updates. Low rates thus still emit when frames are short.
    const double n = static_cast<double>(amount) * seconds;
    int k = truncToInt(n);
    // The order matters: damping dims what earlier frames left, new cells are then plotted over
    // it, and blur spreads them before colourise writes the image.
    applyDamping();
    const float r = randomUnit();
    if (r < n - k)
        k += 1;
    // Spawns beyond the cap would only push out the particles of this same
    // update, so one update spawns at most MaxParticles in all.
    int spawning = 0;
    for (int i = 0, n = m_points ? m_points->getCount() : 0; i < n; ++i)
        if (const CEPoint* p = point(i))
            spawning += p->kind <= 35 || p->kind == 47;
    // k counts per emitter, so the cap is divided among those that spawn; max keeps the divisor
    // from being 0 when none does.
    emit(std::min(k, MaxParticles / std::max(spawning, 1)));
    moveParticles(seconds);
    blur();
    colourise();
}

// ---------------------------------------------------------------------------

void CDisturbing::setSize(int width, int height, uint8_t* pixels)
{
    if (!pixels || !isSupportedSide(width) || !isSupportedSide(height)) {
        logRefusedSize("CDisturbing", width, height);
        return;
    }
    CProcTexture::setSize(width, height, pixels);
    // update does nothing while the scratch is empty, so it must be filled before the call below.
    m_scratch.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4, 0);
    update(0.0f);
}

void CDisturbing::update(float seconds)
{
    m_totalTime += seconds;
    m_updated = true;
    if (!m_pixels || m_scratch.empty())
        return;
    std::memset(m_pixels, 0, static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4);
    drawLightning(0, m_width - 1, 0xFF0000FFu, m_width, m_height, m_pixels);
}

namespace {

// Midpoint displacement: shifts the middle of the line up or down by a random amount of up to
// about half the displacement, then treats both halves alike with the displacement halved, until
// levels runs out. Large bends come first and smaller ones refine them.
void boltSegment(int x0, int y0, int x1, int y1, int displacement, int levels, uint32_t colour, int width, int height,
                 uint8_t* texels)
{
    if (levels == 0) {
        // x1 is excluded, so neighbouring segments do not draw their shared column twice. When x0
        // equals x1 the loop does not run and the division by zero is not reached.
        for (int x = x0; x < x1; ++x) {
            const int y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
            // The shifts can carry the path outside the image, where nothing may be written.
            if (y >= 0 && y < height && x >= 0 && x < width)
                storeTexel(texels + 4 * (static_cast<size_t>(x) + static_cast<size_t>(width) * y), colour);
        }
        return;
    }
    const int xm = x0 + (x1 - x0) / 2;
    const int e = displacement > 0 ? randomInt(displacement) : 0;
    const int d = displacement / 2;
    const int ym = y0 + (y1 - y0) / 2 + d - e;
    boltSegment(x0, y0, xm, ym, d, levels - 1, colour, width, height, texels);
    boltSegment(xm, ym, x1, y1, d, levels - 1, colour, width, height, texels);
}

} // namespace

void drawLightning(int first, int last, uint32_t colour, int width, int height, uint8_t* texels)
{
    if (!texels || width <= 0 || height <= 0)
        return;
    // Both ends are fixed at mid-height. Five levels make 32 straight pieces; a height of 64
    // starts with displacement 32, then 16, 8, 4 and 2.
    boltSegment(first, height / 2, last, height / 2, height / 2, 5, colour, width, height, texels);
}
