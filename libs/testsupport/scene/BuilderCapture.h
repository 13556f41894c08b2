// What painters send through the system port's immediate builder, read back
// from the mesh the real builder makes: a system port on a recording canvas
// and render mode, a builder material whose layout keeps every attribute as
// floats, and the built vertices in triangle order.
//
//   testsupport::BuilderCapture capture;
//   capture.open();
//   polygon.paintWith(capture.port);
//   std::vector<testsupport::CapturedVertex> corners = capture.close();
//   EXPECT_EQ(capture.journal().calls(), ...);   // the render mode's bindings
//
// The render mode records "mode.bindMaterial()" (a material pair) and
// "mode.bindMaterialIndexed(flags,index)"; it binds nothing, so the
// builder material stays the capture's own.
#pragma once

#include <cstring>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "engine/VertexCollection.h"
#include "gl/VBOBuffer.h"
#include "port/SystemPort.h"
#include "scene/Mesh.h"
#include "scene/RecordingRenderMode.h"
#include "shader/forward/SceneShader.h"

namespace testsupport {

// One built vertex: position, normal, colour, first and second texture
// coordinates (all four components as the builder keeps them).
struct CapturedVertex {
    float position[3];
    float normal[3];
    float colour[4];
    float texCoord0[4];
    float texCoord1[4];
};

class BuilderCapture {
public:
    BuilderCapture()
        : canvas(800, 600), mode(new RecordingRenderMode(&canvas.journal())), port(&canvas, mode.get(), nullptr)
    {
        canvas.keepBuffers = true;
        // usage 0 position, 1 normal, 6 colour, 5 first and 7 second
        // texture coordinates; element type 0 is float.
        qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(int(sizeof(CapturedVertex)), 5);
        layout->setElement(0, 0, 0, 3, 0);
        layout->setElement(1, 1, 12, 3, 0);
        layout->setElement(2, 6, 24, 4, 0);
        layout->setElement(3, 5, 40, 4, 0);
        layout->setElement(4, 7, 56, 4, 0);
        layout->finish();
        qel_refptr<scenemanager::Shader> shader = port.createShader();
        shader->setVertexDescription(layout);
        material = port.createMaterial(shader.get(), nullptr, 1);
    }

    Journal& journal() { return canvas.journal(); }

    // Starts a builder mesh with the capture's material.
    void open()
    {
        port.setCurrentMaterial(material.get());
        mesh = port.beginTriMesh(CQelString(u"capture"));
        journal().clear();
    }

    // Ends the mesh; its vertices, triangle by triangle, corner by corner.
    std::vector<CapturedVertex> close()
    {
        std::vector<CapturedVertex> out;
        if (!port.endTriMesh())
            return out;
        for (int p = 0; p < mesh->getPartCount(); ++p) {
            auto* blaster = dynamic_cast<VertexBlaster*>(mesh->getPart(p)->collection.get());
            auto* vertices = blaster ? dynamic_cast<CNormalVertexBuffer*>(blaster->getVertexBuffer()) : nullptr;
            auto* indices = blaster ? dynamic_cast<CNormalIndexBuffer*>(blaster->getIndexBuffer()) : nullptr;
            if (!vertices || !indices)
                continue;
            const int size = blaster->getIndexSize();
            for (int i = 0; i < blaster->getIndexCount(); ++i) {
                uint32_t index = 0;
                std::memcpy(&index, indices->getData() + i * size, size_t(size));
                CapturedVertex v;
                std::memcpy(&v, vertices->getData() + index * sizeof v, sizeof v);
                out.push_back(v);
            }
        }
        return out;
    }

    RecordingCanvas canvas;
    qel_refptr<RecordingRenderMode> mode;
    scenemanager::SystemPort port;
    qel_refptr<scenemanager::PixelMaterial> material;
    qel_refptr<scenemanager::TriMesh> mesh;
};

} // namespace testsupport
