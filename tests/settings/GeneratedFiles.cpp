/*
 * Builds one settings file's text from draws on the caller's generator, leaving it advanced for
 * the next call. The lambdas nest: line() combines blanks, names, value() and words(), and the
 * last loop joins the lines. All draws share one sequence, so adding or removing one changes what
 * follows for the same seed.
 */
#include "tests/settings/GeneratedFiles.h"

std::string GenerateSettingsFile(std::mt19937& random) {
    // Gives 0 to n - 1: n must be at least 1, and no more than the size of an array it indexes.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto blanks = [&]() -> std::string {
        const char* options[] = {"", "", "", "", " ", "  ", "\t", " \t ", "\x1a"};
        return options[pick(9)];
    };
    auto words = [&](int length) {
        // A hex escape takes in any hex digits after it, so \xE9 stays last.
        const std::string chars = "abcXYZ019 =[];#\"'.,-_state\xE9";
        std::string out;
        for (int i = 0; i < length; ++i)
            out += chars[static_cast<std::size_t>(pick(static_cast<int>(chars.size())))];
        return out;
    };
    const char* sections[] = {"main",  "MAIN",  "Main",  "mAiN", "other", "state",
                              "mainx", "xmain", "ma in", "",     "main2", "Settings"};
    const char* keys[] = {"key",    "state",  "State",  "STATE",  "states",
                          "xstate", "state2", "sta te", "stat",   "mode",
                          "volume", ";state", "#state", "[state", "main"};
    auto value = [&]() -> std::string {
        switch (pick(8)) {
        case 0:
            return "";
        case 1:
            return "0x1F";
        case 2:
            return "\"1\"";
        case 3:
            return "12abc";
        case 4:
            return words(1 + pick(10));
        default:
            // From -5 to 394, so negative values and ones above 255 occur.
            return std::to_string(pick(400) - 5);
        }
    };
    auto line = [&]() -> std::string {
        // Draws 7 to 13 fall to the default, so half the lines are key lines.
        switch (pick(14)) {
        case 0:
            return blanks();
        case 1:
            return blanks() + (pick(2) ? ";" : "#") + words(pick(30));
        case 2:
        case 3:
            return blanks() + "[" + blanks() + sections[pick(12)] + blanks() + "]" +
                   (pick(4) == 0 ? " ; " + words(pick(10)) : "");
        case 4:
            return "[" + std::string(sections[pick(12)]);
        case 5:
            return ";" + words(200 + pick(200));
        case 6:
            return "note=" + words(200 + pick(200));
        default: {
            std::string out = blanks() + keys[pick(15)] + blanks();
            // One key line in eight has no '=' at all.
            if (pick(8) != 0) {
                out += "=" + blanks() + value();
                if (pick(4) == 0)
                    out += (pick(2) ? " ; " : "\t# ") + words(pick(20));
            }
            return out;
        }
        }
    };
    const char* ends[] = {"\r\n", "\n", "\r"};
    const int style = pick(4); // 3: a different end on every line
    std::string text = pick(6) == 0 ? "\xEF\xBB\xBF" : "";
    // Usually 0 to 24 lines, where 0 leaves at most the byte-order mark; one file in eight has 150
    // to 299.
    const int lines = pick(8) == 0 ? 150 + pick(150) : pick(25);
    for (int i = 0; i < lines; ++i) {
        text += line();
        // Only the last line can lack its end, one time in five.
        if (i + 1 < lines || pick(5) != 0)
            text += ends[style == 3 ? pick(3) : style];
    }
    return text;
}
