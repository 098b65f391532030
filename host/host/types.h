// Value types shared by the host and its plugins.
//
// Index
//  - Vector      world point or direction (X, Y horizontal, Z up), 32-bit floats
//  - Vector2     canvas position or size in whole pixels from the top left
//  - Vector2F    canvas position in pixels
//  - Rotator     Pitch, Yaw, Roll; 65536 units to the full turn
//  - LinearColor R, G, B, A; the canvas takes every channel on a 0..255 scale
//
// Plain structs with no invariants. Arithmetic is component-wise in 32-bit floats, which is what the
// plugin's geometry is written for; do not "improve" it to double.
#pragma once

struct Vector {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

struct Vector2 {
    int X = 0;
    int Y = 0;
};

struct Vector2F {
    float X = 0.0f;
    float Y = 0.0f;
};

struct Rotator {
    int Pitch = 0;
    int Yaw = 0;
    int Roll = 0;
};

struct LinearColor {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 0.0f;
};

inline Vector operator+(Vector a, Vector b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline Vector operator-(Vector a, Vector b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline Vector operator*(Vector v, float s) { return {v.X * s, v.Y * s, v.Z * s}; }
inline Vector operator/(Vector v, float s) { return {v.X / s, v.Y / s, v.Z / s}; }

inline bool operator==(Vector2 a, Vector2 b) { return a.X == b.X && a.Y == b.Y; }
