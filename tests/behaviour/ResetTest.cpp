// The reset between cases against the load: every variable of the carried state, moved
// off its value at load, comes back to what the program started with. The start is
// copied before main runs: the carried state is constant-initialized, so the copy,
// made during dynamic initialization, sees the load image. check-carried-state.py
// holds the other half: that the library keeps no variable beside the list.
#include "behaviour/CarriedState.h"
#include "tests/behaviour/BehaviourTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Image {
#define CARRIED(type, name, atLoad) type name;
#define CARRIED_ARRAY(type, name, cells) type name[cells];
#include "behaviour/CarriedStateList.h"
#undef CARRIED
#undef CARRIED_ARRAY
};

Image CopyOfState() {
    Image image;
#define CARRIED(type, name, atLoad) std::memcpy(&image.name, &name, sizeof name);
#define CARRIED_ARRAY(type, name, cells) CARRIED(type, name, 0)
#include "behaviour/CarriedStateList.h"
#undef CARRIED
#undef CARRIED_ARRAY
    return image;
}

const Image AtLoad = CopyOfState();

TEST(Reset, EveryCarriedVariableComesBackToItsValueAtLoad) {
#define CARRIED(type, name, atLoad) name = static_cast<type>(name + 1);
#define CARRIED_ARRAY(type, name, cells)                                                           \
    for (type & cell : name)                                                                       \
        cell = static_cast<type>(cell + 1);
#include "behaviour/CarriedStateList.h"
#undef CARRIED
#undef CARRIED_ARRAY
    const Image moved = CopyOfState();
    ResetBehaviourState();
    const Image reset = CopyOfState();
#define CARRIED(type, name, atLoad)                                                                \
    ASSERT_NE(std::memcmp(&moved.name, &AtLoad.name, sizeof name), 0) << #name " was not moved";   \
    EXPECT_EQ(std::memcmp(&reset.name, &AtLoad.name, sizeof name), 0) << #name " was not reset";
#define CARRIED_ARRAY(type, name, cells) CARRIED(type, name, 0)
#include "behaviour/CarriedStateList.h"
#undef CARRIED
#undef CARRIED_ARRAY
}

} // namespace
