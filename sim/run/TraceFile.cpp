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

void TraceFile::WriteLine(const Event& event) {
    const size_t room = TraceLineWriter::Room(event);
    if (used_ + room > buffer_.size()) {
        Flush();
        if (room > buffer_.size())
            buffer_.resize(room);
    }
    used_ = static_cast<size_t>(lines_.Write(event, buffer_.data() + used_) - buffer_.data());
}

void TraceFile::WriteText(std::string_view line) {
    if (!file_.IsOpen())
        return;
    if (used_ + line.size() + 1 > buffer_.size()) {
        Flush();
        if (line.size() + 1 > buffer_.size())
            buffer_.resize(line.size() + 1);
    }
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
    if (!file_.IsOpen())
        return !file_.Failed();
    Flush();
    return file_.Commit();
}

} // namespace sim
