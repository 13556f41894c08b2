// Programs of the software canvas's register machine: CShaderProgram holds a
// vertex and a pixel program with the vertex layout; PixelShaderInput lays
// out the vertex attributes and hands out registers; buildFixedProgram turns
// the canvas's fixed-function state (texture stages, blending, alpha test,
// the drawing filter) into one program and logs its listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/BaseProgram.h"
#include "software/BinDrawer.h"

struct SCanvasState;

// Four register numbers naming one four-component value.
struct RegisterQuad {
    int16_t r[4] = {0, 0, 0, 0};
    static RegisterQuad of(int x, int y, int z, int w)
    {
        RegisterQuad q;
        q.r[0] = static_cast<int16_t>(x);
        q.r[1] = static_cast<int16_t>(y);
        q.r[2] = static_cast<int16_t>(z);
        q.r[3] = static_cast<int16_t>(w);
        return q;
    }
    static RegisterQuad from(int first) { return of(first, first + 1, first + 2, first + 3); }
};

// Register 64 reads 0.0 and 65 reads 1.0 in every program.
constexpr int kZeroRegister = 64;
constexpr int kOneRegister = 65;

struct VertexInputBinding {
    int32_t array = 0;     // 0 position, 2 colour, 5..8 texture units 0..3
    int32_t component = 0; // within the array element
    int32_t reg = 0;
};

class CShaderProgram : public CBaseProgram {
public:
    static constexpr int kSoftwareProgramType = 1;

    explicit CShaderProgram(int pixelCapacity = 128, int vertexCapacity = 128);

    int readiness() const override { return vertexCallback || pixelCallback ? 1 : 0; }
    int getProgramType() const override { return kSoftwareProgramType; }

    // The next record, cleared; null when the program is full.
    ShaderInstruction* addPixelInstruction();
    ShaderInstruction* addVertexInstruction();
    void clear();
    // The listing, one log line each.
    std::vector<std::string> listing() const;
    void dump() const;

    std::vector<ShaderInstruction> pixelInstructions;
    std::vector<ShaderInstruction> vertexInstructions;
    int32_t pixelCount = 0;
    int32_t vertexCount = 0;
    ShaderCallback vertexCallback = nullptr;
    ShaderCallback pixelCallback = nullptr;
    std::vector<VertexInputBinding> vertexInputs;
    std::vector<int32_t> vertexOutputs;
};

class PixelShaderInput : public CQelOB {
public:
    void reset();
    // The next free block of n registers; blocks never cover 64 and 65.
    int allocateRegisters(int n);
    // Inputs, outputs and the attribute quads; appends the vertex program.
    void buildVertexLayout(CShaderProgram& program);

    int32_t primaryColorKind = 0; // 0 none, 2 RGB, 3 RGBA, 4 alpha only
    int32_t secondaryColorKind = 0;
    int32_t fogCoordinate = 0;
    int32_t texCoordKind[4] = {1, 1, 1, 1}; // 1 none, 2..5 one to four coordinates
    int32_t nextRegister = 0;
    int32_t stageCount = 4;
    RegisterQuad primaryColor, secondaryColor, fog, texCoord[4];
};

// Binds the program's pixel part (or, on a vertex drawer, its vertex part)
// with its callback; null unbinds.
void bindProgramToDrawer(CBaseBinDrawer& drawer, CShaderProgram* program);

// Builds the fixed-function program of the state into program; the constant
// registers of each stage (env colour, one minus env colour, RGB scale,
// alpha scale; -1 none) go to stageConstantRegisters. Returns false only
// when a capacity was exceeded (the program is then empty).
bool buildFixedProgram(const SCanvasState& state, bool filterAlpha, PixelShaderInput& input,
                       CShaderProgram& program, int32_t stageConstantRegisters[8][4]);

// Everything buildFixedProgram reads: two states with equal keys build the
// same program (the constants it names are loaded at binding).
struct SFixedProgramKey {
    struct Stage {
        bool bound = false;
        int32_t bitmapMode = 0;
        int32_t envMode = 0;
        int32_t combineFunctionRgb = 0;
        int32_t combineFunctionAlpha = 0;
        int32_t combineColorArgs[3] = {0, 0, 0};
        int32_t combineAlphaArgs[3] = {0, 0, 0};
        float colorScale = 0.0f;
        float alphaScale = 0.0f;
        bool operator==(const Stage&) const = default;
    };
    int32_t blendMode = 0;
    int32_t alphaTestMode = 0;
    bool filterAlpha = false;
    Stage stages[4];
    bool operator==(const SFixedProgramKey&) const = default;
};
SFixedProgramKey fixedProgramKey(const SCanvasState& state, bool filterAlpha);
