// Fuzz target: the binary record of a hang-in with its time windows. The
// first byte chooses the version; the rest is the record, read from memory
// and through a plain file stream that cannot say its size. A record that
// reads is written again and must read back whole (from version 12 on, where
// names are written as they are read).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "io/FileStream.h"
#include "scenegraph/HangIn.h"

namespace {

constexpr int kVersions[8] = {4, 5, 9, 10, 11, 12, 17, 18};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int version = kVersions[data[0] & 7];
    std::vector<uint8_t> body(data + 1, data + size);
    {
        qel_refptr<CHangIn> hangIn = new CHangIn(nullptr, nullptr);
        CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
        if (hangIn->read(&in, 0, version) == kSceneReadOk && version >= 12) {
            qel_refptr<CMemoryStream> out = new CMemoryStream();
            hangIn->write(out.get(), 0, version);
            out->seek(0, CStream::SeekSet);
            qel_refptr<CHangIn> back = new CHangIn(nullptr, nullptr);
            if (back->read(out.get(), 0, version) != kSceneReadOk || out->tellRead() != out->getSize() ||
                back->windows.size() != hangIn->windows.size())
                __builtin_trap();
        }
    }
    qel_refptr<CFileStream> plain = fuzzPlainFileStream("hangin_record.bin", body.data(), body.size());
    if (!plain)
        return 0;
    qel_refptr<CHangIn> fromFile = new CHangIn(nullptr, nullptr);
    fromFile->read(plain.get(), 0, version);
    return 0;
}
