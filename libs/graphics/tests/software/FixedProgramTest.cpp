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
        QelLogSink old = qelSetLogSink([this](std::string_view line) { log.emplace_back(line); });
        ok = buildFixedProgram(state, filterAlpha, input, program, constants);
        qelSetLogSink(old);
    }
    std::vector<std::string> pixelLines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < program.pixelCount; ++i)
            lines.push_back(program.listing()[1 + i]);
        return lines;
    }
    PixelShaderInput input;
    CShaderProgram program;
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
    EXPECT_EQ(b.log.at(1), " aiReturnRGBA (0 0 0 0) = (0 1 2 65) op (0 0 0 0) op (0 0 0 0)");
    EXPECT_EQ(b.log.at(2), "<---------- Vertexshader ----------->");
    EXPECT_EQ(b.log.at(3), " aiMULMAT3 (0 1 2 0) = (0 1 2 0) op (0 0 0 0) op (0 0 0 0)");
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
    state.textureStages[0].envMode = 2;
    Build b(state);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.input.primaryColorKind, 3);
    EXPECT_EQ(b.input.texCoordKind[0], 3);
    std::vector<std::string> inputs;
    for (const VertexInputBinding& in : b.program.vertexInputs)
        inputs.push_back(std::to_string(in.array) + "," + std::to_string(in.component) + ">" +
                         std::to_string(in.reg));
    EXPECT_EQ(inputs, (std::vector<std::string>{"0,0>0", "0,1>1", "0,2>2", "2,0>4", "2,1>5", "2,2>6", "2,3>7",
                                                "5,0>8", "5,1>9"}));
    EXPECT_EQ(b.program.vertexOutputs, (std::vector<int32_t>{0, 1, 2, -1, 4, 5, 6, 7, 8, 9}));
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
    state.textureStages[1].envMode = 1;
    Build b(state);
    EXPECT_EQ(b.input.primaryColorKind, 0);
    EXPECT_EQ(b.input.texCoordKind[0], 1);
    ASSERT_EQ(b.program.pixelCount, 2);
    EXPECT_EQ(b.program.pixelInstructions[0].operand[1][3], 1); // stage 1 only
}

TEST(FixedProgram, RandomStatesNameOnlyRegistersOfTheFile)
{
    qel_refptr<CBinBitmap> texture = new CBinBitmap();
    texture->setSize(4, 4, 3);
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        SCanvasState state;
        state.blendMode = static_cast<int>(random() % 3);
        for (int s = 0; s < 4; ++s) {
            state.textureStages[s].boundBitmap = random() % 4 ? texture.get() : nullptr;
            state.textureStages[s].envMode = static_cast<int>(random() % 7);
        }
        Build b(state, random() % 2 == 0);
        ASSERT_TRUE(b.ok);
        for (int i = 0; i < b.program.pixelCount; ++i) {
            const ShaderInstruction& in = b.program.pixelInstructions[static_cast<size_t>(i)];
            for (int g = 0; g < 4; ++g)
                for (int c = 0; c < 4; ++c) {
                    EXPECT_GE(in.operand[g][c], -1);
                    EXPECT_LT(in.operand[g][c], CBaseBinDrawer::kRegisterCount);
                }
            if (in.opcode != aiReturnRGBA)
                for (int c = 0; c < 4; ++c) {
                    EXPECT_NE(in.operand[0][c], kZeroRegister);
                    EXPECT_NE(in.operand[0][c], kOneRegister);
                }
        }
    }
}

} // namespace
