/*
 * Checks what the canvas base class answers when a back end overrides only its matrix setters and
 * its size. One bare canvas, one plain bitmap and one temporary folder are shared by a table of
 * named checks, which a loop runs from top to bottom. The order matters: the check that no dump
 * file exists means something only after the three buffer reads have been given that path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

// A canvas that supplies only what every back end must: whatever else it is
// asked answers from the base class.
class BareCanvas : public CQelCanvas {
public:
    // The bodies are empty because the checks below look at return values, not at uploaded
    // matrices.
    void setModelViewMatrix(const CMatrix&) override {}
    void setProjectionMatrix(const CMatrix&) override {}
    void setTextureMatrix(int, const CMatrix&) override {}
    // A real size, so the expected viewport of (0, 0, 0, 0) can't be mistaken for one derived from
    // the canvas size.
    int getWidth() override { return 640; }
    int getHeight() override { return 480; }
};

// Compares exactly, without a tolerance: the defaults are literal zeros, not computed results.
bool zeros(const CVector4& v) { return v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0; }

TEST(CanvasBaseDefaults, OperationsABackEndLeavesOut)
{
    BareCanvas c;
    qel_refptr<CQelBitmap> bitmap = new CQelBitmap();
    testsupport::TempFolder tmp;
    // The same name is asked of tmp again in the row that looks for the file, so both places must
    // keep the same string.
    const CQelString dump = fromUtf8(tmp.file("dump.raw"));

    // The check is stored as a callable so that nothing touches the canvas until the loop reaches
    // its row. The lambdas capture the locals by reference and so must run inside this test.
    struct Row {
        const char* operation;
        std::function<bool()> holds;
    };
    const Row rows[] = {
        {"isQueryResultAvailable is true", [&] { return c.isQueryResultAvailable(); }},
        {"getQueryResult writes 1", [&] { int r = 0; c.getQueryResult(&r); return r == 1; }},
        {"getQueryResult takes no target", [&] { c.getQueryResult(nullptr); return true; }},
        {"createQuery is 0", [&] { return c.createQuery() == 0; }},
        {"getViewport is (0, 0, 0, 0)", [&] { return c.getViewport() == CIntRect(0, 0, 0, 0); }},
        {"readColorBuffer is four zeros", [&] { return zeros(c.readColorBuffer(dump, 4, 4)); }},
        {"readDepthBuffer is four zeros", [&] { return zeros(c.readDepthBuffer(dump, 4, 4, 1, 1.0f)); }},
        {"readBufferRegion is four zeros", [&] { return zeros(c.readBufferRegion(dump, 4, 4)); }},
        {"the dumps write no file", [&] { return !std::filesystem::exists(tmp.file("dump.raw")); }},
        {"supportsOcclusionQuery is false", [&] { return !c.supportsOcclusionQuery(); }},
        {"supportsFramebufferObject is false", [&] { return !c.supportsFramebufferObject(); }},
        {"supportsOpenGL2 is false", [&] { return !c.supportsOpenGL2(); }},
        {"supportsTextureCombine is false", [&] { return !c.supportsTextureCombine(); }},
        {"isTextureResident is false", [&] { return !c.isTextureResident(bitmap.get()); }},
        {"isIn2DMode is false", [&] { return !c.isIn2DMode(); }},
        {"getStdBrushes is no set", [&] { return c.getStdBrushes() == nullptr; }},
        {"CreateCBitmap is no bitmap", [&] { return c.CreateCBitmap() == nullptr; }},
        {"createBitmap is no bitmap", [&] { return c.createBitmap() == nullptr; }},
        {"createVertexDescription is none", [&] { return c.createVertexDescription(12, 1) == nullptr; }},
        {"createVertexBuffer is none", [&] { return c.createVertexBuffer(16, nullptr, 0, 0) == nullptr; }},
        {"createIndexBuffer is none", [&] { return c.createIndexBuffer(16, nullptr, 0, 0) == nullptr; }},
        {"getPixel is transparent black", [&] { c.setPixel(1, 1, CVector4(1, 1, 1, 1)); return zeros(c.getPixel(1, 1)); }},
        {"getStatePointer is the capability block",
         [&] { return c.getStatePointer() != nullptr && c.getStatePointer() == c.getStatePointer(); }},
        {"setTextAntialias stores the flag",
         [&] { c.setTextAntialias(true); const bool on = c.getTextAntialias(); c.setTextAntialias(false);
               // The flag was read into on before being cleared, so a getter that returned a
               // constant would fail one half of this condition.
               return on && !c.getTextAntialias(); }},
        {"createNewFormat is no bitmap", [&] { return bitmap->createNewFormat(4, 4, 3) == nullptr; }},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed name
    // tells which row it was.
    for (const Row& row : rows)
        EXPECT_TRUE(row.holds()) << row.operation;
}

} // namespace
