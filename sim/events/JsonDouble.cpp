// Doubles as JSON text, digit for digit what nlohmann-json writes: Grisu2 (Loitsch,
// "Printing Floating-Point Numbers Quickly and Accurately with Integers", PLDI 2010)
// with the boundaries, cached powers and rounding steps that nlohmann-json uses, then
// its layout. Grisu2 does not always find the shortest digits, so a different
// shortest-digits algorithm would not give the same text for every double.
#include "sim/events/JsonDouble.h"

#include <cmath>
#include <cstring>

namespace sim {

namespace {

// f * 2^e
struct DiyFp {
    uint64_t f;
    int e;
};

DiyFp Minus(DiyFp x, DiyFp y) {
    return {x.f - y.f, x.e};
}

// The upper 64 bits of the product, rounded half up.
DiyFp Times(DiyFp x, DiyFp y) {
    const uint64_t a = x.f >> 32, b = x.f & 0xFFFFFFFFu;
    const uint64_t c = y.f >> 32, d = y.f & 0xFFFFFFFFu;
    const uint64_t ac = a * c, bc = b * c, ad = a * d, bd = b * d;
    uint64_t middle = (bd >> 32) + (ad & 0xFFFFFFFFu) + (bc & 0xFFFFFFFFu);
    middle += uint64_t(1) << 31;
    return {ac + (ad >> 32) + (bc >> 32) + (middle >> 32), x.e + y.e + 64};
}

DiyFp Normalized(DiyFp x) {
    while ((x.f >> 63) == 0) {
        x.f <<= 1;
        --x.e;
    }
    return x;
}

// The value and the two halfway points to its neighbours, normalized to one exponent.
struct Boundaries {
    DiyFp value, lower, upper;
};

Boundaries BoundariesOf(double value) {
    constexpr uint64_t HiddenBit = uint64_t(1) << 52;
    constexpr int Bias = 1075, MinExponent = 1 - Bias;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint64_t exponent = bits >> 52, fraction = bits & (HiddenBit - 1);
    const DiyFp v = exponent == 0 ? DiyFp{fraction, MinExponent}
                                  : DiyFp{fraction + HiddenBit, static_cast<int>(exponent) - Bias};
    const bool lowerIsCloser = fraction == 0 && exponent > 1;
    const DiyFp upper = Normalized({2 * v.f + 1, v.e - 1});
    DiyFp lower = lowerIsCloser ? DiyFp{4 * v.f - 1, v.e - 2} : DiyFp{2 * v.f - 1, v.e - 1};
    lower = {lower.f << (lower.e - upper.e), upper.e};
    return {Normalized(v), lower, upper};
}

constexpr int Alpha = -60;

struct CachedPower {
    uint64_t f;
    int e, k; // f * 2^e is about 10^k
};

// 10^k for k = -300, -292, ..., 324, rounded to 64 bits.
constexpr CachedPower CachedPowers[] = {
    {0xAB70FE17C79AC6CAu, -1060, -300}, {0xFF77B1FCBEBCDC4Fu, -1034, -292},
    {0xBE5691EF416BD60Cu, -1007, -284}, {0x8DD01FAD907FFC3Cu, -980, -276},
    {0xD3515C2831559A83u, -954, -268},  {0x9D71AC8FADA6C9B5u, -927, -260},
    {0xEA9C227723EE8BCBu, -901, -252},  {0xAECC49914078536Du, -874, -244},
    {0x823C12795DB6CE57u, -847, -236},  {0xC21094364DFB5637u, -821, -228},
    {0x9096EA6F3848984Fu, -794, -220},  {0xD77485CB25823AC7u, -768, -212},
    {0xA086CFCD97BF97F4u, -741, -204},  {0xEF340A98172AACE5u, -715, -196},
    {0xB23867FB2A35B28Eu, -688, -188},  {0x84C8D4DFD2C63F3Bu, -661, -180},
    {0xC5DD44271AD3CDBAu, -635, -172},  {0x936B9FCEBB25C996u, -608, -164},
    {0xDBAC6C247D62A584u, -582, -156},  {0xA3AB66580D5FDAF6u, -555, -148},
    {0xF3E2F893DEC3F126u, -529, -140},  {0xB5B5ADA8AAFF80B8u, -502, -132},
    {0x87625F056C7C4A8Bu, -475, -124},  {0xC9BCFF6034C13053u, -449, -116},
    {0x964E858C91BA2655u, -422, -108},  {0xDFF9772470297EBDu, -396, -100},
    {0xA6DFBD9FB8E5B88Fu, -369, -92},   {0xF8A95FCF88747D94u, -343, -84},
    {0xB94470938FA89BCFu, -316, -76},   {0x8A08F0F8BF0F156Bu, -289, -68},
    {0xCDB02555653131B6u, -263, -60},   {0x993FE2C6D07B7FACu, -236, -52},
    {0xE45C10C42A2B3B06u, -210, -44},   {0xAA242499697392D3u, -183, -36},
    {0xFD87B5F28300CA0Eu, -157, -28},   {0xBCE5086492111AEBu, -130, -20},
    {0x8CBCCC096F5088CCu, -103, -12},   {0xD1B71758E219652Cu, -77, -4},
    {0x9C40000000000000u, -50, 4},      {0xE8D4A51000000000u, -24, 12},
    {0xAD78EBC5AC620000u, 3, 20},       {0x813F3978F8940984u, 30, 28},
    {0xC097CE7BC90715B3u, 56, 36},      {0x8F7E32CE7BEA5C70u, 83, 44},
    {0xD5D238A4ABE98068u, 109, 52},     {0x9F4F2726179A2245u, 136, 60},
    {0xED63A231D4C4FB27u, 162, 68},     {0xB0DE65388CC8ADA8u, 189, 76},
    {0x83C7088E1AAB65DBu, 216, 84},     {0xC45D1DF942711D9Au, 242, 92},
    {0x924D692CA61BE758u, 269, 100},    {0xDA01EE641A708DEAu, 295, 108},
    {0xA26DA3999AEF774Au, 322, 116},    {0xF209787BB47D6B85u, 348, 124},
    {0xB454E4A179DD1877u, 375, 132},    {0x865B86925B9BC5C2u, 402, 140},
    {0xC83553C5C8965D3Du, 428, 148},    {0x952AB45CFA97A0B3u, 455, 156},
    {0xDE469FBD99A05FE3u, 481, 164},    {0xA59BC234DB398C25u, 508, 172},
    {0xF6C69A72A3989F5Cu, 534, 180},    {0xB7DCBF5354E9BECEu, 561, 188},
    {0x88FCF317F22241E2u, 588, 196},    {0xCC20CE9BD35C78A5u, 614, 204},
    {0x98165AF37B2153DFu, 641, 212},    {0xE2A0B5DC971F303Au, 667, 220},
    {0xA8D9D1535CE3B396u, 694, 228},    {0xFB9B7CD9A4A7443Cu, 720, 236},
    {0xBB764C4CA7A44410u, 747, 244},    {0x8BAB8EEFB6409C1Au, 774, 252},
    {0xD01FEF10A657842Cu, 800, 260},    {0x9B10A4E5E9913129u, 827, 268},
    {0xE7109BFBA19C0C9Du, 853, 276},    {0xAC2820D9623BF429u, 880, 284},
    {0x80444B5E7AA7CF85u, 907, 292},    {0xBF21E44003ACDD2Du, 933, 300},
    {0x8E679C2F5E44FF8Fu, 960, 308},    {0xD433179D9C8CB841u, 986, 316},
    {0x9E19DB92B4E31BA9u, 1013, 324},
};

// A power of ten c such that w * c has its binary exponent in [-60, -32], for w of
// binary exponent e.
CachedPower CachedPowerFor(int e) {
    const int f = Alpha - e - 1;
    const int k = (f * 78913) / (1 << 18) + static_cast<int>(f > 0);
    return CachedPowers[(300 + k + 7) / 8];
}

int LargestPowerOfTenBelow(uint32_t n, uint32_t& power) {
    int digits = 1;
    power = 1;
    while (digits < 10 && n / 10 >= power) {
        power *= 10;
        ++digits;
    }
    return digits;
}

// Moves the last digit down while that brings the number nearer to w and keeps it
// within the boundaries.
void Round(char* digits, int length, uint64_t distance, uint64_t delta, uint64_t rest,
           uint64_t tenK) {
    while (rest < distance && delta - rest >= tenK &&
           (rest + tenK < distance || distance - rest > rest + tenK - distance)) {
        --digits[length - 1];
        rest += tenK;
    }
}

// The digits of a number between lower and upper, near w: digits * 10^exponent.
void GenerateDigits(char* digits, int& length, int& exponent, DiyFp lower, DiyFp w, DiyFp upper) {
    uint64_t delta = Minus(upper, lower).f;
    uint64_t distance = Minus(upper, w).f;
    const int shift = -upper.e;
    const uint64_t one = uint64_t(1) << shift;
    uint32_t integral = static_cast<uint32_t>(upper.f >> shift);
    uint64_t fractional = upper.f & (one - 1);

    uint32_t power;
    int n = LargestPowerOfTenBelow(integral, power);
    while (n > 0) {
        digits[length++] = static_cast<char>('0' + integral / power);
        integral %= power;
        --n;
        const uint64_t rest = (uint64_t(integral) << shift) + fractional;
        if (rest <= delta) {
            exponent += n;
            Round(digits, length, distance, delta, rest, uint64_t(power) << shift);
            return;
        }
        power /= 10;
    }
    int m = 0;
    for (;;) {
        fractional *= 10;
        digits[length++] = static_cast<char>('0' + (fractional >> shift));
        fractional &= one - 1;
        ++m;
        delta *= 10;
        distance *= 10;
        if (fractional <= delta)
            break;
    }
    exponent -= m;
    Round(digits, length, distance, delta, fractional, one);
}

// value > 0 and finite: its digits, value = digits * 10^exponent.
void Grisu2(char* digits, int& length, int& exponent, double value) {
    const Boundaries b = BoundariesOf(value);
    const CachedPower cached = CachedPowerFor(b.upper.e);
    const DiyFp c{cached.f, cached.e};
    const DiyFp w = Times(b.value, c);
    DiyFp lower = Times(b.lower, c), upper = Times(b.upper, c);
    ++lower.f;
    --upper.f;
    exponent = -cached.k;
    GenerateDigits(digits, length, exponent, lower, w, upper);
}

char* AppendExponent(char* out, int e) {
    *out++ = e < 0 ? '-' : '+';
    const unsigned k = static_cast<unsigned>(e < 0 ? -e : e);
    if (k >= 100)
        *out++ = static_cast<char>('0' + k / 100);
    *out++ = static_cast<char>('0' + k / 10 % 10);
    *out++ = static_cast<char>('0' + k % 10);
    return out;
}

// digits * 10^exponent laid out: fixed for a decimal point at places -3 to 15 from the
// first digit, else with an exponent.
char* Layout(char* out, int length, int exponent) {
    constexpr int MinPoint = -4, MaxPoint = 15;
    const int k = length, n = length + exponent; // n: where the decimal point goes
    if (k <= n && n <= MaxPoint) {
        std::memset(out + k, '0', static_cast<size_t>(n - k));
        out[n] = '.';
        out[n + 1] = '0';
        return out + n + 2;
    }
    if (0 < n && n <= MaxPoint) {
        std::memmove(out + n + 1, out + n, static_cast<size_t>(k - n));
        out[n] = '.';
        return out + k + 1;
    }
    if (MinPoint < n && n <= 0) {
        std::memmove(out + 2 - n, out, static_cast<size_t>(k));
        out[0] = '0';
        out[1] = '.';
        std::memset(out + 2, '0', static_cast<size_t>(-n));
        return out + 2 - n + k;
    }
    if (k == 1)
        ++out;
    else {
        std::memmove(out + 2, out + 1, static_cast<size_t>(k - 1));
        out[1] = '.';
        out += 1 + k;
    }
    *out++ = 'e';
    return AppendExponent(out, n - 1);
}

} // namespace

char* WriteJsonNumber(char* out, double value) {
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    if (std::signbit(value)) {
        value = -value;
        *out++ = '-';
    }
    if (value == 0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }
    int length = 0, exponent = 0;
    Grisu2(out, length, exponent, value);
    return Layout(out, length, exponent);
}

} // namespace sim
