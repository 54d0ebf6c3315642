// nlohmann-json's own formatter (Grisu2 and its layout), the one its dump() uses, so the
// text is digit for digit what nlohmann-json writes. It is reached by its qualified name,
// which the library's versioned inline namespace (json_abi_v3_11_2, _v3_11_3, ...) keeps
// valid from one Debian release to the next. It takes finite values only.
#include "sim/events/JsonDouble.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

namespace sim {

char* WriteJsonNumber(char* out, double value) {
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    return nlohmann::detail::to_chars(out, out + JsonNumberRoom, value);
}

} // namespace sim
