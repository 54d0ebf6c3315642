// RewriteState on any file, state and lead-byte table, held to what it promises:
// the output fits its buffer or is 0, never 0 with StateRewriteRoom to spare, and an
// output that fits exactly is kept; the reader sees the new state and every other
// entry as before; no byte outside the state's line goes, and added lines end as
// the file's first line does; rewriting the result to the same state, or off and on
// again, gives the same bytes. Buffers are exactly as large as promised, so that
// AddressSanitizer sees a byte written past one.
#include "settings/StateRewrite.h"
#include "tests/fuzz/ReaderView.h"
#include "tests/fuzz/RewriteInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using fuzz::Chars;

struct Case {
    const fuzz::RewriteInput& input;
    std::string after;
};

[[noreturn]] void Fail(const Case& c, const std::string& what) {
    std::fprintf(stderr, "RewriteState(state %d) %s\n  before: \"%s\"\n  after:  \"%s\"\n",
                 static_cast<int>(c.input.state), what.c_str(),
                 fuzz::ShownBytes(c.input.file).c_str(), fuzz::ShownBytes(c.after).c_str());
    std::abort();
}

// The rewrite of `file` into a buffer of exactly outSize bytes; "" for a 0 returned.
std::string Rewrite(const std::string& file, int32_t state, const LeadByteTable& leadBytes,
                    uint32_t outSize, uint32_t& returned) {
    std::unique_ptr<char[]> in(new char[file.size()]);
    std::copy(file.begin(), file.end(), in.get());
    std::unique_ptr<char[]> out(new char[outSize]);
    returned = RewriteState(in.get(), static_cast<uint32_t>(file.size()), state, leadBytes,
                            out.get(), outSize);
    return std::string(out.get(), returned <= outSize ? returned : 0);
}

std::string Rewrite(const std::string& file, int32_t state, const LeadByteTable& leadBytes) {
    uint32_t returned = 0;
    return Rewrite(file, state, leadBytes, static_cast<uint32_t>(file.size()) + StateRewriteRoom,
                   returned);
}

void CheckFit(Case& c) {
    const fuzz::RewriteInput& in = c.input;
    const uint32_t room = static_cast<uint32_t>(in.file.size()) + StateRewriteRoom;
    uint32_t size = 0;
    c.after = Rewrite(in.file, in.state, in.leadBytes, room, size);
    if (size == 0 || size > room)
        Fail(c, "returned " + std::to_string(size) + " with room for " + std::to_string(room));
    uint32_t exact = 0;
    if (Rewrite(in.file, in.state, in.leadBytes, size, exact) != c.after || exact != size)
        Fail(c, "lost or changed an output that fits its buffer exactly");
    uint32_t shortOf = 0;
    Rewrite(in.file, in.state, in.leadBytes, size - 1, shortOf);
    if (shortOf != 0)
        Fail(c, "returned " + std::to_string(shortOf) + " for an output one byte too large");
}

// The file as the reader is to see it after the rewrite but for the state entry. A
// state line that runs on, for the reader, past a lead byte whose second byte is a
// line end is replaced only as far as that line end, which then ends the line for
// the reader too: the lead byte goes with the old value. A last lone lead byte takes
// the line end added after it as its second byte.
std::string ExpectedBefore(const fuzz::View& was, const fuzz::RewriteInput& in) {
    std::string bytes = in.file;
    const fuzz::Text& t = was.text;
    if (t.encoding != fuzz::Encoding::Ansi)
        return bytes;
    if (was.state >= 0) {
        const fuzz::Entry& e =
            was.sections[static_cast<size_t>(was.main)].entries[static_cast<size_t>(was.state)];
        for (size_t i = e.start; i < e.stop; ++i)
            if (t.codes[i] > 0xFF && ((t.codes[i] & 0xFF) == '\r' || (t.codes[i] & 0xFF) == '\n'))
                return bytes.erase(t.offsets[i], 1);
        return bytes;
    }
    const bool atEnd =
        was.main < 0 || was.sections[static_cast<size_t>(was.main)].afterHeader == t.codes.size();
    const uint32_t last = t.codes.empty() ? '\n' : t.codes.back();
    if (atEnd && last <= 0xFF && in.leadBytes[last] && last != '\r' && last != '\n')
        bytes += fuzz::FirstLineEnd(t);
    return bytes;
}

bool SameEntries(const fuzz::Section& a, const fuzz::Section& b) {
    return a.header == b.header && a.name == b.name && a.entries.size() == b.entries.size() &&
           std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(),
                      [](const fuzz::Entry& x, const fuzz::Entry& y) {
                          return x.name == y.name && x.hasEquals == y.hasEquals &&
                                 x.value == y.value;
                      });
}

void CheckReaderView(const Case& c, const fuzz::View& was, const std::string& expectedBytes) {
    const fuzz::RewriteInput& in = c.input;
    fuzz::View expected = fuzz::Read(expectedBytes, in.leadBytes);
    const std::string entryText = "state= " + std::to_string(in.state);
    fuzz::Entry entry;
    entry.name = fuzz::ToChars("state");
    entry.hasEquals = true;
    entry.value = fuzz::ToChars(std::to_string(in.state));
    int main = expected.main, state = 0;
    if (main < 0) {
        fuzz::Section section;
        section.header = true;
        section.name = fuzz::ToChars("main");
        expected.sections.push_back(section);
        main = static_cast<int>(expected.sections.size()) - 1;
    }
    std::vector<fuzz::Entry>& entries = expected.sections[static_cast<size_t>(main)].entries;
    if (expected.state >= 0)
        entries[static_cast<size_t>(state = expected.state)] = entry;
    else
        entries.insert(entries.begin(), entry);

    const fuzz::View now = fuzz::Read(c.after, in.leadBytes);
    if (now.main != main || now.state != state)
        Fail(c, "leaves the reader another first [main] or first state entry");
    const fuzz::Entry& written =
        now.sections[static_cast<size_t>(main)].entries[static_cast<size_t>(state)];
    if (written.line != fuzz::ToChars(entryText))
        Fail(c, "wrote the state line \"" + fuzz::Shown(written.line) + "\"");
    if (now.sections.size() != expected.sections.size())
        Fail(c, "changed the sections the reader sees");
    for (size_t s = 0; s < now.sections.size(); ++s)
        if (!SameEntries(now.sections[s], expected.sections[s]))
            Fail(c, "changed what the reader sees in section \"" +
                        fuzz::Shown(now.sections[s].name) + "\"");
    if (was.text.encoding != now.text.encoding ||
        c.after.compare(0, was.text.markSize, in.file, 0, was.text.markSize) != 0)
        Fail(c, "changed the byte-order mark");
    const bool utf16 = was.text.encoding == fuzz::Encoding::Utf16Little ||
                       was.text.encoding == fuzz::Encoding::Utf16Big;
    if (utf16 && in.file.size() % 2 == 1 &&
        (c.after.size() % 2 == 0 || c.after.back() != in.file.back()))
        Fail(c, "did not keep the odd last byte of a UTF-16 file last");
}

// The characters that the rewrite took out and put in, found as what lies between the
// longest common start and end: what went must lie in the old state line, and what
// came may hold only the entry, "[main]" and line ends of the file's kind.
void CheckConfined(const Case& c, const fuzz::View& was, const std::string& expectedBytes) {
    const fuzz::View expected = fuzz::Read(expectedBytes, c.input.leadBytes);
    const fuzz::Text after = fuzz::Decode(c.after, c.input.leadBytes);
    const Chars& a = expected.text.codes;
    const Chars& b = after.codes;
    size_t head = 0, tail = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const Chars came(b.begin() + static_cast<std::ptrdiff_t>(head),
                     b.end() - static_cast<std::ptrdiff_t>(tail));
    const std::string allowed =
        was.state >= 0 ? "state= -0123456789" : "[main]state= -0123456789\r\n";
    for (const uint32_t ch : came)
        if (ch > 0x7F || allowed.find(static_cast<char>(ch)) == std::string::npos)
            Fail(c, "put in \"" + fuzz::Shown(came) + "\"");
    if (was.state >= 0) {
        const fuzz::Entry& e = expected.sections[static_cast<size_t>(expected.main)]
                                   .entries[static_cast<size_t>(expected.state)];
        const bool changed = head + tail != a.size() || !came.empty();
        if (changed && (head < e.start || a.size() - tail > e.stop))
            Fail(c, "changed characters outside the state line");
        return;
    }
    if (head + tail != a.size())
        Fail(c, "took characters out where it only had to add lines");
    const std::string end = fuzz::FirstLineEnd(was.text);
    const auto crs = std::count(came.begin(), came.end(), uint32_t{'\r'});
    const auto lfs = std::count(came.begin(), came.end(), uint32_t{'\n'});
    if ((end == "\r\n" && crs != lfs) || (end == "\n" && crs != 0) || (end == "\r" && lfs != 0))
        Fail(c, "added lines that end otherwise than the file's first line");
}

void CheckStable(const Case& c) {
    const fuzz::RewriteInput& in = c.input;
    if (Rewrite(c.after, in.state, in.leadBytes) != c.after)
        Fail(c, "changes its own output when rewriting it to the same state");
    const int32_t other = in.state == 1 ? 0 : 1;
    const std::string toggled = Rewrite(c.after, other, in.leadBytes);
    if (Rewrite(toggled, in.state, in.leadBytes) != c.after)
        Fail(c, "does not come back to its output when toggled to " + std::to_string(other) +
                    " and back: \"" + fuzz::ShownBytes(toggled) + "\" between");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RewriteInput input;
    if (!fuzz::ReadInput(data, size, input))
        return 0;
    Case c{input, {}};
    CheckFit(c);
    const fuzz::View was = fuzz::Read(input.file, input.leadBytes);
    const std::string expectedBytes = ExpectedBefore(was, input);
    CheckReaderView(c, was, expectedBytes);
    CheckConfined(c, was, expectedBytes);
    CheckStable(c);
    return 0;
}
