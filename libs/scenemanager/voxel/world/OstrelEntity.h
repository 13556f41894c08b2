// COstrelEntity: one kind of object the world population places (a rock
// group, a tree, a plant, an animal), added to the controller by the server;
// it lives with the world population in voxel/generate/population/.
#pragma once

#include "voxel/generate/population/PlacedObjects.h"
