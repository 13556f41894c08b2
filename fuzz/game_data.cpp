// Fuzz target: the user game data file "game.cfg". The bytes are written to
// a real file and read the way the game reads it (loadObjectFromBinaryFile;
// an object of another class is dropped for empty game data). Game data
// that loaded is used as the game uses it (player name, help texts by
// number, achievements), saved and read back: the second read gives the
// same data, and saving again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "GameData.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/ObjectFile.h"
#include "text/TextConvert.h"

namespace {

// What the game reads of the data, as one comparable list.
std::vector<int32_t> usages(CGameData* data)
{
    std::vector<int32_t> values;
    for (int i = 0; i < data->getHelpTextCount(); ++i)
        values.push_back(data->getHelpText(i)->getUsage());
    values.push_back(-1);
    CReferenceList<CAchievementData>& achievements = data->getAchievements();
    for (int i = 0; i < achievements.getCount(); ++i)
        values.push_back(achievements.get(i) ? achievements.get(i)->getUsage() : -2);
    return values;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    const std::string path = fuzzScratchFolder() + "game.cfg";
    if (!fuzzWriteFile(path, data, size))
        __builtin_trap();
    CQelOB* object = nullptr;
    const int code = loadObjectFromBinaryFile(fromUtf8(path), nullptr, &object);
    if (code != 0) {
        if (object)
            __builtin_trap(); // a failed load hands out nothing
        return 0;
    }
    qel_refptr<CGameData> game = fuzzHeldObject<CGameData>(object);
    if (!game)
        return 0; // another class: the game starts with empty data

    (void)toUtf8(game->getPlayerName());
    const std::vector<int32_t> before = usages(game.get());
    // Help texts by any number, as the client's help display asks them.
    for (int n : {-1, 0, 3, CGameData::kHelpTextCap, 1 << 30})
        if (!game->getHelpText(n))
            __builtin_trap();

    std::vector<uint8_t> first = fuzzSavedObjectBytes(game.get());
    qel_refptr<CMemoryStream> in(new CMemoryStream(first.data(), static_cast<int>(first.size()), false));
    CQelOB* again = nullptr;
    if (loadObjectFromBinaryStream(in.get(), nullptr, &again) != 0)
        __builtin_trap(); // what the game saves it must read back
    qel_refptr<CGameData> reread = fuzzHeldObject<CGameData>(again);
    if (!reread || reread->getPlayerName() != game->getPlayerName() || usages(reread.get()) != usages(game.get()) ||
        fuzzSavedObjectBytes(reread.get()) != first)
        __builtin_trap(); // ... unchanged
    return 0;
}
