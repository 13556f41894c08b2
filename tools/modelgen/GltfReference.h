// The reference copy of a rig: one skin with its skeleton and one of its
// animations as a glTF 2.0 file (JSON with the buffer inline), which an
// independent reader poses to check the engine's own playback and skinning.
// It is written into the build tree only, never into the game folder.
//
// The skeleton's joints become nodes in joint order (node 1 + joint index,
// the mesh's node is node 0), each at its rest offset from its parent; the
// inverse bind matrices are those the skeleton file stores. Every joint gets
// a translation and a rotation channel keyed at every key time of the
// animation, with the values the engine reaches there by its linear
// interpolation of the offsets and of the three rotation angles, so a reader
// posing at the key times needs no interpolation of its own.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "RigRecipes.h"
#include "math/Matrix.h"

namespace modelgen::gltf {

struct SkinMesh {
    std::vector<Vec> positions;
    std::vector<std::array<uint16_t, 4>> joints;
    std::vector<std::array<float, 4>> weights;
    std::vector<uint32_t> triangles;
};

inline std::string number(double v)
{
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

inline std::string base64(const std::vector<uint8_t>& data)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        const uint32_t a = data[i], b = i + 1 < data.size() ? data[i + 1] : 0, c = i + 2 < data.size() ? data[i + 2] : 0;
        const uint32_t n = (a << 16) | (b << 8) | c;
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < data.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// The buffer with its views and accessors, each view holding one accessor.
class Buffer {
public:
    // Appends the values (little-endian, as this machine stores them) and
    // answers the accessor's index.
    template <class T>
    int add(const std::vector<T>& values, int componentType, const char* type, int count, const std::string& extra = "")
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
        const size_t offset = m_bytes.size(), size = values.size() * sizeof(T);
        m_bytes.resize(offset + size);
        if (size)
            std::memcpy(m_bytes.data() + offset, values.data(), size);
        const int index = int(m_accessors.size());
        m_views.push_back("{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(size) + "}");
        m_accessors.push_back("{\"bufferView\":" + std::to_string(index) + ",\"componentType\":" + std::to_string(componentType)
                              + ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}");
        return index;
    }
    std::string json() const
    {
        std::string out = "\"buffers\":[{\"byteLength\":" + std::to_string(m_bytes.size())
                          + ",\"uri\":\"data:application/octet-stream;base64," + base64(m_bytes) + "\"}],\n\"bufferViews\":[";
        for (size_t i = 0; i < m_views.size(); ++i)
            out += (i ? "," : "") + m_views[i];
        out += "],\n\"accessors\":[";
        for (size_t i = 0; i < m_accessors.size(); ++i)
            out += (i ? ",\n" : "") + m_accessors[i];
        return out + "]";
    }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<std::string> m_views, m_accessors;
};

constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;

// The rotation the engine makes of three angles (degrees), as a unit
// quaternion (x, y, z, w).
inline std::array<float, 4> quaternion(Vec degrees)
{
    CMatrix m;
    m.Rotate(degrees.x, degrees.y, degrees.z);
    // Row-major with column vectors: element (r, c) is m[4 r + c].
    const auto R = [&](int r, int c) { return double(m.m[4 * r + c]); };
    double x, y, z, w;
    const double trace = R(0, 0) + R(1, 1) + R(2, 2);
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        w = 0.25 * s;
        x = (R(2, 1) - R(1, 2)) / s;
        y = (R(0, 2) - R(2, 0)) / s;
        z = (R(1, 0) - R(0, 1)) / s;
    } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
        const double s = std::sqrt(1.0 + R(0, 0) - R(1, 1) - R(2, 2)) * 2;
        w = (R(2, 1) - R(1, 2)) / s;
        x = 0.25 * s;
        y = (R(0, 1) + R(1, 0)) / s;
        z = (R(0, 2) + R(2, 0)) / s;
    } else if (R(1, 1) > R(2, 2)) {
        const double s = std::sqrt(1.0 + R(1, 1) - R(0, 0) - R(2, 2)) * 2;
        w = (R(0, 2) - R(2, 0)) / s;
        x = (R(0, 1) + R(1, 0)) / s;
        y = 0.25 * s;
        z = (R(1, 2) + R(2, 1)) / s;
    } else {
        const double s = std::sqrt(1.0 + R(2, 2) - R(0, 0) - R(1, 1)) * 2;
        w = (R(1, 0) - R(0, 1)) / s;
        x = (R(0, 2) + R(2, 0)) / s;
        y = (R(1, 2) + R(2, 1)) / s;
        z = 0.25 * s;
    }
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    return {float(x / n), float(y / n), float(z / n), float(w / n)};
}

// A track's key value at time t: linear between keys, held outside them.
inline RigKey keyAt(const std::vector<RigKey>& keys, double t)
{
    if (keys.empty())
        return {t, {}, {}};
    if (t <= keys.front().time)
        return keys.front();
    for (size_t k = 0; k + 1 < keys.size(); ++k)
        if (t <= keys[k + 1].time) {
            const double span = keys[k + 1].time - keys[k].time;
            const float f = span > 0 ? float((t - keys[k].time) / span) : 1.0f;
            const auto mix = [f](Vec a, Vec b) { return a + (b - a) * f; };
            return {t, mix(keys[k].offset, keys[k + 1].offset), mix(keys[k].rotation, keys[k + 1].rotation)};
        }
    return keys.back();
}

// The file name of a rig's reference for one animation.
inline std::string referenceName(const RigSkeleton& s, const RigAnimation& a)
{
    std::string base = s.file.substr(s.file.rfind('/') + 1);
    base = base.substr(0, base.rfind('.'));
    return base + "." + a.name + ".gltf";
}

inline std::string document(const RigSkeleton& s, const RigAnimation& a, const SkinMesh& mesh)
{
    Buffer buffer;
    // The mesh.
    std::vector<float> positions;
    Vec lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const Vec& p : mesh.positions) {
        positions.insert(positions.end(), {p.x, p.y, p.z});
        lo = Vec{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = Vec{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const int count = int(mesh.positions.size());
    const int position = buffer.add(positions, kFloat, "VEC3", count,
                                    ",\"min\":[" + number(lo.x) + "," + number(lo.y) + "," + number(lo.z) + "],\"max\":["
                                        + number(hi.x) + "," + number(hi.y) + "," + number(hi.z) + "]");
    std::vector<uint16_t> joints;
    std::vector<float> weights;
    for (size_t v = 0; v < mesh.joints.size(); ++v)
        for (int k = 0; k < 4; ++k) {
            joints.push_back(mesh.joints[v][size_t(k)]);
            weights.push_back(mesh.weights[v][size_t(k)]);
        }
    const int jointsAccessor = buffer.add(joints, kUnsignedShort, "VEC4", count);
    const int weightsAccessor = buffer.add(weights, kFloat, "VEC4", count);
    const int indices = buffer.add(mesh.triangles, kUnsignedInt, "SCALAR", int(mesh.triangles.size()));
    // The skin: inverse bind matrices (column-major), the joints' rest
    // offsets at the start of the skeleton file.
    std::vector<float> inverseBind;
    for (const RigJoint& j : s.joints) {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -j.at.x, -j.at.y, -j.at.z, 1};
        inverseBind.insert(inverseBind.end(), m, m + 16);
    }
    const int bind = buffer.add(inverseBind, kFloat, "MAT4", int(s.joints.size()));
    // The animation: every joint keyed at every key time.
    std::set<double> timeSet{0.0, a.length};
    for (const RigTrack& t : a.tracks)
        for (const RigKey& k : t.keys)
            timeSet.insert(k.time);
    const std::vector<double> times(timeSet.begin(), timeSet.end());
    std::vector<float> timeValues(times.begin(), times.end());
    const int input = buffer.add(timeValues, kFloat, "SCALAR", int(times.size()),
                                 ",\"min\":[" + number(timeValues.front()) + "],\"max\":[" + number(timeValues.back()) + "]");
    std::string samplers, channels, nodes = "{\"name\":\"SKIN\",\"mesh\":0,\"skin\":0}";
    for (size_t j = 0; j < s.joints.size(); ++j) {
        const RigJoint& rj = s.joints[j];
        const Vec local = rj.parent < 0 ? rj.at : rj.at - s.joints[size_t(rj.parent)].at;
        const RigTrack* track = trackOf(a, int(j));
        std::vector<float> translation, rotation;
        for (double t : times) {
            const RigKey k = track ? keyAt(track->keys, t) : RigKey{t, {}, {}};
            const Vec p = local + k.offset;
            translation.insert(translation.end(), {p.x, p.y, p.z});
            const auto q = quaternion(k.rotation);
            rotation.insert(rotation.end(), q.begin(), q.end());
        }
        const int tOut = buffer.add(translation, kFloat, "VEC3", int(times.size()));
        const int rOut = buffer.add(rotation, kFloat, "VEC4", int(times.size()));
        const std::string node = std::to_string(j + 1);
        const std::string first = std::to_string(2 * j), second = std::to_string(2 * j + 1);
        samplers += std::string(j ? "," : "") + "{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(tOut)
                    + ",\"interpolation\":\"LINEAR\"},{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(rOut)
                    + ",\"interpolation\":\"LINEAR\"}";
        channels += std::string(j ? "," : "") + "{\"sampler\":" + first + ",\"target\":{\"node\":" + node
                    + ",\"path\":\"translation\"}},{\"sampler\":" + second + ",\"target\":{\"node\":" + node
                    + ",\"path\":\"rotation\"}}";
        std::string children;
        for (size_t c = 0; c < s.joints.size(); ++c)
            if (s.joints[c].parent == int(j))
                children += (children.empty() ? "" : ",") + std::to_string(c + 1);
        nodes += ",\n{\"name\":\"" + rj.name + "\",\"translation\":[" + number(local.x) + "," + number(local.y) + ","
                 + number(local.z) + "]" + (children.empty() ? "" : ",\"children\":[" + children + "]") + "}";
    }
    std::string skinJoints;
    for (size_t j = 0; j < s.joints.size(); ++j)
        skinJoints += (j ? "," : "") + std::to_string(j + 1);
    std::string out = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"modelgen\"},\n\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\n";
    out += "\"nodes\":[" + nodes + "],\n";
    out += "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(position) + ",\"JOINTS_0\":"
           + std::to_string(jointsAccessor) + ",\"WEIGHTS_0\":" + std::to_string(weightsAccessor) + "},\"indices\":"
           + std::to_string(indices) + "}]}],\n";
    out += "\"skins\":[{\"inverseBindMatrices\":" + std::to_string(bind) + ",\"skeleton\":1,\"joints\":[" + skinJoints + "]}],\n";
    out += "\"animations\":[{\"name\":\"" + a.name + "\",\"samplers\":[" + samplers + "],\n\"channels\":[" + channels + "]}],\n";
    out += buffer.json() + "}\n";
    return out;
}

} // namespace modelgen::gltf
