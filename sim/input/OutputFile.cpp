/*
 * Writes each output under a temporary name and renames it once complete. An OutputFile goes
 * through Open, Write and Commit; the first failed write stays in error_, stops later writes and
 * makes Commit discard the file. A caller can therefore ignore what Write returns and judge by
 * Commit, as WriteWholeFile does. OutputFileBuffer feeds the same Write from a std::ostream, which
 * WriteStreamed hands to its callback.
 */
#include "sim/input/OutputFile.h"

#include "sim/input/FilePath.h"

#include <windows.h>

#include <string>

namespace sim {

std::string SystemReason(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    // The system allocated this buffer, so it is freed here once copied; after a failure text is
    // still null, which LocalFree accepts.
    LocalFree(text);
    // One line: the message's own line ends go.
    for (wchar_t& c : words)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    while (!words.empty() && words.back() == L' ')
        words.pop_back();
    const std::string code = "(error " + std::to_string(error) + ")";
    return words.empty() ? code : Utf8Path(words) + " " + code;
}

bool OutputFile::Open(const std::string& path) {
    // This must come before path_ changes, because Discard finds the old temporary file through
    // it.
    Discard();
    path_ = path;
    error_ = 0;
    HANDLE file = CreateFileW(WidePath(PartName(path)).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The invalid handle is never stored, so null alone means not open.
    if (file == INVALID_HANDLE_VALUE) {
        error_ = GetLastError();
        return false;
    }
    handle_ = file;
    return true;
}

bool OutputFile::Write(const char* data, size_t size) {
    if (handle_ == nullptr || error_ != 0)
        return false;
    // A write that comes short is asked again for the rest, which then says why.
    while (size > 0) {
        // WriteFile counts in 32 bits, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle_, data, chunk, &written, nullptr)) {
            error_ = GetLastError();
            return false;
        }
        if (written == 0) {
            // Nothing written, and no error named: the device took no more.
            error_ = ERROR_WRITE_FAULT;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool OutputFile::Commit() {
    if (handle_ == nullptr)
        return error_ == 0;
    if (error_ != 0) {
        Discard();
        return false;
    }
    // The file is closed first because it was opened without delete sharing, which would block the
    // rename.
    const BOOL closed = CloseHandle(handle_);
    handle_ = nullptr;
    if (!closed || !MoveFileExW(WidePath(PartName(path_)).c_str(), WidePath(path_).c_str(),
                                MOVEFILE_REPLACE_EXISTING)) {
        error_ = GetLastError();
        DeleteFileW(WidePath(PartName(path_)).c_str());
        return false;
    }
    return true;
}

// Leaves error_ alone, so Commit can discard the file and its caller still read the reason.
void OutputFile::Discard() {
    if (handle_ == nullptr)
        return;
    CloseHandle(handle_);
    handle_ = nullptr;
    DeleteFileW(WidePath(PartName(path_)).c_str());
}

OutputFileBuffer::int_type OutputFileBuffer::overflow(int_type c) {
    if (!Drain())
        return traits_type::eof();
    // Draining has made room for c; an eof argument asks only for the drain and still reports
    // success.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

bool OutputFileBuffer::Drain() {
    const size_t used = static_cast<size_t>(pptr() - pbase());
    // The used count is taken before this resets the pointers; the buffer restarts empty even if
    // the write then fails.
    setp(buffer_, buffer_ + Size);
    return used == 0 || file_.Write(buffer_, used);
}

unsigned long WriteStreamed(const std::string& path,
                            const std::function<void(std::ostream&)>& write) {
    OutputFile file;
    if (!file.Open(path))
        return file.Error();
    {
        // This scope ends before Commit because the buffer's destructor drains once more, and
        // Write refuses bytes after the file is closed.
        OutputFileBuffer buffer(file);
        std::ostream out(&buffer);
        write(out);
        out.flush();
    }
    return file.Commit() ? 0 : file.Error();
}

unsigned long WriteWholeFile(const std::string& path, std::string_view bytes) {
    OutputFile file;
    if (!file.Open(path))
        return file.Error();
    file.Write(bytes.data(), bytes.size());
    return file.Commit() ? 0 : file.Error();
}

} // namespace sim
