/*
 * Skips the test when the root variable is unset; otherwise Load sets module_ and the shared
 * PluginModule together, and TearDown undoes both.
 */
#include "tests/settings/PreparedFolders.h"

#include "engine/EngineApi.h"
#include "tests/support/TestPaths.h"

#include <windows.h>

#include <cstdlib>

PreparedFolders::PreparedFolders(const char* variable, const char* needs)
    : variable_(variable), needs_(needs) {}

void PreparedFolders::SetUp() {
    const char* root = std::getenv(variable_);
    if (root == nullptr)
        GTEST_SKIP() << "not possible here: these cases need " << needs_;
    root_ = WinPath(root);
}

void PreparedFolders::TearDown() {
    // Cleared before the library is freed, so that PluginModule does not outlast this module; a
    // different value there is left alone.
    if (PluginModule == module_)
        PluginModule = nullptr;
    if (module_ != nullptr)
        FreeLibrary(module_);
}

std::string PreparedFolders::Load(const std::string& name) {
    const std::string dir = root_ + "\\" + name;
    module_ = LoadLibraryA((dir + "\\Zarvok.asi").c_str());
    EXPECT_NE(module_, nullptr) << dir;
    PluginModule = module_;
    return dir;
}
