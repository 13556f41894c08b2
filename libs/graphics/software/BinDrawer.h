// CBaseBinDrawer: the program machine of the software canvas. The canvas
// sets up the surface it writes, the clip rectangle, the depth buffer and
// depth mode, the matrices of the vertex machine, the texture samplers and
// the DrawInfo of the bitmap drawing. The machine runs a bound program of
// ShaderInstruction records over runs of up to 64 lanes: a pixel program over
// the runs of a span (drawSpan), a vertex program over a batch (runLanes).
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "canvas/DrawInfo.h"
#include "core/QelOB.h"

// Operation codes of the machine (the names are in shaderOpcodeName).
enum ShaderOpcode : int32_t {
    aiNone = 0, aiReturnRGBA = 1, aiTEX = 2, aiSWZ = 3, aiFilterAlpha = 4, aiCallback = 5,
    aiABS1 = 6, aiFLR1 = 10, aiFRC1 = 14, aiLIT4 = 18, aiMOV1 = 19, aiCOS1 = 23, aiEX21 = 27, aiLG21 = 31,
    aiRCP1 = 35, aiRCQ1 = 39, aiSIN1 = 43, aiSCS2 = 47, aiPOW1 = 48, aiADD1 = 52, aiSUB1 = 56,
    aiADDSIGNED1 = 60, aiDP31 = 64, aiDP41 = 68, aiDPH1 = 72, aiDST4 = 76, aiMAX1 = 77, aiMAD1 = 81,
    aiMIN1 = 85, aiMUL1 = 89, aiLRP1 = 93, aiSGE1 = 97, aiSLT1 = 101, aiCMP1 = 105, aiXPD3 = 109,
    aiMULMAT3 = 110, aiMULMATNORMAL3 = 111, aiMULMATINDEX3 = 112, aiMULMATINDEXNORMAL3 = 113,
    aiLastOpcode = 113
};
// The name of an opcode ("aiMUL4"), "?" outside 0..113.
const char* shaderOpcodeName(int opcode);

// One instruction: the opcode and four groups of four register numbers
// (destination, first, second and third source; components x, y, z, w).
// Register -1 is the depth lanes. A few fields are plain numbers: the
// sampler of aiTEX (first source w), the matrix of the matrix operations
// (second source x).
struct ShaderInstruction {
    int32_t opcode = aiNone;
    int16_t operand[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
};

// A texture as aiTEX reads it. An unbound sampler has no pixels and samples
// (0, 0, 0, 1).
struct TextureSampler {
    const void* bitmap = nullptr; // not read by the machine
    const uint8_t* pixels = nullptr;
    int32_t width = 320;
    int32_t height = 240;
    float widthF = 320.0f;
    float heightF = 240.0f;
    int32_t pitch = 640;
    int32_t format = 5;
    int32_t reserved[2] = {0, 0};
    int32_t wrapBiasX = 320 * 1024;
    int32_t wrapBiasY = 240 * 1024;
};

// Most attributes the pipeline and the span routine carry (four texture
// stages of three coordinates and an RGBA colour).
constexpr int kMaxShaderAttributes = 16;

// Screen-space steps of a triangle: of 1/w and of every attribute times 1/w.
struct TriangleGradients {
    float oneOverWdX = 0.0f;
    float oneOverWdY = 0.0f;
    float attributeDx[kMaxShaderAttributes] = {};
    float attributeDy[kMaxShaderAttributes] = {};
    int32_t clipBottom = 0; // first scan line not drawn
    int32_t clipTop = 0;    // first scan line drawn
};

// One edge of a triangle in the scan loop: on the left edge x is the first
// pixel of the line, on the right edge the first pixel after it.
struct TriangleEdge {
    int32_t height = 0;
    int32_t y = 0;
    int32_t x = 0;
    int32_t xStep = 0;
    int32_t startY = 0;
    int32_t startX = 0;
    int64_t error = 0;
    int64_t errorStep = 0;
    int64_t denominator = 1;
    const TriangleGradients* gradients = nullptr;
    int32_t attributeCount = 0;
    float oneOverW = 0.0f;
    float oneOverWStep = 0.0f;
    float attribute[kMaxShaderAttributes] = {};
    float attributeStep[kMaxShaderAttributes] = {};
};

class CBaseBinDrawer;
using ShaderCallback = void (*)(CBaseBinDrawer* drawer, int laneCount);

class CBaseBinDrawer : public CQelOB {
public:
    static constexpr int kLanes = 64;
    static constexpr int kRegisterCount = 264;
    static constexpr int kSamplerCount = 8;

    CBaseBinDrawer();

    // The surface and a clip rectangle covering all of it.
    void setSurface(uint8_t* pixels, int width, int height, int pitch, int bitsPerPixel, int format);
    void setClip(int left, int top, int right, int bottom);
    void setDepthBuffer(float* buffer, int rowLength)
    {
        depthBuffer = buffer;
        depthRowLength = rowLength;
    }
    void setMatrix(int index, const float m[16]);
    // Prepares the drawer to transform batches of 64 vertices with count
    // identity matrices.
    void initVertexMachine(int count);

    // Register r (-1 the depth lanes); null outside the file.
    float* reg(int r)
    {
        return r >= -1 && r < kRegisterCount ? m_registerFile[r + 1] : nullptr;
    }
    float* depthLanes() { return m_registerFile[0]; }
    // Every lane of the register (only the low 24 bits of the number count;
    // a number outside the file is ignored).
    void setConstant(int r, float value)
    {
        r &= 0xFFFFFF;
        if (float* lanes = reg(r))
            for (int l = 0; l < kLanes; ++l)
                lanes[l] = value;
    }
    // Binds count instructions (not copied; the caller keeps them alive).
    void bindInstructions(const ShaderInstruction* program, int count)
    {
        instructions = program;
        instructionCount = program && count > 0 ? count : 0;
    }
    // One scan line of a triangle: depth test, runs of at most 16 quads,
    // perspective-correct varyings into registers 0.., the program per run.
    void drawSpan(const TriangleGradients& gradients, const TriangleEdge& left, const TriangleEdge& right,
                  int startCount, int varyingCount);
    // The program over lanes 0 .. count-1 (at most 64), no depth test.
    void runLanes(int count);
    // The depth code the drawer tests with: its own code, 0 without a depth
    // buffer or for a code outside 0..13.
    int effectiveDepthMode() const;

    TextureSampler samplers[kSamplerCount];
    const ShaderInstruction* instructions = nullptr;
    int32_t instructionCount = 0;
    ShaderCallback callback = nullptr;
    const void* program = nullptr;
    qel_refptr<ReferenceQelOB> callbackParameter;

    uint8_t* surfacePixels = nullptr;
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    int32_t bitsPerPixel = 0;
    int32_t pitch = 0;
    int32_t bytesPerPixel = 0;
    int32_t pixelFormat = 5;
    CBitmapLock surface;
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;
    float* depthBuffer = nullptr; // not owned
    int32_t depthRowLength = 0;
    int32_t depthMode = 11;
    int32_t alphaMode = 0;
    std::vector<float> matrices; // matrixCount x 16 floats
    int32_t matrixCount = 0;
    bool vertexMode = false;
    DrawInfo drawInfo;

private:
    void execute(int quads, int remainder, const uint8_t* masks, int runColumn, int row);
    void executeInstruction(const ShaderInstruction& in, int quads, int remainder, const uint8_t* masks,
                            int runColumn, int row);
    void returnRGBA(const ShaderInstruction& in, int quads, int remainder, const uint8_t* masks, int runColumn,
                    int row);
    void sampleTexture(const ShaderInstruction& in, int quads, int remainder, const uint8_t* masks);

    // Depth lanes (row 0) followed by the 264 registers.
    alignas(64) float m_registerFile[kRegisterCount + 1][kLanes];
    // Operands naming a register outside the file read zeros and write here.
    alignas(64) float m_zeroRegister[kLanes];
    alignas(64) float m_discardRegister[kLanes];
};
