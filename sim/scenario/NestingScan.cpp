#include "sim/scenario/NestingScan.h"

#include <vector>

namespace sim {

namespace {

class Scanner {
  public:
    Scanner(std::string_view text, int limit) : text_(text), limit_(limit) {}

    TextPlace Run() {
        while (i_ < text_.size() && place_.line == 0)
            Step();
        return place_;
    }

  private:
    // An open array or inline table, and how deep it stands.
    struct Open {
        bool table;
        int depth;
    };

    char At(size_t k) const { return k < text_.size() ? text_[k] : '\0'; }

    void Advance() {
        if (text_[i_] == '\n') {
            ++line_;
            column_ = 1;
        } else if ((static_cast<unsigned char>(text_[i_]) & 0xC0) != 0x80)
            ++column_; // columns count characters, as the TOML reader's do
        ++i_;
    }

    void Check(int depth) {
        if (depth > limit_ && place_.line == 0)
            place_ = {line_, column_};
    }

    // Skips a string from its first quote to past its last, escapes and all.
    void SkipString() {
        const char quote = text_[i_];
        const bool multi = At(i_ + 1) == quote && At(i_ + 2) == quote;
        for (int k = multi ? 3 : 1; k > 0; --k)
            Advance();
        while (i_ < text_.size()) {
            if (text_[i_] == '\\' && quote == '"') {
                Advance();
                if (i_ < text_.size())
                    Advance();
                continue;
            }
            if (text_[i_] == '\n' && !multi)
                return;
            if (text_[i_] == quote && (!multi || (At(i_ + 1) == quote && At(i_ + 2) == quote))) {
                for (int k = multi ? 3 : 1; k > 0; --k)
                    Advance();
                return;
            }
            Advance();
        }
    }

    // Returns the depth that a key of `parts` parts reaches where it stands.
    int KeyBase() const { return open_.empty() ? header_ : open_.back().depth; }

    void OpenBracket(bool table) {
        const int depth = !open_.empty() && !open_.back().table ? open_.back().depth + 1 : value_;
        Check(depth);
        open_.push_back({table, depth});
        inKey_ = table;
        parts_ = 1;
    }

    void Step() {
        const char c = text_[i_];
        if (c == '"' || c == '\'') {
            SkipString();
            lineStart_ = false;
            return;
        }
        if (c == '#') {
            while (i_ < text_.size() && text_[i_] != '\n')
                Advance();
            return;
        }
        if (c == '\n' && open_.empty()) {
            inKey_ = true;
            lineStart_ = true;
            parts_ = 1;
        } else if (c == '[' && open_.empty() && inKey_ && lineStart_) {
            inHeader_ = true;
            header_ = At(i_ + 1) == '[' ? 1 : 0; // an array of tables: one level more
            parts_ = 1;
            Check(header_ + parts_);
        } else if (c == ']' && inHeader_) {
            inHeader_ = false;
            header_ += parts_;
            parts_ = 1;
            if (At(i_ + 1) == ']')
                Advance();
        } else if (c == '.' && (inKey_ || inHeader_)) {
            ++parts_;
            Check((inHeader_ ? header_ : KeyBase()) + parts_);
        } else if (c == '=' && inKey_) {
            value_ = KeyBase() + parts_;
            inKey_ = false;
        } else if ((c == '[' || c == '{') && !inKey_) {
            OpenBracket(c == '{');
        } else if ((c == ']' || c == '}') && !open_.empty()) {
            open_.pop_back();
            inKey_ = false;
            value_ = open_.empty() ? value_ : open_.back().depth;
        } else if (c == ',' && !open_.empty() && open_.back().table) {
            inKey_ = true;
            parts_ = 1;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            lineStart_ = false;
        Advance();
    }

    std::string_view text_;
    int limit_;
    size_t i_ = 0;
    int line_ = 1, column_ = 1;
    TextPlace place_;
    std::vector<Open> open_;
    int header_ = 0;    // the depth of the current [table]
    int value_ = 0;     // the depth of the key whose value is being read
    int parts_ = 1;     // the parts of the key being read so far
    bool inKey_ = true; // reading a key (else a value)
    bool inHeader_ = false;
    bool lineStart_ = true; // nothing but blanks yet on this line
};

} // namespace

TextPlace PastNestingLimit(std::string_view text, int limit) {
    return Scanner(text, limit).Run();
}

} // namespace sim
