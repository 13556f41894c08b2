// Fuzz target: L-system records and their compilation. The first byte
// chooses the version and the kind: the whole object record (stored base,
// description, orientation), the description record alone, or plain text
// compiled straight away (axiom, rules and the iteration count split from the
// input). Records are read from memory and through a plain file stream that
// cannot say its size. A record that reads is written again and must read
// back whole with the same program.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "io/FileStream.h"
#include "scenegraph/LSystem.h"

namespace {

constexpr int kVersions[4] = {6, 11, 12, 18};

CVertices* fuzzVertices()
{
    static CVertices* list = [] {
        auto* v = new CVertices;
        v->incRef();
        v->addVertex(CVector3(0, 0, 0));
        v->addVertex(CVector3(1, 0, 0));
        v->addVertex(CVector3(0, 1, 0));
        v->addVertex(CVector3(0, 0, 1));
        return v;
    }();
    return list;
}

void readOnce(bool whole, CStream* stream, int version, bool checkRoundTrip)
{
    qel_refptr<CLSystem> plant = new CLSystem(nullptr, nullptr, fuzzVertices());
    // Old corner records append vertices: keep the shared list's size.
    const int vertices = fuzzVertices()->getVertexCount();
    CQelOB* record = whole ? static_cast<CQelOB*>(plant.get()) : static_cast<CQelOB*>(plant->getInfo());
    const int r = record->read(stream, 0, version);
    plant->computeBoundingBox();
    if (r == kSceneReadOk && checkRoundTrip && version >= 12) {
        qel_refptr<CMemoryStream> out = new CMemoryStream;
        record->write(out.get(), 0, version);
        out->seek(0, CStream::SeekSet);
        qel_refptr<CLSystem> back = new CLSystem(nullptr, nullptr, fuzzVertices());
        CQelOB* again = whole ? static_cast<CQelOB*>(back.get()) : static_cast<CQelOB*>(back->getInfo());
        if (again->read(out.get(), 0, version) != kSceneReadOk || out->tellRead() != out->getSize()
            || back->getInfo()->getProgram() != plant->getInfo()->getProgram()
            || back->getInfo()->codes().getCount() != plant->getInfo()->codes().getCount())
            __builtin_trap();
    }
    fuzzVertices()->setVertexCount(vertices);
}

// Axiom, rules and a float iteration count from the bytes: the text up to
// the first 0 byte is the axiom, the rest up to the last four bytes the
// rules (Latin-1 characters), the last four bytes the count.
void compileText(const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    float iterations = 0;
    std::memcpy(&iterations, data + size - 4, 4);
    size -= 4;
    size_t split = 0;
    while (split < size && data[split] != 0)
        ++split;
    auto text = [](const uint8_t* p, size_t n) {
        std::u16string units(p, p + n);
        return CQelString(units.c_str());
    };
    CLSystemInfo info(nullptr);
    info.setAxiom(text(data, split));
    info.setRules(split < size ? text(data + split + 1, size - split - 1) : CQelString());
    info.setIterations(iterations);
    info.compile();
    if (info.getExpanded().length() > kLSystemMaxLength)
        __builtin_trap();
}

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
    const int version = kVersions[data[0] & 3];
    const int kind = (data[0] >> 2) % 3;
    std::vector<uint8_t> body(data + 1, data + size);
    if (kind == 2) {
        compileText(body.data(), body.size());
        return 0;
    }
    const bool whole = kind == 0;
    {
        qel_refptr<CMemoryStream> in = new CMemoryStream(body.data(), static_cast<int>(body.size()), false);
        readOnce(whole, in.get(), version, true);
    }
    qel_refptr<CFileStream> plain = fuzzPlainFileStream("scene_lsystem.bin", body.data(), body.size());
    if (!plain)
        return 0;
    readOnce(whole, plain.get(), version, false);
    return 0;
}
