// Row descriptions and the creator that builds description trees.
#include <gtest/gtest.h>

#include "gui-description/BoolEnumSource.h"
#include "gui-description/GUICreator.h"
#include "gui-description/PointerSource.h"

namespace {

struct Counter {
    int changes = 0;
    void connect(CSource* s)
    {
        s->signalChanged.connect([this](CQelOB*) { ++changes; });
    }
};

} // namespace
