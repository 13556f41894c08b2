// The 3D draw path of the software canvas: program binding, texture
// binding, vertex arrays, the vertex transform in batches of 64 on the
// vertex drawer, and the assembly of primitives into triangles for the
// pipeline.
#include <algorithm>
#include <cstring>

#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

namespace {

// Bytes of one element of the component kinds 0..7 (0: skipped).
int elementSize(int kind)
{
    // Kind 5 and any kind outside 0..7 give 0, and transformVertices then leaves that input's
    // register as it was instead of reading the array.
    static const int sizes[8] = {4, 1, 2, 4, 1, 0, 8, 2};
    return kind >= 0 && kind < 8 ? sizes[kind] : 0;
}

// The pointer need not be aligned, because values wider than a byte are fetched with memcpy. The
// kinds must stay in step with elementSize, which supplies the address step between components.
float readComponent(int kind, const uint8_t* p)
{
    float f = 0.0f;
    switch (kind) {
    case 0: std::memcpy(&f, p, 4); return f;
    case 1: {
        // The integer's bits are placed in the float unchanged, not converted to a number: byte 3
        // becomes the float whose bit pattern is 3, not 3.0. Kind 2 does the same with 16 bits.
        uint32_t v = p[0];
        std::memcpy(&f, &v, 4);
        return f;
    }
    case 2: {
        uint16_t w;
        std::memcpy(&w, p, 2);
        uint32_t v = w;
        std::memcpy(&f, &v, 4);
        return f;
    }
    case 3: std::memcpy(&f, p, 4); return f;
    // Normalised to 0..1: byte 255 reads as 1.0 and 51 as 0.2. Kind 7 does the same for 16 bits
    // with 65535 as the top.
    case 4: return p[0] / 255.0f;
    case 6: {
        double d;
        std::memcpy(&d, p, 8);
        return static_cast<float>(d);
    }
    case 7: {
        uint16_t w;
        std::memcpy(&w, p, 2);
        return w / 65535.0f;
    }
    default: return 0.0f;
    }
}

void fillSampler(TextureSampler& s, const void* bitmap, const uint8_t* pixels, int width, int height, int pitch,
                 int format)
{
    s.bitmap = bitmap;
    s.pixels = pixels;
    s.width = width;
    s.height = height;
    s.widthF = static_cast<float>(width);
    s.heightF = static_cast<float>(height);
    s.pitch = pitch;
    s.format = format;
    s.reserved[0] = s.reserved[1] = 255;
    s.wrapBiasX = width * 1024;
    s.wrapBiasY = height * 1024;
}

} // namespace

void CBinCanvas::setProgram(CBaseProgram* base)
{
    // A program of another type is treated like null, so it unbinds the current one. The type test
    // has to come before the static_cast, which checks nothing itself.
    CShaderProgram* p = base && base->getProgramType() == CShaderProgram::kSoftwareProgramType
                            ? static_cast<CShaderProgram*>(base)
                            : nullptr;
    if (p) {
        // Binding the program that is already current skips the drawers. Code that rewrites a
        // program in place must therefore unbind it first, as prepareFixedProgram does.
        if (p != m_currentProgram) {
            m_currentProgram = p;
            m_currentProgramHold = p;
            bindProgramToDrawer(m_pixelDrawer, p);
            bindProgramToDrawer(m_vertexDrawer, p);
            // The renderer's vertex size is the number of outputs, the same stride that
            // transformVertices writes with and drawPrimitive indexes with.
            m_renderer->setVertexSize(static_cast<int>(p->vertexOutputs.size()));
        }
        m_programDirty = false;
    } else if (m_currentProgram) {
        m_currentProgram = nullptr;
        // Both drawers let go of the program before the hold on it is cleared.
        bindProgramToDrawer(m_pixelDrawer, nullptr);
        bindProgramToDrawer(m_vertexDrawer, nullptr);
        m_currentProgramHold = nullptr;
        m_programDirty = true;
    }
}

void CBinCanvas::bindTexture(int stage, CQelBitmap* bitmap)
{
    if (stage < 0 || stage >= SCanvasState::kStages)
        return;
    // A stage has one source at a time, so binding a bitmap drops the canvas and bindCanvasTexture
    // drops the bitmap.
    m_stageCanvases[stage] = nullptr;
    m_stageBitmaps[stage] = bitmap;
    STextureStage& st = m_state.textureStages[stage];
    if (bitmap != st.boundBitmap) {
        // Swapping one bitmap for another of the same mode keeps the program. A different mode, or
        // going between a bitmap and none, marks it for another look in prepareFixedProgram.
        if (!(bitmap && st.boundBitmap && bitmap->getBitmapMode() == st.boundBitmap->getBitmapMode()))
            m_programDirty = true;
        st.boundBitmap = bitmap;
    }
    // refreshSamplers passes over a stage without a source, so the old pixel pointer has to be
    // cleared here.
    if (!bitmap)
        m_pixelDrawer.samplers[stage] = TextureSampler();
    refreshSamplers();
}

void CBinCanvas::bindCanvasTexture(int stage, CBinCanvas* canvas)
{
    if (stage < 0 || stage >= SCanvasState::kStages)
        return;
    m_stageBitmaps[stage] = nullptr;
    m_stageCanvases[stage] = canvas;
    m_state.textureStages[stage].boundBitmap = nullptr;
    m_programDirty = true;
    refreshSamplers();
}

void CBinCanvas::refreshSamplers()
{
    for (int u = 0; u < SCanvasState::kStages; ++u) {
        TextureSampler& s = m_pixelDrawer.samplers[u];
        if (CQelBitmap* bitmap = m_stageBitmaps[u].get()) {
            // The pixels as they are now: a bitmap resized after binding is
            // never read through its old pixel array.
            CBitmapLock lock;
            bitmap->lock(lock);
            const bool usable = lock.data && lock.width > 0 && lock.height > 0 &&
                                getFormatBitsPerPixel(lock.format) > 0;
            // An unusable bitmap still fills the sampler, but with null pixels, so no pointer from
            // an earlier refresh stays behind. The pointer outlives the unlock below, which is why
            // both draw calls refresh again just before drawing.
            fillSampler(s, bitmap, usable ? lock.data : nullptr, lock.width, lock.height, lock.rowSize,
                        lock.format);
            bitmap->unlock(lock);
        } else if (CBinCanvas* canvas = m_stageCanvases[u].get()) {
            const bool usable = canvas->m_surfacePixels && canvas->m_surfaceWidth > 0 && canvas->m_surfaceHeight > 0;
            fillSampler(s, nullptr, usable ? canvas->m_surfacePixels : nullptr, canvas->m_surfaceWidth,
                        canvas->m_surfaceHeight, canvas->m_surfacePitch, canvas->m_surfaceFormat);
        }
    }
}

void CBinCanvas::setShaderParameter(int usage, int formatCode, int components, int stride, const void* pointer,
                                    int count)
{
    // Usage 0..8 onto the arrays 0, 1, 2, 3, 4 and 5..8 (texture units).
    if (usage < 0 || usage > 8)
        return;
    // Codes other than 0 and 4 become kind 5, whose element size is 0, so transformVertices does
    // not read such an array.
    const int kind = formatCode == 0 ? 0 : formatCode == 4 ? 4 : 5;
    setVertexArray(usage, kind, components, stride, pointer, pointer != nullptr);
}

void CBinCanvas::setVertexArray(int array, int componentKind, int components, int stride, const void* data,
                                bool enabled)
{
    if (array < 0 || array >= kVertexArrays)
        return;
    // Only the pointer is stored. The caller's data has to stay valid until transformVertices has
    // read it.
    SVertexArray& a = m_vertexArrays[array];
    a.componentKind = componentKind;
    a.componentCount = components;
    a.stride = stride;
    a.data = static_cast<const uint8_t*>(data);
    a.enabled = enabled;
}

void CBinCanvas::resetVertexArrays()
{
    for (SVertexArray& a : m_vertexArrays) {
        // The null data pointer is what makes transformVertices skip the array; kind, component
        // count and stride keep their old values.
        a.data = nullptr;
        a.enabled = false;
    }
}

void CBinCanvas::transformVertices(int first, int count)
{
    CShaderProgram* p = m_currentProgram;
    if (!p || count < 0 || first < 0)
        return;
    const int64_t m = static_cast<int64_t>(p->vertexOutputs.size());
    // The product is formed in 64 bits so that a large count cannot wrap past the test. A draw
    // that is too big is refused whole, before the vertex count or any output changes.
    if (static_cast<int64_t>(count) * m >= kVertexOutputCapacity)
        return;
    m_vertexCount = count;
    // With 64 lanes, 150 vertices run as batches of 64, 64 and 22.
    for (int start = 0; start < count; start += CBaseBinDrawer::kLanes) {
        const int batch = std::min(CBaseBinDrawer::kLanes, count - start);
        for (const VertexInputBinding& in : p->vertexInputs) {
            if (in.array < 0 || in.array >= kVertexArrays)
                continue;
            const SVertexArray& a = m_vertexArrays[in.array];
            const int size = elementSize(a.componentKind);
            // One register holds one component for the whole batch, a lane per vertex, so a
            // three-component position needs three bindings.
            float* lanes = m_vertexDrawer.reg(in.reg);
            if (size == 0 || !a.data || !lanes)
                continue;
            for (int i = 0; i < batch; ++i) {
                // Example: first 10, start 64 and i 3 give vertex 77. With stride 20, component 2
                // and size 4 its value lies at byte 77 * 20 + 8 = 1548.
                const int64_t vertex = static_cast<int64_t>(first) + start + i;
                lanes[i] = readComponent(a.componentKind,
                                         a.data + vertex * a.stride + static_cast<int64_t>(in.component) * size);
            }
        }
        m_vertexDrawer.runLanes(batch);
        for (int64_t j = 0; j < m; ++j) {
            const float* lanes = m_vertexDrawer.reg(p->vertexOutputs[static_cast<size_t>(j)]);
            if (!lanes || p->vertexOutputs[static_cast<size_t>(j)] < 0)
                continue;
            // The lanes are turned back into one block per vertex: with 6 outputs, output 2 of
            // vertex 70 goes to index 422. Vertices count from 0 here, whatever first was.
            for (int i = 0; i < batch; ++i)
                m_vertexOutput[static_cast<size_t>((start + i) * m + j)] = lanes[i];
        }
    }
    m_verticesReady = true;
}

void CBinCanvas::prepareFixedProgram()
{
    if (!m_programDirty)
        return;
    // The last program built is kept while the state it was built from is
    // unchanged: a quad drawn again and again (rotated HUD images) binds and
    // unbinds its texture and filter around every draw.
    const SFixedProgramKey key = fixedProgramKey(m_state, m_filterAlpha);
    // The comparison is with the key of the last build. If that build returned false, the same key
    // builds again.
    if (!m_fixedProgramBuilt || !(key == m_fixedProgramKey)) {
        // The build writes into the same program object. Without unbinding it first, setProgram
        // below could see an unchanged pointer and leave the drawers bound to the previous
        // contents.
        setProgram(nullptr);
        m_fixedProgramBuilt =
            buildFixedProgram(m_state, m_filterAlpha, m_pixelShaderInput, *m_fixedProgram, m_stageConstantRegisters);
        m_fixedProgramKey = key;
        ++m_fixedProgramBuilds;
    }
    setProgram(m_fixedProgram.get());
    // The constants are set after binding, and also when the kept program is reused. A register of
    // -1 is skipped; r[0] = 8 would put the four colour components into constants 8..11, while
    // r[1] starts the block of their complements.
    for (int u = 0; u < 4; ++u) {
        const STextureStage& st = m_state.textureStages[u];
        const int32_t* r = m_stageConstantRegisters[u];
        for (int k = 0; k < 4; ++k) {
            if (r[0] != -1)
                m_pixelDrawer.setConstant(r[0] + k, st.envColor[k]);
            if (r[1] != -1)
                m_pixelDrawer.setConstant(r[1] + k, 1.0f - st.envColor[k]);
        }
        if (r[2] != -1)
            m_pixelDrawer.setConstant(r[2], st.colorScale);
        if (r[3] != -1)
            m_pixelDrawer.setConstant(r[3], st.alphaScale);
    }
    m_programDirty = false;
}

void CBinCanvas::drawPrimitive(int primitive, int n, const uint32_t* indices)
{
    CShaderProgram* p = m_currentProgram;
    if (!p || n <= 0)
        return;
    const size_t m = p->vertexOutputs.size();
    auto vertex = [&](int k) { return indices ? indices[k] : static_cast<uint32_t>(k); };
    auto triangle = [&](int a, int b, int c) {
        const uint32_t ia = vertex(a), ib = vertex(b), ic = vertex(c);
        // Indices refer to the vertices transformed last, not to the caller's arrays. One index
        // out of range drops its whole triangle and the rest of the primitive goes on.
        const uint32_t limit = static_cast<uint32_t>(m_vertexCount);
        if (ia >= limit || ib >= limit || ic >= limit)
            return;
        m_renderer->drawTriangle(&m_vertexOutput[ia * m], &m_vertexOutput[ib * m], &m_vertexOutput[ic * m]);
    };
    switch (primitive) {
    case 0:
        for (int i = 0; i < n / 3; ++i)
            triangle(3 * i, 3 * i + 1, 3 * i + 2);
        break;
    case 1:
    case 3:
        // A fan around vertex 0: five vertices give (0,1,2), (0,2,3) and (0,3,4).
        for (int k = 1; k + 1 < n; ++k)
            triangle(0, k, k + 1);
        break;
    case 2:
        // Odd triangles swap their last two corners so that the winding stays the same along the
        // strip: (0,1,2), then (1,3,2).
        for (int k = 0; k + 2 < n; ++k) {
            if (k % 2 == 0)
                triangle(k, k + 1, k + 2);
            else
                triangle(k, k + 2, k + 1);
        }
        break;
    case 4:
        for (int q = 0; q < n / 4; ++q) {
            triangle(4 * q, 4 * q + 1, 4 * q + 2);
            triangle(4 * q, 4 * q + 2, 4 * q + 3);
        }
        break;
    case 5:
        // Each further pair of vertices adds a quad: six vertices give (0,2,1), (1,2,3), (2,4,3)
        // and (3,4,5), all wound the same way. A leftover odd vertex is ignored.
        for (int s = 0; s < (n - 2) / 2; ++s) {
            triangle(2 * s, 2 * s + 2, 2 * s + 1);
            triangle(2 * s + 1, 2 * s + 2, 2 * s + 3);
        }
        break;
    default: break;
    }
}

void CBinCanvas::drawArrays(int primitive, int first, int count)
{
    // The program comes first because transformVertices takes its inputs and outputs from the
    // current program.
    prepareFixedProgram();
    transformVertices(first, count);
    if (!m_verticesReady)
        return;
    refreshSamplers();
    // No index list is needed, since the transformed vertices are numbered from 0 and first is
    // already accounted for.
    drawPrimitive(primitive, count, nullptr);
    endVertexArrays();
}

void CBinCanvas::drawElements(int primitive, int first, int count, int indexType, const void* indices)
{
    // Nothing is transformed here: the vertices must be ready from an earlier transformVertices
    // call, and the indices count from the first vertex of that call.
    if (!m_verticesReady || !indices || count <= 0 || first < 0 || indexType < 0 || indexType > 2)
        return;
    std::vector<uint32_t> list(static_cast<size_t>(count));
    const uint8_t* bytes = static_cast<const uint8_t*>(indices);
    for (int i = 0; i < count; ++i) {
        // first counts indices, not bytes: with 16-bit indices, first 3 starts reading at byte 6.
        // All three widths are widened to 32 bits for drawPrimitive.
        const int64_t k = static_cast<int64_t>(first) + i;
        if (indexType == 0) {
            list[static_cast<size_t>(i)] = bytes[k];
        } else if (indexType == 1) {
            uint16_t w;
            std::memcpy(&w, bytes + 2 * k, 2);
            list[static_cast<size_t>(i)] = w;
        } else {
            std::memcpy(&list[static_cast<size_t>(i)], bytes + 4 * k, 4);
        }
    }
    refreshSamplers();
    drawPrimitive(primitive, count, list.data());
}
