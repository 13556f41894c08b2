// The root of the viewer/property object model: viewers, data containers and
// evaluation contexts.
#pragma once

#include "core/QelOB.h"

class BaseObject : public ReferenceQelOB {
public:
    virtual void prepare(void* /*argument*/) {}
    virtual void finish(void* /*argument*/) {}
};
