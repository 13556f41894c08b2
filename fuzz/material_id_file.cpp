// Fuzz target: a world's material-id file ("<world>.mat.xml") read by the
// game server from a real file. Whatever it holds, no exception leaves the
// reader, both global caches exist, every id lies in its table (material
// ids below 4096, block ids from 256 below 1024, per-block-type indices
// below 256 and their block types below 1024), no entry has the id -1, and
// asking for a new name works. The caches are then saved beside the input
// and read back: the second reading gives the same entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "server/MaterialIDCache.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

namespace {

bool inside(QelGame::CMaterialIDCache* cache, int32_t low, int32_t high)
{
    if (!cache)
        return false;
    for (const auto& [name, entry] : cache->getEntries())
        if (entry->m_materialid < low || entry->m_materialid >= high || name != entry->m_uniquename ||
            !cache->getUsedIDs().count(entry->m_materialid))
            return false;
    return true;
}

// Every entry of every cache as one text, for comparing two readings.
std::string contents(QelGame::Server& server)
{
    std::string out;
    auto add = [&](QelGame::CMaterialIDCache* cache) {
        out += "[" + std::to_string(cache->getType()) + "]";
        for (const auto& [name, e] : cache->getEntries())
            out += std::to_string(e->m_materialid) + ":" + toUtf8(name) + ":" + toUtf8(e->m_filename) + ":" +
                   std::to_string(e->m_mapping.x) + "," + std::to_string(e->m_mapping.y) + "," +
                   std::to_string(e->m_mapping.z) + "," + std::to_string(e->m_mapping.w) + ":" +
                   std::to_string(e->m_globalrepeat) + ";";
    };
    add(server.getMaterialIDs());
    add(server.getBlockIDs());
    for (int type = 0; type < QelGame::Server::kBlockTypeCount; ++type)
        if (QelGame::CMaterialIDCache* cache = server.getAdditionalMaterialIDs(type))
            add(cache);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    const std::string base = fuzzScratchFolder() + "world";
    if (!fuzzWriteFile(base + ".mat.xml", data, size))
        return 0;
    qel_refptr<entitytest::RecordingNetSystem> net(new entitytest::RecordingNetSystem());
    std::string first;
    {
        QelGame::Server server(net.get(), nullptr);
        server.loadMaterialIDs(fromUtf8(base));
        if (!inside(server.getMaterialIDs(), 0, 4096) ||
            !inside(server.getBlockIDs(), QelGame::Server::kFirstModBlockType, QelGame::Server::kBlockTypeCount))
            __builtin_trap();
        for (int type = -1; type <= QelGame::Server::kBlockTypeCount; ++type) {
            QelGame::CMaterialIDCache* cache = server.getAdditionalMaterialIDs(type);
            if (cache && (type < 0 || type >= QelGame::Server::kBlockTypeCount || cache->getType() != type ||
                          !inside(cache, 0, 256)))
                __builtin_trap();
        }
        first = contents(server);
        server.saveMaterialIDs(fromUtf8(base + ".again"));
        const int id = server.getMaterialID(u"fuzz new name");
        if (id != -1 && (id < 1024 || id >= 4096 || server.getMaterialID(u"fuzz new name") != id))
            __builtin_trap();
    }
    {
        QelGame::Server server(net.get(), nullptr);
        server.loadMaterialIDs(fromUtf8(base + ".again"));
        if (contents(server) != first)
            __builtin_trap();
    }
    return 0;
}
