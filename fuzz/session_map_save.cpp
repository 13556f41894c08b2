// Fuzz target: map saves through LocalClientServer::loadMap. The input is
// the save file; the session runs a map session on "maps/a.map" of a mounted
// folder that also holds "maps/b.map". Whatever the file holds, nothing may
// crash or leak, and the session's map afterwards is either the one it had
// or an existing normalised content name of the mounted folder (never a
// path outside it).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "io/FileSystem.h"
#include "scenegraph/World.h"
#include "session/LocalClientServer.h"
#include "text/TextConvert.h"

namespace {

struct MapFolder {
    MapFolder() : root(fuzzScratchFolder() + "mapsave/")
    {
        std::filesystem::create_directories(root + "maps");
        for (const char* name : {"a.map", "b.map"})
            std::ofstream(root + "maps/" + name) << "map";
        CFileSystem::getInstance()->addArchive(fromUtf8(root), u"filesystem");
    }
    std::string root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    static MapFolder folder;
    const std::string save = fuzzScratchFolder() + "save.xml";
    if (!fuzzWriteFile(save, data, size))
        return 0;
    qel_refptr<C3DEngine> engine(new C3DEngine(nullptr));
    CWorld world(engine.get(), nullptr);
    qel_refptr<QelGame::LocalClientServer> session(new QelGame::LocalClientServer(&world, engine.get(), nullptr));
    session->startMapSession(CQelString(u"maps/a.map"), true);
    session->loadMap(fromUtf8(save));
    CQelString normalised;
    const CQelString map = session->getMapFile();
    if (!normaliseContentName(map, normalised) || normalised != map || !fileExists(map))
        std::abort();
    session->shutdown();
    return 0;
}
