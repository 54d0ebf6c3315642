// Paths for tests running under Wine, where the Unix root is drive Z:.
#pragma once

#include <string>

// "/work/build/x" -> "Z:\work\build\x"; a path that already has a drive is kept.
std::string WinPath(const std::string& unixPath);

// Makes a fresh, empty directory under the system's temporary folder and gives it as
// a Windows path ending without a backslash; RemoveTree removes it with its content.
std::string MakeTempDir(const std::string& tag);
void RemoveTree(const std::string& dir);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
