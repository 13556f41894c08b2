// Fuzz target: the binary node document reader fed as documents really
// arrive: the bytes are written to a file and read through a file stream,
// through loadFromFile, through a window stream inside a larger file (the
// stream kind a package hands out for an entry) and through a zlib stream.
// None of these streams reports a size, so the reader must bound every count
// by the bytes that actually arrive. Every route must give the result the
// memory stream gives; a failed load leaves the document as it was, a
// successful one holds the same content.
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"
#include "text/TextConvert.h"

namespace {

void writeFile(const std::string& path, const std::string& prefix, const uint8_t* data, size_t size,
               const std::string& suffix)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << prefix;
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out << suffix;
}

struct Outcome {
    int code;
    std::vector<uint8_t> content;
};

// Loads into a document that holds a marker first.
template <class Load>
Outcome run(Load load)
{
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    document->getRoot()->setPropInt(u"marker", 1);
    const std::vector<uint8_t> before = fuzzSavedBytes(document.get());
    const int code = load(document.get());
    std::vector<uint8_t> after = fuzzSavedBytes(document.get());
    if (code != 0 && after != before)
        __builtin_trap(); // a failed load changed the document
    return {code, std::move(after)};
}

void same(const Outcome& reference, const Outcome& other)
{
    if (reference.code != other.code || reference.content != other.content)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();

    std::vector<uint8_t> input(data, data + size);
    const Outcome reference = run([&](CXQelDocument* d) {
        qel_refptr<CMemoryStream> in(new CMemoryStream(input.data(), static_cast<int>(input.size()), false));
        return d->loadFromStream(in.get());
    });

    const std::string plain = fuzzScratchFolder() + "doc.qel";
    writeFile(plain, "", data, size, "");
    same(reference, run([&](CXQelDocument* d) {
        qel_refptr<CFileStream> in(new CFileStream(fromUtf8(plain), false, false));
        return d->loadFromStream(in.get());
    }));
    same(reference, run([&](CXQelDocument* d) { return d->loadFromFile(fromUtf8(plain)); }));

    // The entry lies between other bytes, as in a package.
    const std::string before(37, 'P'), after(29, '\xFF');
    const std::string packed = fuzzScratchFolder() + "package.bin";
    writeFile(packed, before, data, size, after);
    same(reference, run([&](CXQelDocument* d) {
        qel_refptr<CMinMaxFileStream> in(new CMinMaxFileStream(fromUtf8(packed), false, false,
                                                               static_cast<int64_t>(before.size()),
                                                               static_cast<int64_t>(before.size() + size)));
        return d->loadFromStream(in.get());
    }));

    uLongf zippedSize = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> zipped(zippedSize);
    if (compress(zipped.data(), &zippedSize, data, static_cast<uLong>(size)) != Z_OK)
        __builtin_trap();
    zipped.resize(zippedSize);
    same(reference, run([&](CXQelDocument* d) {
        qel_refptr<CMemoryStream> source(new CMemoryStream(zipped.data(), static_cast<int>(zipped.size()), false));
        qel_refptr<CZipMemoryStream> in(CZipMemoryStream::createInflateStream(source.get()));
        return d->loadFromStream(in.get());
    }));
    return 0;
}
