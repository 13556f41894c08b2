// Image layers: fires made from "FIREEFFECT" layer records, and the normal
// map built from a height field.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestSupport.h"
#include "engine/Fire.h"
#include "engine/Texture.h"

using engine_test::RecordBuilder;

TEST(Layer, FireEffectLayersMakeTheirFire)
{
    struct Case {
        const char16_t* name;
        int width, height; // 0: no image
        bool fire;
    } cases[] = {
        {u"FIREEFFECT", 32, 16, true}, {u"FIREEFFECT", 0, 0, false}, {u"FIREEFFECT", 30, 30, false},
        {u"fireeffect", 32, 32, false}, {u"GLOW", 32, 32, false},
    };
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* m = engine->createMaterial();
    for (const Case& c : cases) {
        RecordBuilder r;
        r.i32(0).i32(0).i32(0).text(c.name).text(u"Amount:5\nPalette:FIRE");
        if (c.width > 0)
            r.u8(1).i32(c.width).i32(c.height).raw(std::vector<uint8_t>(static_cast<size_t>(c.width * c.height * 4), 9));
        else
            r.u8(0);
        r.u8(0).u8(0).i32(1).i32(0).i16(4).i16(0).i16(4).i16(0).u8(0).u8(0).u8(255).u8(0).i32(0);
        COneTexture layer(m);
        auto s = r.stream();
        ASSERT_EQ(layer.read(s.get(), 0, 18), 0);
        EXPECT_EQ(layer.getProcTexture() != nullptr, c.fire);
        if (auto* fire = dynamic_cast<CFire*>(layer.getProcTexture())) {
            EXPECT_EQ(fire->amount, 5);
            EXPECT_EQ(fire->getPixels(), layer.getImagePixels());
            fire->update(0.25f);
            // A new image ends the fire that drew into the old one.
            layer.allocateImage(8, 8);
            EXPECT_EQ(layer.getProcTexture(), nullptr);
        } else if (c.width > 0) {
            EXPECT_EQ(layer.image.data[0], 9); // the image stays as read
        }
    }
}

TEST(Layer, NormalMapOfAHeightField)
{
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    COneTexture layer(engine->createMaterial());
    ASSERT_TRUE(layer.allocateHeightField(2, 2));
    EXPECT_FALSE(layer.allocateMask(0, 4));
    // Heights: a ramp along x on row 0, flat row 1.
    const uint8_t heights[4] = {0, 255, 0, 0};
    std::memcpy(layer.heightField.data.data(), heights, 4);
    layer.heightScale = 1.0f;
    uint32_t out[4];
    layer.buildNormalMap(out);
    auto bytes = [&](int i) {
        uint8_t b[4];
        std::memcpy(b, &out[i], 4);
        return std::vector<int>{b[0], b[1], b[2], b[3]};
    };
    // Flat: the normal (0, -1, 0) gives (127, 254, 127).
    EXPECT_EQ(bytes(2), (std::vector<int>{127, 254, 127, 255}));
    // Texel (0, 0): P0 = (0, 0, 0), P1 = (0, 0, 1), P2 = (1, 1, 0); the cross
    // product (0, 0, -1) x (1, 1, -1) = (1, -1, 0), normalised.
    const int r = static_cast<int>(127.0f - 127.0f * 0.70710677f);
    const int g = static_cast<int>(127.0f + 127.0f * 0.70710677f);
    EXPECT_EQ(bytes(0), (std::vector<int>{r, g, 127, 255}));
}
