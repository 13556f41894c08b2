// OpenGL declarations for the sources of the OpenGL back end (GLEW from
// Debian: the compatibility profile that SDL 1.2 creates). Heavy: include it
// only from .cpp files, never from a header others include.
#pragma once

#include <GL/glew.h>

#include "gl/GLSeam.h"
