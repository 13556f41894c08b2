// seedworld: writes the pregenerated world of a seed into the game folder.
//
//   seedworld <game folder> <map name> <seed> <size>
//
// writes <game folder>/seeds/<map name>.ozemap with its terrain folder
// "<map name>.ozemap_ozeterrain/". The world is made by the game's own
// start-up of a new voxel world (the session with the real game, its voxel
// content and population): the landscape creation level by level, the
// player start, the world document, the finished terrain and every segment
// written. Nothing is drawn (a software canvas nobody shows) and no player
// file is kept, so a world copied from it places its player at the start.
// The world is made in a temporary folder beside the target and moved into
// place; an old one is replaced only after the new one is complete.
#include "common/ToolArguments.h"
#include "core/QelOB.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "bitmap/BitmapFile.h"
#include "engine/Engine3D.h"
#include "io/FileSystem.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "session/LocalClientServer.h"
#include "session/MapInfo.h"
#include "software/BinCanvas.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

const char* kUsage = "usage: seedworld <game folder> <map name> <seed> <size>\n"
                     "  writes <game folder>/seeds/<map name>.ozemap and its terrain folder: the\n"
                     "  world the game makes from the seed (size: half extents of 8 x size columns)\n";

// The templates the terrain generators read from the game folder.
const char16_t* const kHeightTemplates[] = {u"generator/med.jpg", u"generator/vulkan.jpg", u"generator/canyon.jpg",
                                            u"generator/desert.jpg"};

// The session's start-up without the working set's first passes: only the
// world on disk is wanted. The terrain's images are loaded into the
// software canvas's atlas, so the materials get their preview colours and
// the far-map pictures written with the world are coloured as the game's
// own (the game samples its atlas the same way); their preview cache goes
// into the work folder.
class GenerationSession : public QelGame::LocalClientServer {
public:
    GenerationSession(CWorld* world, C3DEngine* engine, CQelCanvas* canvas, const CQelString& previewFolder)
        : LocalClientServer(world, engine, nullptr), m_canvas(canvas), m_previewFolder(previewFolder)
    {
    }

protected:
    void runStartUpWork(COstrelController*, const CQelString&) override {}
    qel_refptr<COstrelController> createVoxelController(CQelEntityControl* control) override
    {
        static const int32_t cell[2] = {128, 128};
        SOstrelTablesSetup setup;
        setup.canvas = m_canvas;
        setup.cellWidth = cell[0];
        setup.cellHeight = cell[1];
        setup.previewFolder = m_previewFolder;
        return qel_refptr<COstrelController>(new COstrelController(getWorld(), control, nullptr, cell, setup));
    }

private:
    CQelCanvas* m_canvas;
    CQelString m_previewFolder;
};

bool parseInt(const char* text, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || end == text || v < -2147483647L || v > 2147483647L)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int code = toolargs::checkCommandLine(argc, argv, "seedworld", kUsage, 4); code >= 0)
        return code;
    rememberMainThread();
    initialiseImageLibrary();
    namespace fs = std::filesystem;
    const fs::path game = fs::absolute(argv[1]);
    const std::string map = argv[2];
    int seed = 0, size = 0;
    if (!plainName(map) || !parseInt(argv[3], seed) || !parseInt(argv[4], size) || size < 1 || size > 128)
        return toolargs::usageError(kUsage);

    const fs::path seeds = game / "seeds";
    const fs::path work = seeds / (".seedworld-" + map);
    std::error_code error;
    fs::remove_all(work, error);
    fs::create_directories(work, error);
    if (error) {
        std::fprintf(stderr, "seedworld: cannot make %s: %s\n", work.c_str(), error.message().c_str());
        return 1;
    }
    // The generators read their templates by content name from the game
    // folder, mounted as the game mounts it; without them the world would
    // be made without its steps and differ from the game's own.
    if (!sysSetCurrentDirectory(fromUtf8(game.string() + "/"))) {
        std::fprintf(stderr, "seedworld: cannot enter %s\n", game.c_str());
        return 1;
    }
    CFileSystem::getInstance()->addArchive(CQelString(u"./"), CQelString(u"filesystem"));
    for (const char16_t* name : kHeightTemplates)
        if (!fileExists(CQelString(name))) {
            std::fprintf(stderr, "seedworld: %s has no %s\n", game.c_str(), toUtf8(CQelString(name)).c_str());
            fs::remove_all(work, error);
            return 1;
        }
    const std::string document = (work / (map + ".ozemap")).string();
    bool made = false;
    {
        qel_refptr<CBinCanvas> canvas(new CBinCanvas(nullptr));
        qel_refptr<C3DEngine> engine(new C3DEngine(canvas.get()));
        CWorld world(engine.get(), nullptr);
        qel_refptr<QelGame::NewGame> gameFactory(new QelGame::NewGame());
        qel_refptr<GenerationSession> session(
            new GenerationSession(&world, engine.get(), canvas.get(), fromUtf8((work / "lowres").string() + "/")));
        session->setGame(gameFactory.get());
        qel_refptr<CMapInfo> settings(new CMapInfo());
        settings->name = fromUtf8(map);
        settings->seed = seed;
        settings->size = size;
        session->startVoxelSession(fromUtf8(document), settings.get());
        made = session->isRunning();
        session->shutdown();
        session->setGame(nullptr);
        session = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }
    const fs::path terrain = work / (map + ".ozemap_ozeterrain");
    if (!made || !fs::exists(document) || !fs::is_directory(terrain)) {
        std::fprintf(stderr, "seedworld: the world of seed %d was not made\n", seed);
        fs::remove_all(work, error);
        return 1;
    }
    fs::remove(terrain / "player.xqel", error);
    const fs::path target = seeds / (map + ".ozemap");
    const fs::path targetTerrain = seeds / (map + ".ozemap_ozeterrain");
    fs::remove_all(targetTerrain, error);
    fs::rename(terrain, targetTerrain, error);
    if (!error)
        fs::rename(document, target, error);
    fs::remove_all(work);
    if (error) {
        std::fprintf(stderr, "seedworld: cannot move the world into %s: %s\n", seeds.c_str(),
                     error.message().c_str());
        return 1;
    }
    std::printf("seedworld: %s (seed %d, half width %d)\n", target.c_str(), seed, CMapInfo::halfExtent(size));
    return 0;
}
