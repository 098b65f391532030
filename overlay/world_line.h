// The curve behind world lines, shared by DrawWorldLine and its tests.
//
// Index
//  - ArcControlPoint   control point of the quadratic curve between two ends
//  - ArcPoint          point of that curve at a parameter
#pragma once

#include "host/types.h"

// Halfway between the ends in X and Y, lifted 0.9 of their height difference above their mean
// height. Symmetric in its two arguments, so an arc drawn from either end is the same arc.
Vector ArcControlPoint(Vector start, Vector end);

// Quadratic Bezier start -> control -> end at t, as two lerps and a lerp between them.
Vector ArcPoint(Vector start, Vector control, Vector end, float t);
