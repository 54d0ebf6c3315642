// A fixture for whole passes of the control loop: the simulated world as the
// engine, a plugin folder whose Zarvok.ini the settings code reads and writes,
// and this thread's keyboard state.
#pragma once

#include "behaviour/ControlLoop.h"
#include "sim/world/World.h"
#include "tests/behaviour/BehaviourTestSupport.h"
#include "tests/support/InProcessEngine.h"
#include "tests/support/PluginFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// GetKeyState reads the calling thread's state, which SetKeyboardState sets.
inline void SetKeys(std::initializer_list<uint8_t> down, uint8_t bits = 0x80) {
    BYTE keys[256] = {};
    for (uint8_t key : down)
        keys[key] = bits;
    SetKeyboardState(keys);
}

class LoopTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetBehaviourState();
        player = world.AddPlayer("Player", 0x14, {0, 0, 0}).handle;
        sim::InstallInProcessEngine(world);
        SetKeys({});
    }
    void TearDown() override {
        SetKeys({});
        EXPECT_EQ(world.ErrorCount(), 0u) << "the plugin misused the engine";
        EXPECT_TRUE(world.LiveStrings().empty()) << "a host string outlived its call";
    }

    void WriteIni(const std::string& text) { WriteFileBytes(folder.iniPath, text); }
    void WriteState(int32_t state) {
        WriteIni("[main]\r\nstate= " + std::to_string(state) + "\r\nkey=65\r\n");
    }
    // What the profile reader sees now; 0 also when the file cannot be read.
    int32_t FileState() const {
        return static_cast<int32_t>(
            GetPrivateProfileIntA("main", "state", 0, folder.iniPath.c_str()));
    }

    // Runs one pass and gives back what happened in it.
    std::vector<const sim::Event*> Pass() {
        const uint64_t before = world.passes;
        ControlPass();
        EXPECT_EQ(world.passes, before + 1) << "a pass ends with one 0 ms wait";
        return PassEvents(world, before);
    }

    PluginFolder folder{"behaviour"};
    sim::World world;
    uint32_t player = 0;
};
