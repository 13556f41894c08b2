// Fuzz target: the decompressing stream. The input (after one byte that
// picks the read size) is expanded through CZipMemoryStream until a short
// read; the stream must end, never hang or read out of bounds. The same bytes
// are also compressed through the stream and must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int chunk = 1 + data[0] * 37;
    std::vector<uint8_t> input(data + 1, data + size);

    // Expanding arbitrary bytes.
    {
        qel_refptr<CMemoryStream> source(new CMemoryStream(input.data(), static_cast<int>(input.size()), false));
        qel_refptr<CZipMemoryStream> z(CZipMemoryStream::createInflateStream(source.get()));
        std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
        int64_t total = 0;
        for (;;) {
            int n = z->read(buffer.data(), chunk);
            if (n < 0 || n > chunk)
                __builtin_trap();
            total += n;
            if (n < chunk || total > (8 << 20))
                break;
        }
        if (z->read(buffer.data(), chunk) != 0 && !z->eof() && total <= (8 << 20))
            __builtin_trap(); // a short read must be final
        z->endInflate();
    }

    // Compressing and expanding again gives the same bytes.
    {
        qel_refptr<CMemoryStream> packed(new CMemoryStream);
        qel_refptr<CZipMemoryStream> z(CZipMemoryStream::createDeflateStream(packed.get()));
        for (size_t at = 0; at < input.size(); at += static_cast<size_t>(chunk)) {
            int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(chunk), input.size() - at));
            z->write(input.data() + at, n);
        }
        z->endDeflate();
        qel_refptr<CZipMemoryStream> back(CZipMemoryStream::createInflateStream(packed.get()));
        std::vector<uint8_t> out(input.size() + 1);
        int n = back->read(out.data(), static_cast<int>(out.size()));
        if (n != static_cast<int>(input.size()) || (n > 0 && std::memcmp(out.data(), input.data(), input.size()) != 0))
            __builtin_trap();
        back->endInflate();
    }
    return 0;
}
