// Fuzz target: seed descriptions ("seeds/*.xml") as the world creation
// reads them, from text. Every seed taken must have a pregenerated world
// list within its cap whose names are relative content names with a world
// size other than 0; the search must find only what the list holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "io/XmlDocument.h"
#include "menu/SeedWorlds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    if (document->loadFromText(std::string(reinterpret_cast<const char*>(data), size)) != 0)
        return 0;
    CSeedList seeds;
    readSeedDescriptions(document->getRoot(), seeds);
    if (seeds.size() > static_cast<size_t>(kMaxSeedsPerFile))
        std::abort();
    for (const qel_refptr<CSeedDescription>& seed : seeds) {
        if (seed->predefined.size() > static_cast<size_t>(kMaxPredefinedPerSeed))
            std::abort();
        for (const qel_refptr<CSeedPredefined>& entry : seed->predefined) {
            if (entry->worldsize == 0 || !isRelativeContentName(entry->mapname))
                std::abort();
            CSeedPredefined* found = searchPredefined(seeds, seed->seed, entry->worldsize);
            if (!found || found->worldsize != entry->worldsize)
                std::abort();
        }
        makeSafeFileName(seed->name);
        seedNumberFromText(seed->seed);
    }
    return 0;
}
