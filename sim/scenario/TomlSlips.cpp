/*
 * Guesses the slip behind a TOML parse error from the text around the place where toml++ gave up.
 * TomlHint turns the line and column into a byte offset and runs a small lexer up to it, which
 * reports no errors and just tracks strings, comments and brackets. The state it ends in picks the
 * hint: an open string, an open table header, or else the characters around the offset. The lexer
 * must have run before its public fields mean anything, and an empty hint says that no pattern
 * matched.
 */
#include "sim/scenario/TomlSlips.h"

#include "sim/input/Echo.h"

#include <vector>

namespace sim {

namespace {

struct Place {
    int line = 1, column = 1;
};

std::string Where(const Place& p) {
    return std::to_string(p.line) + ":" + std::to_string(p.column);
}

bool WordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool Letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}
bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// The byte offset of a line and column as toml++ counts them (columns in characters);
// past the text: its end.
size_t OffsetOf(std::string_view text, int line, int column) {
    size_t i = 0;
    for (int l = 1; l < line && i < text.size(); ++i)
        l += text[i] == '\n';
    // One step passes a lead byte and then its UTF-8 continuation bytes (10xxxxxx): in "é=1",
    // column 2 is offset 2. A column past the line's end stops at the newline.
    for (int c = 1; c < column && i < text.size() && text[i] != '\n'; ++c)
        for (++i; i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;)
            ++i;
    return i;
}

// Reads the text as far as the place of the error: which string, if any, is still
// open there, and which brackets.
class Lexer {
  public:
    enum class In { Nothing, Basic, Literal, MultiBasic, MultiLiteral, Comment };
    struct Open {
        char bracket; // '[' or '{'
        Place at;
        bool header = false, doubled = false; // a [table] or [[array of tables]] header
    };

    explicit Lexer(std::string_view text) : text_(text) {}

    // The character at `end` is not read, though a step over an escape or a triple quote may pass
    // it.
    void Run(size_t end) {
        while (i_ < end && i_ < text_.size())
            Step();
    }

    In in = In::Nothing;
    // Meaningful only while `in` is one of the string states; closing a string does not clear it.
    Place stringAt;
    std::vector<Open> open;

  private:
    // Past the end this gives a zero, so looking ahead needs no bounds check.
    char At(size_t k) const { return k < text_.size() ? text_[k] : '\0'; }
    bool Triple(char quote) const { return At(i_ + 1) == quote && At(i_ + 2) == quote; }

    // Counts n in bytes, but raises the column only for bytes that begin a character, so that
    // places agree with toml++'s.
    void Advance(size_t n = 1) {
        for (; n > 0 && i_ < text_.size(); --n, ++i_) {
            if (text_[i_] == '\n') {
                ++place_.line;
                place_.column = 1;
            } else if ((static_cast<unsigned char>(text_[i_]) & 0xC0) != 0x80)
                ++place_.column;
        }
    }

    void InString(char c) {
        const bool basic = in == In::Basic || in == In::MultiBasic;
        const bool multi = in == In::MultiBasic || in == In::MultiLiteral;
        const char quote = basic ? '"' : '\'';
        // The escaped character is skipped along with the backslash, so \" does not close the
        // string. In a literal string a backslash is plain text.
        if (c == '\\' && basic)
            return Advance(2);
        // When the error is at this newline itself, Run stops before it and the string still
        // counts as open.
        if (c == '\n' && !multi)
            in = In::Nothing; // left open: toml++ stops here
        else if (c == quote && (!multi || Triple(quote))) {
            in = In::Nothing;
            return Advance(multi ? 3 : 1);
        }
        Advance();
    }

    void Step() {
        const char c = text_[i_];
        if (in == In::Comment) {
            in = c == '\n' ? In::Nothing : In::Comment;
        } else if (in != In::Nothing) {
            return InString(c);
        } else if (c == '#') {
            in = In::Comment;
        } else if (c == '"' || c == '\'') {
            // An empty string "" is not taken for a triple quote, as its third character is no
            // quote: it opens here and closes at the next step.
            const bool multi = Triple(c);
            in = c == '"' ? (multi ? In::MultiBasic : In::Basic)
                          : (multi ? In::MultiLiteral : In::Literal);
            stringAt = place_;
            lineStart_ = false;
            return Advance(multi ? 3 : 1);
        } else if (c == '[' && !open.empty() && open.back().header && text_[i_ - 1] == '[') {
            // An open header means a character was already read, so looking one back stays within
            // the text.
            open.back().doubled = true;
        } else if (c == '[' || c == '{') {
            // Only a [ that comes first on its line, with nothing open, begins a header. After an
            // unclosed "a = [1," a line "[b]" counts as a nested array, which keeps the outer one
            // on the stack for the hint.
            open.push_back({c, place_, c == '[' && open.empty() && lineStart_});
        } else if (c == ']' && !open.empty() && open.back().header) {
            // A doubled header needs ]] to close: "[[a]" stays open and so leads to HeaderHint.
            if (!open.back().doubled || At(i_ + 1) == ']') {
                open.pop_back();
                return Advance(At(i_ + 1) == ']' ? 2 : 1);
            }
        } else if ((c == ']' || c == '}') && !open.empty() &&
                   open.back().bracket == (c == ']' ? '[' : '{')) {
            // A closing bracket of the wrong kind is passed over and leaves the open one in place.
            open.pop_back();
        }
        // Blanks and carriage returns keep the line start, so an indented header is still
        // recognised.
        if (c == '\n')
            lineStart_ = true;
        else if (!Blank(c) && c != '\r')
            lineStart_ = false;
        Advance();
    }

    std::string_view text_;
    size_t i_ = 0;
    Place place_;
    bool lineStart_ = true;
};

// Whether the single-line string open at `at` closes before its line ends.
bool ClosesOnItsLine(std::string_view text, size_t at, char quote) {
    for (size_t i = at; i < text.size() && text[i] != '\n'; ++i) {
        if (text[i] == '\\' && quote == '"')
            ++i;
        else if (text[i] == quote)
            return true;
    }
    return false;
}

std::string StringHint(const Lexer& lx, std::string_view text, size_t at) {
    const bool basic = lx.in == Lexer::In::Basic || lx.in == Lexer::In::MultiBasic;
    if (lx.in == Lexer::In::MultiBasic || lx.in == Lexer::In::MultiLiteral) {
        const std::string quotes = basic ? "\"\"\"" : "'''";
        return "the " + quotes + " string that begins at " + Where(lx.stringAt) +
               " needs a closing " + quotes;
    }
    const char quote = basic ? '"' : '\'';
    // Tested before the backslash: that hint is given only when a closing quote follows on the
    // line.
    if (!ClosesOnItsLine(text, at, quote))
        return "the string that begins at " + Where(lx.stringAt) + " needs its closing " + quote +
               " on the same line";
    // The error may stand on the backslash or on the character after it; both count.
    if (basic && (text[at] == '\\' || (at > 0 && text[at - 1] == '\\')))
        return "in \"...\" a backslash begins an escape: write a Windows path as 'C:\\games' or "
               "\"C:\\\\games\"";
    return {};
}

std::string HeaderHint(std::string_view text, size_t at) {
    size_t begin = at;
    while (begin > 0 && text[begin - 1] != '\n')
        --begin;
    // Only the text before the error is used. For "[[actor]" the name is cut at the ] to "actor",
    // and the hint shows [[actor]].
    std::string_view line = text.substr(begin, at - begin);
    while (!line.empty() && Blank(line.front()))
        line.remove_prefix(1);
    const size_t brackets = line.rfind("[[", 0) == 0 ? 2 : 1;
    std::string_view name = line.substr(std::min(line.size(), brackets));
    name = name.substr(0, name.find_first_of("]#"));
    while (!name.empty() && (Blank(name.back()) || name.back() == '\r'))
        name.remove_suffix(1);
    std::string hint = "a table's header closes on its line with as many ] as it opens";
    if (!name.empty())
        hint += ": " + std::string(brackets, '[') + Echo(name, 40) + std::string(brackets, ']');
    return hint;
}

std::string BracketHint(const Lexer::Open& open) {
    return open.bracket == '['
               ? "the array that begins at " + Where(open.at) + " needs its closing ]"
               : "the inline table that begins at " + Where(open.at) +
                     " needs its closing } on the same line";
}

// A slip at a word or a mark: a bare word, a unit after a number, a key line where
// the array of an earlier line is still open.
std::string WordHint(const Lexer& lx, std::string_view text, size_t at, int line) {
    const char c = at < text.size() ? text[at] : '\0';
    size_t lineBegin = at;
    while (lineBegin > 0 && text[lineBegin - 1] != '\n')
        --lineBegin;
    // The word is widened both ways from the error, so an error in its middle still yields all of
    // it.
    size_t ws = at, we = at;
    while (ws > lineBegin && WordChar(text[ws - 1]))
        --ws;
    while (we < text.size() && WordChar(text[we]))
        ++we;
    size_t p = ws;
    while (p > lineBegin && Blank(text[p - 1]))
        --p;
    // The last character before the word that is not blank; zero when the word comes first on its
    // line.
    const char before = p > lineBegin ? text[p - 1] : '\0';
    size_t after = we;
    while (after < text.size() && Blank(text[after]))
        ++after;
    const bool word = we > ws && Letter(text[ws]);
    // A line that begins a key or a header, where a value is wanted.
    const bool keyLine = p == lineBegin && ((word && after < text.size() && text[after] == '=') ||
                                            (ws == we && c == '['));
    const Lexer::Open* open = lx.open.empty() ? nullptr : &lx.open.back();
    // Must come before the bare-word test. With "a = [1, 2" and "b = 3" on the next line, b stands
    // where the array wants a value and would be called text without quotes.
    if (open != nullptr && open->at.line < line && keyLine)
        return BracketHint(*open);
    // Looks back from the error itself, not from the word's start: in "60s" the word begins at the
    // 6, but the character before the s is the digit that matters.
    size_t q = at;
    while (q > lineBegin && Blank(text[q - 1]))
        --q;
    if ((Letter(c) || c == '%') && q > lineBegin && Digit(text[q - 1]))
        return "a number is written alone, with no unit or % after it";
    if (c == ':' && q > lineBegin && WordChar(text[q - 1]))
        return "a key and its value are joined by =, as in duration = 60";
    // A value is wanted after these, and at the start of a line inside an array.
    const bool value = before == '=' || before == ',' || before == '[' || before == '{' ||
                       (before == '\0' && open != nullptr && open->bracket == '[');
    if (word && value)
        return "text goes in quotes: \"" +
               std::string(text.substr(ws, std::min<size_t>(we - ws, 40))) +
               "\"; only true, false, inf and nan stand bare";
    // Here the line or the text ends, or a comment begins, with a bracket still open.
    if (open != nullptr && (c == '\0' || c == '\n' || c == '\r' || c == '#'))
        return BracketHint(*open);
    return {};
}

} // namespace

std::string TomlHint(std::string_view text, int line, int column) {
    const size_t at = OffsetOf(text, line, column);
    Lexer lx(text);
    lx.Run(at);
    if (lx.in != Lexer::In::Nothing && lx.in != Lexer::In::Comment)
        return StringHint(lx, text, at);
    // A comment is no string, so "[a # note" still comes here with its header open, and HeaderHint
    // cuts the name at the #.
    if (!lx.open.empty() && lx.open.back().header)
        return HeaderHint(text, at);
    return WordHint(lx, text, at, line);
}

} // namespace sim
