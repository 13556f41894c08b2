// Fuzz target: the fire of a "FIREEFFECT" material layer. The input chooses
// the layer image's size (now and then one the fire refuses), up to 15
// emitter points of any kind with any spread and speed, the layer's
// description text (every key, any value) and a run of updates with any
// elapsed time. The layer is written as a layer record and read back through
// the layer reader, which makes the fire, as a world file would; then the
// fire runs. Nothing may read or write outside the image, the grid or the
// point list, and no arithmetic may be undefined.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Log.h"
#include "core/Random.h"
#include "engine/Fire.h"
#include "engine/Texture.h"
#include "io/MemoryStream.h"
#include "text/QelString.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qelSetLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    qelSrand(data[0]);
    const int width = (data[0] & 0x40) ? 3 : 1 << (data[0] & 7);
    const int height = 1 << ((data[0] >> 3) & 7);
    const int updates = data[1] & 15;
    int16_t step = 0;
    std::memcpy(&step, data + 2, 2);
    const float dt = (data[1] & 0x80) ? static_cast<float>(step) * 1.0e6f : static_cast<float>(step) / 64.0f;
    const int pointCount = data[4] % 16;
    size_t at = 5;

    COneTexture source(nullptr);
    source.name = CQelString(u"FIREEFFECT");
    if (!(data[1] & 0x40))
        source.allocateImage(width, height);
    for (int i = 0; i < pointCount && at + 12 <= size; ++i, at += 12) {
        auto* p = new CEPoint;
        std::memcpy(&p->x, data + at, 2);
        std::memcpy(&p->a, data + at + 2, 2);
        std::memcpy(&p->y, data + at + 4, 2);
        std::memcpy(&p->b, data + at + 6, 2);
        p->spreadX = static_cast<int8_t>(data[at + 8]);
        p->spreadY = static_cast<int8_t>(data[at + 9]);
        p->value = data[at + 10];
        p->kind = data[at + 11];
        source.points.add(p);
    }
    CQelString text;
    for (; at < size; ++at)
        text.append(static_cast<char16_t>(data[at] == 0 ? u'\n' : data[at]));
    source.description = text;

    CMemoryStream record;
    source.write(&record, 0, 18);
    record.seek(0, 0);
    COneTexture layer(nullptr);
    if (layer.read(&record, 0, 18) != 0)
        return 0;
    if (CProcTexture* fire = layer.getProcTexture())
        for (int i = 0; i < updates; ++i)
            fire->update(dt);
    return 0;
}
