// [settings]: the Zarvok.ini beside the plugin at the start.
#include "sim/scenario/TableReaders.h"

#include <cstdlib>
#include <sstream>

namespace sim {

namespace {

// The "key" of section "main" in a settings text, read roughly as the profile reader
// would: section and key names without case, blanks trimmed, number in base 0.
int64_t SettingsKey(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool inMain = false;
    auto trim = [](std::string s) {
        const size_t b = s.find_first_not_of(" \t\r");
        const size_t e = s.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
            inMain = ToLower(trim(line.substr(1, line.find(']') - 1))) == "main";
            continue;
        }
        const size_t eq = line.find('=');
        if (inMain && eq != std::string::npos && ToLower(trim(line.substr(0, eq))) == "key")
            return std::strtoll(trim(line.substr(eq + 1)).c_str(), nullptr, 0);
    }
    return 0;
}

} // namespace

std::string SettingsText(int64_t key, int64_t state) {
    return "[main]\r\nstate=" + std::to_string(state) + "\r\nkey=" + std::to_string(key) + "\r\n";
}

int64_t ReadSettings(const Reader& r, const toml::table& root, Scenario& s) {
    const toml::node* n = r.Find(root, "settings");
    if (n == nullptr)
        return 0;
    const toml::table& t = r.Table(*n, "\"settings\" (written [settings])");
    r.Keys(t, {"text", "key", "state"}, "[settings]");
    s.hasSettings = true;
    const toml::node* text = r.Find(t, "text");
    const toml::node* key = r.Find(t, "key");
    const toml::node* state = r.Find(t, "state");
    if (text != nullptr && (key != nullptr || state != nullptr))
        r.Fail(text->source(), "[settings] takes either \"text\" or \"key\" and \"state\"");
    if (text != nullptr) {
        s.settingsText = r.String(*text, "[settings] \"text\"");
        return SettingsKey(s.settingsText);
    }
    const int64_t hotkey = key ? r.Integer(*key, "[settings] \"key\"") : 0;
    const int64_t st = state ? r.Integer(*state, "[settings] \"state\"") : 0;
    s.settingsText = SettingsText(hotkey, st);
    return hotkey;
}

} // namespace sim
