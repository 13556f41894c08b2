// The span routine and the instruction set of CBaseBinDrawer.
//
// A span is cut into runs of at most 16 quads plus a remainder of 1 to 3
// pixels. With a depth test, hidden quads before a run are skipped, one
// hidden quad inside a run stays in it (masked), two in a row end the run.
// Every instruction computes all lanes of the run; only aiReturnRGBA, aiTEX
// and the interpolation look at the coverage masks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "software/BinDrawer.h"
#include "software/Blending.h"

namespace {

// The opcode is the index, so the order must follow the opcode numbers. The assertion below
// catches a wrong count but not two swapped names.
const char* const kOpcodeNames[] = {
    "aiNone", "aiReturnRGBA", "aiTEX", "aiSWZ", "aiFilterAlpha", "aiCallback", "aiABS1", "aiABS2", "aiABS3",
    "aiABS4", "aiFLR1", "aiFLR2", "aiFLR3", "aiFLR4", "aiFRC1", "aiFRC2", "aiFRC3", "aiFRC4", "aiLIT4",
    "aiMOV1", "aiMOV2", "aiMOV3", "aiMOV4", "aiCOS1", "aiCOS2", "aiCOS3", "aiCOS4", "aiEX21", "aiEX22",
    "aiEX23", "aiEX24", "aiLG21", "aiLG22", "aiLG23", "aiLG24", "aiRCP1", "aiRCP2", "aiRCP3", "aiRCP4",
    "aiRCQ1", "aiRCQ2", "aiRCQ3", "aiRCQ4", "aiSIN1", "aiSIN2", "aiSIN3", "aiSIN4", "aiSCS2", "aiPOW1",
    "aiPOW2", "aiPOW3", "aiPOW4", "aiADD1", "aiADD2", "aiADD3", "aiADD4", "aiSUB1", "aiSUB2", "aiSUB3",
    "aiSUB4", "aiADDSIGNED1", "aiADDSIGNED2", "aiADDSIGNED3", "aiADDSIGNED4", "aiDP31", "aiDP32", "aiDP33",
    "aiDP34", "aiDP41", "aiDP42", "aiDP43", "aiDP44", "aiDPH1", "aiDPH2", "aiDPH3", "aiDPH4", "aiDST4",
    "aiMAX1", "aiMAX2", "aiMAX3", "aiMAX4", "aiMAD1", "aiMAD2", "aiMAD3", "aiMAD4", "aiMIN1", "aiMIN2",
    "aiMIN3", "aiMIN4", "aiMUL1", "aiMUL2", "aiMUL3", "aiMUL4", "aiLRP1", "aiLRP2", "aiLRP3", "aiLRP4",
    "aiSGE1", "aiSGE2", "aiSGE3", "aiSGE4", "aiSLT1", "aiSLT2", "aiSLT3", "aiSLT4", "aiCMP1", "aiCMP2",
    "aiCMP3", "aiCMP4", "aiXPD3", "aiMULMAT3", "aiMULMATNORMAL3", "aiMULMATINDEX3", "aiMULMATINDEXNORMAL3"};
static_assert(sizeof kOpcodeNames / sizeof kOpcodeNames[0] == aiLastOpcode + 1);

// The low four bits are the quad's pixels, bit j for pixel j; the high four are set in both
// constants. A hidden quad is therefore 0xF0 and not 0, and has to be compared with this constant.
constexpr uint8_t kEmptyQuad = 0xF0;
constexpr uint8_t kFullQuad = 0xFF;

// Bytes of one pixel of the formats 1..12 (0 outside).
int formatBytes(int format)
{
    // Indexed by the format number itself; entry 0 is a filler. Callers treat a size of 0 as an
    // unknown format and do nothing.
    static const int bytes[13] = {0, 3, 3, 4, 4, 2, 2, 2, 1, 1, 1, 8, 16};
    return format >= 1 && format <= 12 ? bytes[format] : 0;
}

// trunc(c x scale + 0.5) as an integer whose low bits the formats store;
// values that fit no integer give 0.
inline int64_t channelInteger(float c, float scale)
{
    // 0.5 scaled by 255 gives 128. Nothing is clamped: 1.5 gives 383, whose low byte is 127.
    double v = static_cast<double>(c) * scale + 0.5;
    // The negated comparison also catches NaN. The bound lies just below 2^63, so the cast is
    // always defined.
    if (!(std::fabs(v) < 9.0e18))
        return 0;
    return static_cast<int64_t>(v);
}

// p must have room for formatBytes(format) bytes. An unknown format writes nothing.
void encodePixel(int format, uint8_t* p, float r, float g, float b, float a)
{
    auto u8 = [](float c) { return static_cast<uint8_t>(channelInteger(c, 255.0f)); };
    // A field is shifted but not masked, so a channel has to lie in 0..1 to stay within its own
    // bits. The shift is done unsigned, which keeps it defined for a negative integer.
    auto bits = [](float c, float scale, int shift) {
        return static_cast<uint32_t>(static_cast<uint64_t>(channelInteger(c, scale)) << shift);
    };
    auto store16 = [p](uint32_t v) {
        // memcpy because p need not be aligned for 16-bit access.
        uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    };
    switch (format) {
    case 1: p[0] = u8(r); p[1] = u8(g); p[2] = u8(b); break;
    case 2: p[0] = u8(b); p[1] = u8(g); p[2] = u8(r); break;
    case 3: p[0] = u8(r); p[1] = u8(g); p[2] = u8(b); p[3] = u8(a); break;
    case 4: p[0] = u8(b); p[1] = u8(g); p[2] = u8(r); p[3] = u8(a); break;
    // Red sits in the lowest bits: pure red is 0x001F and pure blue 0xF800.
    case 5: store16(bits(r, 31, 0) | bits(g, 63, 5) | bits(b, 31, 11)); break;
    // The single alpha bit is set from 0.5 upwards, since 0.5 x 1 + 0.5 reaches 1.
    case 6: store16(bits(r, 31, 0) | bits(g, 31, 5) | bits(b, 31, 10) | bits(a, 1, 15)); break;
    case 7: store16(bits(r, 15, 0) | bits(g, 15, 4) | bits(b, 15, 8) | bits(a, 15, 12)); break;
    case 8: p[0] = static_cast<uint8_t>(bits(r, 7, 0) | bits(g, 7, 3) | bits(b, 3, 6)); break;
    case 9: p[0] = u8(a); break;
    case 10: p[0] = u8(r); break;
    case 11: {
        uint16_t w[4] = {static_cast<uint16_t>(channelInteger(r, 65535.0f)),
                         static_cast<uint16_t>(channelInteger(g, 65535.0f)),
                         static_cast<uint16_t>(channelInteger(b, 65535.0f)),
                         static_cast<uint16_t>(channelInteger(a, 65535.0f))};
        std::memcpy(p, w, 8);
        break;
    }
    case 12: {
        // Floats are stored as they are, so values outside 0..1 survive in this format.
        float f[4] = {r, g, b, a};
        std::memcpy(p, f, 16);
        break;
    }
    default: break;
    }
}

// The counterpart of encodePixel with the same bit positions; a layout changed in one must be
// changed in the other. p needs as many readable bytes as formatBytes gives for the format.
void decodeTexel(int format, const uint8_t* p, float out[4])
{
    const float* t8 = getChannelTable(8);
    auto word = [p]() {
        uint16_t w;
        std::memcpy(&w, p, 2);
        return static_cast<uint32_t>(w);
    };
    // Set before the switch for the formats that store no alpha; those with alpha overwrite it.
    out[3] = 1.0f;
    switch (format) {
    case 1: out[0] = t8[p[0]]; out[1] = t8[p[1]]; out[2] = t8[p[2]]; break;
    case 2: out[0] = t8[p[2]]; out[1] = t8[p[1]]; out[2] = t8[p[0]]; break;
    case 3: out[0] = t8[p[0]]; out[1] = t8[p[1]]; out[2] = t8[p[2]]; out[3] = t8[p[3]]; break;
    case 4: out[0] = t8[p[2]]; out[1] = t8[p[1]]; out[2] = t8[p[0]]; out[3] = t8[p[3]]; break;
    case 5: {
        uint32_t w = word();
        out[0] = getChannelTable(5)[w & 31];
        out[1] = getChannelTable(6)[(w >> 5) & 63];
        out[2] = getChannelTable(5)[(w >> 11) & 31];
        break;
    }
    case 6: {
        uint32_t w = word();
        const float* t5 = getChannelTable(5);
        out[0] = t5[w & 31];
        out[1] = t5[(w >> 5) & 31];
        out[2] = t5[(w >> 10) & 31];
        out[3] = getChannelTable(1)[(w >> 15) & 1];
        break;
    }
    case 7: {
        uint32_t w = word();
        const float* t4 = getChannelTable(4);
        out[0] = t4[w & 15];
        out[1] = t4[(w >> 4) & 15];
        out[2] = t4[(w >> 8) & 15];
        out[3] = t4[(w >> 12) & 15];
        break;
    }
    case 8:
        out[0] = getChannelTable(3)[p[0] & 7];
        out[1] = getChannelTable(3)[(p[0] >> 3) & 7];
        out[2] = getChannelTable(2)[(p[0] >> 6) & 3];
        break;
    // An alpha-only texel has black as its colour.
    case 9: out[0] = out[1] = out[2] = 0.0f; out[3] = t8[p[0]]; break;
    // The one stored channel is spread over red, green and blue, though encodePixel fills it from
    // red alone.
    case 10: out[0] = out[1] = out[2] = t8[p[0]]; break;
    case 11: {
        uint16_t w[4];
        std::memcpy(w, p, 8);
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<float>(w[k]) / 65535.0f;
        break;
    }
    case 12: std::memcpy(out, p, 16); break;
    default: break;
    }
}

// Integer part and a non-negative wrapped index of a texture coordinate.
// Non-finite coordinates read texel 0 with no fraction.
inline void wrapCoordinate(float X, int size, int& i0, float& fraction)
{
    if (!std::isfinite(X)) {
        i0 = 0;
        fraction = 0.0f;
        return;
    }
    float whole = std::trunc(X);
    fraction = X - whole;
    // The remainder is taken in floating point, because the whole part may be too large for an
    // int. With size 4, a coordinate of 5.25 gives index 1 and fraction 0.25.
    double m = std::fmod(static_cast<double>(whole), static_cast<double>(size));
    // fmod keeps the sign, so a whole part of -1 with size 4 is moved from -1 to 3.
    if (m < 0.0)
        m += size;
    i0 = static_cast<int>(m);
    if (i0 >= size)
        i0 = 0;
}

// The comparison of a depth test on 1/w: pass when the lane's depth d and
// the stored depth s compare as the code says. Unordered values fail.
inline bool depthPasses(int compare, float d, float s)
{
    // Comes before the NaN check: code 0 passes whatever the depths are.
    if (compare == 0)
        return true;
    if (std::isnan(d) || std::isnan(s))
        return false;
    // The depths are 1/w, so for positive w a larger value is nearer and code 4 passes the nearer
    // pixel.
    switch (compare) {
    case 1: return d < s;
    case 2: return d == s;
    case 3: return d != s;
    case 4: return d > s;
    case 5: return d <= s;
    case 6: return d >= s;
    default: return false;
    }
}

} // namespace

const char* shaderOpcodeName(int opcode)
{
    return opcode >= 0 && opcode <= aiLastOpcode ? kOpcodeNames[opcode] : "?";
}

// Without a depth buffer, or with a mode outside 0..13, the span takes the untested path. drawSpan
// asks again for each run, so a mode changed by a callback takes effect from the next run.
int CBaseBinDrawer::effectiveDepthMode() const
{
    if (!depthBuffer || depthMode < 0 || depthMode > 13)
        return 0;
    return depthMode;
}

// Runs the program without interpolated inputs: a varying count of 0 makes drawSpan load no
// varyings into the registers. Clipping and the depth test of drawSpan still apply.
void CBaseBinDrawer::runLanes(int count)
{
    TriangleGradients gradients;
    TriangleEdge left, right;
    // Gives the lanes a 1/w of 1 to start from.
    left.oneOverW = 1.0f;
    right.x = std::min(count, kLanes);
    drawSpan(gradients, left, right, 0, 0);
}

// Draws the pixels from left.x up to but not including right.x, cut to the clip range. The
// attributes and the depth are carried divided by w, because in that form they change linearly
// along the row; the division is undone per pixel. Each turn of the main loop picks one run, fills
// its lanes and runs the whole program on it.
void CBaseBinDrawer::drawSpan(const TriangleGradients& g, const TriangleEdge& left, const TriangleEdge& right,
                              int startCount, int varyingCount)
{
    // Both counts are bounded before use since they index values and the edge's attributes;
    // startCount comes second because varyingCount is its limit.
    varyingCount = std::clamp(varyingCount, 0, kMaxShaderAttributes);
    startCount = std::clamp(startCount, 0, varyingCount);
    int x0 = left.x;
    int xEnd = right.x;
    if (x0 >= clipRight)
        return;
    xEnd = std::min(xEnd, clipRight);
    if (xEnd <= clipLeft)
        return;
    const float depthStep = g.oneOverWdX;
    float depth = left.oneOverW;
    // Varyings from startCount on begin at 0 and are still stepped by their gradients.
    float values[kMaxShaderAttributes] = {};
    for (int i = 0; i < startCount; ++i)
        values[i] = left.attribute[i];
    if (x0 < clipLeft) {
        // Start values belong to left.x and must be moved to the clip edge: with left.x at -3 and
        // clipLeft at 0 they advance three steps.
        float d = static_cast<float>(clipLeft - x0);
        depth += d * depthStep;
        for (int i = 0; i < startCount; ++i)
            values[i] += d * g.attributeDx[i];
        x0 = clipLeft;
    }
    int remaining = xEnd - x0;
    if (remaining <= 0)
        return;
    const int row = left.y;
    float* lanesDepth = depthLanes();
    int column = x0;      // first pixel not yet tested
    int valueColumn = x0; // the column the varying values stand at
    // One mask for each of up to 16 quads and one for the remainder.
    uint8_t masks[17];

    while (remaining > 0) {
        const int mode = effectiveDepthMode();
        int quads = 0;
        int rest = 0;
        int runColumn = column;
        if (mode == 0) {
            // A width of 70 is drawn as 16 quads and then as 1 quad plus 2 pixels. Exactly 64
            // makes one full run with no remainder.
            if (remaining > 63) {
                quads = 16;
                remaining -= 64;
            } else {
                quads = remaining / 4;
                rest = remaining % 4;
                remaining = 0;
            }
            const int n = quads * 4 + rest;
            // The upper bound is inclusive, so the remainder's mask is set as well.
            for (int q = 0; q <= quads; ++q)
                masks[q] = kFullQuad;
            for (int l = 0; l < n; ++l) {
                // The depth is kept per lane because the interpolation below needs it to recover
                // w.
                lanesDepth[l] = depth;
                depth += depthStep;
            }
            column += n;
        } else {
            // Codes 1-6 test without writing, 7-13 write on pass; 7 always passes.
            const bool write = mode >= 7;
            // Maps both groups onto the same comparisons: mode 4 and mode 11 both compare with
            // code 4, and mode 11 also stores the depth.
            const int compare = mode >= 7 ? mode - 7 : mode;
            float* stored = depthBuffer + static_cast<int64_t>(row) * depthRowLength;
            const bool rowInside = row >= 0 && row < surfaceHeight;
            // Advances the running depth as a side effect, so it must be called exactly once for
            // each pixel, from left to right. A passing pixel's depth is stored here, before any
            // instruction has run.
            auto testPixel = [&](int lane, int col) {
                lanesDepth[lane] = depth;
                bool pass = false;
                // A pixel outside the depth buffer fails the test instead of reading past it.
                if (rowInside && col >= 0 && col < depthRowLength) {
                    float& s = stored[col];
                    pass = depthPasses(compare, depth, s);
                    if (pass && write)
                        s = depth;
                }
                depth += depthStep;
                return pass;
            };
            bool started = false;
            // True while the last quad kept is a hidden one, which may still have to be dropped.
            bool provisional = false;
            bool ended = false;
            int quadsSinceFirst = 0;
            while (remaining >= 4) {
                uint8_t mask = kEmptyQuad;
                // quads does not grow while leading hidden quads are skipped, so their depths land
                // in lanes 0 to 3 and are overwritten by the next quad.
                for (int j = 0; j < 4; ++j)
                    if (testPixel(quads * 4 + j, column + j))
                        mask |= static_cast<uint8_t>(1u << j);
                column += 4;
                remaining -= 4;
                if (!started) {
                    if (mask == kEmptyQuad)
                        continue;
                    started = true;
                    // column already stands behind this quad, so its first pixel is 4 back.
                    runColumn = column - 4;
                }
                ++quadsSinceFirst;
                // For visible, hidden, hidden the run keeps one quad: the first hidden one is
                // taken out here and the second was never stored. The next run starts looking
                // behind both.
                if (mask == kEmptyQuad && provisional) {
                    --quads; // two hidden quads in a row: both leave the run
                    ended = true;
                    break;
                }
                masks[quads++] = mask;
                provisional = mask == kEmptyQuad;
                // The run is full at 64 lanes. A hidden quad in last place is dropped, since it
                // would only cost work.
                if (quadsSinceFirst == 16) {
                    if (provisional)
                        --quads;
                    ended = true;
                    break;
                }
            }
            // Reached when fewer than 4 pixels are left: they become the remainder, or a run of
            // their own if no quad was visible.
            if (!ended) {
                if (!started)
                    runColumn = column;
                uint8_t mask = kEmptyQuad;
                const int tail = remaining;
                for (int j = 0; j < tail; ++j)
                    if (testPixel(quads * 4 + j, column + j))
                        mask |= static_cast<uint8_t>(1u << j);
                column += tail;
                remaining = 0;
                masks[quads] = mask;
                // A wholly hidden remainder is left out of the lane count.
                rest = mask == kEmptyQuad ? 0 : tail;
            }
        }

        // Skipped pixels move the varyings with one multiplication.
        if (varyingCount > 0 && runColumn != valueColumn) {
            // If the varyings stand at column 4 and the run starts at column 12, they move 8 steps
            // at once.
            float skipped = static_cast<float>(runColumn - valueColumn);
            for (int i = 0; i < varyingCount; ++i)
                values[i] += skipped * g.attributeDx[i];
        }
        // Where the varyings will stand after this run. Quads dropped from its end are not counted
        // and show up as a skip before the next run.
        valueColumn = runColumn + quads * 4 + rest;
        if (varyingCount > 0) {
            auto interpolateLane = [&](int lane) {
                // Undoes the division by w: a value of 0.5 at a 1/w of 0.25 gives w = 4 and the
                // attribute 2.
                float w = 1.0f / lanesDepth[lane];
                for (int i = 0; i < varyingCount; ++i) {
                    // Varying i goes to register i + 1; register 0 is not loaded here.
                    m_registerFile[i + 1][lane] = values[i] * w;
                    values[i] += g.attributeDx[i];
                }
            };
            for (int q = 0; q < quads; ++q) {
                if (masks[q] == kEmptyQuad) {
                    // A masked quad keeps whatever its lanes held before, but the values must
                    // still pass its four columns or every later quad would be shifted.
                    for (int i = 0; i < varyingCount; ++i)
                        values[i] += 4.0f * g.attributeDx[i];
                    continue;
                }
                for (int j = 0; j < 4; ++j)
                    interpolateLane(q * 4 + j);
            }
            if (rest > 0 && masks[quads] != kEmptyQuad)
                for (int j = 0; j < rest; ++j)
                    interpolateLane(quads * 4 + j);
        }
        // Also reached with no lanes at all when the rest of a span is hidden, so a callback can
        // be told a count of 0.
        execute(quads, rest, masks, runColumn, row);
    }
}

// One instruction is finished on the whole run before the next begins, so a later instruction sees
// the results of earlier ones in every lane.
void CBaseBinDrawer::execute(int quads, int remainder, const uint8_t* masks, int runColumn, int row)
{
    for (int i = 0; i < instructionCount; ++i)
        executeInstruction(instructions[i], quads, remainder, masks, runColumn, row);
}

// Writes the covered pixels to the surface from the four registers named by operand 1. The depth
// test has already been decided; here it shows only in the masks.
void CBaseBinDrawer::returnRGBA(const ShaderInstruction& in, int quads, int remainder, const uint8_t* masks,
                                int runColumn, int row)
{
    const int bytes = formatBytes(pixelFormat);
    if (bytes == 0 || !surfacePixels || row < 0 || row >= surfaceHeight)
        return;
    const float* src[4];
    for (int k = 0; k < 4; ++k) {
        src[k] = reg(in.operand[1][k]);
        // A register number outside the file supplies zeros for that channel.
        if (!src[k])
            src[k] = m_zeroRegister;
    }
    // The product is formed in 64 bits so that a tall surface with long rows does not overflow an
    // int.
    uint8_t* line = surfacePixels + static_cast<int64_t>(row) * pitch;
    auto writeLane = [&](int lane) {
        int col = runColumn + lane;
        if (col < 0 || col >= surfaceWidth)
            return;
        encodePixel(pixelFormat, line + static_cast<int64_t>(col) * bytes, src[0][lane], src[1][lane],
                    src[2][lane], src[3][lane]);
    };
    for (int q = 0; q < quads; ++q)
        for (int j = 0; j < 4; ++j)
            if (masks[q] & (1u << j))
                writeLane(q * 4 + j);
    if (remainder > 0)
        for (int j = 0; j < remainder; ++j)
            if (masks[quads] & (1u << j))
                writeLane(quads * 4 + j);
}

// Operand 1 names the u and v registers in its first two entries, while its fourth is the sampler
// number itself and not a register. The four results go to the registers of operand 0.
void CBaseBinDrawer::sampleTexture(const ShaderInstruction& in, int quads, int remainder, const uint8_t* masks)
{
    const int s = in.operand[1][3];
    if (s < 0 || s >= kSamplerCount)
        return;
    const TextureSampler& sampler = samplers[s];
    const int bytes = formatBytes(sampler.format);
    // An unknown format leaves the destination registers unchanged, unlike a known format without
    // pixels, which yields opaque black.
    if (bytes == 0)
        return;
    const float* u = reg(in.operand[1][0]);
    const float* v = reg(in.operand[1][1]);
    float* d[4];
    for (int k = 0; k < 4; ++k) {
        d[k] = reg(in.operand[0][k]);
        if (!d[k])
            d[k] = m_discardRegister;
    }
    if (!u)
        u = m_zeroRegister;
    if (!v)
        v = m_zeroRegister;
    const bool usable = sampler.pixels && sampler.width > 0 && sampler.height > 0;
    auto sampleLane = [&](int lane) {
        float out[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (usable) {
            int x0, y0;
            float fx, fy;
            // There is no half-texel shift: with a widthF of 4, u = 0.5 hits texel 2 exactly and u
            // = 0.625 lies halfway between texels 2 and 3.
            wrapCoordinate(u[lane] * sampler.widthF, sampler.width, x0, fx);
            wrapCoordinate(v[lane] * sampler.heightF, sampler.height, y0, fy);
            // The neighbour of the last column is column 0, so the texture repeats without a seam;
            // the rows do the same.
            int x1 = (x0 + 1) % sampler.width;
            int y1 = (y0 + 1) % sampler.height;
            auto texel = [&](int x, int y, float c[4]) {
                decodeTexel(sampler.format,
                            sampler.pixels + static_cast<int64_t>(y) * sampler.pitch + static_cast<int64_t>(x) * bytes,
                            c);
            };
            float c00[4], c10[4], c01[4], c11[4];
            texel(x0, y0, c00);
            texel(x1, y0, c10);
            texel(x0, y1, c01);
            texel(x1, y1, c11);
            for (int k = 0; k < 4; ++k) {
                // Blends along x within each of the two rows, then between the rows by fy. With fx
                // 0.25 a left texel of 0 and a right one of 1 give 0.25.
                float top = (1.0f - fx) * c00[k] + fx * c10[k];
                float bottom = (1.0f - fx) * c01[k] + fx * c11[k];
                out[k] = (1.0f - fy) * top + fy * bottom;
            }
        }
        // Stored after u and v of this lane were read, so the destination may be the coordinate
        // registers themselves.
        for (int k = 0; k < 4; ++k)
            d[k][lane] = out[k];
    };
    for (int q = 0; q < quads; ++q)
        if (masks[q] != kEmptyQuad)
            for (int j = 0; j < 4; ++j)
                sampleLane(q * 4 + j);
    if (remainder > 0 && masks[quads] != kEmptyQuad)
        for (int j = 0; j < remainder; ++j)
            sampleLane(quads * 4 + j);
}

// Handles the instructions with their own operand rules first, then resolves the registers for the
// arithmetic ones. Arithmetic results are computed for hidden lanes too, which does no harm to the
// picture because the masks are applied when pixels are written.
void CBaseBinDrawer::executeInstruction(const ShaderInstruction& in, int quads, int remainder,
                                        const uint8_t* masks, int runColumn, int row)
{
    const int op = in.opcode;
    // An opcode outside the known range is skipped and the program goes on.
    if (op < 0 || op > aiLastOpcode)
        return;
    switch (op) {
    case aiNone:
    case aiSWZ:
    case aiLIT4:
        return;
    case aiReturnRGBA:
        returnRGBA(in, quads, remainder, masks, runColumn, row);
        return;
    case aiTEX:
        sampleTexture(in, quads, remainder, masks);
        return;
    case aiCallback:
        if (callback)
            callback(this, quads * 4 + remainder);
        return;
    default:
        break;
    }
    const int n = quads * 4 + remainder;
    // Registers are resolved once per instruction; a number outside the file
    // reads zeros and writes nowhere.
    float* d[4];
    const float* a[4];
    const float* b[4];
    const float* c[4];
    for (int k = 0; k < 4; ++k) {
        d[k] = reg(in.operand[0][k]);
        // Unwanted results go to a scratch register, which spares the loops below a null check per
        // lane.
        if (!d[k])
            d[k] = m_discardRegister;
        a[k] = reg(in.operand[1][k]);
        b[k] = reg(in.operand[2][k]);
        c[k] = reg(in.operand[3][k]);
        if (!a[k])
            a[k] = m_zeroRegister;
        if (!b[k])
            b[k] = m_zeroRegister;
        if (!c[k])
            c[k] = m_zeroRegister;
    }

    if (op == aiFilterAlpha) {
        // The filter works on whole colours while registers hold one component for all lanes, so
        // the run is gathered here and scattered again afterwards. A run from drawSpan has at most
        // 64 lanes.
        CVector4 colours[kLanes];
        for (int l = 0; l < n; ++l)
            colours[l] = CVector4{a[0][l], a[1][l], a[2][l], a[3][l]};
        applyBlendingFilter(surface, colours, row, runColumn, n, drawInfo);
        for (int l = 0; l < n; ++l) {
            d[0][l] = colours[l].x;
            d[1][l] = colours[l].y;
            d[2][l] = colours[l].z;
            d[3][l] = colours[l].w;
        }
        return;
    }

    // Component-wise families: components stored x, y, z, w within a lane.
    auto componentWise = [&](int first, auto f) {
        // The last digit of the opcode is the number of components: aiADD3 lies two behind aiADD1
        // and gives 3. As each component is stored at once, a destination that is also a later
        // source is read after being changed: moving (r1, r2) into (r2, r1) leaves the value of r1
        // in both.
        const int width = op - first + 1;
        for (int l = 0; l < n; ++l)
            for (int k = 0; k < width; ++k)
                d[k][l] = f(a[k][l], b[k][l], c[k][l]);
    };
    // One value per lane, stored into the written components.
    auto single = [&](int first, auto f) {
        // Here the width counts the components written, not those read: aiDP31 and aiDP34 form the
        // same three-term sum. The value is complete before the first store, so sources and
        // destination may overlap.
        const int width = op - first + 1;
        for (int l = 0; l < n; ++l) {
            float v = f(l);
            for (int k = 0; k < width; ++k)
                d[k][l] = v;
        }
    };
    // Relies on the four widths of a family having consecutive opcode numbers, the narrowest
    // first.
    auto inFamily = [op](int first) { return op >= first && op < first + 4; };

    if (inFamily(aiABS1))
        return componentWise(aiABS1, [](float x, float, float) { return std::fabs(x); });
    if (inFamily(aiFLR1))
        return componentWise(aiFLR1, [](float x, float, float) { return std::floor(x); });
    if (inFamily(aiFRC1))
        return componentWise(aiFRC1, [](float x, float, float) { return std::fmod(x, 1.0f); });
    if (op >= aiMOV1 && op < aiMOV1 + 4)
        return componentWise(aiMOV1, [](float x, float, float) { return x; });
    if (inFamily(aiADD1))
        return componentWise(aiADD1, [](float x, float y, float) { return x + y; });
    if (inFamily(aiSUB1))
        return componentWise(aiSUB1, [](float x, float y, float) { return x - y; });
    // Treats 0.5 as the zero point of the second value: 0.7 and 0.6 give 0.8.
    if (inFamily(aiADDSIGNED1))
        return componentWise(aiADDSIGNED1, [](float x, float y, float) { return x + y - 0.5f; });
    // An unordered comparison is false, so a NaN on either side yields the second operand; the
    // minimum below behaves alike.
    if (inFamily(aiMAX1))
        return componentWise(aiMAX1, [](float x, float y, float) { return x > y ? x : y; });
    if (inFamily(aiMAD1))
        return componentWise(aiMAD1, [](float x, float y, float z) { return x * y + z; });
    if (inFamily(aiMIN1))
        return componentWise(aiMIN1, [](float x, float y, float) { return x < y ? x : y; });
    if (inFamily(aiMUL1))
        return componentWise(aiMUL1, [](float x, float y, float) { return x * y; });
    // The first operand is the weight of the second: weight 0.25 between 1 and 0 gives 0.25.
    if (inFamily(aiLRP1))
        return componentWise(aiLRP1, [](float x, float y, float z) { return x * y + (1.0f - x) * z; });
    if (inFamily(aiSGE1))
        return componentWise(aiSGE1, [](float x, float y, float) { return x >= y ? 1.0f : 0.0f; });
    if (inFamily(aiSLT1))
        return componentWise(aiSLT1, [](float x, float y, float) { return x <= y ? 1.0f : 0.0f; });
    if (inFamily(aiCMP1))
        return componentWise(aiCMP1, [](float x, float y, float z) { return x <= 0.0f ? y : z; });

    // The scalar functions read the first component of their operand; the power takes its exponent
    // from the first component of operand 2.
    const float* ax = a[0];
    const float* bx = b[0];
    if (inFamily(aiCOS1))
        return single(aiCOS1, [ax](int l) { return std::cos(ax[l]); });
    if (inFamily(aiEX21))
        return single(aiEX21, [ax](int l) { return std::exp2(ax[l]); });
    if (inFamily(aiLG21))
        return single(aiLG21, [ax](int l) { return std::log2(ax[l]); });
    if (inFamily(aiRCP1))
        return single(aiRCP1, [ax](int l) { return 1.0f / ax[l]; });
    // The reciprocal square root: 4 gives 0.5, and a negative input gives NaN.
    if (inFamily(aiRCQ1))
        return single(aiRCQ1, [ax](int l) { return std::sqrt(1.0f / ax[l]); });
    if (inFamily(aiSIN1))
        return single(aiSIN1, [ax](int l) { return std::sin(ax[l]); });
    if (inFamily(aiPOW1))
        return single(aiPOW1, [ax, bx](int l) {
            return static_cast<float>(std::pow(static_cast<double>(ax[l]), static_cast<double>(bx[l])));
        });
    if (inFamily(aiDP31))
        return single(aiDP31, [&](int l) { return a[0][l] * b[0][l] + a[1][l] * b[1][l] + a[2][l] * b[2][l]; });
    if (inFamily(aiDP41))
        return single(aiDP41, [&](int l) {
            return a[0][l] * b[0][l] + a[1][l] * b[1][l] + a[2][l] * b[2][l] + a[3][l] * b[3][l];
        });
    // The fourth component of operand 1 is taken as 1, so the last term is operand 2's fourth
    // component alone.
    if (inFamily(aiDPH1))
        return single(aiDPH1,
                      [&](int l) { return a[0][l] * b[0][l] + a[1][l] * b[1][l] + a[2][l] * b[2][l] + b[3][l]; });

    switch (op) {
    case aiSCS2:
        for (int l = 0; l < n; ++l) {
            float x = ax[l];
            d[0][l] = std::sin(x);
            d[1][l] = std::cos(ax[l]);
        }
        return;
    case aiDST4:
        for (int l = 0; l < n; ++l) {
            d[0][l] = 1.0f;
            d[1][l] = a[1][l] * b[1][l];
            d[2][l] = a[2][l];
            d[3][l] = a[3][l];
        }
        return;
    case aiXPD3:
        for (int l = 0; l < n; ++l) {
            // All three results are formed before any is stored, so the destination may be one of
            // the sources. (1, 0, 0) with (0, 1, 0) gives (0, 0, 1).
            float x = a[1][l] * b[2][l] - a[2][l] * b[1][l];
            float y = a[2][l] * b[0][l] - a[0][l] * b[2][l];
            float z = a[0][l] * b[1][l] - a[1][l] * b[0][l];
            d[0][l] = x;
            d[1][l] = y;
            d[2][l] = z;
        }
        return;
    case aiMULMAT3:
    case aiMULMATNORMAL3:
    case aiMULMATINDEX3:
    case aiMULMATINDEXNORMAL3: {
        // The two normal variants leave the translation out, since a direction must not move with
        // the origin.
        const bool translate = op == aiMULMAT3 || op == aiMULMATINDEX3;
        const bool indexed = op == aiMULMATINDEX3 || op == aiMULMATINDEXNORMAL3;
        // The operand's first entry is the matrix number itself, not a register. It is held in 64
        // bits so that adding a lane's offset cannot overflow.
        const int64_t base = in.operand[2][0];
        const float* offsets = indexed ? b[1] : nullptr;
        for (int l = 0; l < n; ++l) {
            int64_t index = base;
            if (offsets) {
                int32_t offset;
                // The register carries the bits of an integer, not a float value, so they are
                // copied and not converted: an offset of 2 has to be stored as the integer 2.
                std::memcpy(&offset, &offsets[l], sizeof offset);
                index += offset;
            }
            // A matrix number outside the table leaves the lane unchanged.
            if (index < 0 || index >= matrixCount)
                continue;
            // A matrix takes 16 floats stored row by row, with the translation in the fourth
            // column; the fourth row is not read. An identity with 5 in m[3] turns x = 1 into 6.
            const float* m = &matrices[static_cast<size_t>(index) * 16];
            float x = a[0][l], y = a[1][l], z = a[2][l];
            // The results are collected first, so a point can be transformed in its own registers.
            float r[3];
            for (int i = 0; i < 3; ++i)
                r[i] = m[4 * i] * x + m[4 * i + 1] * y + m[4 * i + 2] * z + (translate ? m[4 * i + 3] : 0.0f);
            d[0][l] = r[0];
            d[1][l] = r[1];
            d[2][l] = r[2];
        }
        return;
    }
    default:
        return;
    }
}
