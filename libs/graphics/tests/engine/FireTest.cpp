/*
 * Creates CFire over small in-memory layers and checks its grid of 8-bit cells, its particles and
 * its palette by exact values, then draws CDisturbing into plain buffers. The fire keeps pointers
 * to the image and the point list of its FireLayer, so the layer has to outlive it, and changes to
 * the points show up in later steps. Some tests run whole updates, others call single steps such
 * as emit, moveParticles, blur or colourise to see one stage alone. Tests whose result varies with
 * chance seed the random generator before they create anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/LogCapture.h"
#include "core/Random.h"
#include "engine/Fire.h"
#include "text/QelString.h"

namespace {

// A layer's image and point list, as a material layer holds them.
struct FireLayer {
    // The non-zero fill makes it visible whether the fire cleared or kept the image. Width is
    // widened to size_t first, so the byte count is not computed in int.
    FireLayer(int w, int h, uint8_t fill = 0xAB) : width(w), height(h), image(static_cast<size_t>(w) * h * 4, fill)
    {
        // addPoint allocates with new and nothing here deletes the points, so the list has to own
        // them.
        points.m_owning = true;
    }
    // Arguments are narrowed to the field types: coordinates to 16 bits, value to 8 unsigned,
    // spreads to 8 signed. Larger numbers would wrap silently. The returned pointer stays usable
    // as long as the list holds the point.
    CEPoint* addPoint(int x, int y, int kind, int value = 255, int a = 0, int b = 0, int sx = 0, int sy = 0)
    {
        auto* p = new CEPoint;
        p->x = static_cast<int16_t>(x);
        p->y = static_cast<int16_t>(y);
        p->kind = static_cast<uint8_t>(kind);
        p->value = static_cast<uint8_t>(value);
        p->a = static_cast<int16_t>(a);
        p->b = static_cast<int16_t>(b);
        p->spreadX = static_cast<int8_t>(sx);
        p->spreadY = static_cast<int8_t>(sy);
        points.add(p);
        return p;
    }
    std::unique_ptr<CFire> fire(const CQelString& description = CQelString())
    {
        return CFire::createForLayer(nullptr, nullptr, description, width, height, image.data(), &points);
    }
    // Takes a texel index, not a byte offset, and packs the bytes in the layout of bgra(). The top
    // byte is widened to unsigned before the shift, because a promoted int shifted by 24 could run
    // into the sign bit.
    uint32_t texel(int i) const
    {
        const uint8_t* t = image.data() + 4 * i;
        return t[0] | (t[1] << 8) | (t[2] << 16) | (static_cast<uint32_t>(t[3]) << 24);
    }

    int width;
    int height;
    std::vector<uint8_t> image;
    CCacheList points;
};

// Blue is the lowest byte and alpha the highest: bgra(0, 74, 74, 100) is 0x644A4A00. Nothing is
// masked, so each argument must lie in 0..255.
uint32_t bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | (g << 8) | (r << 16) | (a << 24); }

TEST(Fire, AFreshFireClearsItsImageAndTakesTheRowShiftOfItsWidth)
{
    for (int side : {1, 2, 64, 512}) {
        SCOPED_TRACE(side);
        FireLayer layer(side, 4);
        auto fire = layer.fire();
        ASSERT_TRUE(fire);
        int shift = 0;
        // Finds the smallest shift whose power of two reaches the side: 1, 2, 64 and 512 give 0,
        // 1, 6 and 9.
        while ((1 << shift) < side)
            ++shift;
        EXPECT_EQ(fire->getRowShift(), shift);
        for (int i = 0; i < side * 4; ++i)
            ASSERT_EQ(layer.texel(i), 0u) << i;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < side; ++x)
                ASSERT_EQ(fire->getCell(x, y), 0) << x << "," << y;
        EXPECT_TRUE(fire->isUpdated());
    }
}

TEST(Fire, LayersOfUnsupportedSizesOrWithoutAnImageMakeNoFireAndKeepTheImage)
{
    // One reason for refusal per row: a width, then a height, that is no power of two, a width
    // above 512, zero, a negative height, and a null image.
    struct Case {
        int w, h;
        bool image;
    } cases[] = {{3, 4, true}, {64, 48, true}, {1024, 1, true}, {0, 8, true}, {8, -8, true}, {8, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Larger than any image size in the table (64 x 48 needs 12288 bytes, the buffer has
        // 20480), so a stray write lands in bytes that are checked.
        std::vector<uint8_t> image(64 * 64 * 4 + 1024 * 4, 0x5A);
        testsupport::LogCapture log;
        auto fire = CFire::createForLayer(nullptr, nullptr, CQelString(u"Palette:FIRE"), c.w, c.h,
                                          c.image ? image.data() : nullptr, nullptr);
        EXPECT_FALSE(fire);
        EXPECT_EQ(log.lines.size(), 1u);
        for (uint8_t b : image)
            ASSERT_EQ(b, 0x5A);
    }
    // Set directly, an unsupported size leaves the fire without a grid.
    std::vector<uint8_t> image(12 * 4, 0x5A);
    CFire fire(nullptr, nullptr);
    testsupport::QuietLog quiet;
    // setSize reports nothing to the caller here; the following update must cope with the missing
    // grid and leave the image alone.
    fire.setSize(3, 4, image.data());
    fire.update(1.0f);
    EXPECT_FALSE(fire.hasGrid());
    EXPECT_EQ(image[0], 0x5A);
}

TEST(Fire, TheDescriptionSetsEveryKey)
{
    FireLayer layer(8, 8);
    auto fire = layer.fire(CQelString(u"Amount:20\nDamp:300\nRPS:1\nStartspeed:32.7\nAlphaPal:1\nMaxlife:2.5\n"
                                      u"Rotation:1\nPalette:GREEN"));
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->amount, 20);
    // The value is kept in 8 bits, so 300 becomes 44.
    EXPECT_EQ(fire->damping, 300 % 256);
    EXPECT_TRUE(fire->randomPositions);
    // The fraction is cut off, not rounded: 32.7 gives 32, where rounding would give 33.
    EXPECT_EQ(fire->startSpeed, 32.0f);
    EXPECT_TRUE(fire->alphaPalette);
    EXPECT_EQ(fire->maxLife, 2.5f);
    EXPECT_TRUE(fire->rotation);
    EXPECT_EQ(fire->getPaletteEntry(7), bgra(0, 7, 0, 7));

    // Defaults; a switch is on only for the text "1".
    auto plain = layer.fire(CQelString(u"RPS:yes\nPalette:PURPLE"));
    EXPECT_EQ(plain->amount, 10);
    EXPECT_EQ(plain->damping, 0);
    EXPECT_FALSE(plain->randomPositions);
    EXPECT_EQ(plain->startSpeed, 32.0f);
    EXPECT_EQ(plain->maxLife, 4.0f);
    // An unknown palette name falls back to the red ramp, in which entry i has red i and alpha i.
    EXPECT_EQ(plain->getPaletteEntry(7), bgra(0, 0, 7, 7));
}

TEST(Fire, PalettePresets)
{
    CFire fire(nullptr, nullptr);
    // Palettes work without a size or grid, and a new fire starts with the red ramp.
    EXPECT_EQ(fire.getPaletteEntry(200), bgra(0, 0, 200, 200));
    fire.setPaletteBlue();
    EXPECT_EQ(fire.getPaletteEntry(9), bgra(9, 0, 0, 9));
    fire.setPaletteAlpha();
    EXPECT_EQ(fire.getPaletteEntry(9), bgra(0, 0, 0, 9));
    fire.setPaletteRed();
    fire.setPaletteFire();
    EXPECT_EQ(fire.getPaletteEntry(63), bgra(0, 0, 0, 63));
    EXPECT_EQ(fire.getPaletteEntry(100), bgra(0, 74, 74, 100));
    EXPECT_EQ(fire.getPaletteEntry(254), bgra(0, 212, 252, 254));
    // The last entry stands apart from the run before it: green drops from 212 at 254 to 0 at 255,
    // which is the red ramp's value there.
    EXPECT_EQ(fire.getPaletteEntry(255), bgra(0, 0, 255, 255));
}

TEST(Fire, ImportTakesTheImageAfterTheFirstUpdateAndNeeds256Texels)
{
    // 16 x 16 is exactly the 256 texels an import needs, one for each palette entry.
    FireLayer layer(16, 16);
    auto fire = layer.fire(CQelString(u"Palette:IMPORT"));
    ASSERT_TRUE(fire);
    // The entries are zero although the layer was filled with 0xAB: the palette is read only after
    // the image has been cleared.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(fire->getPaletteEntry(i), 0u) << i;

    // 64 texels are too few, so the import is refused with one log line and the red ramp stays.
    FireLayer small(8, 8);
    testsupport::LogCapture log;
    auto kept = small.fire(CQelString(u"Palette:IMPORT"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getPaletteEntry(255), bgra(0, 0, 255, 255));
    EXPECT_EQ(log.countContaining("IMPORT"), 1);
}

TEST(Fire, DampingStopsAtZeroOrWrapsWithRotation)
{
    // Without rotation 5 - 10 stops at 0; with it the 8-bit cell wraps, -5 becoming 251.
    struct Case {
        bool rotation;
        uint8_t cell, damping, expected;
    } cases[] = {{false, 5, 10, 0}, {true, 5, 10, 251}, {false, 200, 10, 190}, {true, 7, 0, 7}};
    for (const Case& c : cases) {
        FireLayer layer(4, 4);
        auto fire = layer.fire();
        fire->rotation = c.rotation;
        fire->damping = c.damping;
        fire->setCell(1, 2, c.cell);
        fire->applyDamping();
        EXPECT_EQ(fire->getCell(1, 2), c.expected) << int(c.cell) << " - " << int(c.damping);
    }
}

TEST(Fire, OneBlurPassFeedsCellsBlurredEarlierIntoLaterOnes)
{
    FireLayer layer(8, 8);
    auto fire = layer.fire();
    fire->setCell(4, 4, 160);
    fire->blur();
    // The values fit weights 1-2-1 in both directions over 16, worked row by row in place. (3,3)
    // gets 160 / 16 = 10, (4,3) gets (320 + 20) / 16 = 21, and (3,4) gets (320 + 20 + 21) / 16 =
    // 22. The centre then adds these to its own 640 and reaches 46. Blurring from a copy would
    // give 20 on both sides and 40 in the centre.
    EXPECT_EQ(fire->getCell(4, 4), 46);
    EXPECT_EQ(fire->getCell(4, 3), 21);
    EXPECT_EQ(fire->getCell(3, 4), 22);
    EXPECT_EQ(fire->getCell(3, 3), 10);

    // A uniform grid keeps its value, across the wrapped edges too.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            fire->setCell(x, y, 99);
    fire->blur();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(fire->getCell(x, y), 99);
}

TEST(Fire, ColourStepWritesTheWholeTexelOrOnlyItsAlpha)
{
    FireLayer layer(2, 2);
    auto fire = layer.fire(CQelString(u"Palette:FIRE"));
    fire->setCell(1, 0, 100);
    fire->colourise();
    EXPECT_EQ(layer.texel(1), bgra(0, 74, 74, 100));
    EXPECT_EQ(layer.texel(0), bgra(0, 0, 0, 0));

    // A known colour in each byte shows that the alpha-only mode leaves blue, green and red as
    // they were.
    std::memset(layer.image.data(), 0x11, layer.image.size());
    fire->alphaPalette = true;
    fire->colourise();
    EXPECT_EQ(layer.texel(1), bgra(0x11, 0x11, 0x11, 100));
    EXPECT_EQ(layer.texel(3), bgra(0x11, 0x11, 0x11, 0));
}

TEST(Fire, ParticleEmittersSpawnAmountTimesElapsedWithTheFractionByChance)
{
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        qelSrand(seed);
        FireLayer layer(32, 32);
        layer.addPoint(5, 5, 0);
        layer.addPoint(9, 9, 4);
        layer.addPoint(1, 1, 38); // writes a cell, spawns nothing
        auto fire = layer.fire();
        ASSERT_EQ(fire->getParticleCount(), 0);
        fire->update(0.25f);
        const int n = fire->getParticleCount();
        // Each emitter is due 10 * 0.25 = 2.5 particles, so 2 or 3. A total of 5 is ruled out: the
        // chance for the fraction is drawn once per update and shared by both emitters.
        ASSERT_TRUE(n == 4 || n == 6) << n;
        seen.insert(n);
    }
    // Over the forty seeds both outcomes, rounding down and rounding up, must occur.
    EXPECT_EQ(seen.size(), 2u);
}

TEST(Fire, EmitterKindsGiveTheirFlagsModesAndDirections)
{
    struct Case {
        int kind;
        uint8_t flags;
        int mode;
        // Fixed velocity component (start speed 32, points without a and b):
        // 'x' or 'y' and its value; ' ' for a random pair.
        char fixedAxis;
        float fixed;
    } cases[] = {
        {0, 0, 0, ' ', 0},         {1, 0x1, 0, ' ', 0},       {2, 0x2, 0, ' ', 0},       {4, 0x1, 1, ' ', 0},
        {8, 0x2, 3, ' ', 0},       {9, 0x20, 0, ' ', 0},      {10, 0x20, 1, ' ', 0},     {11, 0x20, 3, ' ', 0},
        {12, 0, 0, 'y', -32},      {13, 0, 1, 'y', -32},      {17, 0, 3, 'y', 32},       {18, 0, 0, 'y', -32},
        {21, 0, 0, 'y', 32},       {24, 0, 0, 'x', -32},      {27, 0, 0, 'x', 32},       {30, 0, 0, 'x', -32},
        {35, 0, 3, 'x', 32},       {47, 0, 1, 'y', 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        qelSrand(7);
        FireLayer layer(16, 16);
        layer.addPoint(3, 3, c.kind);
        auto fire = layer.fire();
        fire->emit(2);
        ASSERT_EQ(fire->getParticleCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const CEParticle* p = fire->getParticle(i);
            EXPECT_EQ(p->flags, c.flags);
            EXPECT_EQ(p->mode, c.mode);
            EXPECT_EQ(p->maxLife, 4.0f);
            EXPECT_EQ(p->age, 0.0f);
            if (c.fixedAxis == 'y') {
                EXPECT_EQ(p->vy, c.fixed);
            }
            if (c.fixedAxis == 'x') {
                EXPECT_EQ(p->vx, c.fixed);
            }
            // The component that is not fixed is random, within half the start speed (16 of 32),
            // or within 1 for kind 47. For rows with a random pair this looks at vx.
            const float other = c.fixedAxis == 'x' ? p->vy : p->vx;
            EXPECT_LE(std::abs(other), c.kind == 47 ? 1.0f : 16.0f);
        }
    }
}

TEST(Fire, CellKindsWriteTheirCells)
{
    // A spread moves the written cell by half its size: sy 4 puts y at 3 + 2 = 5, and sx 8 puts x
    // at 3 + 4 = 7. In the last three rows the point's cell stays 0, even with a value of 99.
    struct Case {
        int kind, value, sx, sy;
        int cx, cy;
        int expected;
    } cases[] = {
        {38, 77, 0, 0, 3, 3, 77},  {41, 90, 0, 0, 3, 3, 90},   {42, 66, 0, 4, 3, 5, 66},
        {43, 66, 6, 0, 6, 3, 66},  {45, 55, 6, 0, 6, 3, 55},   {52, 44, 8, 0, 7, 3, 44},
        {40, 0, 0, 0, 3, 3, 0},    {46, 99, 0, 0, 3, 3, 0},    {60, 99, 0, 0, 3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        FireLayer layer(16, 16);
        layer.addPoint(3, 3, c.kind, c.value, 0, 0, c.sx, c.sy);
        auto fire = layer.fire();
        // A count of 0 spawns no particles but still lets the points write their cells.
        fire->emit(0);
        EXPECT_EQ(fire->getCell(c.cx, c.cy), c.expected);
        EXPECT_EQ(fire->getParticleCount(), 0);
    }
}

TEST(Fire, CoordinatesWrapWithATrueModuloFarBelowTheGrid)
{
    FireLayer layer(4, 4);
    layer.addPoint(-30001, -30002, 38, 77);
    auto fire = layer.fire();
    fire->emit(0);
    // -30001 = -7501 * 4 + 3 and -30002 = -7501 * 4 + 2. The % operator alone would give -1 and
    // -2, outside the grid.
    EXPECT_EQ(fire->getCell(3, 2), 77);
    fire->setCell(-2000000001, 5, 12);
    EXPECT_EQ(fire->getCell(3, 1), 12);

    // A particle flung far away still lands inside the grid.
    auto* p = new CEParticle;
    // These floats lie far beyond the int range, where a direct conversion is undefined, so they
    // must be wrapped or limited before they become cell indices.
    p->x = -1.0e9f;
    p->y = 3.0e38f;
    p->vx = -3.0e38f;
    fire->addParticle(p);
    auto* orbiting = new CEParticle;
    orbiting->flags = CEParticle::FlagOrbit;
    orbiting->x = 1.0e30f;
    orbiting->y = -1.0e30f;
    fire->addParticle(orbiting);
    fire->moveParticles(10.0f);
    EXPECT_GT(orbiting->vx, 2.0e9f);
    EXPECT_GT(orbiting->vy, 2.0e9f);
    // No value is compared afterwards; the huge time step only has to complete with its accesses
    // inside the grid.
    fire->update(1.0e30f);
}

TEST(Fire, ParticlesDrawByTheirModeAndDieAfterTheirLife)
{
    FireLayer layer(8, 8);
    // moveParticles drops particles whose emitter is gone, so the particle added by hand needs a
    // point in the list.
    layer.addPoint(0, 0, 46, 255);
    auto fire = layer.fire();
    auto* p = new CEParticle;
    p->mode = CEParticle::ModeFading;
    p->maxLife = 4.0f;
    p->age = 1.0f;
    p->x = 2.5f;
    p->y = 2.9f;
    fire->addParticle(p);
    fire->moveParticles(0.0f);
    // A quarter of the life has passed, so 255 * (1 - 1/4) = 191.25 is stored as 191. The position
    // is cut to whole cells, hence 2.9 lands in row 2.
    EXPECT_EQ(fire->getCell(2, 2), 191);

    fire->moveParticles(2.0f);
    EXPECT_EQ(fire->getParticleCount(), 1);
    fire->moveParticles(1.5f); // age 4.5 > 4
    EXPECT_EQ(fire->getParticleCount(), 0);

    auto* forever = new CEParticle;
    // A maximum life of 0 means no end: the age stays 0, and fading must not divide by this life.
    forever->maxLife = 0.0f;
    forever->mode = CEParticle::ModeFading;
    fire->addParticle(forever);
    fire->moveParticles(1000.0f);
    EXPECT_EQ(fire->getParticleCount(), 1);
    EXPECT_EQ(forever->age, 0.0f);
}

TEST(Fire, ImmortalParticlesAreCappedOldestFirstWithOneLogLine)
{
    FireLayer layer(16, 16);
    layer.addPoint(3, 3, 0);
    testsupport::LogCapture log;
    auto fire = layer.fire(CQelString(u"Maxlife:0\nAmount:5000"));
    for (int i = 0; i < 4; ++i)
        fire->update(1.0f);
    EXPECT_EQ(fire->getParticleCount(), CFire::MaxParticles);
    EXPECT_EQ(log.countContaining("particles"), 1);

    // One update spawns at most the cap in all, shared by the emitters.
    FireLayer crowded(16, 16);
    for (int i = 0; i < 4; ++i)
        crowded.addPoint(i, i, 0);
    auto busy = crowded.fire(CQelString(u"Amount:1000000"));
    busy->update(1.0f);
    EXPECT_EQ(busy->getParticleCount(), CFire::MaxParticles);
    std::set<int> emitters;
    for (int i = 0; i < busy->getParticleCount(); ++i)
        emitters.insert(busy->getParticle(i)->emitter);
    EXPECT_EQ(emitters.size(), 4u);
    // A second update pushes out every particle of the first, and the
    // newest stay in emitter order.
    busy->update(1.0f);
    ASSERT_EQ(busy->getParticleCount(), CFire::MaxParticles);
    for (int i = 0; i < busy->getParticleCount(); ++i) {
        // Particles age in the same update that spawns them, so the new ones are 1 second old; a
        // survivor of the first update would be 2.
        ASSERT_EQ(busy->getParticle(i)->age, 1.0f) << i;
        // Each emitter gets an equal, unbroken quarter of the cap, in the order of the point list.
        ASSERT_EQ(busy->getParticle(i)->emitter, i / (CFire::MaxParticles / 4)) << i;
    }

    CFire own(nullptr, nullptr);
    for (int i = 0; i < CFire::MaxParticles + 3; ++i) {
        auto* p = new CEParticle;
        p->x = static_cast<float>(i);
        own.addParticle(p);
    }
    EXPECT_EQ(own.getParticleCount(), CFire::MaxParticles);
    // addParticle enforces the cap by itself: three too many push out x = 0, 1 and 2.
    EXPECT_EQ(own.getParticle(0)->x, 3.0f);
}

TEST(Fire, RandomPositionsMoveEmittersInsideTheGrid)
{
    qelSrand(3);
    FireLayer layer(8, 4);
    // The point starts outside the 8 x 4 grid, so it passes only if the fire writes new
    // coordinates into the layer's own point.
    CEPoint* p = layer.addPoint(100, 100, 0);
    auto fire = layer.fire(CQelString(u"RPS:1\nAmount:8"));
    for (int i = 0; i < 5; ++i) {
        fire->update(0.5f);
        EXPECT_GE(p->x, 0);
        EXPECT_LT(p->x, 8);
        EXPECT_GE(p->y, 0);
        EXPECT_LT(p->y, 4);
    }
}

TEST(Fire, ParticlesOfARemovedEmitterAreDropped)
{
    FireLayer layer(8, 8);
    layer.addPoint(1, 1, 0);
    auto fire = layer.fire();
    fire->emit(3);
    ASSERT_EQ(fire->getParticleCount(), 3);
    // The fire still points to this list, so the next move must notice that the emitter index no
    // longer exists.
    layer.points.clear();
    fire->moveParticles(0.1f);
    EXPECT_EQ(fire->getParticleCount(), 0);
}

TEST(Disturbing, DrawsOneBlueTexelPerColumnInsideTheImageForEverySize)
{
    for (int side : {1, 8, 16, 32, 64}) {
        for (uint32_t seed : {1u, 99u}) {
            SCOPED_TRACE(std::to_string(side) + " seed " + std::to_string(seed));
            qelSrand(seed);
            std::vector<uint8_t> image(static_cast<size_t>(side) * side * 4, 0x33);
            CDisturbing bolt(nullptr, nullptr);
            // Setting the size already draws the bolt; no update is needed.
            bolt.setSize(side, side, image.data());
            std::vector<int> perColumn(side, 0);
            for (int i = 0; i < side * side; ++i) {
                const uint8_t* t = image.data() + 4 * i;
                const uint32_t v = t[0] | (t[1] << 8) | (t[2] << 16) | (static_cast<uint32_t>(t[3]) << 24);
                if (v == 0)
                    continue;
                // Opaque blue or zero are the only values allowed, so a texel left at the 0x33
                // fill fails too.
                ASSERT_EQ(v, 0xFF0000FFu);
                ++perColumn[i % side];
            }
            for (int x = 0; x < side; ++x)
                EXPECT_EQ(perColumn[x], x < side - 1 ? 1 : 0) << x;
        }
    }
}

} // namespace
