// The skinned models of the game: the monsters' skins and skeletons and the
// player's figure, each skeleton with its joints (name, parent, rest place),
// its animations (name, length, loop flag, keys per joint) and each skin
// with the primitives that follow one joint each (blended with the parent
// joint where a primitive starts at its joint).
//
// Frames. Metres, +y up. A monster row places its skin by its position,
// rotation about y and scale (world = position + R(rotation) x scale x
// model) inside the row's box; the skeleton's modelling frame is the common
// part of its rows' boxes brought back into model space, and the body is
// built in it along the model-space direction that the placement turns to
// world +z (the monster's forward). The bind pose is the rest pose: joints
// without rotation at their rest places, the skin's vertices where the
// rest pose puts them.
//
// Joints are numbered depth first from the root, in the order of the joint
// list (every joint's parent comes before it, children in list order); the
// skin's influences name joints by that number. Every monster skeleton has
// "BODY" (its root) and "HEAD", and one "FOOT..." joint per foot.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ModelRecipes.h"

namespace modelgen {

struct Vec {
    float x = 0, y = 0, z = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }

struct RigJoint {
    std::string name;
    int parent; // index into the joint list, -1 for the root
    Vec at;     // rest place in model space
};

// A primitive of the skin; the box is in model space and the part follows
// its joint, its vertices near that joint shared with the parent joint (the
// tool's skin writer blends them). A part along a bone (from and to apart)
// is its kind's shape made upright, thick half thickness round its axis and
// reaching thick past either end, then turned so that its axis runs from
// `from` to `to`; its box then holds the turned shape.
struct RigPart {
    Kind kind;
    std::string material;
    Box3 box;
    int joint;
    std::vector<std::pair<float, float>> profile;
    Vec from{}, to{};
    float thick = 0;
};

// A key: the joint's offset from its rest place (model axes) and its
// rotation in degrees about x, y and z.
struct RigKey {
    double time;
    Vec offset;
    Vec rotation;
};

struct RigTrack {
    int joint;
    std::vector<RigKey> keys;
};

struct RigAnimation {
    std::string name;
    double length; // seconds
    bool loop;
    std::vector<RigTrack> tracks;
};

// The animation's track of a joint (the last one listed), or null when the
// joint keeps its bind pose.
inline const RigTrack* trackOf(const RigAnimation& a, int joint)
{
    const RigTrack* track = nullptr;
    for (const RigTrack& t : a.tracks)
        if (t.joint == joint)
            track = &t;
    return track;
}

// A hang-in point: where a held item is placed, at a joint.
struct RigHangIn {
    std::string name;
    int joint;
    Vec at; // model space
    Vec rotation{}; // degrees, the engine's Euler order
    float scale = 1;
};

struct RigSkeleton {
    std::string file;
    std::vector<RigJoint> joints;
    std::vector<RigHangIn> hangIns;
    std::vector<RigAnimation> animations;
    Box3 frame;   // the modelling frame (model space)
    Vec forward;  // model-space forward (a unit axis)
    Box3 grip{};  // a hand's grip round its palm (model space), empty for others
};

struct RigSkin {
    std::string file;
    std::string skeleton;
    std::vector<RigPart> parts;
};

// A monster row: its skin and skeleton (file names below
// "models/enemies/frog/"), placement and box.
struct MonsterRow {
    int row;
    const char* skin;
    const char* skeleton;
    float position[3];
    float rotationY; // degrees
    float scale;
    Box3 box; // world, around the entity
};

inline constexpr const char* kMonsterFolder = "models/enemies/frog/";
inline constexpr const char* kFigureSkin = "models/personen/BodySkelet4SkinLow3.qel3d";
inline constexpr const char* kFigureSkeleton = "models/personen/NewFigure2Skelet.qel3d";
// The player's figure box: 0.6 m wide and deep, 1.8 m high, its feet at the
// entity's origin.
inline constexpr Box3 kFigureBox{-0.3f, 0.0f, -0.3f, 0.3f, 1.8f, 0.3f};
inline constexpr const char* kHandSkin = "models/weapons/hand6.qel3d";
inline constexpr const char* kHandSkeleton = "models/weapons/hand6skelet.qel3d";
inline constexpr const char* kPistolSkin = "models/weapons/PistoleNeuHigh.qel3d";
inline constexpr const char* kPistolSkeleton = "models/weapons/PistoleNeuSkelet.qel3d";
// The first-person frame: the eye at the origin looking along +z, +y up,
// +x to the right of the view; the hand rests low on the right.
inline constexpr float kLoadSeconds = 0.3f;

inline const std::vector<MonsterRow>& monsterRows()
{
    static const std::vector<MonsterRow> rows = [] {
        const auto cube = [](float h) { return Box3{-h, -h, -h, h, h, h}; };
        const auto box = [](float hx, float hy, float hz) { return Box3{-hx, -hy, -hz, hx, hy, hz}; };
        const auto tall = [](float h, float y0, float y1) { return Box3{-h, y0, -h, h, y1, h}; };
        return std::vector<MonsterRow>{
            {1, "FroschHS_Single.qel3d", "FroschSkelet.qel3d", {0, -0.28f, 0}, 180, 1, cube(0.54f)},
            {2, "FroschHS_SingleRed.qel3d", "FroschSkelet.qel3d", {0, -0.28f, 0}, 180, 1, cube(0.54f)},
            {3, "FroschHS_SingleBlue.qel3d", "FroschSkelet.qel3d", {0, -0.28f, 0}, 180, 1, cube(0.54f)},
            {4, "Wolf3.qel3d", "WolfSkelet.qel3d", {0, 0.32f, 0}, 90, 1, cube(0.7f)},
            {5, "WombatSkin.qel3d", "WombatSkelet.qel3d", {0, 0.0781f, 0}, 180, 1, box(0.7f, 0.325f, 0.7f)},
            {6, "RatteSkel2.qel3d", "rskel2.qel3d", {0, 0, -0.15f}, 90, 1, box(0.35f, 0.2f, 0.35f)},
            {7, "Lurch1.qel3d", "LurchSkelet.qel3d", {0, -0.5f, 0}, 180, 2, tall(1.75f, -0.5f, 1.0f)},
            {8, "Lurch2.qel3d", "LurchSkelet.qel3d", {0, -0.5f, 0}, 180, 2, tall(1.75f, -0.5f, 1.0f)},
            {9, "Lurch5.qel3d", "LurchSkelet.qel3d", {0, -0.375f, 0}, 180, 1.5f, tall(1.3125f, -0.375f, 0.75f)},
            {10, "Lurch4.qel3d", "LurchSkelet.qel3d", {0, -0.575f, 0}, 180, 2.3f, tall(2.0125f, -0.575f, 1.15f)},
            {11, "Spinne5.qel3d", "SpinneSkelet3.qel3d", {0, -0.5f, 0}, 90, 0.5f, box(0.5f, 0.25f, 0.5f)},
            {12, "Spinne4.qel3d", "SpinneSkelet3.qel3d", {0, -0.6f, 0}, 90, 0.6f, box(0.6f, 0.3f, 0.6f)},
            {13, "Spinne4.qel3d", "SpinneSkelet3.qel3d", {0, -0.75f, 0}, 90, 0.75f, box(0.75f, 0.375f, 0.75f)},
            {14, "Spinne7.qel3d", "SpinneSkelet3.qel3d", {0, -1, 0}, 90, 1, box(1, 0.5f, 1)},
            {15, "Spinne6.qel3d", "SpinneSkelet3.qel3d", {0, -0.5f, 0}, 90, 0.5f, box(0.5f, 0.25f, 0.5f)},
            {16, "roboterskin.qel3d", "roboterskelet.qel3d", {0, -0.21f, 0}, 0, 0.3f, box(0.6f, 0.69f, 0.6f)},
        };
    }();
    return rows;
}

// Model space to world by a row: the turn about y as the engine's matrices
// make it (x' = x cos a + z sin a, z' = z cos a - x sin a).
inline Vec placeByRow(const MonsterRow& r, Vec m)
{
    const float a = r.rotationY * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const Vec v = m * r.scale;
    return Vec{c * v.x + s * v.z + r.position[0], v.y + r.position[1], -s * v.x + c * v.z + r.position[2]};
}

// World to model space: the inverse of placeByRow.
inline Vec unplaceByRow(const MonsterRow& r, Vec w)
{
    const float a = r.rotationY * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const Vec v{w.x - r.position[0], w.y - r.position[1], w.z - r.position[2]};
    return Vec{(c * v.x - s * v.z) / r.scale, v.y / r.scale, (s * v.x + c * v.z) / r.scale};
}

namespace rig {

inline float snap(float v) { return std::fabs(v) < 1e-5f ? 0.0f : v; }

// The modelling frame of a skeleton: the common part of its rows' boxes in
// model space, and the model direction its rows turn to world +z.
inline std::pair<Box3, Vec> frameOf(const std::string& skeleton)
{
    Box3 f{-1e9f, -1e9f, -1e9f, 1e9f, 1e9f, 1e9f};
    Vec forward{0, 0, 1};
    for (const MonsterRow& r : monsterRows()) {
        if (skeleton != r.skeleton)
            continue;
        Box3 b{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        for (int k = 0; k < 8; ++k) {
            const Vec w{k & 1 ? r.box.x1 : r.box.x0, k & 2 ? r.box.y1 : r.box.y0, k & 4 ? r.box.z1 : r.box.z0};
            const Vec m = unplaceByRow(r, w);
            b = Box3{std::min(b.x0, m.x), std::min(b.y0, m.y), std::min(b.z0, m.z),
                     std::max(b.x1, m.x), std::max(b.y1, m.y), std::max(b.z1, m.z)};
        }
        f = Box3{std::max(f.x0, b.x0), std::max(f.y0, b.y0), std::max(f.z0, b.z0),
                 std::min(f.x1, b.x1), std::min(f.y1, b.y1), std::min(f.z1, b.z1)};
        const Vec o = unplaceByRow(r, Vec{0, 0, 0});
        const Vec z = unplaceByRow(r, Vec{0, 0, 1});
        forward = Vec{snap(z.x - o.x), 0, snap(z.z - o.z)};
        const float n = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        forward = forward * (1.0f / n);
    }
    return {f, forward};
}

// A body frame: "across" (a, -1..1, to the body's left), height (h, 0..1
// from the floor) and "along" (l, -1..1, tail to snout) over a box of the
// modelling frame.
struct Body {
    Box3 frame;
    Vec forward;
    float halfLength, halfWidth, height;
    Vec centre;
    Body(Box3 f, Vec fw, float lengthShare, float widthShare, float heightShare) : frame(f), forward(fw)
    {
        const bool alongZ = std::fabs(fw.z) > 0.5f;
        const float lx = (f.x1 - f.x0) / 2, lz = (f.z1 - f.z0) / 2;
        halfLength = (alongZ ? lz : lx) * lengthShare;
        halfWidth = (alongZ ? lx : lz) * widthShare;
        height = (f.y1 - f.y0) * heightShare;
        centre = Vec{(f.x0 + f.x1) / 2, f.y0, (f.z0 + f.z1) / 2};
    }
    Vec side() const { return Vec{forward.z, 0, -forward.x}; }
    Vec at(float a, float h, float l) const
    {
        return centre + side() * (a * halfWidth) + Vec{0, h * height, 0} + forward * (l * halfLength);
    }
    // An axis-aligned box around a point: half sizes across, up and along.
    Box3 around(Vec p, float a, float h, float l) const
    {
        const Vec s = side();
        const float hx = std::fabs(s.x) * a * halfWidth + std::fabs(forward.x) * l * halfLength;
        const float hz = std::fabs(s.z) * a * halfWidth + std::fabs(forward.z) * l * halfLength;
        const float hy = h * height;
        return Box3{p.x - hx, p.y - hy, p.z - hz, p.x + hx, p.y + hy, p.z + hz};
    }
    // The rotation (degrees) about the body's side axis, which swings a leg
    // forward and back, and about its forward axis, which lifts a leg to the
    // side or rolls the body.
    Vec pitch(float degrees) const
    {
        const Vec s = side();
        return Vec{s.x * degrees, 0, s.z * degrees};
    }
    Vec roll(float degrees) const { return Vec{forward.x * degrees, 0, forward.z * degrees}; }
};

inline std::vector<RigKey> wave(double length, Vec offset, Vec rotation, float phase, int steps = 8)
{
    std::vector<RigKey> keys;
    for (int i = 0; i <= steps; ++i) {
        const double t = length * double(i) / steps;
        const float s = std::sin(float(t / length) * 6.2831853f + phase);
        keys.push_back({t, offset * s, rotation * s});
    }
    return keys;
}

// Rest, then the pose at `at` (share of the length), then rest again at the
// end, or held to the end when hold is set.
inline std::vector<RigKey> pulse(double length, double at, Vec offset, Vec rotation, bool hold = false)
{
    return {{0, {}, {}}, {length * at, offset, rotation}, {length, hold ? offset : Vec{}, hold ? rotation : Vec{}}};
}

// The animations every monster skeleton has. Legs: pairs of (hip joint,
// phase); one side's legs swing opposite to each other.
inline std::vector<RigAnimation> monsterAnimations(const Body& b, int body, int head, const std::vector<std::pair<int, float>>& hips,
                                                  const RigJoint& bodyJoint, double idle, double attack, double die,
                                                  bool spiderLift, bool hurt, float swing = 15.0f)
{
    std::vector<RigAnimation> a;
    const float length = b.halfLength * 2;
    const float restHeight = bodyJoint.at.y - b.frame.y0;
    RigAnimation idleA{"IDLE", idle, true, {{body, wave(idle, Vec{0, b.height * 0.03f, 0}, {}, 0, 4)},
                                           {head, wave(idle, {}, Vec{0, 8, 0}, 0, 4)}}};
    RigAnimation walk{"WALK", 1.0, true, {{body, wave(1.0, Vec{0, b.height * 0.02f, 0}, {}, 0, 8)}}};
    for (auto [hip, phase] : hips) {
        if (spiderLift) {
            // Swing about the vertical axis and lift while swinging forward.
            std::vector<RigKey> keys;
            for (int i = 0; i <= 8; ++i) {
                const double t = double(i) / 8;
                const float s = std::sin(float(t) * 6.2831853f + phase), c = std::cos(float(t) * 6.2831853f + phase);
                // The hip rises while the leg swings forward, so the whole
                // leg leaves the ground.
                keys.push_back({t, Vec{0, std::max(0.0f, s) * 0.12f * b.height, 0}, Vec{0, c * swing, 0}});
            }
            walk.tracks.push_back({hip, keys});
        } else {
            walk.tracks.push_back({hip, wave(1.0, {}, b.pitch(28.0f), phase, 8)});
        }
    }
    RigAnimation attackA{"ATTACK", attack, false, {{head, pulse(attack, 0.4, b.forward * (length * 0.2f), b.pitch(-10.0f))},
                                                  {body, pulse(attack, 0.4, b.forward * (length * 0.05f), {})}}};
    RigAnimation dieA{"DIE", die, false, {{body, pulse(die, 0.7, Vec{0, -restHeight * 0.6f, 0}, b.roll(75.0f), true)}}};
    RigAnimation threaten{"THREATEN", 1.0, false, {{head, pulse(1.0, 0.5, Vec{0, b.height * 0.1f, 0}, b.pitch(-15.0f))},
                                                  {body, pulse(1.0, 0.5, Vec{0, b.height * 0.05f, 0}, {})}}};
    a = {idleA, walk, attackA, dieA, threaten};
    if (hurt)
        a.push_back({"HURT", 1.0, false, {{body, wave(1.0, {}, b.roll(10.0f), 0, 4)}}});
    return a;
}

struct Built {
    RigSkeleton skeleton;
    std::vector<RigPart> parts; // the skin's primitives; materials by slot "A" (main) and "B" (detail)
};

// A four-legged body: frogs, wolf, wombat, rat and newts.
struct QuadShape {
    float length, width, height; // shares of the frame
    float bodyHeight;            // body centre height (share of the height)
    float bodyLength, bodyWidth, bodyThick; // half sizes as shares of the body frame
    float headAt, headSize;      // along, and half size
    float legAt, legSpread;      // hips along (front +legAt, back -legAt), across
    float hindScale;             // the hind legs' thickness against the front
    float tail;                  // tail length (share of halfLength), 0 for none
    float snout;                 // snout length share, 0 for none
};

inline Built quadruped(const std::string& file, const QuadShape& q, double idle, double attack, double die)
{
    const auto [frame, forward] = frameOf(file);
    const Body b(frame, forward, q.length, q.width, q.height);
    Built out;
    RigSkeleton& s = out.skeleton;
    s.file = std::string(kMonsterFolder) + file;
    s.frame = frame;
    s.forward = forward;
    const Vec bodyAt = b.at(0, q.bodyHeight, 0);
    s.joints.push_back({"BODY", -1, bodyAt});
    s.joints.push_back({"HEAD", 0, b.at(0, q.bodyHeight + q.headSize * 0.6f, q.headAt)});
    std::vector<std::pair<int, float>> hips;
    const char* legNames[4][2] = {{"LEG_FL", "FOOT_FL"}, {"LEG_FR", "FOOT_FR"}, {"LEG_BL", "FOOT_BL"}, {"LEG_BR", "FOOT_BR"}};
    const float legAcross[4] = {q.legSpread, -q.legSpread, q.legSpread, -q.legSpread};
    const float legAlong[4] = {q.legAt, q.legAt, -q.legAt, -q.legAt};
    const float phases[4] = {0, 3.14159265f, 3.14159265f, 0};
    for (int i = 0; i < 4; ++i) {
        const int hip = int(s.joints.size());
        s.joints.push_back({legNames[i][0], 0, b.at(legAcross[i] * 0.8f, q.bodyHeight, legAlong[i])});
        s.joints.push_back({legNames[i][1], hip, b.at(legAcross[i], 0.04f, legAlong[i])});
        hips.push_back({hip, phases[i]});
    }
    int tail = -1;
    if (q.tail > 0) {
        tail = int(s.joints.size());
        s.joints.push_back({"TAIL", 0, b.at(0, q.bodyHeight, -q.bodyLength)});
    }
    s.animations = monsterAnimations(b, 0, 1, hips, s.joints[0], idle, attack, die, false, false);
    // The skin: body, head (with snout), legs and feet, tail.
    out.parts.push_back({Kind::sphere, "A", b.around(bodyAt, q.bodyWidth, q.bodyThick, q.bodyLength), 0, {}});
    const Vec headAt = s.joints[1].at;
    out.parts.push_back({Kind::sphere, "A", b.around(headAt, q.headSize * 1.2f, q.headSize * 0.9f, q.headSize), 1, {}});
    if (q.snout > 0)
        out.parts.push_back({Kind::box, "B", b.around(headAt + b.forward * (b.halfLength * (q.headSize + q.snout * 0.5f)) - Vec{0, b.height * q.headSize * 0.3f, 0},
                                                       q.headSize * 0.5f, q.headSize * 0.35f, q.snout * 0.5f), 1, {}});
    // Eyes.
    for (float side : {-1.0f, 1.0f})
        out.parts.push_back({Kind::sphere, "B", b.around(headAt + b.side() * (side * b.halfWidth * q.headSize * 0.7f) + b.forward * (b.halfLength * q.headSize * 0.6f) + Vec{0, b.height * q.headSize * 0.4f, 0},
                                                         q.headSize * 0.25f, q.headSize * 0.25f, q.headSize * 0.25f), 1, {}});
    for (int i = 0; i < 4; ++i) {
        const Vec hipAt = s.joints[size_t(2 + 2 * i)].at, footAt = s.joints[size_t(3 + 2 * i)].at;
        const float thick = (i >= 2 ? q.hindScale : 1.0f) * 0.12f;
        const Vec mid = (hipAt + footAt) * 0.5f;
        out.parts.push_back({Kind::box, "A", b.around(mid, thick, (hipAt.y - footAt.y) / b.height * 0.5f, thick * 0.8f), 2 + 2 * i, {}});
        out.parts.push_back({Kind::box, "B", b.around(footAt, thick * 1.3f, 0.04f, thick * 1.6f), 3 + 2 * i, {}});
    }
    if (tail >= 0)
        out.parts.push_back({Kind::box, "A", b.around(b.at(0, q.bodyHeight * 0.9f, -q.bodyLength - q.tail * 0.5f), 0.06f, 0.04f, q.tail * 0.5f), tail, {}});
    return out;
}

// Spiders and the robot: a body, a head in front, an abdomen behind (not on
// the robot) and legs of hip, knee and foot radiating from the body.
inline Built spiderlike(const std::string& file, int legs, bool robot)
{
    const auto [frame, forward] = frameOf(file);
    const Body b(frame, forward, 0.95f, 0.95f, 1.0f);
    Built out;
    RigSkeleton& s = out.skeleton;
    s.file = std::string(kMonsterFolder) + file;
    s.frame = frame;
    s.forward = forward;
    const float bodyH = robot ? 0.45f : 0.35f;
    const Vec bodyAt = b.at(0, bodyH, robot ? 0.0f : 0.1f);
    s.joints.push_back({"BODY", -1, bodyAt});
    s.joints.push_back({"HEAD", 0, b.at(0, bodyH + 0.05f, robot ? 0.4f : 0.42f)});
    if (!robot)
        s.joints.push_back({"ABDOMEN", 0, b.at(0, bodyH + 0.08f, -0.4f)});
    std::vector<std::pair<int, float>> hips;
    const int perSide = legs / 2;
    // A spider's feet (across, along; the body's frame) fan out round the
    // body from the front to the back, about 35 degrees apart as seen from
    // its middle, so that the legs stay apart while they swing; each leg
    // leaves the body's rim toward its foot.
    const float spiderFeet[4][2] = {{0.50f, 0.85f}, {0.88f, 0.38f}, {0.90f, -0.22f}, {0.62f, -0.72f}};
    const float spiderMiddle = 0.1f, spiderRim = 0.18f;
    for (int i = 0; i < legs; ++i) {
        const float side = i < perSide ? 1.0f : -1.0f;
        const int k = i % perSide;
        const std::string n = std::to_string(i);
        const int hip = int(s.joints.size());
        if (robot || perSide != 4) {
            const float along = perSide > 1 ? 0.35f - 0.7f * float(k) / float(perSide - 1) : 0.0f;
            s.joints.push_back({"LEG" + n, 0, b.at(side * 0.22f, bodyH, along * 0.5f + 0.05f)});
            s.joints.push_back({"KNEE" + n, hip, b.at(side * 0.6f, robot ? 0.85f : 0.75f, along * 0.9f)});
            s.joints.push_back({"FOOT" + n, hip + 1, b.at(side * 0.92f, 0.05f, along * 1.05f)});
        } else {
            const float fa = spiderFeet[k][0], fl = spiderFeet[k][1];
            const float da = fa, dl = fl - spiderMiddle, dn = std::sqrt(da * da + dl * dl);
            const float ha = da / dn * spiderRim, hl = spiderMiddle + dl / dn * spiderRim;
            s.joints.push_back({"LEG" + n, 0, b.at(side * ha, bodyH, hl)});
            s.joints.push_back({"KNEE" + n, hip, b.at(side * (ha + (fa - ha) * 0.55f), 0.75f, hl + (fl - hl) * 0.55f)});
            s.joints.push_back({"FOOT" + n, hip + 1, b.at(side * fa, 0.05f, fl)});
        }
        // Alternate legs step together; neighbours on one side are opposite.
        hips.push_back({hip, ((k + (side > 0 ? 0 : 1)) % 2) ? 3.14159265f : 0.0f});
    }
    s.animations = monsterAnimations(b, 0, 1, hips, s.joints[0], 2.0, 1.0, 1.0, true, robot, robot ? 15.0f : 10.0f);
    // A leg segment from joint to joint: the spiders' a spindle along the
    // bone, the robot's an axis-aligned box round it.
    const auto segment = [&](Vec p, Vec q, float thick, int joint, const char* m) {
        const Vec mid = (p + q) * 0.5f;
        const float dx = std::fabs(q.x - p.x) / 2, dy = std::fabs(q.y - p.y) / 2, dz = std::fabs(q.z - p.z) / 2;
        const Box3 round{mid.x - dx - thick, mid.y - dy - thick, mid.z - dz - thick, mid.x + dx + thick, mid.y + dy + thick,
                         mid.z + dz + thick};
        if (robot)
            out.parts.push_back({Kind::box, m, round, joint, {}});
        else
            out.parts.push_back({Kind::sphere, m, round, joint, {}, p, q, thick});
    };
    if (robot) {
        out.parts.push_back({Kind::box, "A", b.around(bodyAt, 0.3f, 0.12f, 0.35f), 0, {}});
        out.parts.push_back({Kind::box, "B", b.around(s.joints[1].at, 0.15f, 0.08f, 0.08f), 1, {}});
    } else {
        out.parts.push_back({Kind::sphere, "A", b.around(bodyAt, 0.22f, 0.12f, 0.22f), 0, {}});
        out.parts.push_back({Kind::sphere, "B", b.around(s.joints[1].at, 0.12f, 0.08f, 0.1f), 1, {}});
        out.parts.push_back({Kind::sphere, "A", b.around(s.joints[2].at, 0.3f, 0.18f, 0.32f), 2, {}});
    }
    const float thick = robot ? 0.04f : 0.03f;
    for (int i = 0; i < legs; ++i) {
        const int hip = (robot ? 2 : 3) + 3 * i;
        segment(s.joints[size_t(hip)].at, s.joints[size_t(hip + 1)].at, thick * b.halfWidth, hip, "A");
        segment(s.joints[size_t(hip + 1)].at, s.joints[size_t(hip + 2)].at, thick * b.halfWidth * 0.8f, hip + 1, robot ? "B" : "A");
        // A pad under the foot, standing on the floor.
        const Vec foot = s.joints[size_t(hip + 2)].at;
        out.parts.push_back({Kind::box, "B", b.around(Vec{foot.x, b.frame.y0 + 0.025f * b.height, foot.z}, 0.04f, 0.025f, 0.04f), hip + 2, {}});
    }
    return out;
}

} // namespace rig

inline constexpr const char* kFishSkin = "models/enemies/fish/FishSkin.qel3d";
inline constexpr const char* kFishSkeleton = "models/enemies/fish/FishSkelet.qel3d";
// The fish's box: 0.7 m from snout to tail fin along +z, its middle at the
// entity's origin (a swimmer has no floor to stand on).
inline constexpr Box3 kFishBox{-0.12f, -0.15f, -0.35f, 0.12f, 0.15f, 0.35f};

// A fish facing +z: body and head, a tail whose fin beats from side to
// side, a dorsal fin and two eyes. "WALK" is the swim, faster than the
// idle's beat; "DIE" turns it belly up.
inline rig::Built fish()
{
    rig::Built out;
    RigSkeleton& s = out.skeleton;
    s.file = kFishSkeleton;
    s.frame = kFishBox;
    s.forward = Vec{0, 0, 1};
    s.joints = {{"BODY", -1, {0, 0, 0.02f}}, {"HEAD", 0, {0, 0, 0.2f}}, {"TAIL", 0, {0, 0, -0.16f}},
                {"FIN", 2, {0, 0, -0.27f}}};
    const auto part = [&](Kind kind, int joint, const char* m, Box3 b) { out.parts.push_back({kind, m, b, joint, {}}); };
    part(Kind::sphere, 0, "A", Box3{-0.085f, -0.11f, -0.2f, 0.085f, 0.11f, 0.2f});
    part(Kind::sphere, 1, "A", Box3{-0.07f, -0.08f, 0.1f, 0.07f, 0.08f, 0.32f});
    part(Kind::box, 2, "A", Box3{-0.03f, -0.045f, -0.28f, 0.03f, 0.045f, -0.14f});
    part(Kind::box, 3, "B", Box3{-0.012f, -0.14f, -0.35f, 0.012f, 0.14f, -0.27f});
    part(Kind::box, 0, "B", Box3{-0.012f, 0.07f, -0.12f, 0.012f, 0.15f, 0.08f});
    for (float side : {-1.0f, 1.0f})
        part(Kind::sphere, 1, "C", Box3{side * 0.065f - 0.02f, 0.01f, 0.23f, side * 0.065f + 0.02f, 0.05f, 0.27f});
    s.animations = {
        {"IDLE", 2.0, true, {{2, rig::wave(2.0, {}, Vec{0, 12, 0}, 0)}, {3, rig::wave(2.0, {}, Vec{0, 15, 0}, 1.0f)}}},
        {"WALK", 0.6, true,
         {{1, rig::wave(0.6, {}, Vec{0, -6, 0}, 0)}, {2, rig::wave(0.6, {}, Vec{0, 25, 0}, 0)},
          {3, rig::wave(0.6, {}, Vec{0, 30, 0}, 1.0f)}}},
        {"DIE", 1.5, false, {{0, rig::pulse(1.5, 0.7, {}, Vec{0, 0, 180}, true)}}},
    };
    return out;
}

// The player's figure: a standing person facing +z, feet at y = 0.
inline rig::Built figure()
{
    using rig::Body;
    const Body b(kFigureBox, Vec{0, 0, 1}, 0.5f, 0.9f, 0.98f);
    rig::Built out;
    RigSkeleton& s = out.skeleton;
    s.file = kFigureSkeleton;
    s.frame = kFigureBox;
    s.forward = Vec{0, 0, 1};
    s.joints = {{"BODY", -1, b.at(0, 0.52f, 0)},        {"CHEST", 0, b.at(0, 0.72f, 0)},
                {"HEAD", 1, b.at(0, 0.86f, 0)},         {"ARM_L", 1, b.at(0.42f, 0.8f, 0)},
                {"HAND_L", 3, b.at(0.48f, 0.45f, 0)},   {"ARM_R", 1, b.at(-0.42f, 0.8f, 0)},
                {"HAND_R", 5, b.at(-0.48f, 0.45f, 0)},  {"LEG_L", 0, b.at(0.2f, 0.5f, 0)},
                {"FOOT_L", 7, b.at(0.2f, 0.03f, 0)},    {"LEG_R", 0, b.at(-0.2f, 0.5f, 0)},
                {"FOOT_R", 9, b.at(-0.2f, 0.03f, 0)}};
    const auto box = [&](int joint, const char* m, Vec centre, float a, float h, float l) {
        out.parts.push_back({Kind::box, m, b.around(centre, a, h, l), joint, {}});
    };
    const auto between = [](Vec p, Vec q) { return (p + q) * 0.5f; };
    box(0, "B", b.at(0, 0.53f, 0), 0.36f, 0.05f, 0.5f);
    box(1, "A", b.at(0, 0.7f, 0), 0.36f, 0.13f, 0.45f);
    out.parts.push_back({Kind::sphere, "C", b.around(b.at(0, 0.91f, 0), 0.2f, 0.07f, 0.4f), 2, {}});
    box(3, "A", between(s.joints[3].at, s.joints[4].at), 0.08f, 0.18f, 0.18f);
    box(4, "C", s.joints[4].at, 0.08f, 0.04f, 0.16f);
    box(5, "A", between(s.joints[5].at, s.joints[6].at), 0.08f, 0.18f, 0.18f);
    box(6, "C", s.joints[6].at, 0.08f, 0.04f, 0.16f);
    box(7, "B", between(s.joints[7].at, s.joints[8].at), 0.13f, 0.23f, 0.25f);
    box(8, "D", s.joints[8].at + Vec{0, 0, 0.04f}, 0.13f, 0.03f, 0.45f);
    box(9, "B", between(s.joints[9].at, s.joints[10].at), 0.13f, 0.23f, 0.25f);
    box(10, "D", s.joints[10].at + Vec{0, 0, 0.04f}, 0.13f, 0.03f, 0.45f);
    // Its animations: standing and walking, both repeating.
    s.animations = {
        {"IDLE", 2.0, true, {{1, rig::wave(2.0, Vec{0, 0.01f, 0}, {}, 0, 4)}, {2, rig::wave(2.0, {}, Vec{0, 6, 0}, 0, 4)}}},
        {"WALK", 1.0, true, {{7, rig::wave(1.0, {}, Vec{30, 0, 0}, 0)}, {9, rig::wave(1.0, {}, Vec{30, 0, 0}, 3.14159265f)},
                             {3, rig::wave(1.0, {}, Vec{20, 0, 0}, 3.14159265f)}, {5, rig::wave(1.0, {}, Vec{20, 0, 0}, 0)}}},
    };
    return out;
}

// The first-person hand: a forearm from below the view to the palm, the
// hang-in point "Gruppe" in the palm, and the moves of the hand tools.
inline rig::Built firstPersonHand()
{
    rig::Built out;
    RigSkeleton& s = out.skeleton;
    s.file = kHandSkeleton;
    s.frame = Box3{-0.5f, -0.8f, 0.0f, 0.5f, 0.2f, 0.8f};
    s.forward = Vec{0, 0, 1};
    const Vec palm{kPalm[0], kPalm[1], kPalm[2]};
    s.joints = {{"ROOT", -1, {0, 0, 0}}, {"ARM", 0, {0.11f, -0.62f, 0.6f}}, {"HAND", 1, palm}};
    s.hangIns = {{"Gruppe", 2, Vec{kGruppePlace[0], kGruppePlace[1], kGruppePlace[2]},
                  Vec{kGruppeRotation[0], kGruppeRotation[1], kGruppeRotation[2]}, kGruppeScale}};
    s.grip = kGrip;
    const auto box = [&](int joint, const char* m, Vec c, Vec h) {
        out.parts.push_back({Kind::box, m, Box3{c.x - h.x, c.y - h.y, c.z - h.z, c.x + h.x, c.y + h.y, c.z + h.z}, joint, {}});
    };
    box(1, "A", Vec{0.11f, -0.41f, 0.62f}, Vec{0.035f, 0.22f, 0.04f});  // forearm, up from below the view
    box(2, "C", palm + Vec{0, -0.01f, 0}, Vec{0.035f, 0.02f, 0.045f}); // palm
    box(2, "C", palm + Vec{-0.035f, 0.015f, 0.02f}, Vec{0.01f, 0.01f, 0.03f}); // thumb
    box(2, "C", palm + Vec{0.0f, 0.02f, 0.05f}, Vec{0.03f, 0.012f, 0.012f});   // fingers round the grip
    const float L = kLoadSeconds;
    const Vec low{0, -0.55f, -0.1f};
    const auto arm = [](std::vector<RigKey> k) { return std::vector<RigTrack>{{1, std::move(k)}}; };
    const auto keys = [](std::initializer_list<RigKey> k) { return std::vector<RigKey>(k); };
    s.animations = {
        {"LOAD", L, false, arm(keys({{0, low, {}}, {L, {}, {}}}))},
        {"UNLOAD", L, false, arm(keys({{0, {}, {}}, {L, low, {}}}))},
        {"FIRE1", 0.2, false, arm(keys({{0, {}, {}}, {0.05, {0, 0.01f, -0.03f}, {-5, 0, 0}}, {0.2, {}, {}}}))},
        {"BEAT", L, false, arm(rig::pulse(L, 0.5, {0, 0.02f, 0.15f}, {10, 0, 0}))},
        {"BEAT2", L, false, arm(rig::pulse(L, 0.5, {-0.05f, 0.08f, 0.12f}, {0, 0, -15}))},
        {"ATTACKKNIFE", L, false, arm(rig::pulse(L, 0.4, {-0.03f, 0.03f, 0.2f}, {}))},
        {"SWORDLOADBACK", L, false, arm(rig::pulse(L, 0.6, {0, 0.1f, -0.1f}, {-30, 0, 0}))},
        {"SWORDSWING", L, false, arm(keys({{0, {0.05f, 0.05f, 0}, {0, 40, 0}}, {L / 2, {0, 0.02f, 0.1f}, {}}, {L, {}, {0, -40, 0}}}))},
        {"SWORDSWINGSIDE", L, false, arm(keys({{0, {0.08f, 0, 0}, {0, 0, 40}}, {L / 2, {0, 0, 0.1f}, {}}, {L, {}, {0, 0, -40}}}))},
        {"SWORDSWINGBACK", L, false, arm(keys({{0, {}, {0, -40, 0}}, {L / 2, {0, 0.02f, 0.1f}, {}}, {L, {0.05f, 0.05f, 0}, {0, 40, 0}}}))},
        {"SWORDSWINGBACK2", L, false, arm(keys({{0, {}, {0, 0, -40}}, {L / 2, {0, 0, 0.1f}, {}}, {L, {0.08f, 0, 0}, {0, 0, 40}}}))},
        {"SWORDSWINGTOP", L, false, arm(keys({{0, {0, 0.1f, 0}, {-40, 0, 0}}, {L / 2, {0, 0.05f, 0.1f}, {}}, {L, {}, {40, 0, 0}}}))},
        {"LOADLATERN", L, false, arm(keys({{0, low, {}}, {L, {-0.05f, 0.05f, 0}, {}}}))},
        {"LATERNIDLE", 2.0, true, arm(rig::wave(2.0, {0.01f, 0.01f, 0}, {0, 0, 3}, 0, 4))},
        {"UNLOADLATERN", L, false, arm(keys({{0, {-0.05f, 0.05f, 0}, {}}, {L, low, {}}}))},
    };
    return out;
}

// The first-person pistol: the hand holding it, the joint "WEAPONORIGIN" at
// the muzzle pointing along the barrel (+z).
inline rig::Built firstPersonPistol()
{
    rig::Built out;
    RigSkeleton& s = out.skeleton;
    s.file = kPistolSkeleton;
    s.frame = Box3{-0.5f, -0.8f, 0.0f, 0.5f, 0.2f, 0.8f};
    s.forward = Vec{0, 0, 1};
    const Vec palm{0.15f, -0.2f, 0.4f};
    s.joints = {{"ROOT", -1, {0, 0, 0}}, {"ARM", 0, {0.25f, -0.45f, 0.05f}}, {"HAND", 1, palm},
                {"WEAPONORIGIN", 2, palm + Vec{0, 0.06f, 0.16f}}};
    const auto box = [&](int joint, const char* m, Vec c, Vec h) {
        out.parts.push_back({Kind::box, m, Box3{c.x - h.x, c.y - h.y, c.z - h.z, c.x + h.x, c.y + h.y, c.z + h.z}, joint, {}});
    };
    box(1, "A", Vec{0.21f, -0.33f, 0.22f}, Vec{0.04f, 0.04f, 0.18f});
    box(2, "C", palm, Vec{0.035f, 0.03f, 0.04f});
    box(2, "B", palm + Vec{0, 0.0f, 0.015f}, Vec{0.015f, 0.05f, 0.02f});      // grip
    box(2, "B", palm + Vec{0, 0.06f, 0.06f}, Vec{0.016f, 0.02f, 0.1f});      // slide
    out.parts.push_back({Kind::cylinderZ, "D", Box3{palm.x - 0.008f, palm.y + 0.052f, palm.z + 0.14f, palm.x + 0.008f, palm.y + 0.068f, palm.z + 0.16f}, 2, {}});
    const float L = kLoadSeconds;
    const Vec low{0, -0.55f, -0.1f};
    s.animations = {
        {"LOAD", L, false, {{1, {{0, low, {}}, {L, {}, {}}}}}},
        {"UNLOAD", L, false, {{1, {{0, {}, {}}, {L, low, {}}}}}},
        {"FIRE1", 0.2, false, {{2, {{0, {}, {}}, {0.04, {0, 0.005f, -0.02f}, {-8, 0, 0}}, {0.2, {}, {}}}}}},
    };
    return out;
}

// Every skeleton with the skins that use it; skin materials take the names
// of the skin's palette: slot "A" the main colour, "B" the detail, "C" and
// "D" the figure's skin and shoes.
struct RigSet {
    rig::Built built;
    struct SkinLook {
        std::string file;
        std::string a, b, c{}, d{};
    };
    std::vector<SkinLook> skins;
};

inline std::vector<RigSet> rigSets()
{
    using rig::QuadShape;
    const auto m = [](const char* f) { return std::string(kMonsterFolder) + f; };
    std::vector<RigSet> sets;
    // Frogs: squat, wide, with strong hind legs.
    sets.push_back({rig::quadruped("FroschSkelet.qel3d", QuadShape{0.7f, 0.8f, 0.6f, 0.35f, 0.55f, 0.5f, 0.25f, 0.55f, 0.3f, 0.5f, 0.9f, 2.0f, 0, 0}, 4.0, 0.5, 1.5),
                    {{m("FroschHS_Single.qel3d"), "FrogGreen", "Black"},
                     {m("FroschHS_SingleRed.qel3d"), "FrogRed", "Black"},
                     {m("FroschHS_SingleBlue.qel3d"), "FrogBlue", "White"}}});
    sets.push_back({rig::quadruped("WolfSkelet.qel3d", QuadShape{0.9f, 0.4f, 0.65f, 0.6f, 0.55f, 0.6f, 0.18f, 0.62f, 0.22f, 0.5f, 0.7f, 1.0f, 0.35f, 0.25f}, 2.0, 1.0, 1.0),
                    {{m("Wolf3.qel3d"), "Fur", "DarkFur"}}});
    sets.push_back({rig::quadruped("WombatSkelet.qel3d", QuadShape{0.65f, 0.6f, 0.9f, 0.4f, 0.6f, 0.8f, 0.33f, 0.6f, 0.3f, 0.45f, 0.7f, 1.1f, 0, 0.1f}, 2.0, 1.0, 1.0),
                    {{m("WombatSkin.qel3d"), "BrownFur", "Black"}}});
    sets.push_back({rig::quadruped("rskel2.qel3d", QuadShape{0.9f, 0.45f, 0.7f, 0.35f, 0.4f, 0.6f, 0.3f, 0.45f, 0.22f, 0.35f, 0.7f, 1.0f, 0.5f, 0.2f}, 2.0, 1.0, 1.0),
                    {{m("RatteSkel2.qel3d"), "GreyFur", "Pink"}}});
    sets.push_back({rig::quadruped("LurchSkelet.qel3d", QuadShape{0.95f, 0.5f, 0.6f, 0.35f, 0.5f, 0.45f, 0.25f, 0.6f, 0.2f, 0.35f, 1.0f, 1.0f, 0.4f, 0.15f}, 2.0, 1.0, 1.0),
                    {{m("Lurch1.qel3d"), "NewtGreen", "Yellow"},
                     {m("Lurch2.qel3d"), "FireRed", "Yellow"},
                     {m("Lurch5.qel3d"), "SnowWhite", "Ice"},
                     {m("Lurch4.qel3d"), "Rock", "DarkRock"}}});
    sets.push_back({rig::spiderlike("SpinneSkelet3.qel3d", 8, false),
                    {{m("Spinne5.qel3d"), "SpiderBrown", "Black"},
                     {m("Spinne4.qel3d"), "SpiderDark", "Red"},
                     {m("Spinne7.qel3d"), "SnowWhite", "Ice"},
                     {m("Spinne6.qel3d"), "Rock", "DarkRock"}}});
    sets.push_back({rig::spiderlike("roboterskelet.qel3d", 6, true), {{m("roboterskin.qel3d"), "Iron!iron", "DarkIron!iron"}}});
    sets.push_back({fish(), {{kFishSkin, "FishScales", "FishFin", "Black"}}});
    sets.push_back({figure(), {{kFigureSkin, "Shirt", "Trousers", "SkinTone", "Leather"}}});
    sets.push_back({firstPersonHand(), {{kHandSkin, "Shirt", "Shirt", "SkinTone", "SkinTone"}}});
    sets.push_back({firstPersonPistol(), {{kPistolSkin, "Shirt", "Black", "SkinTone", "DarkIron!iron"}}});
    return sets;
}

// The materials of the skins (the static table's materials may be used too).
inline const std::vector<MaterialRecipe>& rigMaterials()
{
    static const std::vector<MaterialRecipe> materials = {
        {"FrogGreen!monster", "mg_froggreen.png", 80, 150, 60, 2},   {"FrogRed!monster", "mg_frogred.png", 190, 50, 40, 2},
        {"FrogBlue!monster", "mg_frogblue.png", 60, 90, 190, 2},     {"Fur!monster", "mg_fur.png", 120, 115, 105, 1},
        {"DarkFur!monster", "mg_darkfur.png", 60, 55, 50, 1},        {"BrownFur!monster", "mg_brownfur.png", 125, 90, 60, 1},
        {"GreyFur!monster", "mg_greyfur.png", 110, 105, 100, 1},     {"Pink!monster", "mg_pink.png", 220, 150, 150, 0},
        {"NewtGreen!monster", "mg_newtgreen.png", 70, 120, 70, 2},   {"FireRed!monster", "mg_firered.png", 200, 70, 30, 2},
        {"SnowWhite!monster", "mg_snowwhite.png", 225, 230, 235, 2}, {"Ice!monster", "mg_ice.png", 170, 210, 235, 0},
        {"Rock!monster", "mg_rock.png", 120, 115, 105, 2},           {"DarkRock!monster", "mg_darkrock.png", 70, 65, 60, 2},
        {"Yellow!monster", "mg_yellow.png", 230, 200, 50, 0},        {"SpiderBrown!monster", "mg_spiderbrown.png", 95, 70, 45, 2},
        {"SpiderDark!monster", "mg_spiderdark.png", 45, 40, 40, 2},  {"Black!monster", "mg_black.png", 25, 25, 28, 0},
        {"White!monster", "mg_white.png", 235, 235, 235, 0},         {"Red!monster", "mg_red.png", 190, 40, 35, 0},
        {"Shirt", "mg_shirt.png", 70, 100, 150, 4},                  {"Trousers", "mg_trousers.png", 70, 60, 50, 4},
        {"SkinTone", "mg_skintone.png", 225, 180, 150, 0},           {"Leather", "mg_leather.png", 120, 70, 40, 2},
        {"FishScales!monster", "mg_fishscales.png", 215, 125, 45, 2}, {"FishFin!monster", "mg_fishfin.png", 235, 205, 160, 0},
    };
    return materials;
}

// The name of a skin material: a look's colour with the monster surface
// kind, unless the colour names a material of its own.
inline std::string rigMaterialName(const std::string& colour)
{
    if (colour.find('!') != std::string::npos)
        return colour;
    for (const MaterialRecipe& m : rigMaterials())
        if (m.name == colour)
            return colour;
    return colour + "!monster";
}

// The skeleton and skin files, in the order they are written.
inline std::vector<std::string> rigFiles()
{
    std::vector<std::string> files;
    for (const RigSet& set : rigSets()) {
        files.push_back(set.built.skeleton.file);
        for (const auto& look : set.skins)
            if (std::find(files.begin(), files.end(), look.file) == files.end())
                files.push_back(look.file);
    }
    return files;
}

} // namespace modelgen
