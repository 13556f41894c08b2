// createHalfSize against GLU's box filter: gluScaleImage halves an image of
// even size by averaging each 2 x 2 block, as mipmap levels are made.
#include <gtest/gtest.h>

#include "gl/GLApi.h"

#include <GL/glu.h>

#include <cstdlib>
#include <vector>

#include "gl/GLTestContext.h"
#include "software/BinBitmap.h"

namespace {

class GLHalfSize : public testsupport::GLTest {};

TEST_F(GLHalfSize, EvenSizesMatchGluBoxFilter)
{
    const int side = 256;
    qel_refptr<CBinBitmap> bitmap = new CBinBitmap();
    bitmap->setSize(side, side, 3);
    uint32_t s = 99;
    for (int64_t i = 0; i < bitmap->getDataSize(); ++i) {
        // The product wraps modulo 2^32. The top byte is used because the low bits of such a
        // generator repeat after short periods.
        s = s * 1664525u + 1013904223u;
        bitmap->getPixels()[i] = static_cast<uint8_t>(s >> 24);
    }
    qel_refptr<CBinBitmap> half = bitmap->createHalfSize();
    ASSERT_EQ(half->getWidth(), side / 2);
    ASSERT_EQ(half->getHeight(), side / 2);

    std::vector<uint8_t> reference(static_cast<size_t>(side / 2) * (side / 2) * 4);
    // gluScaleImage takes its row layout from the pixel store state; alignment 1 means rows
    // without padding, as in both buffers.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ASSERT_EQ(gluScaleImage(GL_RGBA, side, side, GL_UNSIGNED_BYTE, bitmap->getPixels(), side / 2, side / 2,
                            GL_UNSIGNED_BYTE, reference.data()),
              0);
    const uint8_t* ours = half->getPixels();
    // One step of difference is allowed because rounding may differ: a block summing to 6 averages
    // 1.5, which can become 1 or 2.
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_LE(std::abs(int(ours[i]) - int(reference[i])), 1) << "byte " << i;
}

} // namespace
