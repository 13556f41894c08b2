// Fuzz target: plant model files as the game folder and mods supply them,
// a file on disk read by CALPlant::loadFromFile. A file either leaves no
// element or an element tree without cycles; an accepted tree saves and
// loads again, and from then on saves to the same bytes; it generates in
// bounded work: into a
// counting target always, into a voxel target (both passes) when it is small.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "containers/Array3DYContainer.h"
#include "text/TextConvert.h"
#include "voxel/generate/plants/PlantModel.h"
#include "voxel/generate/plants/VoxelGenerateTarget.h"

namespace {

class CountingTarget : public CGenerateTarget {
public:
    void emit(const CReferenceList<CALElementInfo>& pieces, const CVector3&, const CVector3&, const CVector3&,
              CBrushInfo*, const CQelString&) override
    {
        count += pieces.getCount();
    }
    long count = 0;
};

std::string savedBytes(CALPlant* plant, const std::string& path)
{
    if (plant->saveToFile(fromUtf8(path)) != 0)
        __builtin_trap();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        __builtin_trap();
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    const std::string path = fuzzScratchFolder() + "plant.xml";
    if (!fuzzWriteFile(path, data, size))
        return 0;
    qel_refptr<CALPlant> plant(new CALPlant());
    const int code = plant->loadFromFile(fromUtf8(path));
    CALElement* root = plant->getElement();
    if ((code == 0) != (root != nullptr))
        __builtin_trap();
    if (!root)
        return 0;
    for (int i = 0; i < root->getItemsCount(); ++i)
        if (root->getItems(i) && root->getItems(i)->reaches(root))
            __builtin_trap();

    // The first save fixes what the text forms keep of the values.
    savedBytes(plant.get(), fuzzScratchFolder() + "first.xml");
    qel_refptr<CALPlant> again(new CALPlant());
    if (again->loadFromFile(fromUtf8(fuzzScratchFolder() + "first.xml")) != 0)
        __builtin_trap();
    const std::string second = savedBytes(again.get(), fuzzScratchFolder() + "second.xml");
    qel_refptr<CALPlant> third(new CALPlant());
    if (third->loadFromFile(fromUtf8(fuzzScratchFolder() + "second.xml")) != 0 ||
        savedBytes(third.get(), fuzzScratchFolder() + "third.xml") != second)
        __builtin_trap();

    TPlantRandom random;
    random.seedX = 3;
    qel_refptr<CountingTarget> counter(new CountingTarget());
    plant->generate(random, CVector3(1, 2, 3), CVector3(10, 20, 30), counter.get());
    if (counter->count > kPlantWorkBudget)
        __builtin_trap();
    if (counter->count > 2000)
        return 0;
    qel_refptr<Array3DYContainer<TOstrelData>> box(new Array3DYContainer<TOstrelData>());
    box->m_array.setSize(16, 16, 16);
    qel_refptr<CVoxelGenerateTarget> target(new CVoxelGenerateTarget(SGeneratorWorld(), box.get()));
    for (bool leafPass : {false, true}) {
        target->setLeafPass(leafPass);
        random.counter = 0;
        plant->generate(random, CVector3(1, 2, 1), CVector3(0, 0, 0), target.get());
    }
    return 0;
}
