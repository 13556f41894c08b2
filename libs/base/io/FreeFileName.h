// The first free numbered file name on disk: prefix + n + extension for
// n = first, first + 1, ... that does not exist ("NewWorld3.ozemap",
// "screenshot12.jpg").
#pragma once

#include "text/QelString.h"

// The search gives up after this many names and answers the last one tried.
inline constexpr int kFreeFileNameTries = 100000;

CQelString findFreeFileName(const CQelString& prefix, const CQelString& extension, int first);
