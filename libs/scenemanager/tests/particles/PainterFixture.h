// A system port on a recording canvas that keeps its buffer draws and notes
// what each draw drew at the moment it was made (the painter refills one
// vertex buffer for every batch), with materials of chosen vertex layouts
// and a camera placed through the view stack.
#pragma once

#include <cstring>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "gl/VBOBuffer.h"
#include "particles/DeferredMaterial.h"
#include "particles/DeferredPainter.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

namespace paintertest {

using namespace scenemanager;

// One draw as it was made: index count, the positions its indices reach,
// the material and instance current then.
struct DrawnBatch {
    int indexCount = 0;
    int vertexCount = 0;
    std::vector<CVector3> positions;
    PixelMaterial* material = nullptr;
    BaseInstance* instance = nullptr;
};

class SnapshotCanvas : public testsupport::RecordingCanvas {
public:
    SnapshotCanvas() : RecordingCanvas(800, 600) { keepBuffers = true; }
    void drawElementsFromBuffer(int primitive, int first, int count, int indexType) override
    {
        RecordingCanvas::drawElementsFromBuffer(primitive, first, count, indexType);
        const BufferDraw& d = bufferDraws().back();
        DrawnBatch out;
        out.indexCount = count;
        out.positions = drawnPositions(d);
        int highest = -1;
        if (auto* ib = dynamic_cast<CNormalIndexBuffer*>(d.indices.get()))
            for (int i = 0; i < count; ++i) {
                uint16_t v;
                std::memcpy(&v, ib->getData() + 2 * i, 2);
                highest = std::max(highest, int(v));
            }
        out.vertexCount = highest + 1;
        if (port) {
            out.material = port->getCurrentMaterial();
            out.instance = port->getCurrentInstance();
        }
        draws.push_back(out);
    }
    std::vector<DrawnBatch> draws;
    SystemPort* port = nullptr;
};

// Layouts: position + float colour + two texture coordinates (stride 36),
// position + packed colour + three texture coordinates (stride 28).
enum class Layout { FloatColour, PackedColour, Wide };

class PainterFixture {
public:
    PainterFixture() : mode(new testsupport::RecordingRenderMode(&canvas.journal())), port(&canvas, mode.get(), nullptr)
    {
        canvas.port = &port;
        camera(0.0f, 0.0f, 0.0f);
    }
    ~PainterFixture() { port.setStage(0); }

    // Places the camera at the point (right (1,0,0), up (0,1,0)).
    void camera(float x, float y, float z)
    {
        port.selectMatrixStack(SystemPort::kViewStack);
        port.loadIdentity();
        port.translate(-x, -y, -z);
        port.computeCameraFrame();
        port.selectMatrixStack(SystemPort::kModelStack);
    }

    // A material whose shader draws in the given stages (bit per stage).
    PixelMaterial* material(Layout layout = Layout::FloatColour, uint32_t stages = 1u, bool perInstance = false)
    {
        qel_refptr<Shader> shader = port.createShader();
        qel_refptr<CQelVertexDescription> d;
        if (layout == Layout::FloatColour) {
            d = new CQelVertexDescription(36, 3);
            d->push(0, 3, 0);
            d->push(2, 4, 0);
            d->push(5, 2, 0);
        } else if (layout == Layout::PackedColour) {
            d = new CQelVertexDescription(28, 3);
            d->push(0, 3, 0);
            d->push(2, 4, 1);
            d->push(5, 3, 0);
        } else {
            d = new CQelVertexDescription(200, 1);
            d->push(0, 3, 0);
        }
        d->finish();
        shader->setVertexDescription(d.get());
        for (int s = 0; s < 32; ++s)
            if (stages & (1u << s)) {
                qel_refptr<frShaderInterface> face = new frShaderInterface();
                face->setPerInstance(perInstance);
                shader->setShaderInterface(s, face.get());
            }
        materials.emplace_back(port.createMaterial(shader.get(), nullptr, 0));
        return materials.back().get();
    }

    DeferredMaterial* sheet(PixelMaterial* m, int columns = 1, int rows = 1, CVector4 uv = CVector4(0, 0, 1, 1))
    {
        sheets.emplace_back(new DeferredMaterial(m, uv, columns, rows));
        return sheets.back().get();
    }

    DeferredPainter& painter() { return *port.getDeferredPainter(); }
    CUniversalDeferredPainter& store() { return *painter().getStore(); }

    // A camera-facing unit quad at (x, y, z) (camera at the origin looking
    // along +z); reversed gives the corners in the opposite order.
    void quad(PixelMaterial* m, float x, float y, float z, bool reversed = false, BaseInstance* instance = nullptr)
    {
        DeferredVertex c[4];
        const float p[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (int i = 0; i < 4; ++i) {
            const int k = reversed ? 3 - i : i;
            c[i].setPosition(CVector3(x + p[k][0], y + p[k][1], z));
        }
        painter().addQuad(m, instance, c, CVector4(1, 1, 1, 1));
    }

    // The floats of stored vertex k of polygon i.
    const float* vertexFloats(int polygon, int k, int stride = 36)
    {
        const UniversalPolygonDeferred& p = store().getPolygon(polygon);
        return reinterpret_cast<const float*>(store().getVertexBytes() + p.offset + k * stride);
    }
    CVector3 storedPosition(int polygon, int k, int stride = 36)
    {
        const float* f = vertexFloats(polygon, k, stride);
        return CVector3(f[0], f[1], f[2]);
    }

    SnapshotCanvas canvas;
    qel_refptr<testsupport::RecordingRenderMode> mode;
    SystemPort port;
    std::vector<qel_refptr<PixelMaterial>> materials;
    std::vector<qel_refptr<DeferredMaterial>> sheets;
};

} // namespace paintertest
