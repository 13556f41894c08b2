// Fuzz target: the engine settings file "config.cfg". The bytes are written
// to a real file and read the way the program reads its settings
// (loadObjectFromBinaryFile); an object of another class is dropped, as the
// program drops it for the defaults. Settings that loaded are read through
// the key table (every kind of setting), saved to a file and read back: the
// second read gives the same values (floats compared bit for bit), and the
// same file saved again gives the same bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/ObjectFile.h"
#include "settings/EngineData.h"
#include "text/TextConvert.h"

namespace {

// The two files of this process: the input and the saved settings.
struct Files {
    std::string folder;
    std::string input;
    std::string saved;
};

const Files& files()
{
    static const Files f = [] {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orb_fuzz_settings_XXXXXX";
        if (!mkdtemp(pattern.data()))
            __builtin_trap();
        Files made{pattern, pattern + "/config.cfg", pattern + "/saved.cfg"};
        std::atexit([] {
            unlink(files().input.c_str());
            unlink(files().saved.c_str());
            rmdir(files().folder.c_str());
        });
        return made;
    }();
    return f;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        __builtin_trap();
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        __builtin_trap();
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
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
    auto* counted = dynamic_cast<ReferenceQelOB*>(object);
    qel_refptr<ReferenceQelOB> hold(counted);
    if (!counted)
        delete object;
    return qel_refptr<CEngineData>(dynamic_cast<CEngineData*>(counted));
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
    const Files& f = files();
    writeFile(f.input, data, size);
    qel_refptr<CEngineData> settings = load(f.input);
    if (!settings)
        return 0; // missing, damaged or of another class: the program takes the defaults

    // Every accessor kind reads a value (strings as the settings panels show them).
    for (const SEngineSettingKey& setting : CEngineData::getSettingKeys())
        if (setting.type == EngineSettingType::String)
            (void)toUtf8(settings.get()->*std::get<CQelString CEngineData::*>(setting.member));

    if (saveObjectToBinaryFile(fromUtf8(f.saved), settings.get()) != 0)
        __builtin_trap();
    const std::vector<uint8_t> first = readFile(f.saved);
    qel_refptr<CEngineData> again = load(f.saved);
    if (!again || !sameSettings(*settings, *again))
        __builtin_trap(); // what the program saves it must read back unchanged
    if (saveObjectToBinaryFile(fromUtf8(f.saved), again.get()) != 0 || readFile(f.saved) != first)
        __builtin_trap();
    return 0;
}
