// Plugin folders that a wrapper script made before the test program started, where
// the program itself cannot make them (folders that even root cannot write, Linux
// symbolic links): the script names their root in an environment variable, and a
// test loads the plugin from one of them. Without the variable the tests report
// themselves as skipped.
#pragma once

#include "engine/EngineInterface.h"

#include <gtest/gtest.h>

#include <string>

class PreparedFolders : public testing::Test {
  protected:
    // `variable` names the root; `needs` says what the tests need, for the skip.
    PreparedFolders(const char* variable, const char* needs);
    void SetUp() override;
    void TearDown() override;
    // Loads the plugin from the folder `name` under the root; returns its path.
    std::string Load(const std::string& name);

  private:
    const char* variable_;
    const char* needs_;
    std::string root_;
    ModuleHandle module_ = nullptr;
};
