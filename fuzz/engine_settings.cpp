// Fuzz target: the engine settings file "config.cfg". The bytes are written
// to a real file and read the way the program reads its settings
// (loadObjectFromBinaryFile); an object of another class is dropped, as the
// program drops it for the defaults. Settings that loaded are read through
// the key table (every kind of setting), saved and read back (in memory: a
// file save waits for the disk every time): the second read gives the same
// values (floats compared bit for bit), and saving again gives the same
// bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "FuzzSupport.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/ObjectFile.h"
#include "settings/EngineData.h"
#include "text/TextConvert.h"

namespace {

// The input file of this process: made and unlinked at once, so nothing is
// left behind however the process ends, and reached by its path in /proc.
struct InputFile {
    int fd = -1;
    std::string path;
};

const InputFile& inputFile()
{
    static const InputFile file = [] {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orb_fuzz_config_XXXXXX";
        InputFile made;
        made.fd = mkstemp(pattern.data());
        if (made.fd < 0)
            __builtin_trap();
        unlink(pattern.c_str());
        made.path = "/proc/self/fd/" + std::to_string(made.fd);
        return made;
    }();
    return file;
}

void writeInput(const uint8_t* data, size_t size)
{
    const int fd = inputFile().fd;
    if (ftruncate(fd, 0) != 0)
        __builtin_trap();
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            __builtin_trap();
        done += static_cast<size_t>(n);
    }
}

// The settings file as the program loads it: the settings, or null.
qel_refptr<CEngineData> load(const std::string& path)
{
    CQelOB* object = nullptr;
    const int code = loadObjectFromBinaryFile(fromUtf8(path), nullptr, &object);
    if (code != 0) {
        if (object)
            __builtin_trap(); // a failed load hands out nothing
        return nullptr;
    }
    return fuzzHeldObject<CEngineData>(object);
}

bool sameSettings(const CEngineData& a, const CEngineData& b)
{
    for (const SEngineSettingKey& setting : CEngineData::getSettingKeys()) {
        const bool same = std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(a.*member)>;
                if constexpr (std::is_same_v<T, float>)
                    return std::memcmp(&(a.*member), &(b.*member), sizeof(float)) == 0;
                else
                    return a.*member == b.*member;
            },
            setting.member);
        if (!same)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qelSetLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeInput(data, size);
    qel_refptr<CEngineData> settings = load(inputFile().path);
    if (!settings)
        return 0; // missing, damaged or of another class: the program takes the defaults

    // The texts convert as the settings panels show them.
    for (const SEngineSettingKey& setting : CEngineData::getSettingKeys())
        if (setting.type == EngineSettingType::String)
            (void)toUtf8(settings.get()->*std::get<CQelString CEngineData::*>(setting.member));

    std::vector<uint8_t> first = fuzzSavedObjectBytes(settings.get());
    qel_refptr<CMemoryStream> in(new CMemoryStream(first.data(), static_cast<int>(first.size()), false));
    CQelOB* object = nullptr;
    if (loadObjectFromBinaryStream(in.get(), nullptr, &object) != 0)
        __builtin_trap(); // what the program saves it must read back
    qel_refptr<CEngineData> again = fuzzHeldObject<CEngineData>(object);
    if (!again || !sameSettings(*settings, *again) || fuzzSavedObjectBytes(again.get()) != first)
        __builtin_trap(); // ... unchanged
    return 0;
}
