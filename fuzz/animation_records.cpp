// Fuzz target: the binary records of animated values. The input is read as a
// float value record (flag, value, animation set), as an animation set record
// and as an order track record, each at versions 10 and 11. Reading must end,
// never read past the input and never crash; what was read is evaluated and
// written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/CompositeValues.h"
#include "core/Log.h"
#include "io/MemoryStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qelSetLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    for (int version : {10, 11}) {
        {
            CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
            qel_refptr<CAnimationValueClass_float> v = new CAnimationValueClass_float();
            v->read(&in, 0, version);
            if (CAnimationInfo* info = v->getAnimationInfo())
                for (int i = 0; i < info->getAnimationCount(); ++i) {
                    float out = 0.0f;
                    if (CAnimationDataSource* d = info->getAnimation(i)->getData())
                        d->evaluate(0.5, out);
                }
            CMemoryStream back;
            v->write(&back, 0, version);
        }
        {
            CMemoryStream in(bytes.data(), static_cast<int>(bytes.size()), false);
            qel_refptr<COrderClass> track = new COrderClass();
            track->read(&in, 0, version);
            SAnimationMessage m;
            m.code = 0;
            m.time = 0.25;
            track->receiveCommand(m);
            CMemoryStream back;
            track->write(&back, 0, version);
        }
    }
    return 0;
}
