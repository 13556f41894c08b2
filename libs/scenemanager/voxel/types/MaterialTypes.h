// The terrain painter's material types, in index order. The painter counts
// the painted faces of a segment per type; the game reads them as the
// material a ray or a foot met (the water halves and the underwater type
// are what standing in water reports).
#pragma once

enum : int {
    QEL_MAT_DEFAULT = 0,
    QEL_MAT_STONE = 1,
    QEL_MAT_IRON = 2,
    QEL_MAT_WOOD = 3,
    QEL_MAT_WOODNATURAL = 4,
    QEL_MAT_ICE = 5,
    QEL_MAT_SNOW = 6,
    QEL_MAT_GRASS = 7,
    QEL_MAT_DIRT = 8,
    QEL_MAT_MONSTER = 9,
    QEL_MAT_ELECTRONIC = 10,
    QEL_MAT_GLASS = 11,
    QEL_MAT_SAND = 12,
    QEL_MAT_LAVA = 13,
    QEL_MAT_LEAF = 14,
    QEL_MAT_LEAFFOREST = 15,
    QEL_MAT_FLOWER = 16,
    QEL_MAT_WATERLOWERHALF = 17,
    QEL_MAT_WATERUPPERHALF = 18,
    QEL_MAT_WATERUNDER = 19,
    QEL_MAT_CONCRETE = 20,
    QEL_MAT_AIR = 21,
    // The number of types (the length of the painter's count arrays).
    QEL_MAT_COUNT = 22
};
