// The static model groups of the game: every group that modelgen writes
// into a model file, built from primitives (boxes, cylinders, cones,
// spheres, lathe profiles, wedges and flat faces), each with a material of
// the material table below.
//
// A part is placed by fractions of its group's box (0 is the box's low
// side, 1 its high side on each axis), so no part leaves the box. The box of
// a group that a placeable object shows is the object's 0-degree box at
// 0.25 m per voxel, less the object's model shift (the model is drawn at
// the object's place plus the shift); a group that several objects show
// takes the common part of their boxes. Items have a box of their own, in
// metres, at their real size.
//
// Units are metres, +y up, +z forward. The tests include this header and
// check the written files against it.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace modelgen {

inline constexpr float kVoxelSize = 0.25f;

inline constexpr const char* kVoxelEntities = "models/items/voxelentities.qel3d";
inline constexpr const char* kVoxelEntitiesB = "models/items/voxelentitiesB.qel3d";
inline constexpr const char* kVoxelEntitiesSmall = "models/items/voxelentitiesSmall.qel3d";
inline constexpr const char* kItems = "models/items/ozeitems.qel3d";
inline constexpr const char* kHandTools = "models/items/handtools.qel3d";
inline constexpr const char* kHandToolsWorld = "models/items/handtoolsworld.qel3d";
inline constexpr const char* kLantern = "models/items/latern.qel3d";
inline constexpr const char* kLanternHangIn = "models/items/laternhangin.qel3d";
inline constexpr const char* kPistolWorld = "models/weapons/PistoleLowColl.qel3d";
inline constexpr const char* kClip = "models/weapons/ammo9mm.qel3d";
inline constexpr const char* kBreakables = "models/breakables.qel3d";
inline constexpr const char* kDummy = "models/dummy.qel3d";
inline constexpr const char* kDayClouds = "material/sky/dayclouds.qel3d";

// The name of the sign's caption face: the sign module puts each sign's own
// material in its place.
inline constexpr const char* kSignMaterial = "SIGNMATERIAL";

struct Box3 {
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
};

enum class Kind {
    box,
    cylinderX, // a cylinder inscribed in the part's box, its axis along x
    cylinderY,
    cylinderZ,
    coneY,     // base at the box's bottom, apex at its top
    sphere,    // the ellipsoid inscribed in the box
    lathe,     // a profile turned about the box's vertical axis
    wedgeX,    // a ramp: full height at x1, nothing at x0
    stairsX,   // four steps rising toward x1
    faceX,     // one quad in the plane x = x1 facing +x, texture 0-1
    cloudRing, // sixteen flat quads round the box's vertical axis, facing down
};

struct Part {
    Kind kind = Kind::box;
    std::string material;
    Box3 at; // fractions of the group's box
    // The lathe's profile: (radius as a fraction of the half width, height
    // as a fraction of the box's height), from bottom to top.
    std::vector<std::pair<float, float>> profile;
};

struct Group {
    std::string file;
    std::string name;
    Box3 box; // metres, in the group's frame
    std::vector<Part> parts;
    // The least and most size of the group's longest side (items).
    float minSize = 0, maxSize = 0;
    // A group only the first-person hand shows: built in the frame that the
    // hand's hang-in point and its row's vectors take to its hold (the row
    // of handHeldRows()), -1 for a group in its own frame.
    int handHeld = -1;
};

// --- the first-person hold ------------------------------------------------
//
// The first-person view hangs an item's model at the hand skeleton's hang-in
// point "Gruppe" with its row's position, rotation (degrees, the engine's
// Euler order) and scale: in view space a model point p lands at
//   HAND joint x Gruppe (place, rotation, scale) x T(position) R(rotation) S(scale) x p.
// The rows' vectors were made for other models; the hang-in point's frame
// below is chosen so that every row's item, built standing on its origin
// for the world, lies in the grip and in view. The items whose world and
// first-person models are one group keep that frame; a group that only the
// hand shows is built in the frame that takes it to its hold.

// How a group that only the hand shows is held: by its handle (a tool with
// its handle along -z, the handle's end in the palm, the head raised) or by
// its middle (the lantern).
enum class Hold { byHandle, byMiddle };

struct HandHeld {
    std::string firstPerson; // "file$GROUP"
    std::string world;
    float position[3];
    float rotation[3];
    float scale;
    Hold hold = Hold::byMiddle;
};

// The rows of the hand tools and weapons and the bucket that hang an item
// at "Gruppe" (the pistol has its own first-person model).
inline const std::vector<HandHeld>& handHeldRows()
{
    const std::string I = std::string(kItems) + "$", H = std::string(kHandTools) + "$",
                      W = std::string(kHandToolsWorld) + "$";
    static const std::vector<HandHeld> rows = {
        {I + "STICK", I + "STICK", {-2.08567f, 3.55845f, -6.81775f}, {-1.30769f, -23.4583f, 18.8593f}, 7.46175f},
        {I + "SHORTSWORDFINISHED", I + "SHORTSWORDFINISHED", {-1.38973f, 4.93407f, -6.9664f}, {261.436f, 31.9805f, 94.6725f}, 11.2742f},
        {I + "SHORTSWORDOLDFINISHED", I + "SHORTSWORDOLDFINISHED", {-1.38973f, 4.93407f, -6.9664f}, {261.436f, 31.9805f, 94.6725f}, 11.2742f},
        {I + "KNIFEFINISHED", I + "KNIFEFINISHED", {-1.1315f, 1.51342f, -6.57899f}, {-10.9055f, -16.6496f, 0}, 20},
        {I + "KNIFEFINISHED2", I + "KNIFEFINISHED2", {-1.1315f, 1.52674f, -6.56394f}, {-7.59685f, -6.20947f, 0}, 20},
        {I + "LONGSWORDFINISHED", I + "LONGSWORDFINISHED", {-1.7525f, 7.01457f, -6.95889f}, {263.577f, 14.1873f, 94.7521f}, 11.1411f},
        {I + "TORCH", I + "TORCH", {-1.49524f, 0.902457f, -8.70404f}, {-25.2237f, 265.961f, -95.8313f}, 12.3484f},
        {I + "LAMP", I + "LAMP", {-0.870382f, 1.84812f, -6.69123f}, {8.90693f, 72.4681f, -17.1336f}, 12.3484f},
        {std::string(kLanternHangIn) + "$latern3.dae", std::string(kLantern) + "$LAMP", {-1.68305f, 0.47583f, -8.7826f},
         {0.45321f, 87.682f, 88.8551f}, 11.2294f, Hold::byMiddle},
        {I + "LIGHTER", I + "LIGHTER", {-1.00297f, 1.94333f, -6.79735f}, {259.355f, 4.93434f, -181.604f}, 29.4435f},
        {H + "pickaxe.dae", W + "pickaxeworld.dae", {-1.23467f, 3.12507f, -6.82635f}, {-1.04845f, -16.1653f, 282.948f}, 11.4434f, Hold::byHandle},
        {H + "shovel.dae", W + "shovelworld.dae", {-1.40503f, 1.67427f, -6.74209f}, {0.248127f, 95.4066f, -9.06927f}, 11.6398f, Hold::byHandle},
        {H + "axe.dae", W + "axeworld.dae", {-2.17775f, 3.19794f, -7.11986f}, {7.02997f, -206.465f, -0.56106f}, 10.4699f, Hold::byHandle},
        {H + "pickaxe.dae", W + "pickaxeworld.dae", {-1.17868f, 2.82131f, -6.83701f}, {-1.04845f, -16.1653f, 282.948f}, 11.4434f, Hold::byHandle},
        {H + "shovel.dae", W + "shovelworld.dae", {-1.23467f, 3.12507f, -6.82635f}, {0.248127f, 95.4066f, -9.06927f}, 11.6398f, Hold::byHandle},
        {H + "axe.dae", W + "axeworld.dae", {-2.17775f, 3.19794f, -7.11986f}, {7.02997f, -206.465f, -0.56106f}, 10.4699f, Hold::byHandle},
        {H + "axe.dae", W + "axeworld.dae", {-2.17775f, 3.19794f, -7.11986f}, {7.02997f, -206.465f, -0.56106f}, 10.4699f, Hold::byHandle},
        {I + "BUCKET", I + "BUCKET", {-1.17868f, 1.82562f, -6.75414f}, {11.0317f, 17.1064f, 94.57f}, 11.4434f},
    };
    return rows;
}

// The first-person hand (view space): the palm, the grip box round it and
// the frame of "Gruppe" at the palm: its place (view space), rotation and
// scale. The frame was found by searching rotations in 15-degree steps and
// scales 1/7 to 1/14 for the one that puts every shared item in the grip and
// in view, its place making the shared items' middles meet in the palm.
inline constexpr float kPalm[3] = {0.1f, -0.15f, 0.65f};
inline constexpr Box3 kGrip{0.05f, -0.2f, 0.58f, 0.15f, -0.1f, 0.72f};
inline constexpr float kGruppePlace[3] = {-0.391852f, -0.194554f, 0.411278f};
inline constexpr float kGruppeRotation[3] = {15, 270, 225};
inline constexpr float kGruppeScale = 1.0f / 14.0f;
// The first-person view: in front of the eye within the camera's default
// opening angle (60 degrees vertically, the test window's 4:3 across).
inline bool inFirstPersonView(float x, float y, float z)
{
    const float t = 0.57735027f; // tan 30 degrees
    return z > 0.05f && std::fabs(y) <= z * t && std::fabs(x) <= z * t * 4.0f / 3.0f;
}

// The most triangles a group of a file may have: items, tools and weapons
// 600, breakable pieces 60, everything else 4,000.
inline int triangleBudget(const std::string& file)
{
    if (file == kBreakables)
        return 60;
    if (file.starts_with("models/items/ozeitems") || file.starts_with("models/items/handtools") ||
        file.starts_with("models/items/latern") || file.starts_with("models/weapons/") || file == kDummy)
        return 600;
    return 4000;
}

// A placeable object as its content defines it: its group, its 0-degree box
// in voxels and its model shift.
struct PlacedObject {
    const char* name;
    const char* file;
    const char* group;
    int box[6];
    float shift[3];
};

struct MaterialRecipe {
    std::string name;
    std::string texture; // beside the model file
    unsigned char r, g, b;
    int pattern; // 0 plain, 1 grain, 2 flecks, 3 planks, 4 stripes, 5 board
};

// The box a placed object's group has to lie in.
inline Box3 objectModelBox(const PlacedObject& o)
{
    return Box3{o.box[0] * kVoxelSize - o.shift[0], o.box[1] * kVoxelSize - o.shift[1],
                o.box[2] * kVoxelSize - o.shift[2], o.box[3] * kVoxelSize - o.shift[0],
                o.box[4] * kVoxelSize - o.shift[1], o.box[5] * kVoxelSize - o.shift[2]};
}

inline const std::vector<PlacedObject>& placedObjects()
{
    static const std::vector<PlacedObject> objects = [] {
        const char* A = kVoxelEntities;
        const char* B = kVoxelEntitiesB;
        const char* S = kVoxelEntitiesSmall;
        std::vector<PlacedObject> o = {
            // Furniture, containers and lights.
            {"Voxel_Construction_Set", A, "CONSTRUCTIONSET", {-3, 0, -4, 2, 5, 4}, {-0.75f, 0, -1}},
            {"Voxel_Boat", B, "BOOTFINISH", {-5, 0, -12, 5, 7, 12}, {0, 0.83f, 0}},
            {"Voxel_3DPrinter", A, "MODERN_3DPRINTER", {-2, 0, -4, 2, 5, 4}, {0.5f, -0.25f, -1}},
            {"Voxel_Table", A, "TISCH", {-3, 0, -5, 3, 3, 5}, {0, 0, 0}},
            {"Voxel_Bookrest", A, "LESEPULT", {-2, 0, -2, 1, 6, 2}, {0, 0, 0}},
            {"Voxel_Stool", A, "HOCKER", {-1, 0, -1, 1, 2, 1}, {0, 0, 0}},
            {"Voxel_Chair", A, "CHAIR", {-1, 0, -1, 1, 4, 1}, {0, 0, 0}},
            {"Voxel_Candle", A, "CANDLE", {-1, 0, -1, 1, 2, 1}, {0, 0, 0}},
            {"Voxel_Metal_Crate", B, "METALLKISTEFINISH", {0, 0, 0, 3, 4, 6}, {0, 0, 0}},
            {"Voxel_Explosive", S, "DYNAMITEFINISH", {0, 0, -1, 1, 1, 1}, {0.125f, 0, 0}},
            {"Voxel_Chest", A, "CHEST", {-2, 0, -3, 2, 5, 3}, {0, 0, 0}},
            {"Voxel_Chest_Small", A, "CHEST2", {-2, 0, -3, 1, 3, 3}, {0, 0, 0}},
            {"Voxel_Box", A, "BOX", {-2, -2, -2, 2, 2, 2}, {0, 0, 0}},
            {"Voxel_Barrel", A, "FASS", {-2, 0, -2, 3, 6, 3}, {-0.125f, 0, -0.125f}},
            {"Voxel_Barrel1", A, "FASS", {-3, 0, -3, 3, 6, 3}, {0, 0, 0}},
            {"Voxel_BarrelNew", A, "FASSNEW", {-2, 0, -2, 2, 6, 2}, {0, 0, 0}},
            {"Voxel_Cabinet", A, "SCHRANK", {-1, 0, -2, 2, 8, 2}, {0.25f, -0.25f, 0}},
            {"Voxel_Shelf", A, "REGAL", {-1, 0, -2, 2, 8, 2}, {0.25f, -0.25f, 0}},
            {"Voxel_Hanging_Candle", A, "HANGING_CANDLE", {-1, 0, -1, 1, 2, 2}, {0, 0, 0}},
            {"Voxel_Torch", A, "TORCH", {0, 0, -2, 1, 3, 0}, {0.125f, 0, 0}},
            {"Voxel_StandingTorch", B, "STANDINGTORCHFINISH", {0, 0, 0, 1, 6, 1}, {0, 0, 0}},
            {"Voxel_Lamp", A, "LAMPINACTIVE", {0, 0, 0, 2, 2, 2}, {0.25f, 0, 0.25f}},
            {"Voxel_Lamp (active)", A, "LAMPACTIVE", {0, 0, 0, 2, 2, 2}, {0.25f, 0, 0.25f}},
            {"Voxel_CampFire", B, "CAMPFIREFINISH", {0, 0, 0, 6, 3, 6}, {0, 0, 0}},
            {"Voxel_Bed", A, "BED", {-4, 0, -8, 4, 3, 4}, {0, 0, -1}},
            {"Voxel_Sign", B, "SIGN", {0, 0, 0, 2, 5, 4}, {0, 0, 0}},
            // Signs, fences and base plates.
            {"Voxel_Wall_Sign", B, "WALLSIGN", {0, 0, 0, 1, 1, 3}, {0, 0, 0}},
            {"Voxel_Ground_Sign", B, "GROUNDSIGNFINISH", {0, 0, 0, 1, 1, 4}, {0, 0, 0}},
            {"Voxel_Big_Sign", B, "SIGN2FINISH", {0, 0, 0, 1, 10, 6}, {0, 0, 0}},
            {"Voxel_Road_Sign", B, "DIRSIGNFINISH", {0, 0, 0, 1, 8, 3}, {0, 0, 0}},
            {"Voxel_Painting_Landscape", B, "PAINTING1FINISH", {0, 0, 0, 1, 4, 5}, {0, 0, 0}},
            {"Voxel_Painting_Duck", B, "PAINTING2FINISH", {0, 0, 0, 1, 4, 5}, {0, 0, 0}},
            {"Voxel_Fence2m", B, "FENCEFINISH", {0, 0, 0, 1, 5, 8}, {0, 0, 0}},
            {"Voxel_BarFramework2m", B, "BARFRAMEWORKFINISH", {0, 0, 0, 8, 8, 8}, {0, 0, 0}},
            {"Voxel_BasePlateStart", B, "BASEPLATESTARTFINISH", {0, 0, 0, 8, 8, 8}, {0, 0, 0}},
            {"Voxel_BasePlateWood", B, "GERUSTPLANEBFINISH", {0, 0, 0, 8, 1, 8}, {0, 0, 0}},
            {"Voxel_FrameBasePlate", B, "GERUSTPLANEFINISH", {0, 0, 0, 8, 1, 8}, {0, 0, 0}},
            // Frameworks, ramps, railings and stairs.
            {"Voxel_Framework1m", B, "FRAMEWORK1MFINISH", {0, 0, 0, 8, 4, 8}, {0, 0, 0}},
            {"Voxel_Framework2m", B, "FRAMEWORK2MFINISH", {0, 0, 0, 8, 8, 8}, {0, 0, 0}},
            {"Voxel_Framework1mB", B, "FRAMEWORK1MBFINISH", {0, 0, 0, 8, 4, 8}, {0, 0, 0}},
            {"Voxel_Framework2mB", B, "FRAMEWORK2MBFINISH", {0, 0, 0, 8, 8, 8}, {0, 0, 0}},
            {"Voxel_WoodRamp1m", B, "WOODRAMP1MFINISH", {0, 0, 0, 8, 4, 8}, {0, 0, 0}},
            {"Voxel_WoodRamp2m", B, "WOODRAMP2MFINISH", {0, 0, 0, 8, 8, 8}, {0, 0, 0}},
            {"Voxel_Fence1m", B, "FENCE1MFINISH", {0, 0, 0, 1, 5, 4}, {0, 0, 0}},
            {"Voxel_WoodRailing1m", B, "WOODRAILINGFINISH", {0, 0, 0, 1, 4, 4}, {0, 0, 0}},
            {"Voxel_WoodenStairs", B, "WOODENSTAIRSFINISH", {0, 0, 0, 4, 8, 8}, {0, 0, 0}},
            {"Voxel_WoodenStairsRailing", B, "WOODENSTAIRSGELANDERFINISH", {0, 0, 0, 9, 8, 8}, {0, 0, 0}},
            // Fence end, ladders, doors, origin and target.
            {"Voxel_Fence_End", B, "FENCEONEFINISH", {0, 0, 0, 1, 5, 1}, {0, 0, 0}},
            {"Voxel_Ladder_1_4m", A, "MODERN_LADDER", {0, 0, 0, 1, 1, 4}, {0, 0, 0}},
            {"Voxel_Ladder_1_2m", A, "MODERN_LADDER2", {0, 0, 0, 1, 2, 4}, {0, 0, 0}},
            {"Voxel_Ladder_1m", A, "MODERN_LADDER4", {0, 0, 0, 1, 4, 4}, {0, 0, 0}},
            {"Voxel_Ladder_2m", A, "MODERN_LADDER8", {0, 0, 0, 1, 8, 4}, {0, 0, 0}},
            {"Voxel_Wooden_Door", B, "WOODDOORFINISHED", {0, 0, 0, 4, 8, 4}, {0, 0, 0}},
            {"Voxel_Old_Wooden_Door", B, "DOOR2FINISH", {0, 0, 0, 4, 8, 4}, {1, 0, 1}},
            {"Voxel_Electronic_Wooden_Door", B, "DOOR2FINISH", {0, 0, 0, 4, 8, 4}, {1, 0, 1}},
            {"Voxel_Origin", B, "ORIGINREAD", {0, 0, 0, 1, 4, 1}, {0, 0, 0}},
            {"Voxel_Target", B, "TARGETREAD", {0, 0, 0, 1, 2, 1}, {0, 0, 0}},
            // Electronic parts with an inactive and an active look.
            {"Voxel_Electronic_LED", B, "LEDFINISH", {0, 0, 0, 1, 2, 1}, {0, 0, 0}},
            {"Voxel_Electronic_LED (active)", B, "LEDACTIVEFINISH", {0, 0, 0, 1, 2, 1}, {0, 0, 0}},
            {"Voxel_Electronic_Wall_Button", B, "BUTTONFINISH", {0, 0, 0, 1, 1, 1}, {0, 0, 0}},
            {"Voxel_Electronic_Wall_Button (active)", B, "BUTTONFINISHACTIVE", {0, 0, 0, 1, 1, 1}, {0, 0, 0}},
            {"Voxel_Electronic_Button", B, "BUTTONGROUND", {0, 0, 0, 1, 1, 1}, {0, 0, 0}},
            {"Voxel_Electronic_Button (active)", B, "BUTTONGROUNDACTIVE", {0, 0, 0, 1, 1, 1}, {0, 0, 0}},
            {"Voxel_Electronic_Switch", B, "SWITCHOFF", {0, 0, 0, 1, 2, 2}, {0, 0, 0}},
            {"Voxel_Electronic_Switch (active)", B, "SWITCHON", {0, 0, 0, 1, 2, 2}, {0, 0, 0}},
        };
        // The construction-set part families: four parts in three sizes.
        static const std::vector<std::string> fenceNames = [] {
            std::vector<std::string> names;
            for (const char* prefix : {"IRONFENCE", "WOODFENCE"})
                for (const char* size : {"1M", "2M", "HALFMETER"})
                    for (const char* part : {"FINISH", "EDGEFINISH", "ENDFINISH", "3PARTFINISH"})
                        names.push_back(std::string(prefix) + size + part);
            return names;
        }();
        for (size_t i = 0; i < fenceNames.size(); ++i) {
            const int cells = (i / 4) % 3 == 0 ? 4 : (i / 4) % 3 == 1 ? 8 : 2;
            const bool panel = i % 4 == 0;
            o.push_back({fenceNames[i].c_str(), B, fenceNames[i].c_str(), {0, 0, 0, 1, cells, panel ? cells : 1}, {0, 0, 0}});
        }
        return o;
    }();
    return objects;
}

inline const std::vector<MaterialRecipe>& materialRecipes()
{
    static const std::vector<MaterialRecipe> materials = {
        {"Wood!wood", "mg_wood.png", 150, 100, 55, 1},
        {"DarkWood!wood", "mg_darkwood.png", 95, 60, 35, 1},
        {"Planks!wood", "mg_planks.png", 175, 130, 80, 3},
        {"Iron!iron", "mg_iron.png", 140, 145, 150, 2},
        {"DarkIron!iron", "mg_darkiron.png", 70, 72, 78, 2},
        {"Gold!iron", "mg_gold.png", 215, 175, 60, 2},
        {"Stone!stone", "mg_stone.png", 125, 122, 115, 2},
        {"Glass!glass", "mg_glass.png", 170, 215, 230, 0},
        {"Cloth", "mg_cloth.png", 170, 40, 40, 4},
        {"Linen", "mg_linen.png", 230, 225, 205, 4},
        {"Leather", "mg_leather.png", 120, 70, 40, 2},
        {"Wax", "mg_wax.png", 240, 235, 215, 0},
        {"Flame", "mg_flame.png", 255, 190, 60, 0},
        {"Coal!stone", "mg_coal.png", 40, 38, 36, 2},
        {"Paper", "mg_paper.png", 245, 240, 225, 0},
        {"Painting1", "mg_landscape.png", 90, 150, 80, 4},
        {"Painting2", "mg_duck.png", 200, 180, 60, 4},
        {"Plastic!electronic", "mg_plastic.png", 60, 62, 66, 0},
        {"LedOff!electronic", "mg_ledoff.png", 90, 20, 20, 0},
        {"LedOn!electronic", "mg_ledon.png", 255, 60, 50, 0},
        {"ButtonOff!electronic", "mg_buttonoff.png", 150, 30, 30, 0},
        {"ButtonOn!electronic", "mg_buttonon.png", 60, 200, 60, 0},
        {"Red", "mg_red.png", 190, 40, 35, 0},
        {"Black", "mg_black.png", 25, 25, 28, 0},
        {"Marker", "mg_marker.png", 230, 60, 200, 0},
        {"Bread", "mg_bread.png", 195, 140, 70, 2},
        {"Meat", "mg_meat.png", 150, 75, 45, 2},
        {"RawMeat", "mg_rawmeat.png", 205, 80, 85, 2},
        {"Apple", "mg_apple.png", 190, 35, 40, 0},
        {"Cheese", "mg_cheese.png", 240, 200, 80, 2},
        {"Soup", "mg_soup.png", 170, 110, 50, 0},
        {"Green", "mg_green.png", 60, 120, 50, 2},
        {"White", "mg_white.png", 235, 235, 235, 0},
        {"Clay!stone", "mg_clay.png", 185, 110, 75, 2},
        {kSignMaterial, "mg_signboard.png", 225, 210, 170, 5},
        {"DayClouds", "mg_dayclouds.png", 245, 246, 250, 2},
    };
    return materials;
}

namespace recipe {

inline Part box(const char* m, float x0, float y0, float z0, float x1, float y1, float z1)
{
    return Part{Kind::box, m, {x0, y0, z0, x1, y1, z1}, {}};
}
inline Part shape(Kind k, const char* m, float x0, float y0, float z0, float x1, float y1, float z1)
{
    return Part{k, m, {x0, y0, z0, x1, y1, z1}, {}};
}
inline Part lathe(const char* m, float x0, float y0, float z0, float x1, float y1, float z1,
                  std::vector<std::pair<float, float>> profile)
{
    return Part{Kind::lathe, m, {x0, y0, z0, x1, y1, z1}, std::move(profile)};
}

// Four legs at the corners and a top slab.
inline std::vector<Part> table(const char* m, float top, float leg)
{
    const float a = leg, b = 1 - leg;
    return {box(m, 0, top, 0, 1, 1, 1), box(m, 0, 0, 0, a, top, a), box(m, b, 0, 0, 1, top, a),
            box(m, 0, 0, b, a, top, 1), box(m, b, 0, b, 1, top, 1)};
}

// A chest: body, a darker lid and two iron bands over the front.
inline std::vector<Part> chest(const char* body, const char* lid, float lidFrom)
{
    return {box(body, 0.02f, 0, 0.02f, 0.98f, lidFrom, 0.98f), box(lid, 0, lidFrom, 0, 1, 1, 1),
            box("Iron!iron", 0.15f, 0, 0, 0.22f, lidFrom, 0.02f), box("Iron!iron", 0.78f, 0, 0, 0.85f, lidFrom, 0.02f),
            box("Iron!iron", 0.45f, lidFrom - 0.12f, 0, 0.55f, lidFrom, 0.02f)};
}

// A square frame of bars along every edge of the box.
inline std::vector<Part> frame(const char* m, float bar)
{
    const float a = bar, b = 1 - bar;
    return {box(m, 0, 0, 0, a, 1, a),     box(m, b, 0, 0, 1, 1, a),     box(m, 0, 0, b, a, 1, 1),
            box(m, b, 0, b, 1, 1, 1),     box(m, a, 0, 0, b, a, a),     box(m, a, 0, b, b, a, 1),
            box(m, 0, 0, a, a, a, b),     box(m, b, 0, a, 1, a, b),     box(m, a, b, 0, b, 1, a),
            box(m, a, b, b, b, 1, 1),     box(m, 0, b, a, a, 1, b),     box(m, b, b, a, 1, 1, b)};
}

// A fence or railing piece standing in the y-z plane: posts at both ends
// and rails between.
inline std::vector<Part> fence(const char* m, int rails, bool posts)
{
    std::vector<Part> p;
    const float w = 0.1f;
    if (posts) {
        p.push_back(box(m, 0.2f, 0, 0, 0.8f, 1, w));
        p.push_back(box(m, 0.2f, 0, 1 - w, 0.8f, 1, 1));
    }
    for (int i = 0; i < rails; ++i) {
        const float y = 0.3f + 0.6f * float(i) / float(rails > 1 ? rails - 1 : 1);
        p.push_back(box(m, 0.3f, std::min(y, 0.92f), posts ? w : 0, 0.7f, std::min(y, 0.92f) + 0.08f, posts ? 1 - w : 1));
    }
    return p;
}

// A ladder in the y-z plane against the wall side x0: two rails and rungs.
inline std::vector<Part> ladder(int rungs)
{
    std::vector<Part> p = {box("Iron!iron", 0.2f, 0, 0.1f, 1, 1, 0.18f), box("Iron!iron", 0.2f, 0, 0.82f, 1, 1, 0.9f)};
    for (int i = 0; i < rungs; ++i) {
        const float y = (float(i) + 0.4f) / float(rungs);
        p.push_back(shape(Kind::cylinderZ, "Iron!iron", 0.45f, y, 0.18f, 0.75f, y + 0.3f / float(rungs), 0.82f));
    }
    return p;
}

// A sign: a post and a board whose front face carries the caption.
inline std::vector<Part> sign(float postTo, float boardFrom, bool post)
{
    std::vector<Part> p = {box("Wood!wood", 0.3f, boardFrom, 0, 0.7f, 1, 1),
                           shape(Kind::faceX, kSignMaterial, 0.3f, boardFrom + 0.04f, 0.04f, 0.71f, 0.96f, 0.96f)};
    if (post)
        p.push_back(box("DarkWood!wood", 0.35f, 0, 0.42f, 0.65f, postTo, 0.58f));
    return p;
}

inline std::vector<Part> join(std::vector<Part> a, const std::vector<Part>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace recipe

// The parts of each placed object's group.
inline std::vector<Part> placedObjectParts(const std::string& g)
{
    using namespace recipe;
    using K = Kind;
    if (g == "CONSTRUCTIONSET")
        return join(table("Planks!wood", 0.75f, 0.1f),
                    {box("Iron!iron", 0.1f, 1.0f - 0.001f, 0.1f, 0.3f, 1, 0.3f),
                     box("DarkWood!wood", 0.6f, 0.35f, 0.1f, 0.9f, 0.42f, 0.9f)});
    if (g == "MODERN_3DPRINTER")
        return {box("Plastic!electronic", 0, 0, 0, 1, 0.2f, 1), box("Plastic!electronic", 0, 0.8f, 0, 1, 1, 1),
                box("Iron!iron", 0, 0.2f, 0, 0.1f, 0.8f, 0.1f), box("Iron!iron", 0.9f, 0.2f, 0, 1, 0.8f, 0.1f),
                box("Iron!iron", 0, 0.2f, 0.9f, 0.1f, 0.8f, 1), box("Iron!iron", 0.9f, 0.2f, 0.9f, 1, 0.8f, 1),
                box("Glass!glass", 0.3f, 0.2f, 0.3f, 0.7f, 0.4f, 0.7f), shape(K::coneY, "Iron!iron", 0.45f, 0.6f, 0.45f, 0.55f, 0.8f, 0.55f)};
    if (g == "TISCH")
        return table("Wood!wood", 0.85f, 0.08f);
    if (g == "LESEPULT")
        return {box("Wood!wood", 0.2f, 0, 0.2f, 0.8f, 0.05f, 0.8f), box("Wood!wood", 0.4f, 0, 0.4f, 0.6f, 0.75f, 0.6f),
                shape(K::wedgeX, "Wood!wood", 0, 0.75f, 0, 1, 1, 1)};
    if (g == "HOCKER")
        return {shape(K::cylinderY, "Wood!wood", 0, 0.85f, 0, 1, 1, 1), box("Wood!wood", 0.1f, 0, 0.1f, 0.25f, 0.85f, 0.25f),
                box("Wood!wood", 0.75f, 0, 0.1f, 0.9f, 0.85f, 0.25f), box("Wood!wood", 0.1f, 0, 0.75f, 0.25f, 0.85f, 0.9f),
                box("Wood!wood", 0.75f, 0, 0.75f, 0.9f, 0.85f, 0.9f)};
    if (g == "CHAIR")
        return join(table("Wood!wood", 0.45f, 0.12f), {box("Wood!wood", 0, 0.5f, 0, 0.12f, 1, 1)});
    if (g == "CANDLE")
        return {shape(K::cylinderY, "Iron!iron", 0.2f, 0, 0.2f, 0.8f, 0.06f, 0.8f),
                shape(K::cylinderY, "Wax", 0.38f, 0.06f, 0.38f, 0.62f, 0.75f, 0.62f),
                shape(K::coneY, "Flame", 0.45f, 0.75f, 0.45f, 0.55f, 0.95f, 0.55f)};
    if (g == "METALLKISTEFINISH")
        return {box("DarkIron!iron", 0, 0, 0, 1, 0.9f, 1), box("Iron!iron", 0, 0.9f, 0, 1, 1, 1),
                box("Iron!iron", 0.4f, 0.6f, -0.0f, 0.6f, 0.8f, 0.02f)};
    if (g == "DYNAMITEFINISH")
        return {shape(K::cylinderZ, "Red", 0.1f, 0, 0, 0.45f, 0.35f, 1), shape(K::cylinderZ, "Red", 0.55f, 0, 0, 0.9f, 0.35f, 1),
                shape(K::cylinderZ, "Red", 0.3f, 0.3f, 0, 0.7f, 0.65f, 1), box("Black", 0.05f, 0.1f, 0.45f, 0.95f, 0.6f, 0.55f),
                box("Black", 0.47f, 0.65f, 0.48f, 0.53f, 1, 0.52f)};
    if (g == "CHEST")
        return chest("Wood!wood", "DarkWood!wood", 0.65f);
    if (g == "CHEST2")
        return chest("DarkWood!wood", "Wood!wood", 0.7f);
    if (g == "BOX")
        return {box("Planks!wood", 0, 0, 0, 1, 1, 1)};
    if (g == "FASS")
        return {lathe("Wood!wood", 0, 0, 0, 1, 1, 1, {{0, 0}, {0.8f, 0}, {0.95f, 0.25f}, {1, 0.5f}, {0.95f, 0.75f}, {0.8f, 1}, {0, 1}})};
    if (g == "FASSNEW")
        return {lathe("DarkWood!wood", 0, 0, 0, 1, 1, 1, {{0, 0}, {0.85f, 0}, {1, 0.5f}, {0.85f, 1}, {0, 1}}),
                shape(K::cylinderY, "Iron!iron", 0.02f, 0.2f, 0.02f, 0.98f, 0.25f, 0.98f),
                shape(K::cylinderY, "Iron!iron", 0.02f, 0.75f, 0.02f, 0.98f, 0.8f, 0.98f)};
    if (g == "SCHRANK")
        return {box("Wood!wood", 0, 0, 0, 1, 0.05f, 1), box("Wood!wood", 0, 0.95f, 0, 1, 1, 1), box("Wood!wood", 0, 0.05f, 0, 1, 0.95f, 0.05f),
                box("Wood!wood", 0, 0.05f, 0.95f, 1, 0.95f, 1), box("Wood!wood", 0.9f, 0.05f, 0.05f, 1, 0.95f, 0.95f),
                box("DarkWood!wood", 0, 0.05f, 0.05f, 0.06f, 0.95f, 0.495f), box("DarkWood!wood", 0, 0.05f, 0.505f, 0.06f, 0.95f, 0.95f)};
    if (g == "REGAL")
        return {box("Wood!wood", 0, 0, 0, 1, 1, 0.05f), box("Wood!wood", 0, 0, 0.95f, 1, 1, 1), box("Wood!wood", 0.9f, 0, 0.05f, 1, 1, 0.95f),
                box("Wood!wood", 0, 0, 0.05f, 0.9f, 0.04f, 0.95f), box("Wood!wood", 0, 0.32f, 0.05f, 0.9f, 0.36f, 0.95f),
                box("Wood!wood", 0, 0.64f, 0.05f, 0.9f, 0.68f, 0.95f), box("Wood!wood", 0, 0.96f, 0.05f, 0.9f, 1, 0.95f)};
    if (g == "HANGING_CANDLE")
        return {box("Iron!iron", 0.45f, 0.7f, 0.45f, 0.55f, 0.78f, 1), shape(K::cylinderY, "Iron!iron", 0.25f, 0.05f, 0.1f, 0.75f, 0.12f, 0.6f),
                box("Iron!iron", 0.47f, 0.12f, 0.47f, 0.53f, 0.7f, 0.53f), shape(K::cylinderY, "Wax", 0.42f, 0.12f, 0.27f, 0.58f, 0.42f, 0.43f),
                shape(K::coneY, "Flame", 0.46f, 0.42f, 0.31f, 0.54f, 0.55f, 0.39f)};
    if (g == "TORCH")
        return {box("Iron!iron", 0, 0.3f, 0.8f, 0.5f, 0.4f, 0.9f), shape(K::cylinderY, "DarkWood!wood", 0.3f, 0, 0.3f, 0.7f, 0.7f, 0.55f),
                shape(K::cylinderY, "Coal!stone", 0.2f, 0.7f, 0.25f, 0.8f, 0.8f, 0.6f), shape(K::coneY, "Flame", 0.3f, 0.8f, 0.3f, 0.7f, 1, 0.55f)};
    if (g == "STANDINGTORCHFINISH")
        return {shape(K::cylinderY, "Iron!iron", 0.1f, 0, 0.1f, 0.9f, 0.05f, 0.9f), shape(K::cylinderY, "DarkWood!wood", 0.4f, 0.05f, 0.4f, 0.6f, 0.85f, 0.6f),
                shape(K::cylinderY, "Iron!iron", 0.2f, 0.85f, 0.2f, 0.8f, 0.92f, 0.8f), shape(K::coneY, "Flame", 0.3f, 0.92f, 0.3f, 0.7f, 1, 0.7f)};
    if (g == "LAMPINACTIVE" || g == "LAMPACTIVE")
        return {shape(K::cylinderY, "Iron!iron", 0.2f, 0, 0.2f, 0.8f, 0.1f, 0.8f), shape(K::cylinderY, "Iron!iron", 0.45f, 0.1f, 0.45f, 0.55f, 0.5f, 0.55f),
                shape(K::sphere, g == "LAMPACTIVE" ? "Flame" : "Glass!glass", 0.2f, 0.5f, 0.2f, 0.8f, 1, 0.8f)};
    if (g == "CAMPFIREFINISH")
        return {lathe("Stone!stone", 0, 0, 0, 1, 0.2f, 1, {{0.7f, 0}, {1, 0.4f}, {0.85f, 1}, {0.7f, 1}}),
                shape(K::cylinderX, "DarkWood!wood", 0.15f, 0.1f, 0.42f, 0.85f, 0.26f, 0.58f), shape(K::cylinderZ, "DarkWood!wood", 0.42f, 0.2f, 0.15f, 0.58f, 0.36f, 0.85f),
                shape(K::coneY, "Flame", 0.35f, 0.3f, 0.35f, 0.65f, 1, 0.65f)};
    if (g == "BED")
        return {box("Wood!wood", 0, 0, 0, 1, 0.45f, 1), box("Linen", 0.03f, 0.45f, 0.03f, 0.97f, 0.65f, 0.97f),
                box("Cloth", 0.02f, 0.65f, 0.3f, 0.98f, 0.75f, 0.98f), box("White", 0.2f, 0.65f, 0.05f, 0.8f, 0.8f, 0.25f),
                box("Wood!wood", 0, 0.45f, 0, 1, 1, 0.03f)};
    if (g == "SIGN")
        return sign(0.5f, 0.45f, true);
    if (g == "WALLSIGN")
        return {box("Wood!wood", 0, 0, 0, 0.6f, 1, 1), shape(K::faceX, kSignMaterial, 0, 0.05f, 0.03f, 0.61f, 0.95f, 0.97f)};
    if (g == "GROUNDSIGNFINISH")
        return sign(0.3f, 0.3f, true);
    if (g == "SIGN2FINISH")
        return sign(0.55f, 0.5f, true);
    if (g == "DIRSIGNFINISH")
        return {box("DarkWood!wood", 0.35f, 0, 0.42f, 0.65f, 1, 0.58f), box("Wood!wood", 0.3f, 0.72f, 0, 0.7f, 0.95f, 1),
                shape(K::faceX, kSignMaterial, 0.3f, 0.73f, 0.02f, 0.71f, 0.94f, 0.98f)};
    if (g == "PAINTING1FINISH" || g == "PAINTING2FINISH")
        return {box("DarkWood!wood", 0, 0, 0, 0.5f, 1, 1),
                shape(K::faceX, g == "PAINTING1FINISH" ? "Painting1" : "Painting2", 0, 0.06f, 0.05f, 0.51f, 0.94f, 0.95f)};
    if (g == "FENCEFINISH" || g == "FENCE1MFINISH")
        return fence("Wood!wood", 2, true);
    if (g == "WOODRAILINGFINISH")
        return fence("Wood!wood", 1, true);
    if (g == "FENCEONEFINISH")
        return {box("Wood!wood", 0.1f, 0, 0.1f, 0.9f, 0.9f, 0.9f), shape(K::coneY, "Wood!wood", 0.1f, 0.9f, 0.1f, 0.9f, 1, 0.9f)};
    if (g == "BARFRAMEWORKFINISH")
        return frame("Iron!iron", 0.06f);
    if (g == "BASEPLATESTARTFINISH")
        return {box("Stone!stone", 0, 0, 0, 1, 1, 1)};
    if (g == "GERUSTPLANEBFINISH")
        return {box("Planks!wood", 0, 0, 0, 1, 1, 1)};
    if (g == "GERUSTPLANEFINISH")
        return join(frame("Wood!wood", 0.06f), {box("Planks!wood", 0.06f, 0.2f, 0.06f, 0.94f, 0.8f, 0.94f)});
    if (g == "FRAMEWORK1MFINISH" || g == "FRAMEWORK2MFINISH")
        return frame("Wood!wood", 0.08f);
    if (g == "FRAMEWORK1MBFINISH" || g == "FRAMEWORK2MBFINISH")
        return join(frame("Wood!wood", 0.08f), {box("Planks!wood", 0.08f, 0.92f, 0.08f, 0.92f, 0.995f, 0.92f)});
    if (g == "WOODRAMP1MFINISH" || g == "WOODRAMP2MFINISH")
        return {shape(K::wedgeX, "Planks!wood", 0, 0, 0, 1, 1, 1)};
    if (g == "WOODENSTAIRSFINISH")
        return {shape(K::stairsX, "Planks!wood", 0, 0, 0, 1, 1, 1)};
    if (g == "WOODENSTAIRSGELANDERFINISH")
        return {shape(K::stairsX, "Planks!wood", 0, 0, 0, 0.89f, 1, 1), box("Wood!wood", 0.9f, 0, 0.02f, 1, 1, 0.08f),
                box("Wood!wood", 0.9f, 0, 0.92f, 1, 1, 0.98f), box("Wood!wood", 0.9f, 0.9f, 0.08f, 1, 0.97f, 0.92f)};
    if (g == "MODERN_LADDER")
        return ladder(1);
    if (g == "MODERN_LADDER2")
        return ladder(2);
    if (g == "MODERN_LADDER4")
        return ladder(3);
    if (g == "MODERN_LADDER8")
        return ladder(6);
    if (g == "WOODDOORFINISHED")
        // The hinge side on the vertical axis through the group's origin.
        return {box("Wood!wood", 0, 0, 0, 0.06f, 1, 1), box("Iron!iron", 0.06f, 0.45f, 0.85f, 0.1f, 0.5f, 0.95f)};
    if (g == "DOOR2FINISH")
        return {box("DarkWood!wood", 0.94f, 0, 0, 1, 1, 1), box("Iron!iron", 0.9f, 0.45f, 0.05f, 0.94f, 0.5f, 0.15f),
                box("Iron!iron", 0.935f, 0.15f, 0.05f, 0.94f, 0.2f, 0.9f), box("Iron!iron", 0.935f, 0.8f, 0.05f, 0.94f, 0.85f, 0.9f)};
    if (g == "ORIGINREAD")
        return {shape(K::cylinderY, "Marker", 0.3f, 0, 0.3f, 0.7f, 0.8f, 0.7f), shape(K::sphere, "Marker", 0, 0.6f, 0, 1, 1, 1)};
    if (g == "TARGETREAD")
        return {shape(K::coneY, "Gold!iron", 0, 0, 0, 1, 1, 1)};
    if (g == "LEDFINISH" || g == "LEDACTIVEFINISH")
        return {box("Plastic!electronic", 0.15f, 0, 0.15f, 0.85f, 0.45f, 0.85f),
                shape(K::sphere, g == "LEDFINISH" ? "LedOff!electronic" : "LedOn!electronic", 0.25f, 0.45f, 0.25f, 0.75f, 0.9f, 0.75f)};
    if (g == "BUTTONFINISH" || g == "BUTTONFINISHACTIVE")
        return {box("Plastic!electronic", 0, 0.1f, 0.1f, 0.2f, 0.9f, 0.9f),
                box(g == "BUTTONFINISH" ? "ButtonOff!electronic" : "ButtonOn!electronic", 0.2f, 0.3f, 0.3f, g == "BUTTONFINISH" ? 0.5f : 0.3f, 0.7f, 0.7f)};
    if (g == "BUTTONGROUND" || g == "BUTTONGROUNDACTIVE")
        return {box("Plastic!electronic", 0.1f, 0, 0.1f, 0.9f, 0.2f, 0.9f),
                shape(K::cylinderY, g == "BUTTONGROUND" ? "ButtonOff!electronic" : "ButtonOn!electronic", 0.3f, 0.2f, 0.3f, 0.7f,
                      g == "BUTTONGROUND" ? 0.5f : 0.3f, 0.7f)};
    if (g == "SWITCHOFF" || g == "SWITCHON")
        return {box("Plastic!electronic", 0, 0.2f, 0.1f, 0.2f, 0.8f, 0.9f),
                g == "SWITCHOFF" ? box("ButtonOff!electronic", 0.2f, 0.25f, 0.4f, 0.8f, 0.45f, 0.6f)
                                 : box("ButtonOn!electronic", 0.2f, 0.55f, 0.4f, 0.8f, 0.75f, 0.6f)};
    if (g == "BOOTFINISH")
        // A flat-bottomed hull: bottom, two sides, bow and stern boards and a bench.
        return {box("Wood!wood", 0.1f, 0.48f, 0.05f, 0.9f, 0.53f, 0.95f), box("Wood!wood", 0, 0.48f, 0.05f, 0.1f, 0.95f, 0.95f),
                box("Wood!wood", 0.9f, 0.48f, 0.05f, 1, 0.95f, 0.95f), box("DarkWood!wood", 0, 0.48f, 0, 1, 1, 0.05f),
                box("DarkWood!wood", 0, 0.48f, 0.95f, 1, 1, 1), box("Planks!wood", 0.1f, 0.75f, 0.45f, 0.9f, 0.8f, 0.55f),
                box("Iron!iron", 0.45f, 0, 0.93f, 0.55f, 0.48f, 0.98f)};
    if (g.starts_with("IRONFENCE") || g.starts_with("WOODFENCE")) {
        const char* m = g.starts_with("IRON") ? "Iron!iron" : "Wood!wood";
        if (g.ends_with("3PARTFINISH"))
            return {box(m, 0.2f, 0, 0.2f, 0.8f, 1, 0.8f), box(m, 0.8f, 0.4f, 0.4f, 1, 0.6f, 0.6f),
                    box(m, 0.4f, 0.4f, 0, 0.6f, 0.6f, 0.2f), box(m, 0.4f, 0.4f, 0.8f, 0.6f, 0.6f, 1)};
        if (g.ends_with("ENDFINISH"))
            return {box(m, 0.2f, 0, 0.2f, 0.8f, 1, 0.8f), box(m, 0.4f, 0.4f, 0.8f, 0.6f, 0.6f, 1)};
        if (g.ends_with("EDGEFINISH"))
            return {box(m, 0.2f, 0, 0.2f, 0.8f, 1, 0.8f), box(m, 0.4f, 0.4f, 0.8f, 0.6f, 0.6f, 1), box(m, 0.8f, 0.4f, 0.4f, 1, 0.6f, 0.6f)};
        // The panel: a frame with bars in the y-z plane.
        return {box(m, 0.3f, 0, 0, 0.7f, 0.08f, 1), box(m, 0.3f, 0.92f, 0, 0.7f, 1, 1), box(m, 0.3f, 0.08f, 0, 0.7f, 0.92f, 0.08f),
                box(m, 0.3f, 0.08f, 0.92f, 0.7f, 0.92f, 1), box(m, 0.4f, 0.08f, 0.3f, 0.6f, 0.92f, 0.36f),
                box(m, 0.4f, 0.08f, 0.64f, 0.6f, 0.92f, 0.7f), box(m, 0.4f, 0.47f, 0.08f, 0.6f, 0.53f, 0.92f)};
    }
    return {};
}

// Every group of every file: the placed objects' groups first (one per
// group name), then the items.
inline std::vector<Group> modelGroups()
{
    using namespace recipe;
    using K = Kind;
    std::vector<Group> groups;
    for (const PlacedObject& o : placedObjects()) {
        const Box3 b = objectModelBox(o);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.file == o.file && g.name == o.group; });
        if (it == groups.end()) {
            groups.push_back(Group{o.file, o.group, b, placedObjectParts(o.group)});
            continue;
        }
        it->box = Box3{std::max(it->box.x0, b.x0), std::max(it->box.y0, b.y0), std::max(it->box.z0, b.z0),
                       std::min(it->box.x1, b.x1), std::min(it->box.y1, b.y1), std::min(it->box.z1, b.z1)};
    }
    // An item lying in the world: centred on x and z, standing on y = 0,
    // its length along z.
    const auto item = [&](const char* file, const char* name, float w, float h, float l, std::vector<Part> parts) {
        groups.push_back(Group{file, name, Box3{-w / 2, 0, -l / 2, w / 2, h, l / 2}, std::move(parts),
                               std::max({w, h, l}) * 0.8f, std::max({w, h, l}) * 1.2f});
    };
    // A blade along +z with guard and grip; lying flat, a sword is at least
    // six times as long as its guard is wide.
    const auto blade = [&](const char* m, float grip) {
        return std::vector<Part>{box("Leather", 0.35f, 0.3f, 0, 0.65f, 0.7f, grip), box("Iron!iron", 0, 0.2f, grip, 1, 0.8f, grip + 0.04f),
                                 box(m, 0.3f, 0.42f, grip + 0.04f, 0.7f, 0.58f, 0.96f), shape(K::coneY, m, 0.3f, 0.42f, 0.96f, 0.7f, 0.58f, 1)};
    };
    // A plate, a bowl or a cup by its profile.
    const auto bowl = [&](const char* m, std::vector<std::pair<float, float>> profile) {
        return std::vector<Part>{lathe(m, 0, 0, 0, 1, 1, 1, std::move(profile))};
    };
    const char* I = kItems;
    item(I, "STICK", 0.04f, 0.04f, 0.8f, {shape(K::cylinderZ, "Wood!wood", 0, 0, 0, 1, 1, 1)});
    item(I, "SHORTSWORDFINISHED", 0.1f, 0.03f, 0.7f, blade("Iron!iron", 0.2f));
    item(I, "SHORTSWORDOLDFINISHED", 0.1f, 0.03f, 0.65f, blade("DarkIron!iron", 0.22f));
    item(I, "KNIFEFINISHED", 0.05f, 0.02f, 0.25f, blade("Iron!iron", 0.4f));
    item(I, "KNIFEFINISHED2", 0.05f, 0.02f, 0.3f, blade("DarkIron!iron", 0.38f));
    item(I, "LONGSWORDFINISHED", 0.16f, 0.03f, 1.1f, blade("Iron!iron", 0.18f));
    item(I, "TORCH", 0.08f, 0.08f, 0.6f,
         {shape(K::cylinderZ, "DarkWood!wood", 0.2f, 0.2f, 0, 0.8f, 0.8f, 0.8f), shape(K::cylinderZ, "Coal!stone", 0, 0, 0.8f, 1, 1, 1)});
    item(I, "LAMP", 0.15f, 0.25f, 0.15f,
         {shape(K::cylinderY, "Iron!iron", 0, 0, 0, 1, 0.15f, 1), box("Glass!glass", 0.1f, 0.15f, 0.1f, 0.9f, 0.8f, 0.9f),
          shape(K::coneY, "Iron!iron", 0, 0.8f, 0, 1, 1, 1)});
    item(I, "LIGHTER", 0.03f, 0.06f, 0.02f, {box("Iron!iron", 0, 0, 0, 1, 0.8f, 1), box("Black", 0.2f, 0.8f, 0.2f, 0.8f, 1, 0.8f)});
    item(I, "BUCKET", 0.3f, 0.32f, 0.3f,
         {lathe("Iron!iron", 0, 0, 0, 1, 0.85f, 1, {{0, 0}, {0.75f, 0}, {1, 1}, {0.9f, 1}, {0.65f, 0.08f}, {0, 0.08f}}),
          box("Iron!iron", 0.48f, 0.85f, 0, 0.52f, 1, 1)});
    item(I, "BACKPACKFINISHED", 0.4f, 0.5f, 0.25f,
         {box("Leather", 0, 0, 0, 1, 0.85f, 1), box("Leather", 0.05f, 0.85f, 0.1f, 0.95f, 1, 0.9f), box("Cloth", 0.2f, 0.2f, 0.97f, 0.8f, 0.5f, 1)});
    item(I, "ARROW", 0.03f, 0.03f, 0.7f,
         {shape(K::cylinderZ, "Wood!wood", 0.3f, 0.3f, 0, 0.7f, 0.7f, 0.9f), shape(K::cylinderZ, "Iron!iron", 0, 0, 0.9f, 1, 1, 1),
          box("White", 0.45f, 0, 0, 0.55f, 1, 0.12f)});
    item(I, "QUARREL", 0.03f, 0.03f, 0.35f,
         {shape(K::cylinderZ, "Wood!wood", 0.3f, 0.3f, 0, 0.7f, 0.7f, 0.85f), shape(K::cylinderZ, "Iron!iron", 0, 0, 0.85f, 1, 1, 1)});
    item(I, "NAILSFINISH", 0.1f, 0.03f, 0.1f,
         {shape(K::cylinderY, "Iron!iron", 0.05f, 0, 0.05f, 0.25f, 1, 0.25f), shape(K::cylinderY, "Iron!iron", 0.75f, 0, 0.15f, 0.95f, 1, 0.35f),
          shape(K::cylinderY, "Iron!iron", 0.3f, 0, 0.75f, 0.5f, 1, 0.95f)});
    item(I, "LEIM", 0.1f, 0.12f, 0.1f, bowl("Clay!stone", {{0, 0}, {1, 0}, {1, 0.8f}, {0.5f, 1}, {0, 1}}));
    item(I, "LINEN", 0.3f, 0.08f, 0.2f, {box("Linen", 0, 0, 0, 1, 1, 1)});
    item(I, "TINTE", 0.06f, 0.08f, 0.06f, bowl("Glass!glass", {{0, 0}, {1, 0}, {1, 0.7f}, {0.4f, 0.8f}, {0.4f, 1}, {0, 1}}));
    item(I, "PAPER", 0.21f, 0.01f, 0.3f, {box("Paper", 0, 0, 0, 1, 1, 1)});
    item(I, "MORSER", 0.15f, 0.12f, 0.15f, bowl("Stone!stone", {{0, 0}, {0.7f, 0}, {1, 1}, {0.8f, 1}, {0.5f, 0.3f}, {0, 0.3f}}));
    item(I, "WINE", 0.09f, 0.3f, 0.09f, bowl("Green", {{0, 0}, {1, 0}, {1, 0.6f}, {0.35f, 0.75f}, {0.35f, 1}, {0, 1}}));
    item(I, "PECH", 0.12f, 0.12f, 0.12f, bowl("Black", {{0, 0}, {1, 0}, {1, 0.85f}, {0, 1}}));
    item(I, "MEATRAW", 0.2f, 0.06f, 0.14f, {shape(K::sphere, "RawMeat", 0, 0, 0, 1, 1, 1)});
    item(I, "MEAT", 0.18f, 0.06f, 0.13f, {shape(K::sphere, "Meat", 0, 0, 0, 1, 1, 1)});
    item(I, "APPLEFINISHED", 0.08f, 0.08f, 0.08f,
         {shape(K::sphere, "Apple", 0, 0, 0, 1, 0.9f, 1), shape(K::cylinderY, "Wood!wood", 0.45f, 0.85f, 0.45f, 0.55f, 1, 0.55f)});
    item(I, "BREAD", 0.15f, 0.1f, 0.3f, {lathe("Bread", 0, 0, 0, 1, 1, 1, {{0, 0}, {0.9f, 0}, {1, 0.4f}, {0.6f, 0.9f}, {0, 1}})});
    item(I, "CHEESE", 0.2f, 0.08f, 0.2f, {shape(K::cylinderY, "Cheese", 0, 0, 0, 1, 1, 1)});
    item(I, "MEDIPACK", 0.25f, 0.12f, 0.18f,
         {box("White", 0, 0, 0, 1, 1, 1), box("Red", 0.4f, 1 - 0.001f, 0.15f, 0.6f, 1, 0.85f), box("Red", 0.2f, 1 - 0.001f, 0.4f, 0.8f, 1, 0.6f)});
    item(I, "PORTION", 0.06f, 0.1f, 0.06f, bowl("Glass!glass", {{0, 0}, {1, 0}, {1, 0.55f}, {0.3f, 0.75f}, {0.3f, 1}, {0, 1}}));
    item(I, "WATERBOTTLE", 0.08f, 0.25f, 0.08f, bowl("Leather", {{0, 0}, {1, 0}, {1, 0.7f}, {0.3f, 0.85f}, {0.3f, 1}, {0, 1}}));
    item(I, "WACHOLDER", 0.08f, 0.08f, 0.08f,
         {shape(K::sphere, "Green", 0, 0, 0, 0.5f, 0.5f, 0.5f), shape(K::sphere, "Green", 0.5f, 0, 0.3f, 1, 0.5f, 0.8f),
          shape(K::sphere, "Green", 0.2f, 0.5f, 0.2f, 0.7f, 1, 0.7f)});
    item(I, "SAUSAGE", 0.04f, 0.04f, 0.22f, {shape(K::cylinderZ, "Meat", 0, 0, 0, 1, 1, 1)});
    item(I, "SOUP", 0.2f, 0.08f, 0.2f,
         join(bowl("Clay!stone", {{0, 0}, {0.6f, 0}, {1, 1}, {0.9f, 1}, {0.55f, 0.15f}, {0, 0.15f}}),
              {shape(K::cylinderY, "Soup", 0.12f, 0.7f, 0.12f, 0.88f, 0.75f, 0.88f)}));
    item(I, "TELLER2", 0.25f, 0.03f, 0.25f, bowl("White", {{0, 0}, {0.6f, 0}, {1, 1}, {0.95f, 1}, {0.55f, 0.4f}, {0, 0.4f}}));
    item(I, "TELLER3", 0.22f, 0.03f, 0.22f, bowl("Clay!stone", {{0, 0}, {0.6f, 0}, {1, 1}, {0.95f, 1}, {0.55f, 0.4f}, {0, 0.4f}}));
    item(I, "TELLER4", 0.28f, 0.03f, 0.28f, bowl("Wood!wood", {{0, 0}, {0.6f, 0}, {1, 1}, {0.95f, 1}, {0.55f, 0.4f}, {0, 0.4f}}));
    item(I, "BECHER", 0.08f, 0.1f, 0.08f, bowl("Clay!stone", {{0, 0}, {0.85f, 0}, {1, 1}, {0.9f, 1}, {0.75f, 0.1f}, {0, 0.1f}}));
    item(I, "SCHALEHOCHBIG", 0.25f, 0.15f, 0.25f, bowl("Clay!stone", {{0, 0}, {0.4f, 0}, {0.3f, 0.3f}, {1, 1}, {0.9f, 1}, {0.25f, 0.4f}, {0, 0.4f}}));
    item(I, "SCHALEHOCH", 0.18f, 0.12f, 0.18f, bowl("Clay!stone", {{0, 0}, {0.4f, 0}, {0.3f, 0.3f}, {1, 1}, {0.9f, 1}, {0.25f, 0.4f}, {0, 0.4f}}));
    item(I, "SCHALEGROSSWOOD", 0.3f, 0.1f, 0.3f, bowl("Wood!wood", {{0, 0}, {0.6f, 0}, {1, 1}, {0.9f, 1}, {0.55f, 0.15f}, {0, 0.15f}}));
    item(I, "SCHALEKLEINWOOD", 0.18f, 0.07f, 0.18f, bowl("Wood!wood", {{0, 0}, {0.6f, 0}, {1, 1}, {0.9f, 1}, {0.55f, 0.15f}, {0, 0.15f}}));
    item(I, "SCHNEIDEBRETT", 0.2f, 0.02f, 0.35f, {box("Wood!wood", 0, 0, 0, 1, 1, 1)});
    item(I, "BIERKRUG", 0.12f, 0.15f, 0.1f,
         {shape(K::cylinderY, "DarkWood!wood", 0, 0, 0.1f, 0.8f, 1, 0.9f), box("DarkWood!wood", 0.8f, 0.2f, 0.45f, 1, 0.8f, 0.55f)});

    // Hand tools: the head at the far end (+z) of a handle along z.
    const auto pickaxe = [&] {
        return std::vector<Part>{shape(K::cylinderZ, "Wood!wood", 0.44f, 0.44f, 0, 0.56f, 0.56f, 0.95f),
                                 box("Iron!iron", 0, 0.4f, 0.86f, 1, 0.6f, 0.98f)};
    };
    const auto shovel = [&] {
        return std::vector<Part>{shape(K::cylinderZ, "Wood!wood", 0.4f, 0.4f, 0, 0.6f, 0.6f, 0.7f),
                                 box("Iron!iron", 0, 0.45f, 0.7f, 1, 0.55f, 1)};
    };
    const auto axe = [&] {
        return std::vector<Part>{shape(K::cylinderZ, "Wood!wood", 0.3f, 0.42f, 0, 0.46f, 0.58f, 0.95f),
                                 box("Iron!iron", 0.46f, 0.45f, 0.75f, 1, 0.55f, 1)};
    };
    // The first-person tools and the lantern hang only in the hand: built in
    // the frame of their first row's hold.
    const auto handOnly = [&](const char* file, const char* name) {
        const std::string full = std::string(file) + "$" + name;
        for (size_t r = 0; r < handHeldRows().size(); ++r)
            if (handHeldRows()[r].firstPerson == full) {
                groups.back().handHeld = int(r);
                return;
            }
    };
    item(kHandTools, "pickaxe.dae", 0.4f, 0.04f, 0.6f, pickaxe());
    handOnly(kHandTools, "pickaxe.dae");
    item(kHandTools, "shovel.dae", 0.18f, 0.03f, 0.9f, shovel());
    handOnly(kHandTools, "shovel.dae");
    item(kHandTools, "axe.dae", 0.2f, 0.04f, 0.6f, axe());
    handOnly(kHandTools, "axe.dae");
    item(kHandToolsWorld, "pickaxeworld.dae", 0.4f, 0.04f, 0.6f, pickaxe());
    item(kHandToolsWorld, "shovelworld.dae", 0.18f, 0.03f, 0.9f, shovel());
    item(kHandToolsWorld, "axeworld.dae", 0.2f, 0.04f, 0.6f, axe());
    const auto lantern = [&] {
        return std::vector<Part>{shape(K::cylinderY, "DarkIron!iron", 0, 0, 0, 1, 0.1f, 1), box("Glass!glass", 0.12f, 0.1f, 0.12f, 0.88f, 0.7f, 0.88f),
                                 shape(K::coneY, "Flame", 0.4f, 0.15f, 0.4f, 0.6f, 0.45f, 0.6f),
                                 shape(K::coneY, "DarkIron!iron", 0, 0.7f, 0, 1, 0.85f, 1), box("DarkIron!iron", 0.45f, 0.85f, 0.1f, 0.55f, 1, 0.9f)};
    };
    item(kLantern, "LAMP", 0.14f, 0.28f, 0.14f, lantern());
    item(kLanternHangIn, "latern3.dae", 0.14f, 0.28f, 0.14f, lantern());
    handOnly(kLanternHangIn, "latern3.dae");
    // The pistol lying in the world: barrel along +z, grip down.
    item(kPistolWorld, "PISTOLE", 0.04f, 0.14f, 0.2f,
         {box("DarkIron!iron", 0, 0.6f, 0, 1, 1, 1), box("Black", 0.1f, 0, 0, 0.9f, 0.6f, 0.3f),
          shape(K::cylinderZ, "Iron!iron", 0.25f, 0.7f, 0.99f - 0.001f, 0.75f, 0.9f, 1)});
    item(kClip, "AMMO9MM", 0.03f, 0.1f, 0.04f, {box("DarkIron!iron", 0, 0, 0, 1, 1, 1), box("Gold!iron", 0.2f, 0.97f, 0.2f, 0.8f, 1, 0.8f)});
    // The breakable pieces: shards and splinters, each within 0.3 m.
    const char* kinds[] = {"GLASS", "WOOD", "COMPUTER", "METAL", "STONE"};
    const char* kindMaterial[] = {"Glass!glass", "Wood!wood", "Plastic!electronic", "Iron!iron", "Stone!stone"};
    for (int k = 0; k < 5; ++k)
        for (int n = 1; n <= 6; ++n) {
            const std::string name = std::string(kinds[k]) + std::to_string(n);
            const float s = 0.08f + 0.03f * float(n);
            std::vector<Part> p;
            if (k == 1) // splinters
                p = {shape(K::wedgeX, kindMaterial[k], 0, 0, 0, 1, 1, 1)};
            else if (k == 4) // stone chips: a block with a chipped top
                p = {box(kindMaterial[k], 0, 0, 0, 1, 0.6f, 1), shape(K::wedgeX, kindMaterial[k], 0, 0.6f, 0, 1, 1, 1)};
            else // shards and plates
                p = {shape(n % 2 ? K::wedgeX : K::box, kindMaterial[k], 0, 0, 0, 1, 1, 1)};
            const float w = k == 1 ? 0.03f : s * 0.8f, h = k == 0 ? 0.01f : k == 4 ? s * 0.6f : 0.03f;
            groups.push_back(Group{kBreakables, name, Box3{-w / 2, 0, -s / 2, w / 2, h, s / 2}, p, 0.05f, 0.3f});
        }
    // The clouds of the day sky: a ring of quads high above the world.
    groups.push_back(Group{kDayClouds, "CLOUDS", Box3{-600, 150, -600, 600, 150, 600},
                           {shape(K::cloudRing, "DayClouds", 0, 0, 0, 1, 1, 1)}});
    // The plain marker of an item without a model of its own.
    groups.push_back(Group{kDummy, "DUMMY", Box3{-0.1f, 0, -0.1f, 0.1f, 0.2f, 0.1f},
                           {box("Marker", 0, 0, 0, 1, 1, 1)}, 0.15f, 0.25f});
    return groups;
}

// The files in the order they are written.
inline std::vector<std::string> modelFiles()
{
    std::vector<std::string> files;
    for (const Group& g : modelGroups())
        if (std::find(files.begin(), files.end(), g.file) == files.end())
            files.push_back(g.file);
    return files;
}

} // namespace modelgen
