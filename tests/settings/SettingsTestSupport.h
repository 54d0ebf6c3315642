// Shared pieces of the settings tests: what the real profile reader sees in a
// file, what a folder holds, and a current directory that must stay clean.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// GetPrivateProfileIntA of "state" in "main", with a default no test writes; for a
// path that only the wide functions can name, GetPrivateProfileIntW.
constexpr int32_t NoState = -12345;
int32_t ReadState(const std::string& iniPath);
int32_t ReadState(const std::wstring& iniPath);

// Every key's value as the profile reader gives it, by "section\nkey" in lower
// case, except the "state" of "main".
std::map<std::string, std::string> OtherKeys(const std::string& iniPath);

// The names in a folder, sorted (for a folder only the wide functions can name, see
// tests/support/TestPaths.h).
std::vector<std::string> ListFolder(const std::string& dir);

// What a file or folder is, as Win32 sees it through any link: its attributes, last
// write time and bytes (a folder's names). Look gives that of each entry of a folder,
// sorted by name; after a press that must change nothing, both give the same again.
std::string Describe(const std::string& path);
std::vector<std::string> Look(const std::string& dir);

// A press of the writer (to state 1) that must be refused: it returns 0 and the
// folder's entries stay as they were.
void ExpectRefusedAndUntouched(const std::string& dir);

// Which file a name leads to, through any link: its volume and file index, and how
// many names it has; "" when the name leads to no file (none there, or a dangling
// link). Two names that give the same lead to one file, so a link that a copy
// replaced shows.
std::string FileIdentity(const std::string& path);

// The name of the writer's temporary file `index` (0 is the first it tries).
std::string TemporaryFileName(uint32_t index);

// Bytes with line ends and unprintable bytes shown, for failure messages.
std::string Shown(const std::string& bytes);

// The lines of a text, each with its line end (CR LF, CR or LF) if it has one.
std::vector<std::string> LinesWithEnds(const std::string& text);

// A fresh current directory for the test's span, as a game started from another
// folder has; at the end it must not hold a "Zarvok.ini".
class CurrentDirectoryElsewhere {
  public:
    CurrentDirectoryElsewhere();
    ~CurrentDirectoryElsewhere();
    CurrentDirectoryElsewhere(const CurrentDirectoryElsewhere&) = delete;
    CurrentDirectoryElsewhere& operator=(const CurrentDirectoryElsewhere&) = delete;
    const std::string dir;

  private:
    std::string previous_;
};
