// The system port on the recording canvas and render mode, with meshes that
// note every painting (instance, kind, cycle) and can ask for more cycles.
#pragma once

#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"

namespace porttest {

using namespace scenemanager;

struct Painting {
    SceneInstance* instance;
    int32_t kind;
    uint32_t cycle;
    std::string mesh;
    int32_t stage;    // the material stage while painting
    float canvasX;    // x translation of the canvas's matrix while painting
};

// A mesh with the given render flags and a unit box at its origin.
class NotingMesh : public BaseMesh {
public:
    NotingMesh(SceneCore* owner, int32_t flags, std::vector<Painting>* out, const char16_t* name = u"mesh")
        : BaseMesh(owner), m_flags(flags), m_out(out)
    {
        m_box = CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        setName(CQelString(name));
    }

    void paint(SceneInstance* instance, int32_t kind) override
    {
        PaintState* state = m_owner->getPaintState();
        CQelCanvas* canvas = m_owner->getCanvas();
        m_out->push_back({instance, kind, state->cycle, toUtf8(getName()), m_owner->getPass(),
                          canvas ? canvas->getCurrentTransform().m[3] : 0.0f});
        if (repeats != 0) {
            if (repeats > 0)
                --repeats;
            state->repeatRequested = true;
        }
    }
    bool isValid() const override { return true; }
    int32_t getRenderFlags() const override { return m_flags; }
    void setBox(const CBox& box) { m_box = box; }

    // How many more cycles the mesh asks for (-1: always).
    int repeats = 0;

private:
    int32_t m_flags;
    std::vector<Painting>* m_out;
};

inline CMatrix translation(float x, float y, float z)
{
    CMatrix m;
    m.LoadIdentity();
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

class PortFixture {
public:
    explicit PortFixture(SceneManagerStructure* structure = nullptr,
                         int paintListCapacity = SystemPort::kDefaultPaintListCapacity)
        : canvas(800, 600), mode(new testsupport::RecordingRenderMode(&canvas.journal())),
          port(&canvas, mode.get(), structure, paintListCapacity)
    {
    }

    // A mesh that notes its paintings into painted (held by the fixture).
    NotingMesh* mesh(int32_t flags, const char16_t* name = u"mesh")
    {
        meshes.emplace_back(new NotingMesh(&port, flags, &painted, name));
        return meshes.back().get();
    }

    // An instance of the mesh at the point (the model stack is left as it was).
    SceneInstance* place(BaseMesh* m, float x, float y, float z, const TMeshDescription& d = {})
    {
        port.selectMatrixStack(SystemPort::kModelStack);
        port.pushMatrix();
        port.loadIdentity();
        port.translate(x, y, z);
        SceneInstance* instance = port.addInstance(m, d, nullptr, nullptr);
        port.popMatrix();
        return instance;
    }

    std::vector<SceneInstance*> paintedInstances() const
    {
        std::vector<SceneInstance*> out;
        for (const Painting& p : painted)
            out.push_back(p.instance);
        return out;
    }

    testsupport::RecordingCanvas canvas;
    qel_refptr<testsupport::RecordingRenderMode> mode;
    std::vector<Painting> painted;
    std::vector<qel_refptr<NotingMesh>> meshes;
    SystemPort port;
};

} // namespace porttest
