#include "behaviour/ActorSweep.h"

#include "behaviour/CarriedState.h"

#include "native/NativeCall.h"

#include <cmath>

void ClearRoster(uint32_t (&roster)[RosterSize]) {
    for (uint32_t& cell : roster)
        cell = 0;
}

double SampleRadians(float degrees) {
    return (static_cast<double>(degrees) * 3.14) / 180.0;
}

float OffsetCoordinate(double component, float distance, float origin) {
    return static_cast<float>(component * static_cast<double>(distance) +
                              static_cast<double>(origin));
}

void GetPointAround(uint32_t reference, float angle, float distance, float& x, float& y, float& z) {
    // Each coordinate is read just before it is used: x is done before Y is read.
    const float posX = CallNativeFloat0("ObjectReference", "GetPositionX", reference);
    const double radians = SampleRadians(angle);
    x = OffsetCoordinate(std::cos(radians), distance, posX);
    const float posY = CallNativeFloat0("ObjectReference", "GetPositionY", reference);
    y = OffsetCoordinate(std::sin(radians), distance, posY);
    z = CallNativeFloat0("ObjectReference", "GetPositionZ", reference);
}

void SweepForActors(uint32_t player, uint32_t (&roster)[RosterSize]) {
    for (int32_t sample = 0; sample < SweepSamples; ++sample) {
        int32_t notListed = 1;
        const float angle = static_cast<float>(2 * sample);
        float x = 0, y = 0, z = 0;
        GetPointAround(player, angle, SweepDistance, x, y, z);
        const uint32_t found =
            CallNativeValue4("Game", "FindClosestActor", 0, x, y, z, SweepDistance);
        if (found == player)
            continue;
        // Forms are compared, not identifiers, and all 49 cells are asked every time:
        // an empty cell's form is the game's empty value, which matches an empty find.
        for (uint32_t cell = 1; cell <= RosterLastCell; ++cell) {
            if (CallNativeValue1("Game", "GetForm", 0, roster[cell]) == found)
                notListed = 0;
        }
        if (notListed != 0) {
            if (RosterCursor > RosterLastCell)
                RosterCursor = 1;
            roster[RosterCursor] = CallNativeValue0("Form", "GetFormID", found);
            ++RosterCursor;
        }
    }
}
