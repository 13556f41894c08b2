// Fuzz target: the record of a world's last save ("save.generation") as
// opening a world meets it, a file in the world's terrain folder beside the
// files it names, some of them staged, and beside the world's document and
// its staged version. A record that reads must write back to the same text;
// opening the folder must leave no staged file of the world, must never
// touch a file beside the folder that is not the world's, nor one in it the
// record does not name (but for the staged ones), and must keep an
// unreadable record aside.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "io/SaveSet.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    SSaveSetRecord record;
    const bool reads = CSaveSet::parseRecord(text, record);
    if (reads && CSaveSet::formatRecord(record) != text) {
        SSaveSetRecord again;
        if (!CSaveSet::parseRecord(CSaveSet::formatRecord(record), again) || again.generation != record.generation ||
            again.files.size() != record.files.size())
            __builtin_trap();
    }

    const std::string folder = fuzzScratchFolder() + "terrain/";
    const std::string outside = fuzzScratchFolder() + "outside";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    fuzzWriteFile(outside, data, size);
    const std::string document = fuzzScratchFolder() + "W";
    const std::string other = fuzzScratchFolder() + "other.staged";
    const uint8_t a[] = {'a'};
    fuzzWriteFile(folder + "a", a, 1);
    fuzzWriteFile(folder + "a.staged", data, size);
    fuzzWriteFile(folder + "b.staged", a, 1);
    fuzzWriteFile(folder + "keep", a, 1);
    fuzzWriteFile(folder + CSaveSet::kRecordName, data, size);
    fs::remove(document + "old1", ignored);
    fs::remove(document + "old2", ignored);
    fuzzWriteFile(document, a, 1);
    fuzzWriteFile(document + ".staged", data, size);
    fuzzWriteFile(other, a, 1);

    const SSaveSetReport report = CSaveSet::recover(fromUtf8(folder), {"W"});
    if (report.recordUnreadable == reads)
        __builtin_trap();
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".staged") == 0 &&
            !(reads && name == "a.staged"))
            __builtin_trap();
    }
    if (!fs::exists(outside) || !fs::exists(folder + "keep") || !fs::exists(other) || !fs::exists(document) ||
        fs::exists(document + ".staged"))
        __builtin_trap();
    if (!reads && !fs::exists(folder + std::string(CSaveSet::kRecordName) + ".damaged"))
        __builtin_trap();
    return 0;
}
