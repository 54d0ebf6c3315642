#include "sim/account/TextFormat.h"

#include <cmath>
#include <cstdio>

namespace sim {

std::string ShortNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(v));
    return text;
}

std::string Fixed(double v, int decimals) {
    if (!std::isfinite(v))
        return "0";
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string Seconds(double ms) {
    return Fixed(ms / 1000.0, 3) + " s";
}

} // namespace sim
