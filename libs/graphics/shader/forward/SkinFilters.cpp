#include "shader/forward/SkinFilters.h"

#include <cmath>
#include <cstring>

#include "shader/BoneBlock.h"

namespace forwardskin {
namespace {

// Rounding may leave influence 0 a hair below zero.
constexpr float kWeightSlack = 1e-5f;


void readFloats(const void* input, int count, float* out) { std::memcpy(out, input, sizeof(float) * count); }

void passThrough(const float* in, void* output)
{
    // position, normal, u, v are the first eight floats of every input
    std::memcpy(output, in, kOutputSize);
}

// The bone of a coordinate, or -1 when it is not finite or outside the pose.
// The coordinate truncates toward zero, so (-1, usable) is the range kept;
// NaN and the infinities fail the comparison. (No call of std::trunc: on
// the base instruction set it is a library call, once per influence.)
inline int boneOf(const SBoneBlock& pose, float coordinate)
{
    const int usable = pose.usableBoneCount();
    if (!(coordinate > -1.0f && coordinate < static_cast<float>(usable)) || usable == 0)
        return -1;
    return static_cast<int>(coordinate);
}

// A weight is usable when finite and within [0, 1] but for rounding.
inline bool usableWeight(float w) { return w >= -kWeightSlack && w <= 1.0f + kWeightSlack; }

// The rotation of rotateVectorByQuaternion (q v q*, q of unit length),
// written out: v + 2w (q x v) + 2 q x (q x v).
inline CVector3 rotate(const CVector4& q, const CVector3& v)
{
    const float tx = 2.0f * (q.y * v.z - q.z * v.y);
    const float ty = 2.0f * (q.z * v.x - q.x * v.z);
    const float tz = 2.0f * (q.x * v.y - q.y * v.x);
    return CVector3(v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
                    v.z + q.w * tz + (q.x * ty - q.y * tx));
}

CVector3 posePoint(const SBoneBlock& pose, int b, const CVector3& p)
{
    const CVector3 r = rotate(pose.rotations[b], p);
    const CVector3& t = pose.positions[b];
    return CVector3(r.x + t.x, r.y + t.y, r.z + t.z);
}

void write(void* output, const CVector3& position, const CVector3& normal, float u, float v)
{
    const float out[8] = {position.x, position.y, position.z, normal.x, normal.y, normal.z, u, v};
    std::memcpy(output, out, sizeof out);
}

} // namespace

void filterOneBone(const SBoneBlock* pose, const void* input, void* output)
{
    float in[9];
    readFloats(input, 9, in);
    const int b = pose ? boneOf(*pose, in[8]) : -1;
    if (b < 0) {
        passThrough(in, output);
        return;
    }
    const CVector3 position(in[0], in[1], in[2]);
    const CVector3 normal(in[3], in[4], in[5]);
    write(output, posePoint(*pose, b, position), rotate(pose->rotations[b], normal), in[6], in[7]);
}

void filterWeighted(const SBoneBlock* pose, int weights, const void* input, void* output)
{
    float in[13];
    readFloats(input, 13, in);
    if (!pose) {
        passThrough(in, output);
        return;
    }
    const int n = weights == 2 ? 2 : 3;
    const float w1 = in[9], w2 = n == 3 ? in[11] : 0.0f;
    const float w[3] = {1.0f - w1 - w2, w1, w2};
    const int bones[3] = {boneOf(*pose, in[8]), boneOf(*pose, in[10]), n == 3 ? boneOf(*pose, in[12]) : 0};
    for (int i = 0; i < n; ++i) {
        if (bones[i] < 0 || !usableWeight(w[i])) {
            passThrough(in, output);
            return;
        }
    }
    const CVector3 position(in[0], in[1], in[2]);
    const CVector3 normal(in[3], in[4], in[5]);
    CVector3 p(0.0f, 0.0f, 0.0f), nsum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        const CVector3 q = posePoint(*pose, bones[i], position);
        const CVector3 r = rotate(pose->rotations[bones[i]], normal);
        p = CVector3(p.x + w[i] * q.x, p.y + w[i] * q.y, p.z + w[i] * q.z);
        nsum = CVector3(nsum.x + w[i] * r.x, nsum.y + w[i] * r.y, nsum.z + w[i] * r.z);
    }
    const float length = std::sqrt(nsum.x * nsum.x + nsum.y * nsum.y + nsum.z * nsum.z);
    if (length >= 0.00001f)
        nsum = CVector3(nsum.x / length, nsum.y / length, nsum.z / length);
    write(output, p, nsum, in[6], in[7]);
}

} // namespace forwardskin
