#include "sim/run/TraceFile.h"

#include <algorithm>
#include <cstddef>

namespace sim {

bool TraceFile::Open(const std::string& path) {
    if (!file_.Open(path))
        return false;
    buffer_.resize(1 << 20);
    used_ = 0;
    return true;
}

// Makes room for `bytes` more in the buffer: what it holds goes to the file first.
void TraceFile::MakeRoom(size_t bytes) {
    if (used_ + bytes <= buffer_.size())
        return;
    Flush();
    if (bytes > buffer_.size())
        buffer_.resize(bytes);
}

void TraceFile::WriteLine(const Event& event) {
    MakeRoom(TraceLineWriter::Room(event));
    used_ = static_cast<size_t>(lines_.Write(event, buffer_.data() + used_) - buffer_.data());
}

void TraceFile::WriteText(std::string_view line) {
    if (!file_.IsOpen())
        return;
    MakeRoom(line.size() + 1);
    std::copy(line.begin(), line.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += line.size();
    buffer_[used_++] = '\n';
}

void TraceFile::Flush() {
    // The block goes to the file in one write.
    if (used_ > 0)
        file_.Write(buffer_.data(), used_);
    used_ = 0;
}

bool TraceFile::Close() {
    Flush();
    return file_.Commit();
}

} // namespace sim
