#include "software/ShaderProgram.h"

#include <cstdio>

#include "bitmap/QelBitmap.h"
#include "core/Log.h"
#include "software/CanvasState.h"

CShaderProgram::CShaderProgram(int pixelCapacity, int vertexCapacity)
    : pixelInstructions(static_cast<size_t>(pixelCapacity > 0 ? pixelCapacity : 0)),
      vertexInstructions(static_cast<size_t>(vertexCapacity > 0 ? vertexCapacity : 0))
{
}

ShaderInstruction* CShaderProgram::addPixelInstruction()
{
    if (pixelCount >= static_cast<int>(pixelInstructions.size()))
        return nullptr;
    ShaderInstruction* in = &pixelInstructions[static_cast<size_t>(pixelCount++)];
    *in = ShaderInstruction();
    return in;
}

ShaderInstruction* CShaderProgram::addVertexInstruction()
{
    if (vertexCount >= static_cast<int>(vertexInstructions.size()))
        return nullptr;
    ShaderInstruction* in = &vertexInstructions[static_cast<size_t>(vertexCount++)];
    *in = ShaderInstruction();
    return in;
}

void CShaderProgram::clear()
{
    pixelCount = 0;
    vertexCount = 0;
    vertexInputs.clear();
    vertexOutputs.clear();
}

std::vector<std::string> CShaderProgram::listing() const
{
    std::vector<std::string> lines;
    auto add = [&lines](const ShaderInstruction& in) {
        char text[256];
        const int16_t(*o)[4] = in.operand;
        std::snprintf(text, sizeof text, " %s (%d %d %d %d) = (%d %d %d %d) op (%d %d %d %d) op (%d %d %d %d)",
                      shaderOpcodeName(in.opcode), o[0][0], o[0][1], o[0][2], o[0][3], o[1][0], o[1][1], o[1][2],
                      o[1][3], o[2][0], o[2][1], o[2][2], o[2][3], o[3][0], o[3][1], o[3][2], o[3][3]);
        lines.emplace_back(text);
    };
    lines.emplace_back("<---------- Pixelshader ----------->");
    for (int i = 0; i < pixelCount; ++i)
        add(pixelInstructions[static_cast<size_t>(i)]);
    lines.emplace_back("<---------- Vertexshader ----------->");
    for (int i = 0; i < vertexCount; ++i)
        add(vertexInstructions[static_cast<size_t>(i)]);
    return lines;
}

void CShaderProgram::dump() const
{
    for (const std::string& line : listing())
        qelLogLine(line);
}

void bindProgramToDrawer(CBaseBinDrawer& drawer, CShaderProgram* program)
{
    if (program == drawer.program)
        return;
    if (!program) {
        drawer.bindInstructions(nullptr, 0);
        drawer.callback = nullptr;
        drawer.program = nullptr;
        return;
    }
    if (drawer.vertexMode) {
        drawer.bindInstructions(program->vertexInstructions.data(), program->vertexCount);
        drawer.callback = program->vertexCallback;
    } else {
        drawer.bindInstructions(program->pixelInstructions.data(), program->pixelCount);
        drawer.callback = program->pixelCallback;
    }
    drawer.program = program;
}

void PixelShaderInput::reset()
{
    primaryColorKind = 0;
    secondaryColorKind = 0;
    fogCoordinate = 0;
    for (int32_t& k : texCoordKind)
        k = 1;
    nextRegister = 0;
}

int PixelShaderInput::allocateRegisters(int n)
{
    // The constant registers 64 and 65 are never handed out.
    if (nextRegister < kOneRegister + 1 && nextRegister + n > kZeroRegister)
        nextRegister = kOneRegister + 1;
    const int first = nextRegister;
    nextRegister += n;
    return first;
}

void PixelShaderInput::buildVertexLayout(CShaderProgram& program)
{
    program.vertexInputs.clear();
    program.vertexOutputs = {0, 1, 2, -1};
    for (int c = 0; c < 3; ++c)
        program.vertexInputs.push_back({0, c, c});
    int next = 0;
    // Values of an attribute: its array components, and the quad it reads as.
    auto attribute = [&](int array, std::initializer_list<int> components) {
        int j = 0;
        for (int c : components) {
            program.vertexInputs.push_back({array, c, next + 4 + j});
            program.vertexOutputs.push_back(next + 4 + j);
            ++j;
        }
        const int first = next;
        next += j;
        return first;
    };
    auto colour = [&](int kind, int array, RegisterQuad& quad) {
        if (kind == 2) {
            int r = attribute(array, {0, 1, 2});
            quad = RegisterQuad::of(r, r + 1, r + 2, kOneRegister);
        } else if (kind == 3) {
            quad = RegisterQuad::from(attribute(array, {0, 1, 2, 3}));
        } else if (kind == 4) {
            int r = attribute(array, {3});
            quad = RegisterQuad::of(kOneRegister, kOneRegister, kOneRegister, r);
        }
    };
    colour(primaryColorKind, 2, primaryColor);
    colour(secondaryColorKind, 3, secondaryColor);
    for (int u = 0; u < 4; ++u) {
        const int array = 5 + u;
        switch (texCoordKind[u]) {
        case 2: {
            int r = attribute(array, {0});
            texCoord[u] = RegisterQuad::of(r, kZeroRegister, kZeroRegister, kOneRegister);
            break;
        }
        case 3: {
            int r = attribute(array, {0, 1});
            texCoord[u] = RegisterQuad::of(r, r + 1, kZeroRegister, kOneRegister);
            break;
        }
        case 4: {
            int r = attribute(array, {0, 1, 2});
            texCoord[u] = RegisterQuad::of(r, r + 1, r + 2, kOneRegister);
            break;
        }
        case 5: texCoord[u] = RegisterQuad::from(attribute(array, {0, 1, 2, 3})); break;
        default: break;
        }
    }
    nextRegister = next;
    if (ShaderInstruction* in = program.addVertexInstruction()) {
        in->opcode = aiMULMAT3;
        for (int k = 0; k < 3; ++k) {
            in->operand[0][k] = static_cast<int16_t>(k);
            in->operand[1][k] = static_cast<int16_t>(k);
        }
        in->operand[2][0] = 0; // matrix 0: the model-view matrix
    }
}

namespace {

struct StageNeeds {
    bool colour = false;
    bool alpha = false;
    bool sampled = false;
    bool constant = false;
};

int texCoordKindOfMode(int bitmapMode)
{
    switch (bitmapMode) {
    case 0: return 2;
    case 1: return 3;
    default: return 4;
    }
}

} // namespace

bool buildFixedProgram(const SCanvasState& state, bool filterAlpha, PixelShaderInput& input,
                       CShaderProgram& program, int32_t stageConstantRegisters[8][4])
{
    input.reset();
    program.clear();
    const bool alphaNeeded = state.blendMode != 0 || state.alphaTestMode != 0 || filterAlpha;
    for (int s = 0; s < 8; ++s)
        for (int k = 0; k < 4; ++k)
            stageConstantRegisters[s][k] = -1;
    StageNeeds needs[5];
    int active = 0;
    while (active < 4) {
        const STextureStage& st = state.textureStages[active];
        if (!st.boundBitmap && st.envMode != 5)
            break;
        ++active;
    }
    needs[active].colour = true;
    needs[active].alpha = alphaNeeded;
    auto markSampled = [&](int stage) {
        needs[stage + 1].sampled = true;
        CQelBitmap* bitmap = state.textureStages[stage].boundBitmap;
        if (bitmap)
            input.texCoordKind[stage] = texCoordKindOfMode(bitmap->getBitmapMode());
    };
    int first = 0;
    if (active == 0) {
        input.primaryColorKind = alphaNeeded ? 3 : 2;
    } else {
        int k = active - 1;
        for (; k >= 0; --k) {
            const int mode = state.textureStages[k].envMode;
            if (mode == 0 || mode == 1) {
                markSampled(k);
                break;
            }
            if (mode >= 2 && mode <= 4) {
                needs[k].colour = needs[k + 1].colour;
                needs[k].alpha = needs[k + 1].alpha;
                markSampled(k);
            }
        }
        first = k < 0 ? 0 : k;
        if (needs[0].alpha)
            input.primaryColorKind = needs[0].colour ? 3 : 4;
        else if (needs[0].colour)
            input.primaryColorKind = 2;
    }
    input.buildVertexLayout(program);

    bool full = false;
    auto emit = [&](int opcode) -> ShaderInstruction& {
        static thread_local ShaderInstruction overflow;
        ShaderInstruction* in = program.addPixelInstruction();
        if (!in) {
            full = true;
            overflow = ShaderInstruction();
            return overflow;
        }
        in->opcode = opcode;
        return *in;
    };
    auto setGroup = [](ShaderInstruction& in, int group, const RegisterQuad& q) {
        for (int c = 0; c < 4; ++c)
            in.operand[group][c] = q.r[c];
    };
    const RegisterQuad result = RegisterQuad::from(input.allocateRegisters(4));
    input.allocateRegisters(4); // argument temporaries
    input.allocateRegisters(4);
    RegisterQuad texture[4];
    // A stage whose texture is missing or not two-dimensional reads (0, 0, 0, 1).
    for (int j = 0; j < 4; ++j) {
        texture[j] = RegisterQuad::of(kZeroRegister, kZeroRegister, kZeroRegister, kOneRegister);
        if (!needs[j + 1].sampled)
            continue;
        CQelBitmap* bitmap = state.textureStages[j].boundBitmap;
        const RegisterQuad fetched = RegisterQuad::from(input.allocateRegisters(4));
        if (!bitmap || bitmap->getBitmapMode() != 1)
            continue;
        texture[j] = fetched;
        ShaderInstruction& in = emit(aiTEX);
        setGroup(in, 0, fetched);
        setGroup(in, 1, RegisterQuad::of(input.texCoord[j].r[0], input.texCoord[j].r[1], 0, j));
    }
    RegisterQuad current = input.primaryColor;
    for (int k = first; k < active; ++k) {
        const int mode = state.textureStages[k].envMode;
        if (mode == 0 || mode == 1) {
            current = texture[k];
        } else if (mode == 2 || mode == 4) {
            const bool multiply = mode == 2;
            if (needs[k + 1].colour) {
                ShaderInstruction& in = emit(multiply ? aiMUL1 + 3 : aiADD1 + 3);
                setGroup(in, 0, result);
                setGroup(in, 1, current);
                setGroup(in, 2, texture[k]);
            } else if (needs[k + 1].alpha) {
                ShaderInstruction& in = emit(multiply ? aiMUL1 : aiADD1);
                in.operand[0][0] = result.r[3];
                in.operand[1][0] = current.r[3];
                in.operand[2][0] = texture[k].r[3];
            }
            current = result;
        }
    }
    if (filterAlpha && active > 0) {
        ShaderInstruction& in = emit(aiFilterAlpha);
        setGroup(in, 0, current);
        setGroup(in, 1, current);
    }
    ShaderInstruction& ret = emit(aiReturnRGBA);
    setGroup(ret, 1, current);
    if (!alphaNeeded)
        ret.operand[1][3] = kOneRegister; // alpha 1 when nothing needs it
    if (full) {
        program.clear();
        return false;
    }
    program.dump();
    return true;
}
