// Fuzz target: mod descriptions (modinfo.xml). The bytes are read from memory
// and, written to a real mod folder, through the file reader; both must give
// the same result and the same description. Accepted paths stay relative,
// levels are normal or exclusive, and the game's mod list takes the mod
// unless its permissions conflict with an exclusive stand-in.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "ModControl.h"
#include "core/RefPtr.h"
#include "text/TextConvert.h"

using namespace Orbendal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();

    const std::string folder = fuzzScratchFolder() + "mods/m";
    static const bool made = [&] {
        std::filesystem::create_directories(folder);
        return true;
    }();
    (void)made;
    const std::string path = folder + "/modinfo.xml";
    if (!fuzzWriteFile(path, data, size))
        return 0;

    const std::string text(reinterpret_cast<const char*>(data), size);
    qel_refptr<CModControl> fromMemory(new CModControl());
    const int memoryResult = fromMemory->readDescriptionText(text, fromUtf8(folder), fromUtf8(path));
    qel_refptr<CModControl> fromFile(new CModControl());
    const int fileResult = fromFile->readDescription(fromUtf8(path));

    if (memoryResult != fileResult)
        __builtin_trap();
    // The permission elements it does not know are the same either way.
    if (fromMemory->getWarnings().size() != fromFile->getWarnings().size())
        __builtin_trap();
    for (CModControl* mod : {fromMemory.get(), fromFile.get()}) {
        if (memoryResult != MOD_DESCRIPTION_OK &&
            (mod->getPermissionsCount() != 0 || mod->getModName().length() != 0 || mod->getLibrary().length() != 0))
            __builtin_trap();
        CQelString checked;
        if (mod->getLibrary().length() && !checkModPath(fromUtf8(folder), mod->getLibrary(), checked))
            __builtin_trap();
        for (const CQelString& extra : mod->getRelativeLibraries())
            if (!checkModPath(fromUtf8(folder), extra, checked))
                __builtin_trap();
        for (int i = 0; i < mod->getPermissionsCount(); ++i) {
            CPermission_Base* p = mod->getPermissions(i);
            const int32_t level = p->getCooperationLevel();
            if (level != MOD_COOPERATION_NORMAL && level != MOD_COOPERATION_EXCLUSIVE)
                __builtin_trap();
            if (p->getOwner() != mod || mod->getPermissionByName(p->getName()) == nullptr)
                __builtin_trap();
        }
    }
    if (fromMemory->getModVersion() != fromFile->getModVersion() ||
        !fromMemory->getModName().equals(fromFile->getModName()) ||
        fromMemory->getPermissionsCount() != fromFile->getPermissionsCount())
        __builtin_trap();

    qel_refptr<CModControl> other(new CModControl());
    qel_refptr<CInternModControl> game(new CInternModControl());
    if (!game->addMod(fromFile.get()))
        __builtin_trap();
    game->addMod(fromMemory.get());
    game->addMod(other.get());
    return 0;
}
