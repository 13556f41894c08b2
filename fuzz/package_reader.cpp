// Fuzz target: the package reader. The input is written as a package file
// and mounted; every entry the reader accepts is looked up, opened and read
// to its end, and the folders are listed. Reading must end, stay inside the
// file and never crash, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "io/PackageArchive.h"
#include "text/TextConvert.h"

namespace {

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qelSetLogSink([](std::string_view) {});
    qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {});
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_path = std::string(shm) + "/orb_fuzz_package_" + std::to_string(static_cast<long>(getpid())) + ".qpk";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::FILE* f = std::fopen(g_path.c_str(), "wb");
        if (!f)
            return 0;
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CQelArchiv pak;
    pak.open(fromUtf8(g_path));
    const int64_t fileSize = static_cast<int64_t>(size);
    uint8_t buffer[4096];
    for (int i = 0; i < pak.getFileEntryCount(); ++i) {
        CQelAFile* entry = pak.getFileEntry(i);
        if (entry->getRecordPosition() + CQelAEntry::kRecordSize + entry->getDataSize() > fileSize)
            __builtin_trap(); // an entry that reaches past the file was accepted
        CQelAFile* found = pak.findFile(entry->getFullPath());
        if (!found) {
            // Only a name with a colon is listed without being reachable.
            const CQelString& full = entry->getFullPath();
            if (full.indexOfAny(u":") < 0)
                __builtin_trap(); // an accepted entry cannot be found by its own path
            continue;
        }
        qel_refptr<CStream> s = pak.openFile(entry->getFullPath(), otRead);
        if (!s)
            continue;
        int64_t total = 0;
        int n;
        while ((n = s->read(buffer, sizeof buffer)) > 0)
            total += n;
        if (total != found->getDataSize())
            __builtin_trap();
    }
    for (int i = 0; i < pak.getDirectoryEntryCount(); ++i) {
        CQelADirectory* dir = pak.getDirectoryEntry(i);
        CFileInfoMap listing;
        pak.findFiles(dir->getFullPath(), u"", listing, true, false);
        pak.findFiles(dir->getFullPath(), u"", listing, true, true);
    }
    CFileInfoMap top;
    pak.findFiles(u"", u"", top, true, false);
    std::remove(g_path.c_str());
    return 0;
}
