// The cosine and sine of a float, correctly rounded to float (the float
// nearest to the exact value, ties to even), computed by the project's own
// code so that every C library and processor gives the same bits. The terrain
// generators, the climate fields and the generation-time shapes use them:
// a world made from a seed must be the same wherever it is made.
//
// The argument is reduced exactly enough for every finite float (a 256-bit
// table of 2/pi), evaluated in double precision and, in the rare cases
// where that result lies too near a rounding boundary to decide, again in
// double-double arithmetic. Infinities and NaN give NaN.
#pragma once

float roundedCos(float x);
float roundedSin(float x);
