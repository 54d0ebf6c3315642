#include "sim/input/Wrap.h"

namespace sim {

namespace {

bool Continues(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The line and where it may break.
class Breaking {
  public:
    Breaking(std::string_view line, const std::vector<std::string_view>& wholes)
        : guarded_(line.size(), false) {
        for (std::string_view whole : wholes)
            for (size_t at = whole.empty() ? line.npos : line.find(whole); at != line.npos;
                 at = line.find(whole, at + whole.size()))
                for (size_t i = at; i < at + whole.size(); ++i)
                    guarded_[i] = true;
    }
    // Whether the line may break at the space at `i` of `rest`, which begins at `offset`
    // of the line: past the line's own indent (`start`), not after a number, which keeps
    // to the word it counts ("14.117 s", "76 outside"), and not inside a whole.
    bool At(std::string_view rest, size_t offset, size_t i, size_t start) const {
        return rest[i] == ' ' && i > start && !(rest[i - 1] >= '0' && rest[i - 1] <= '9') &&
               !guarded_[offset + i];
    }
    bool Guarded(size_t from, size_t to) const {
        for (size_t i = from; i < to; ++i)
            if (guarded_[i])
                return true;
        return false;
    }

  private:
    std::vector<bool> guarded_;
};

} // namespace

size_t Columns(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        n += !Continues(c);
    return n;
}

std::string Wrapped(std::string_view line, size_t indent, size_t width,
                    const std::vector<std::string_view>& wholes, bool cutLong) {
    const Breaking breaking(line, wholes);
    std::string out;
    // Each line goes out without the spaces at its end.
    auto put = [&out](std::string_view lead, std::string_view text) {
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        out.append(lead).append(text) += '\n';
    };
    const std::string margin(indent, ' ');
    std::string_view rest = line;
    bool first = true;
    while (true) {
        const std::string_view lead = first ? std::string_view() : std::string_view(margin);
        const size_t offset = static_cast<size_t>(rest.data() - line.data());
        if (lead.size() + Columns(rest) <= width) {
            put(lead, rest);
            return out;
        }
        // The last break that leaves the line within the width; past a leading run of
        // spaces, so that the line's own indent is kept.
        size_t start = 0;
        while (start < rest.size() && rest[start] == ' ')
            ++start;
        size_t cut = std::string_view::npos, columns = lead.size();
        for (size_t i = 0; i < rest.size() && columns <= width; ++i) {
            if (breaking.At(rest, offset, i, start))
                cut = i;
            columns += !Continues(rest[i]);
        }
        if (cut == std::string_view::npos) {
            // A word longer than the line: whole on a line of its own, or cut at the width.
            cut = start;
            while (cut < rest.size() && !breaking.At(rest, offset, cut, start))
                ++cut;
            if (cutLong && !breaking.Guarded(offset, offset + cut)) {
                size_t end = 0;
                for (size_t n = lead.size(); end < rest.size() && n < width; ++n)
                    for (++end; end < rest.size() && Continues(rest[end]);)
                        ++end;
                cut = end;
            } else if (cut == rest.size()) {
                put(lead, rest);
                return out;
            }
        }
        put(lead, rest.substr(0, cut));
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        if (rest.empty())
            return out;
        first = false;
    }
}

} // namespace sim
