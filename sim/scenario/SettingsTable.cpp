/*
 * Reads the optional [settings] table into the scenario's settings text. The text is either taken
 * as written or composed from "key" and "state"; mixing the two forms is a mistake. Without the
 * table the scenario is left untouched.
 */
#include "sim/scenario/SettingsTable.h"

namespace sim {

namespace {

// The settings file's text made from a hotkey and a state.
std::string SettingsText(int64_t key, int64_t state) {
    return "[main]\r\nstate=" + std::to_string(state) + "\r\nkey=" + std::to_string(key) + "\r\n";
}

} // namespace

void ReadSettings(const Reader& r, const toml::table& root, Scenario& s) {
    const toml::node* n = r.Find(root, "settings");
    if (n == nullptr)
        return;
    const toml::table& t = r.Table(*n, "\"settings\" (written [settings])");
    r.Keys(t, {"text", "key", "state"}, "[settings]");
    // Set for either form, even when the text turns out empty.
    s.hasSettings = true;
    const toml::node* text = r.Find(t, "text");
    const toml::node* key = r.Find(t, "key");
    const toml::node* state = r.Find(t, "state");
    if (text != nullptr && (key != nullptr || state != nullptr))
        r.Fail(text->source(), "[settings] takes either \"text\" or \"key\" and \"state\"");
    if (text != nullptr) {
        s.settingsText = r.String(*text, "[settings] \"text\"");
        return;
    }
    // A missing key or state counts as 0, so a bare [settings] still yields both lines: state=0
    // and key=0.
    const int64_t hotkey = key ? r.Integer(*key, "[settings] \"key\"") : 0;
    const int64_t st = state ? r.Integer(*state, "[settings] \"state\"") : 0;
    s.settingsText = SettingsText(hotkey, st);
}

} // namespace sim
