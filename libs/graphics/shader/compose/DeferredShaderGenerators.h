// The six generators of the deferred passes; their policies live with the
// deferred modules they compose.
#pragma once

#include "shader/deferred/DeferredGenerators.h"
