// plantgen: writes the plant models the world's trees load.
//
//   plantgen <game folder>
//
// builds each tree of the table below from the engine's plant classes (a
// tapered trunk of wood segments, branches along its upper part, a cloud
// of leaf cells on every branch) and writes it below the game folder as
// "models/plants/<name>.xml" with CALPlant::saveToFile (a temporary file,
// then rename). The same table gives the same bytes on every run.
#include "common/ToolArguments.h"

#include "core/RefPtr.h"
#include "text/TextConvert.h"
#include "voxel/generate/plants/PlantModel.h"
#include "voxel/generate/plants/PlantValues.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* const kUsage =
    "usage: plantgen <game folder>\n"
    "Writes the tree models (models/plants/*.xml) below the game folder.\n";

struct TreeModel {
    const char* file;
    int trunkSegments;   // one metre each
    float trunkRadius;   // at the foot
    float topRadius;     // at the top
    int branches;        // per branching segment
    float branchLength;  // segments of a branch
    float branchTilt;    // degrees from the trunk
    float leafSize;      // size of a leaf cell cloud
};

const TreeModel kModels[] = {
    {"testtree.xml", 8, 0.6f, 0.3f, 3, 3, 50, 1.0f},
    {"palmtree1.xml", 10, 0.4f, 0.3f, 6, 3, 80, 0.8f},
    {"palmtree2.xml", 12, 0.45f, 0.3f, 6, 4, 75, 0.8f},
    {"smallpalmtree1.xml", 5, 0.3f, 0.2f, 5, 2, 80, 0.6f},
    {"smallpalmtree2.xml", 6, 0.3f, 0.2f, 5, 2, 70, 0.6f},
    {"buche.xml", 10, 0.7f, 0.35f, 4, 4, 45, 1.2f},
    {"buche2.xml", 11, 0.75f, 0.35f, 4, 4, 50, 1.2f},
    {"buche2bigger.xml", 16, 1.1f, 0.5f, 5, 6, 45, 1.6f},
    {"savanne1.xml", 6, 0.6f, 0.4f, 5, 5, 70, 1.4f},
    {"eiche.xml", 9, 0.9f, 0.45f, 4, 5, 60, 1.4f},
    {"eiche2.xml", 10, 0.9f, 0.45f, 5, 5, 55, 1.4f},
    {"rootbig1.xml", 6, 2.0f, 1.0f, 6, 8, 95, 0.0f},
    {"eichehighbiger.xml", 18, 1.4f, 0.6f, 6, 7, 55, 2.0f},
    {"kaktus.xml", 5, 0.5f, 0.5f, 2, 2, 90, 0.0f},
    {"kaktus2.xml", 6, 0.5f, 0.5f, 3, 2, 90, 0.0f},
};

CValueDefinition* constant(float value)
{
    auto* d = new CValueDefinition();
    d->setStart(value);
    d->setEnde(value);
    d->setStartScal(1.0f);
    d->setEndeScal(1.0f);
    return d;
}

CVectorDefinition* constant(const CVector3& v)
{
    auto* d = new CVectorDefinition();
    d->setX(constant(v.x));
    d->setY(constant(v.y));
    d->setZ(constant(v.z));
    return d;
}

// A straight run of `count` one-metre segments of the shape, every child
// factor 1.
CALExtrusion* extrusion(int count, const char16_t* shape, float bottom, float top)
{
    auto* e = new CALExtrusion();
    e->setItemsCount(count);
    e->setShapeName(CQelString(shape));
    e->setBottomRadius(bottom);
    e->setTopRadius(top);
    e->setTranslation(constant(CVector3(0.0f, 1.0f, 0.0f)));
    e->setSize(constant(CVector3(1.0f, 1.0f, 1.0f)));
    e->setScale(constant(CVector3(1.0f, 1.0f, 1.0f)));
    e->setBranches(constant(1.0f));
    e->setElementCount(constant(1.0f));
    e->setElementBranches(constant(1.0f));
    for (auto set : {&CALElement::setElementSize, &CALElement::setElementTranslation, &CALElement::setElementRotation,
                     &CALElement::setElementSubRotation, &CALElement::setElementCSubRotation})
        (e->*set)(constant(CVector3(1.0f, 1.0f, 1.0f)));
    return e;
}

CALPlant* buildTree(const TreeModel& m)
{
    CALExtrusion* trunk = extrusion(m.trunkSegments, u"LSystem: Linked Circle", m.trunkRadius, m.topRadius);
    trunk->setMaterial(CQelString(u"wood"));
    for (int i = 0; i < m.branches; ++i) {
        CALExtrusion* branch = extrusion(int(m.branchLength), u"LSystem: Linked Circle", m.topRadius * 0.6f,
                                         m.topRadius * 0.3f);
        branch->setSysRotation(CVector3(m.branchTilt, 360.0f * float(i) / float(m.branches), 0.0f));
        branch->setParentPosition(m.trunkSegments - 1 - (i % 3));
        if (m.leafSize > 0.0f) {
            CALExtrusion* leaves = extrusion(2, u"Base: Leafs", m.leafSize, m.leafSize);
            leaves->setPrimScal(CVector3(m.leafSize, m.leafSize, m.leafSize));
            branch->addItems(leaves);
        }
        trunk->addItems(branch);
    }
    auto* plant = new CALPlant();
    plant->setElement(trunk);
    return plant;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int end = toolargs::checkCommandLine(argc, argv, "plantgen", kUsage, 1); end >= 0)
        return end;
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "models" / "plants";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "plantgen: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    for (const TreeModel& m : kModels) {
        qel_refptr<CALPlant> plant(buildTree(m));
        const std::filesystem::path target = folder / m.file;
        if (const int code = plant->saveToFile(fromUtf8(target.string())); code != 0) {
            std::fprintf(stderr, "plantgen: cannot write %s (%d)\n", target.c_str(), code);
            return 1;
        }
    }
    return 0;
}
