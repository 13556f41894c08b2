/*
 * Turns canvas states into pixel and vertex programs with buildFixedProgram and compares the
 * instructions, register bindings and log text with expected ones. Each test fills an SCanvasState
 * and hands it to Build, which runs the generator in its constructor and keeps the outputs, so a
 * test only reads members afterwards. No program is executed here: registers are checked by
 * number, so the literal expectations depend on the generator's register layout and change with
 * it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/Log.h"
#include "software/BinBitmap.h"
#include "software/CanvasState.h"
#include "software/ShaderProgram.h"

namespace {

struct Build {
    explicit Build(const SCanvasState& state, bool filterAlpha = false)
    {
        // The sink captures this and appends to log, so it may stay installed only while this
        // constructor runs. The previous sink goes back right after the build; otherwise later
        // messages would reach a destroyed Build. Each line is copied because a string_view does
        // not own its text.
        QelLogSink old = qelSetLogSink([this](std::string_view line) { log.emplace_back(line); });
        ok = buildFixedProgram(state, filterAlpha, input, program, constants);
        qelSetLogSink(old);
    }
    // Entry 0 of the listing is passed over, so instruction i is found at 1 + i; with pixelCount
    // 3, entries 1 to 3 are returned.
    std::vector<std::string> pixelLines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < program.pixelCount; ++i)
            lines.push_back(program.listing()[1 + i]);
        return lines;
    }
    PixelShaderInput input;
    CShaderProgram program;
    // Register numbers, with -1 where none was assigned. As the combine tests read it, row 0
    // belongs to stage 0, column 0 is the first of the constant colour's registers, and column 2
    // is in use when the colour scale is not 1.
    int32_t constants[8][4];
    std::vector<std::string> log;
    bool ok = false;
};

TEST(FixedProgram, NoStageReturnsThePrimaryColour)
{
    SCanvasState state;
    Build b(state);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.program.pixelCount, 1);
    EXPECT_EQ(b.log.at(0), "<---------- Pixelshader ----------->");
    // The groups are the destination and then three sources. The return names no destination,
    // which prints as zeros. With blendMode left at its default, alpha comes from register 65 and
    // not from the interpolated colour.
    EXPECT_EQ(b.log.at(1), " aiReturnRGBA (0 0 0 0) = (0 1 2 65) op (0 0 0 0) op (0 0 0 0)");
    EXPECT_EQ(b.log.at(2), "<---------- Vertexshader ----------->");
    EXPECT_EQ(b.log.at(3), " aiMULMAT3 (0 1 2 0) = (0 1 2 0) op (0 0 0 0) op (0 0 0 0)");
    // Entries 4 to 6 are the three colour components that the pixel program reads as registers 0
    // to 2. The blended test below needs a fourth one, and two more for texture coordinates.
    EXPECT_EQ(b.program.vertexOutputs, (std::vector<int32_t>{0, 1, 2, -1, 4, 5, 6}));
    EXPECT_EQ(b.program.getProgramType(), CShaderProgram::kSoftwareProgramType);
    EXPECT_EQ(b.program.readiness(), 0);
}

TEST(FixedProgram, ModulatedTextureWithBlending)
{
    qel_refptr<CBinBitmap> texture = new CBinBitmap();
    texture->setSize(4, 4, 3);
    SCanvasState state;
    state.blendMode = 1;
    state.textureStages[0].boundBitmap = texture.get();
    // Mode 2 multiplies the texture with the primary colour: the single aiMUL4 expected below.
    state.textureStages[0].envMode = 2;
    Build b(state);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.input.primaryColorKind, 3);
    EXPECT_EQ(b.input.texCoordKind[0], 3);
    std::vector<std::string> inputs;
    // Each binding becomes "array,component>register", so one comparison covers them all: "2,3>7"
    // puts component 3 of array 2 into register 7.
    for (const VertexInputBinding& in : b.program.vertexInputs)
        inputs.push_back(std::to_string(in.array) + "," + std::to_string(in.component) + ">" +
                         std::to_string(in.reg));
    EXPECT_EQ(inputs, (std::vector<std::string>{"0,0>0", "0,1>1", "0,2>2", "2,0>4", "2,1>5", "2,2>6", "2,3>7",
                                                "5,0>8", "5,1>9"}));
    EXPECT_EQ(b.program.vertexOutputs, (std::vector<int32_t>{0, 1, 2, -1, 4, 5, 6, 7, 8, 9}));
    // The fetch takes its coordinates from registers 4 and 5; the fourth number of its first
    // source is the sampler, here 0.
    EXPECT_EQ(b.pixelLines(),
              (std::vector<std::string>{" aiTEX (18 19 20 21) = (4 5 0 0) op (0 0 0 0) op (0 0 0 0)",
                                        " aiMUL4 (6 7 8 9) = (0 1 2 3) op (18 19 20 21) op (0 0 0 0)",
                                        " aiReturnRGBA (0 0 0 0) = (6 7 8 9) op (0 0 0 0) op (0 0 0 0)"}));
}

TEST(FixedProgram, ReplacingStageHidesTheStagesBeforeIt)
{
    qel_refptr<CBinBitmap> texture = new CBinBitmap();
    texture->setSize(4, 4, 3);
    SCanvasState state;
    state.textureStages[0].boundBitmap = texture.get();
    state.textureStages[0].envMode = 2;
    state.textureStages[1].boundBitmap = texture.get();
    // Mode 1 passes on the texture alone, so neither stage 0 nor the primary colour can reach the
    // result, and the generator leaves both out.
    state.textureStages[1].envMode = 1;
    Build b(state);
    EXPECT_EQ(b.input.primaryColorKind, 0);
    EXPECT_EQ(b.input.texCoordKind[0], 1);
    // A fetch and the return. Keeping stage 0 would add its own fetch and multiplication.
    ASSERT_EQ(b.program.pixelCount, 2);
    EXPECT_EQ(b.program.pixelInstructions[0].operand[1][3], 1); // stage 1 only
}

TEST(FixedProgram, RandomStatesNameOnlyRegistersOfTheFile)
{
    qel_refptr<CBinBitmap> texture = new CBinBitmap();
    texture->setSize(4, 4, 3);
    // The fixed seed gives the same 300 states on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        SCanvasState state;
        state.blendMode = static_cast<int>(random() % 3);
        for (int s = 0; s < 4; ++s) {
            state.textureStages[s].boundBitmap = random() % 4 ? texture.get() : nullptr;
            STextureStage& st = state.textureStages[s];
            st.envMode = static_cast<int>(random() % 7);
            st.combineFunctionRgb = static_cast<int>(random() % 9);
            st.combineFunctionAlpha = static_cast<int>(random() % 9);
            for (int i = 0; i < 3; ++i) {
                // In the combine tests 16 is added to select alpha: 21 is the constant's alpha, 5
                // + 16. The range 0 to 31 covers both halves, whether or not each number names a
                // source.
                st.combineColorArgs[i] = static_cast<int>(random() % 32);
                st.combineAlphaArgs[i] = static_cast<int>(random() % 32);
            }
            st.colorScale = random() % 2 ? 1.0f : 2.0f;
            st.alphaScale = random() % 2 ? 1.0f : 4.0f;
        }
        Build b(state, random() % 2 == 0);
        ASSERT_TRUE(b.ok);
        for (int i = 0; i < b.program.pixelCount; ++i) {
            const ShaderInstruction& in = b.program.pixelInstructions[static_cast<size_t>(i)];
            for (int g = 0; g < 4; ++g)
                for (int c = 0; c < 4; ++c) {
                    // An operand may be -1, for no register, but nothing lower, and must stay
                    // below the size of the register file.
                    EXPECT_GE(in.operand[g][c], -1);
                    EXPECT_LT(in.operand[g][c], CBaseBinDrawer::kRegisterCount);
                }
            // The zero and one registers are shared constants: an instruction writing to one would
            // change what later instructions read from it. The return is left out because its
            // destination group names no registers.
            if (in.opcode != aiReturnRGBA)
                for (int c = 0; c < 4; ++c) {
                    EXPECT_NE(in.operand[0][c], kZeroRegister);
                    EXPECT_NE(in.operand[0][c], kOneRegister);
                }
        }
    }
}

// Only the first pixelCount entries belong to the program; the comparison adds 1 or 0.
int countOpcode(const CShaderProgram& p, int opcode)
{
    int n = 0;
    for (int i = 0; i < p.pixelCount; ++i)
        n += p.pixelInstructions[static_cast<size_t>(i)].opcode == opcode;
    return n;
}

TEST(FixedProgram, CombineScalesTakeOneInstruction)
{
    qel_refptr<CBinBitmap> texture = new CBinBitmap();
    texture->setSize(4, 4, 3);
    struct Case {
        float rgb, alpha;
        // Expected counts: equal scales fit in one four-component multiplication (1 + 1 = 2
        // aiMUL4), a colour scale alone takes an aiMUL3, and scales of 1 cost nothing.
        int mul4, mul3, mul1;
    } cases[] = {{2.0f, 2.0f, 2, 0, 0}, {2.0f, 1.0f, 1, 1, 0}, {1.0f, 1.0f, 1, 0, 0}};
    for (const Case& c : cases) {
        SCanvasState state;
        state.blendMode = 1;
        STextureStage& st = state.textureStages[0];
        st.boundBitmap = texture.get();
        st.envMode = 5;
        st.combineFunctionRgb = st.combineFunctionAlpha = 1; // MODULATE texture x primary
        st.combineColorArgs[0] = 0;
        st.combineColorArgs[1] = 6;
        st.combineAlphaArgs[0] = 16;
        st.combineAlphaArgs[1] = 22;
        st.colorScale = c.rgb;
        st.alphaScale = c.alpha;
        Build b(state);
        ASSERT_TRUE(b.ok);
        // One aiMUL4 is the modulation itself.
        EXPECT_EQ(countOpcode(b.program, aiMUL1 + 3), c.mul4) << c.rgb << " " << c.alpha;
        EXPECT_EQ(countOpcode(b.program, aiMUL1 + 2), c.mul3) << c.rgb << " " << c.alpha;
        EXPECT_EQ(countOpcode(b.program, aiMUL1), c.mul1) << c.rgb << " " << c.alpha;
        EXPECT_EQ(b.constants[0][2] != -1, c.rgb != 1.0f);
    }
}

TEST(FixedProgram, CombineInterpolateByTheConstantsAlpha)
{
    qel_refptr<CBinBitmap> texture = new CBinBitmap();
    texture->setSize(4, 4, 3);
    SCanvasState state;
    state.blendMode = 1;
    STextureStage& st = state.textureStages[0];
    st.boundBitmap = texture.get();
    st.envMode = 5;
    st.combineFunctionRgb = 4;   // INTERPOLATE
    st.combineFunctionAlpha = 0; // REPLACE
    st.combineColorArgs[0] = 0;  // texture colour
    st.combineColorArgs[1] = 7;  // previous colour
    st.combineColorArgs[2] = 21; // constant alpha
    st.combineAlphaArgs[0] = 16; // texture alpha
    Build b(state);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(countOpcode(b.program, aiLRP1 + 2), 1);
    // The constant colour lies in consecutive registers, so its alpha is three after its first.
    const int constantAlpha = b.constants[0][0] + 3;
    EXPECT_NE(b.constants[0][0], -1);
    EXPECT_NE(b.constants[0][1], -1);
    for (int i = 0; i < b.program.pixelCount; ++i) {
        const ShaderInstruction& in = b.program.pixelInstructions[static_cast<size_t>(i)];
        if (in.opcode == aiLRP1 + 2) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(in.operand[1][c], constantAlpha);
        }
        // Alpha is a plain REPLACE, so only the colour may be interpolated; a one-component aiLRP1
        // would mean that alpha was blended too.
        EXPECT_NE(in.opcode, aiLRP1);
    }
    // The result alpha is the texture's.
    const ShaderInstruction& ret = b.program.pixelInstructions[static_cast<size_t>(b.program.pixelCount - 1)];
    const ShaderInstruction& fetch = b.program.pixelInstructions[0];
    EXPECT_EQ(fetch.opcode, aiTEX);
    // The return reads alpha straight from the fetch's fourth destination register, without a copy
    // in between.
    EXPECT_EQ(ret.operand[1][3], fetch.operand[0][3]);
}

TEST(FixedProgram, CombineWithoutTextureReadsOpaqueBlack)
{
    SCanvasState state;
    state.blendMode = 1;
    STextureStage& st = state.textureStages[0];
    // The stage has no bitmap but is still evaluated in combine mode. Its texture arguments become
    // the constant registers, zero for colour and one for alpha, so neither a fetch nor a move is
    // needed and the return stands alone.
    st.envMode = 5;
    st.combineFunctionRgb = st.combineFunctionAlpha = 0;
    st.combineColorArgs[0] = 0;
    st.combineAlphaArgs[0] = 16;
    Build b(state);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.program.pixelCount, 1);
    const ShaderInstruction& ret = b.program.pixelInstructions[0];
    EXPECT_EQ(ret.operand[1][0], kZeroRegister);
    EXPECT_EQ(ret.operand[1][3], kOneRegister);
}

} // namespace
