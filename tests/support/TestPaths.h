// Paths for tests running under Wine, where the Unix root is drive Z:.
#pragma once

#include <string>
#include <vector>

// "/work/build/x" -> "Z:\work\build\x"; a path that already has a drive is kept.
std::string WinPath(const std::string& unixPath);

// Makes a fresh, empty directory under the system's temporary folder and gives it as
// a Windows path ending without a backslash; RemoveTree removes it with its content.
std::string MakeTempDir(const std::string& tag);
void RemoveTree(const std::string& dir);

// A file that cannot be read fails the test, so that an output that was never written
// does not read as an empty one; ReadFileBytesIfAny is for a file that may be missing
// (or held open sharing nothing): its bytes, or none.
std::string ReadFileBytes(const std::string& path);
std::string ReadFileBytesIfAny(const std::string& path);
// A file that cannot be written fails the test: what it set up is not there.
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// A narrow path as the wide functions take it, and back; the narrow side is in the
// ANSI code page, which names every path the tests make narrow (they are ASCII).
std::wstring WidePath(const std::string& path);
std::string NarrowPath(const std::wstring& path);

// The same for a path that only the wide functions can name.
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
// The names in the folder, sorted.
std::vector<std::wstring> ListFolder(const std::wstring& dir);

// UTF-8 text as UTF-16, and back, whatever the ANSI code page.
std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
