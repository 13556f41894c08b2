/*
 * Translates the canvas's fixed texture-stage state into a small register program and holds the
 * instruction store that such programs live in. The builder first walks the stages backwards to
 * learn which values the result depends on, then lays out the vertex attributes, and last emits
 * pixel instructions from the first needed stage onwards. Values are passed along as quads of
 * register numbers, so many copies and selections cost no instruction. Registers come from one
 * running counter in the input object, which the vertex layout must set before any temporary is
 * taken. A key made from the same state tells programs apart.
 */
#include "software/ShaderProgram.h"

#include <cmath>
#include <cstdio>

#include "bitmap/QelBitmap.h"
#include "core/Log.h"
#include "software/CanvasState.h"

// The capacities are fixed here, and a negative one counts as 0. The add methods hand out slots up
// to this size and do not grow the vectors, so pointers to instructions stay valid.
CShaderProgram::CShaderProgram(int pixelCapacity, int vertexCapacity)
    : pixelInstructions(static_cast<size_t>(pixelCapacity > 0 ? pixelCapacity : 0)),
      vertexInstructions(static_cast<size_t>(vertexCapacity > 0 ? vertexCapacity : 0))
{
}

// Returns null when the capacity is used up, and callers must test for it. The slot is reset first
// because clear() leaves old instructions in place.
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
    // Only the counts and the vertex layout are emptied; the instruction slots and the callbacks
    // keep their values.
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
        // A line longer than the buffer is cut off, not overrun. Group 0 is the destination,
        // groups 1 to 3 are the sources.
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

// Points the drawer at the vertex or the pixel half of the program, as its vertexMode says. The
// program is borrowed and must outlive the binding.
void bindProgramToDrawer(CBaseBinDrawer& drawer, CShaderProgram* program)
{
    // Only the pointers are compared, so a program refilled while bound is not taken up by binding
    // it again; a call with null in between lets it through.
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

// Kind 0 for a colour and kind 1 for a texture coordinate mean that no attribute is read. The
// register quads keep their old contents, so they count only after buildVertexLayout has set them
// for another kind.
void PixelShaderInput::reset()
{
    primaryColorKind = 0;
    secondaryColorKind = 0;
    fogCoordinate = 0;
    for (int32_t& k : texCoordKind)
        k = 1;
    nextRegister = 0;
}

// Returns the first of n consecutive registers. A block that would touch the constants moves
// behind them as a whole: 4 registers asked for at 62 start at 66, and 62 and 63 stay unused.
int PixelShaderInput::allocateRegisters(int n)
{
    // The constant registers 64 and 65 are never handed out.
    if (nextRegister < kOneRegister + 1 && nextRegister + n > kZeroRegister)
        nextRegister = kOneRegister + 1;
    const int first = nextRegister;
    nextRegister += n;
    return first;
}

// Turns the kinds into vertex inputs, vertex outputs and the quads the pixel program reads. It
// restarts the register count, so all kinds must be set before it and all temporaries allocated
// after it.
void PixelShaderInput::buildVertexLayout(CShaderProgram& program)
{
    program.vertexInputs.clear();
    // The first four entries belong to the position, of which three components are loaded.
    // Attributes therefore start at vertex register 4, while their pixel registers start at 0.
    program.vertexOutputs = {0, 1, 2, -1};
    for (int c = 0; c < 3; ++c)
        program.vertexInputs.push_back({0, c, c});
    int next = 0;
    // Values of an attribute: its array components, and the quad it reads as.
    auto attribute = [&](int array, std::initializer_list<int> components) {
        // With primary kind 3 and a two-component coordinate on unit 0, the colour uses vertex
        // registers 4 to 7 and pixel registers 0 to 3, and the coordinate uses 8 and 9, then 4 and
        // 5. The pixel count ends at 6.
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
        // Kind 2 is RGB, 3 is RGBA and 4 is alpha alone. Components that are not loaded read as 1,
        // which costs no register.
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
        // Kinds 2 to 5 load one to four components. The rest are filled from the constant
        // registers as 0, 0 and 1 for the second, third and fourth.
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
    // Temporaries and constants are allocated behind the interpolated values from here on.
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

// In the array of the builder, colour and alpha of entry k say what is wanted of the value
// entering stage k, with entry 0 for the primary colour. Entry k + 1 is thus the output of stage
// k, and its sampled and constant flags speak of that stage's own texture and constant.
struct StageNeeds {
    bool colour = false;
    bool alpha = false;
    bool sampled = false;
    bool constant = false;
};

// Arguments of the combine functions REPLACE, MODULATE, ADD, ADD_SIGNED,
// INTERPOLATE, SUBTRACT, DOT3_RGB and DOT3_RGBA.
int combinerArgumentCount(int function)
{
    static const int counts[8] = {1, 2, 2, 2, 3, 2, 2, 2};
    // An unknown function has no arguments, so nothing is marked or prepared for it.
    return function >= 0 && function < 8 ? counts[function] : 0;
}

int texCoordKindOfMode(int bitmapMode)
{
    switch (bitmapMode) {
    case 0: return 2;
    case 1: return 3;
    default: return 4;
    }
}

void setGroup(ShaderInstruction& in, int group, const RegisterQuad& q)
{
    for (int c = 0; c < 4; ++c)
        in.operand[group][c] = q.r[c];
}

// One COMBINE stage: constants, the three arguments, the function and the
// scales; current becomes the stage's result.
template <class Emit>
void combineStage(int k, const STextureStage& st, const StageNeeds& needs, PixelShaderInput& input,
                  const RegisterQuad (&temporaries)[3], const RegisterQuad (&texture)[4], RegisterQuad& current,
                  int32_t (&constants)[4], Emit& emit)
{
    const RegisterQuad one = RegisterQuad::of(kOneRegister, kOneRegister, kOneRegister, kOneRegister);
    const RegisterQuad primary = input.primaryColor;
    RegisterQuad constant, oneMinusConstant;
    const float sR = st.colorScale, sA = st.alphaScale;
    // The constant and its complement each get four registers, whose first numbers go back to the
    // caller through constants. Entries for values that are not used keep the -1 set by the
    // builder.
    if (needs.constant) {
        constant = RegisterQuad::from(input.allocateRegisters(4));
        oneMinusConstant = RegisterQuad::from(input.allocateRegisters(4));
        constants[0] = constant.r[0];
        constants[1] = oneMinusConstant.r[0];
    }
    int scaleRegister = -1, alphaScaleRegister = -1;
    // Equal scales share one register. Scales 2 and 2 take just the first, 2 and 1 also just the
    // first, 1 and 4 just the alpha one, and 2 and 4 take both.
    if (std::fabs(sR - 1.0f) > 0.01f)
        constants[2] = scaleRegister = input.allocateRegisters(1);
    if (std::fabs(sR - sA) >= 0.01f && std::fabs(sA - 1.0f) > 0.01f)
        constants[3] = alphaScaleRegister = input.allocateRegisters(1);

    auto source = [&](int code) -> RegisterQuad {
        // The low three bits choose the source: 0 is this stage's texture, 1 to 4 the textures of
        // units 0 to 3, 5 the constant, 6 the primary colour and 7 the value from the stage
        // before.
        const int s = code & 7;
        if (s == 0)
            return texture[k];
        if (s <= 4)
            return texture[s - 1];
        if (s == 5)
            return constant;
        if (s == 6)
            return primary;
        return current;
    };
    const int F = st.combineFunctionRgb, G = st.combineFunctionAlpha;
    const int nR = combinerArgumentCount(F), nA = combinerArgumentCount(G);
    RegisterQuad B[3];
    for (int i = 0; i < 3; ++i) {
        const RegisterQuad& A = temporaries[i];
        B[i] = A;
        // Bits 3 and 4 of a code choose the operand: 0 to 7 colour, 8 to 15 one minus colour, 16
        // to 23 alpha, 24 to 31 one minus alpha. Code 13 is thus one minus the constant's colour,
        // and 29 one minus its alpha.
        const int c = st.combineColorArgs[i] & 31, a = st.combineAlphaArgs[i] & 31;
        // When the alpha code is the counterpart of the colour code, such as 17 beside 1 or 25
        // beside 9, a single quad serves both and at most one four-wide subtraction is needed.
        if (i < nA && i < nR && a == c + 16 && c < 16 && needs.colour && needs.alpha) {
            const RegisterQuad src = source(c);
            if (c < 8) {
                // A plain source is used by its register numbers, without a copy.
                B[i] = src;
            } else if ((c & 7) == 5) {
                B[i] = oneMinusConstant;
            } else {
                // The families are ordered by width: the base opcode works on one component, + 2
                // on three and + 3 on four.
                ShaderInstruction& in = emit(aiSUB1 + 3);
                setGroup(in, 0, A);
                setGroup(in, 1, one);
                setGroup(in, 2, src);
            }
            continue;
        }
        if (needs.colour && i < nR) {
            const RegisterQuad src = source(c);
            if (c < 8) {
                for (int j = 0; j < 3; ++j)
                    B[i].r[j] = src.r[j];
            } else if (c == 13) {
                for (int j = 0; j < 3; ++j)
                    B[i].r[j] = oneMinusConstant.r[j];
            } else if (c < 16) {
                ShaderInstruction& in = emit(aiSUB1 + 2);
                setGroup(in, 0, A);
                setGroup(in, 1, one);
                setGroup(in, 2, src);
            } else if (c < 24) {
                // The alpha register is repeated in all three colour places.
                for (int j = 0; j < 3; ++j)
                    B[i].r[j] = src.r[3];
            } else if (c == 29) {
                for (int j = 0; j < 3; ++j)
                    B[i].r[j] = oneMinusConstant.r[3];
            } else {
                ShaderInstruction& in = emit(aiSUB1 + 2);
                setGroup(in, 0, A);
                setGroup(in, 1, one);
                setGroup(in, 2, RegisterQuad::of(src.r[3], src.r[3], src.r[3], src.r[3]));
            }
        }
        if (needs.alpha && i < nA && a >= 16) {
            const RegisterQuad src = source(a);
            if (a < 24) {
                B[i].r[3] = src.r[3];
            } else if (a == 29) {
                B[i].r[3] = oneMinusConstant.r[3];
            } else {
                // One-component opcodes take their registers from the first place of each group,
                // although the value is the fourth of its quad.
                ShaderInstruction& in = emit(aiSUB1);
                in.operand[0][0] = B[i].r[3];
                in.operand[1][0] = kOneRegister;
                in.operand[2][0] = src.r[3];
            }
        }
    }
    const RegisterQuad& R = temporaries[0];
    // Opcode families of the functions MODULATE .. SUBTRACT (REPLACE and the
    // dot products apart).
    auto family = [](int function) {
        switch (function) {
        case 1: return static_cast<int>(aiMUL1);
        case 2: return static_cast<int>(aiADD1);
        case 3: return static_cast<int>(aiADDSIGNED1);
        case 4: return static_cast<int>(aiLRP1);
        case 5: return static_cast<int>(aiSUB1);
        default: return -1;
        }
    };
    auto operands = [&](ShaderInstruction& in, int function, auto component) {
        // INTERPOLATE weights arguments 0 and 1 by argument 2, and that weight goes into the first
        // source group.
        if (function == 4) {
            component(in, 1, B[2]);
            component(in, 2, B[0]);
            component(in, 3, B[1]);
        } else {
            component(in, 1, B[0]);
            component(in, 2, B[1]);
        }
    };
    auto whole = [](ShaderInstruction& in, int group, const RegisterQuad& q) { setGroup(in, group, q); };
    auto alphaOnly = [](ShaderInstruction& in, int group, const RegisterQuad& q) { in.operand[group][0] = q.r[3]; };
    // The same function for colour and alpha fits into one four-wide instruction. REPLACE needs
    // none, since current just takes over the argument's registers.
    if (F == G && needs.colour && needs.alpha) {
        if (F == 0) {
            current = B[0];
        } else if (family(F) >= 0) {
            ShaderInstruction& in = emit(family(F) + 3);
            setGroup(in, 0, R);
            operands(in, F, whole);
            current = R;
        }
    } else {
        // Starts from the incoming value, so a part that is not needed keeps its old registers.
        RegisterQuad N = current;
        if (needs.colour) {
            if (F == 0) {
                N = B[0];
            } else if (F == 6 || F == 7 || family(F) >= 0) {
                ShaderInstruction& in = emit(F == 6 ? aiDP31 + 2 : F == 7 ? aiDP31 + 3 : family(F) + 2);
                setGroup(in, 0, R);
                // The dot products take two arguments, so they borrow the operand order of
                // MODULATE.
                operands(in, F == 6 || F == 7 ? 1 : F, whole);
                N = R;
            }
        }
        if (needs.alpha) {
            if (G == 0) {
                N.r[3] = B[0].r[3];
            } else if (family(G) >= 0) {
                ShaderInstruction& in = emit(family(G));
                in.operand[0][0] = R.r[3];
                operands(in, G, alphaOnly);
                N.r[3] = R.r[3];
            }
        }
        current = N;
    }
    // The scales follow the combine function. With equal scales the first register multiplies all
    // four components; otherwise colour and alpha are scaled apart and only the registers of the
    // scaled part are exchanged in current.
    if (std::fabs(sR - sA) < 0.01f) {
        if (scaleRegister >= 0) {
            ShaderInstruction& in = emit(aiMUL1 + 3);
            setGroup(in, 0, R);
            setGroup(in, 1, current);
            setGroup(in, 2, RegisterQuad::of(scaleRegister, scaleRegister, scaleRegister, scaleRegister));
            current = R;
        }
    } else {
        if (scaleRegister >= 0) {
            ShaderInstruction& in = emit(aiMUL1 + 2);
            setGroup(in, 0, R);
            setGroup(in, 1, current);
            setGroup(in, 2, RegisterQuad::of(scaleRegister, scaleRegister, scaleRegister, scaleRegister));
            for (int j = 0; j < 3; ++j)
                current.r[j] = R.r[j];
        }
        if (alphaScaleRegister >= 0) {
            ShaderInstruction& in = emit(aiMUL1);
            in.operand[0][0] = R.r[3];
            in.operand[1][0] = current.r[3];
            setGroup(in, 2,
                     RegisterQuad::of(alphaScaleRegister, alphaScaleRegister, alphaScaleRegister, alphaScaleRegister));
            current.r[3] = R.r[3];
        }
    }
}

} // namespace

// Returns false, with an empty program, if the pixel instructions do not fit. The constant
// registers of each stage are reported as {constant, one minus constant, scale, alpha scale}, or
// -1 where there is none.
bool buildFixedProgram(const SCanvasState& state, bool filterAlpha, PixelShaderInput& input,
                       CShaderProgram& program, int32_t stageConstantRegisters[8][4])
{
    input.reset();
    program.clear();
    // Alpha is computed only if blending, the alpha test or the filter reads it.
    const bool alphaNeeded = state.blendMode != 0 || state.alphaTestMode != 0 || filterAlpha;
    for (int s = 0; s < 8; ++s)
        for (int k = 0; k < 4; ++k)
            stageConstantRegisters[s][k] = -1;
    StageNeeds needs[5];
    int active = 0;
    // Stages count up to the first that has neither a bitmap nor mode 5; later ones are ignored
    // even if bound. At most four are active, which keeps active within the five entries of needs.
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
        // A stage without a bitmap keeps coordinate kind 1 and loads no coordinate.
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
            // These modes replace the incoming value, so no earlier stage matters and the walk can
            // end here.
            if (mode == 0 || mode == 1) {
                markSampled(k);
                break;
            }
            if (mode >= 2 && mode <= 4) {
                // The result depends on the incoming value, so the stage wants from its
                // predecessor what is wanted from itself.
                needs[k].colour = needs[k + 1].colour;
                needs[k].alpha = needs[k + 1].alpha;
                markSampled(k);
            } else if (mode == 5) {
                const STextureStage& st = state.textureStages[k];
                auto mark = [&](int code) {
                    code &= 31;
                    // Code 22 is source 6 with operand 2 and so asks for the primary alpha; code 7
                    // asks for the colour of the previous stage. A combine stage may also sample
                    // the texture of another unit.
                    const int source = code & 7, operand = code >> 3;
                    if (source <= 4)
                        markSampled(source == 0 ? k : source - 1);
                    else if (source == 5)
                        needs[k + 1].constant = true;
                    else if (source == 6)
                        (operand < 2 ? needs[0].colour : needs[0].alpha) = true;
                    else
                        (operand < 2 ? needs[k].colour : needs[k].alpha) = true;
                };
                if (needs[k + 1].colour)
                    for (int i = 0; i < combinerArgumentCount(st.combineFunctionRgb); ++i)
                        mark(st.combineColorArgs[i]);
                if (needs[k + 1].alpha)
                    for (int i = 0; i < combinerArgumentCount(st.combineFunctionAlpha); ++i)
                        mark(st.combineAlphaArgs[i]);
                // If no argument reads the previous value, the program can begin at this stage.
                if (!needs[k].colour && !needs[k].alpha)
                    break;
            }
        }
        // If the walk ran past stage 0, k is -1 and the program starts with the first stage.
        first = k < 0 ? 0 : k;
        if (needs[0].alpha)
            input.primaryColorKind = needs[0].colour ? 3 : 4;
        else if (needs[0].colour)
            input.primaryColorKind = 2;
    }
    input.buildVertexLayout(program);

    bool full = false;
    auto emit = [&](int opcode) -> ShaderInstruction& {
        // When the program is full, callers still get an instruction to write to, so they need no
        // test. What lands in it is dropped, and full is looked at once at the end.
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
    const RegisterQuad result = RegisterQuad::from(input.allocateRegisters(4));
    // Argument temporaries: A0 is the result quad.
    const RegisterQuad temporaries[3] = {result, RegisterQuad::from(input.allocateRegisters(4)),
                                         RegisterQuad::from(input.allocateRegisters(4))};
    RegisterQuad texture[4];
    // A stage whose texture is missing or not two-dimensional reads (0, 0, 0, 1).
    for (int j = 0; j < 4; ++j) {
        texture[j] = RegisterQuad::of(kZeroRegister, kZeroRegister, kZeroRegister, kOneRegister);
        if (!needs[j + 1].sampled)
            continue;
        CQelBitmap* bitmap = state.textureStages[j].boundBitmap;
        // The registers are taken before the bitmap is tested, so a texture that cannot be fetched
        // still uses up four.
        const RegisterQuad fetched = RegisterQuad::from(input.allocateRegisters(4));
        if (!bitmap || bitmap->getBitmapMode() != 1)
            continue;
        texture[j] = fetched;
        // Each needed texture is fetched once, ahead of the stages, however many of them read it.
        // The last place of group 1 carries the unit number.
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
            // A wanted colour gets the four-wide form, which covers alpha too; if only alpha is
            // wanted, one component is enough.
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
        } else if (mode == 5) {
            combineStage(k, state.textureStages[k], needs[k + 1], input, temporaries, texture, current,
                         stageConstantRegisters[k], emit);
        }
    }
    if (filterAlpha && active > 0) {
        // The filter writes its result in place, unless that would write the
        // constant registers (a missing texture reads as them).
        bool constant = false;
        // For example, a replace stage with a missing texture leaves current as zero, zero, zero,
        // one. Writing there would change the constants for every later reader, so the output goes
        // to the result quad while group 1 still reads the old registers.
        for (int16_t r : current.r)
            constant = constant || r == kZeroRegister || r == kOneRegister;
        ShaderInstruction& in = emit(aiFilterAlpha);
        setGroup(in, 1, current);
        if (constant)
            current = result;
        setGroup(in, 0, current);
    }
    ShaderInstruction& ret = emit(aiReturnRGBA);
    setGroup(ret, 1, current);
    if (!alphaNeeded)
        ret.operand[1][3] = kOneRegister; // alpha 1 when nothing needs it
    // An incomplete program must not run, so it is emptied. The input layout and the constant
    // registers have been written by then and mean nothing after a false return.
    if (full) {
        program.clear();
        return false;
    }
    program.dump();
    return true;
}

// Gathers every state value that buildFixedProgram reads, so a new dependency there needs a field
// here as well. The values of the stage constants are left out because the builder only assigns
// registers to them.
SFixedProgramKey fixedProgramKey(const SCanvasState& state, bool filterAlpha)
{
    SFixedProgramKey key;
    key.blendMode = state.blendMode;
    key.alphaTestMode = state.alphaTestMode;
    key.filterAlpha = filterAlpha;
    // Four stages are enough, as the builder looks at no more.
    for (int s = 0; s < 4; ++s) {
        const STextureStage& st = state.textureStages[s];
        SFixedProgramKey::Stage& k = key.stages[s];
        k.bound = st.boundBitmap != nullptr;
        // An unbound stage also gets mode 0, and the bound flag keeps it apart from a bitmap whose
        // mode is 0.
        k.bitmapMode = st.boundBitmap ? st.boundBitmap->getBitmapMode() : 0;
        k.envMode = st.envMode;
        k.combineFunctionRgb = st.combineFunctionRgb;
        k.combineFunctionAlpha = st.combineFunctionAlpha;
        for (int a = 0; a < 3; ++a) {
            k.combineColorArgs[a] = st.combineColorArgs[a];
            k.combineAlphaArgs[a] = st.combineAlphaArgs[a];
        }
        k.colorScale = st.colorScale;
        k.alphaScale = st.alphaScale;
    }
    return key;
}
