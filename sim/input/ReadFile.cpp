#include "sim/input/ReadFile.h"

#include "sim/input/FilePath.h"
#include "sim/input/OutputFile.h"

#include <windows.h>

#include <string>
#include <vector>

namespace sim {

static_assert(FileTooLarge == ERROR_FILE_TOO_LARGE, "the system's code");

namespace {

// The parts of the path that name folders, as the path gives them: "a", "a/b" for "a/b/c".
std::vector<std::string> Folders(const std::string& path) {
    std::vector<std::string> folders;
    for (size_t at = path.find_first_of("\\/", 1); at != std::string::npos;
         at = path.find_first_of("\\/", at + 1))
        if (path[at - 1] != '\\' && path[at - 1] != '/' && path[at - 1] != ':')
            folders.push_back(path.substr(0, at));
    return folders;
}

// Reads the file block by block, each handed to `each` until it returns false. Returns 0,
// or the system's error code.
unsigned long ReadBlocks(const std::string& path, size_t blockBytes,
                         const std::function<bool(std::string_view block)>& each) {
    HANDLE file =
        CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    unsigned long error = 0;
    std::vector<char> block(blockBytes);
    for (DWORD n = 0;;) {
        if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &n, nullptr)) {
            error = GetLastError();
            break;
        }
        if (n == 0 || !each(std::string_view(block.data(), n)))
            break;
    }
    CloseHandle(file);
    return error;
}

} // namespace

unsigned long ReadWholeFile(const std::string& path, size_t limit, std::string& bytes) {
    bytes.clear();
    bool tooLarge = false;
    const unsigned long error = ReadBlocks(path, 1 << 16, [&](std::string_view block) {
        tooLarge = block.size() > limit - bytes.size();
        bytes.append(block.substr(0, limit - bytes.size()));
        return !tooLarge;
    });
    return error != 0 ? error : tooLarge ? FileTooLarge : 0;
}

unsigned long ReadLines(const std::string& path,
                        const std::function<bool(std::string_view line, bool whole)>& each) {
    std::string pending; // the start of a line that the block before did not end
    bool going = true;
    const unsigned long error = ReadBlocks(path, 1 << 20, [&](std::string_view rest) {
        for (size_t end; going && (end = rest.find('\n')) != rest.npos;
             rest.remove_prefix(end + 1)) {
            if (pending.empty())
                going = each(rest.substr(0, end), true);
            else {
                pending.append(rest.substr(0, end));
                going = each(pending, true);
                pending.clear();
            }
        }
        if (going)
            pending.append(rest);
        return going;
    });
    if (error == 0 && going && !pending.empty())
        each(pending, false);
    return error;
}

std::string PathReason(const std::string& path, unsigned long error) {
    const std::string system = SystemReason(error);
    // What is in the way: a part of the path that is a file, or the first that is not there.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_DIRECTORY || error == ERROR_ALREADY_EXISTS)
        for (const std::string& folder : Folders(path)) {
            const DWORD attributes = GetFileAttributesW(WidePath(folder).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return "there is no folder " + folder + "; " + system;
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return folder + " is a file, where a folder must be; " + system;
        }
    return system;
}

} // namespace sim
