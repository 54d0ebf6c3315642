// The state writer in folders that even root cannot write (made so by run-locked.sh):
// it reports that the state was not stored, and the folder keeps every byte.
#include "tests/settings/PreparedFolders.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Made unwritable with `chattr +i` by run-locked.sh (root ignores permission bits):
//   dir/        immutable folder holding Zarvok.asi and Zarvok.ini
//   empty-dir/  immutable folder holding only Zarvok.asi
//   file/       writable folder whose Zarvok.ini is immutable
class LockedFolders : public PreparedFolders {
  protected:
    LockedFolders()
        : PreparedFolders("ZARVOK_LOCKED_ROOT", "run-locked.sh and a file system "
                                                "with chattr +i") {}
};

} // namespace

TEST_F(LockedFolders, UnwritablePluginFolder) {
    const std::string dir = Load("dir");
    ExpectRefusedAndUntouched(dir);
    EXPECT_EQ(ReadState(dir + "\\Zarvok.ini"), 0);
}

TEST_F(LockedFolders, UnwritablePluginFolderWithoutFile) {
    const std::string dir = Load("empty-dir");
    ExpectRefusedAndUntouched(dir);
    EXPECT_FALSE(FileExists(dir + "\\Zarvok.ini"));
}

// The temporary file is written, then the replace fails: it must be removed.
TEST_F(LockedFolders, UnwritableFile) {
    const std::string dir = Load("file");
    ExpectRefusedAndUntouched(dir);
    EXPECT_EQ(ReadState(dir + "\\Zarvok.ini"), 0);
}
