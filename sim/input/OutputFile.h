// Files the simulator writes, each whole under its name or not there at all. The bytes
// go to a temporary name beside it (NAME.part), every write is checked, and the file
// takes its name only once complete: a full disk or an I/O error leaves no file cut
// short where a reader would take it for the whole. A failure keeps the system's error
// code, which SystemReason puts in words.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace sim {

// The temporary name of a file being written: a run removes any it finds of its outputs.
inline std::string PartName(const std::string& path) {
    return path + ".part";
}

// The system's words for an error code, in one line, and the code: "There is not
// enough space on the disk. (error 112)".
std::string SystemReason(unsigned long error);

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file not committed is removed.
    ~OutputFile() { Discard(); }

    // Makes the temporary file, replacing a leftover one; false when it cannot (Error).
    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ != nullptr; }
    // Writes all the bytes or fails; once a write has failed, nothing more is written.
    bool Write(const char* data, size_t size);
    // Closes the file and gives it its name, replacing a file of that name; false when it
    // cannot, and then no file is left, under either name. A file that is not open has
    // nothing to name: false only when its opening or a write failed.
    bool Commit();
    // Closes and removes the temporary file.
    void Discard();

    bool Failed() const { return error_ != 0; }
    unsigned long Error() const { return error_; }
    const std::string& Path() const { return path_; }

  private:
    void* handle_ = nullptr;
    std::string path_;
    unsigned long error_ = 0;
};

// A stream into an OutputFile, for the writers that take a std::ostream.
class OutputFileBuffer : public std::streambuf {
  public:
    explicit OutputFileBuffer(OutputFile& file) : file_(file) { setp(buffer_, buffer_ + Size); }
    ~OutputFileBuffer() override { sync(); }

  protected:
    int_type overflow(int_type c) override;
    int sync() override { return Drain() ? 0 : -1; }

  private:
    bool Drain();

    static constexpr size_t Size = 1 << 16;
    OutputFile& file_;
    char buffer_[Size];
};

// Writes the whole file by `write`, which streams its bytes. Returns 0 when the file
// stands complete under its name, else the system's error code (and no file is left).
unsigned long WriteStreamed(const std::string& path,
                            const std::function<void(std::ostream&)>& write);
unsigned long WriteWholeFile(const std::string& path, std::string_view bytes);

} // namespace sim
