#include <gtest/gtest.h>

#include "scenegraph/Group.h"
#include "scenegraph/Object3D.h"

namespace {

TEST(SceneObject, TypeCode)
{
    C3DObject object(nullptr, nullptr);
    const SCode code = object.GetTypeCode();
    uint8_t raw[16];
    code.toBytes(raw);
    const uint8_t expected[16] = {0x2e, 0x1f, 0x9f, 0x07, 0x69, 0xfd, 0xeb, 0x46,
                                  0x95, 0xeb, 0xfb, 0x1d, 0xf7, 0x1e, 0x42, 0xf4};
    EXPECT_EQ(0, std::memcmp(raw, expected, 16));
}

} // namespace
