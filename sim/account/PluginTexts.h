// The texts that the plugin shows, as the account and the report look for them.
#pragma once

namespace sim {

constexpr const char* ActivatedText = "Zarvok Mod Activated!";
constexpr const char* InactivatedText = "Zarvok Mod Inactivated!";
constexpr const char* WarningText = "Be Careful!";
constexpr const char* NotSavedText = "Zarvok Mod state not saved!";

} // namespace sim
