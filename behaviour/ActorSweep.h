// The sweep around the player and the roster it fills.
#pragma once

#include <cstdint>

// Cells 0 to 49; the sweep writes and tests only 1 to 49, so cell 0 stays 0.
constexpr int RosterSize = 50;
constexpr uint32_t RosterLastCell = 49;
constexpr int SweepSamples = 180;
// The sweep uses one length for the distance of the sample points from the player
// and for the search radius around each of them.
constexpr float SweepDistance = 1800.0f;

void ClearRoster(uint32_t (&roster)[RosterSize]);

// Lists every actor closest to one of the 180 points on the circle around the
// player that is neither the player nor already listed.
void SweepForActors(uint32_t player, uint32_t (&roster)[RosterSize]);

// The point `distance` away from the reference's position in the direction of
// `angle` degrees (from the x axis toward the y axis), at the reference's height.
void GetPointAround(uint32_t reference, float angle, float distance, float& x, float& y, float& z);

// Converts as the game does, with 3.14 for pi; the result stays a double.
double SampleRadians(float degrees);
// Computes component * distance + origin in double and rounds it once to float.
float OffsetCoordinate(double component, float distance, float origin);
