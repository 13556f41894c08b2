// The runtime header of the C++ source form of a Pascal program: the names
// the generated text uses besides those of the standard library.
#pragma once

#include <cstdlib>
#include <iostream>
#include <string>

// Pascal strings; the generated text indexes them from 0 as the compiled
// programs do.
using std::string;

// The halt statement ends the program at once.
#define halt (std::exit(0))
