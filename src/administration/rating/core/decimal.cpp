#include "administration/rating/core/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace rating {

namespace {

__extension__ typedef __int128 I128;
__extension__ typedef unsigned __int128 U128;

// The range: adjusted exponents (of the first digit) above kMaxAdjusted do not fit, below
// kMinAdjusted the value is 0 (about the extended binary type's range).
constexpr long long kMaxAdjusted = 4932;
constexpr long long kMinAdjusted = -4951;
// A sum is exact while the larger operand scaled to the smaller's exponent keeps this
// many digits (10^37 plus 10^18 fits 128 bits with room).
constexpr int kWide = 37;

struct Powers {
    U128 p[39];
    constexpr Powers() : p()
    {
        p[0] = 1;
        for (int i = 1; i < 39; ++i)
            p[i] = p[i - 1] * 10;
    }
};
constexpr Powers kPowers;

inline U128 pow10(int n)
{
    return kPowers.p[n];
}

int bitLength(U128 x)
{
    const unsigned long long high = (unsigned long long)(x >> 64), low = (unsigned long long)x;
    if (high != 0)
        return 128 - __builtin_clzll(high);
    return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// Decimal digits of x (1 for 0): from its bit length (log10(2) is about 1233 / 4096),
// one comparison to settle it.
int digitsOf(U128 x)
{
    if (x == 0)
        return 1;
    const int estimate = (bitLength(x) * 1233) >> 12; // floor or one below the digits
    return estimate + (x >= pow10(estimate) ? 1 : 0);
}

// x / y and its remainder, the quotient known to fit 64 bits (x < y * 2^64).
unsigned long long divide(U128 x, unsigned long long y, unsigned long long &remainder)
{
#if defined(__x86_64__)
    unsigned long long q, r;
    const unsigned long long high = (unsigned long long)(x >> 64), low = (unsigned long long)x;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(low), "d"(high), "rm"(y));
    remainder = r;
    return q;
#else
    remainder = (unsigned long long)(x % y);
    return (unsigned long long)(x / y);
#endif
}

// What lies below the last kept digit when r of d is dropped (0 <= r < d), with the
// tail of what lay below r.
int tailOf(U128 r, U128 d, int lower)
{
    if (r == 0)
        return lower == 0 ? 0 : 1;
    const U128 twice = r * 2; // r < d <= 10^38, so 2r fits
    if (twice < d)
        return 1;
    if (twice == d)
        return lower == 0 ? 2 : 3;
    return 3;
}

// The complement of a tail: x - f for f below the last digit is (x - 1) + (1 - f).
int complementTail(int tail)
{
    return tail == 1 ? 3 : (tail == 3 ? 1 : tail);
}

} // namespace

Decimal Decimal::notFinite()
{
    Decimal d;
    d.m_finite = false;
    return d;
}

Decimal Decimal::make(bool negative, Magnitude magnitude, long long exponent, int tail)
{
    // Down to kDigits digits; what is dropped decides the rounding. The magnitude then
    // fits 64 bits, where the arithmetic is cheap.
    int digits = digitsOf(magnitude);
    unsigned long long kept;
    if (digits > kDigits) {
        const int drop = digits - kDigits;
        if (magnitude >> 64 == 0) {
            const unsigned long long m = (unsigned long long)magnitude, d = (unsigned long long)pow10(drop);
            kept = m / d;
            tail = tailOf(m % d, d, tail);
        } else if (drop <= 19) {
            // the quotient has kDigits digits: it fits 64 bits, and so does 10^drop
            const unsigned long long d = (unsigned long long)pow10(drop);
            unsigned long long r = 0;
            kept = divide(magnitude, d, r);
            tail = tailOf(r, d, tail);
        } else {
            const U128 d = pow10(drop);
            kept = (unsigned long long)(magnitude / d);
            tail = tailOf(magnitude % d, d, tail);
        }
        exponent += drop;
        digits = kDigits;
    } else {
        kept = (unsigned long long)magnitude;
    }
    if (tail == 3 || (tail == 2 && (kept & 1) != 0)) {
        ++kept;
        if (kept == (unsigned long long)pow10(kDigits)) {
            kept = (unsigned long long)pow10(kDigits - 1);
            ++exponent;
        } else if (kept == (unsigned long long)pow10(digits)) {
            ++digits;
        }
    }
    if (kept == 0)
        return Decimal();
    if (exponent + digits - 1 > kMaxAdjusted)
        return notFinite();
    if (exponent + digits - 1 < kMinAdjusted)
        return Decimal();
    // Trailing zeros are dropped while the exponent is negative: one spelling per value
    // for the usual numbers keeps the later sums cheap.
    while (exponent < 0 && kept % 10 == 0) {
        kept /= 10;
        ++exponent;
    }
    Decimal out;
    out.m_coef = negative ? -I128(kept) : I128(kept);
    out.m_exp = int(exponent);
    return out;
}

Decimal Decimal::fromInteger(long long value)
{
    const bool negative = value < 0;
    const U128 magnitude = negative ? U128(-(I128(value))) : U128(value);
    return make(negative, magnitude, 0, 0);
}

Decimal Decimal::fromScaled(long long units, int decimals)
{
    const bool negative = units < 0;
    const U128 magnitude = negative ? U128(-(I128(units))) : U128(units);
    return make(negative, magnitude, -(long long)decimals, 0);
}

Decimal Decimal::fromMoney(double amount)
{
    if (!std::isfinite(amount))
        return notFinite();
    const double scaled = std::round(amount * 10000.0);
    if (std::fabs(scaled) < 9.0e18)
        return fromScaled((long long)scaled, 4);
    return fromDouble(amount);
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return notFinite();
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Decimal out;
    if (ec != std::errc() || !parse(std::string_view(buffer, size_t(end - buffer)), out))
        return notFinite();
    return out;
}

Decimal Decimal::fromLongDouble(long double value)
{
    if (!std::isfinite(value))
        return notFinite();
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*Le", kDigits - 1, value);
    Decimal out;
    if (n <= 0 || n >= int(sizeof buffer) || !parse(std::string_view(buffer, size_t(n)), out))
        return notFinite();
    return out;
}

bool Decimal::parse(std::string_view text, Decimal &out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    U128 magnitude = 0;
    long long exponent = 0;
    int kept = 0; // significant digits in magnitude
    int tail = 0;
    bool point = false, anyDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        anyDigit = true;
        const int digit = c - '0';
        if (kept < kDigits + 1) {
            // one digit past kDigits is kept for make() to round by
            if (kept > 0 || digit != 0) {
                magnitude = magnitude * 10 + U128(digit);
                ++kept;
            }
            if (point)
                --exponent;
        } else {
            if (digit != 0)
                tail = 1; // only a sticky mark: the kept guard digit decides the half
            if (!point)
                ++exponent;
        }
    }
    if (!anyDigit)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExp = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negativeExp = text[i++] == '-';
        long long e = 0;
        bool anyExp = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            anyExp = true;
            if (e < 100000000)
                e = e * 10 + (text[i] - '0');
        }
        if (!anyExp)
            return false;
        exponent += negativeExp ? -e : e;
    }
    if (i != text.size())
        return false;
    // The guard digit and the sticky mark: a tail below the guard digit makes an exact
    // half "more than half" (make() sees the guard digit as r with the lower tail).
    out = make(negative, magnitude, exponent, tail);
    return out.isFinite();
}

bool Decimal::isInteger() const
{
    if (m_exp >= 0 || m_coef == 0)
        return true;
    if (-m_exp > 38)
        return false;
    const U128 magnitude = m_coef < 0 ? U128(-m_coef) : U128(m_coef);
    return magnitude % pow10(-m_exp) == 0;
}

double Decimal::toDouble() const
{
    if (!m_finite)
        return 0;
    // Both exact as doubles: one correctly rounded operation gives the nearest double.
    const I128 limit = I128(1) << 53;
    if (m_coef > -limit && m_coef < limit && m_exp >= -22 && m_exp <= 22) {
        const double c = double(m_coef);
        return m_exp < 0 ? c / double(pow10(-m_exp)) : c * double(pow10(m_exp));
    }
    // More digits: both exact in extended precision (64-bit significand), one correctly
    // rounded operation there, then to double. That second rounding gives the nearest
    // double unless the extended result lies exactly halfway between two doubles (only
    // there can the value be on the other side): those go through the text.
    if (m_exp >= -27 && m_exp <= 27) {
        const long double c = (long double)m_coef;
        const long double x = m_exp < 0 ? c / (long double)pow10(-m_exp) : c * (long double)pow10(m_exp);
        const double d = double(x);
        if (std::isfinite(d)) {
            const long double next = (long double)std::nextafter(d, x > (long double)d ? HUGE_VAL : -HUGE_VAL);
            const long double below = std::fabs(x - (long double)d), step = std::fabs(next - (long double)d);
            if (below * 2 != step)
                return d;
        }
    }
    const std::string text = toString();
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range)
        return m_coef < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    return value;
}

long double Decimal::toLongDouble() const
{
    if (!m_finite)
        return 0;
    const long double c = (long double)m_coef;
    if (m_exp == 0)
        return c;
    if (m_exp > 0 && m_exp <= 27)
        return c * (long double)pow10(m_exp);
    if (m_exp < 0 && m_exp >= -27)
        return c / (long double)pow10(-m_exp);
    return c * std::pow(10.0L, (long double)m_exp);
}

std::string Decimal::toString() const
{
    if (!m_finite)
        return "nan";
    if (m_coef == 0)
        return "0";
    U128 magnitude = m_coef < 0 ? U128(-m_coef) : U128(m_coef);
    long long exponent = m_exp;
    while (magnitude % 10 == 0) {
        magnitude /= 10;
        ++exponent;
    }
    std::string digits;
    while (magnitude > 0) {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    }
    std::string out = m_coef < 0 ? "-" : "";
    if (exponent >= 0) {
        if (exponent > 60)
            return out + digits + "e" + std::to_string(exponent);
        return out + digits + std::string(size_t(exponent), '0');
    }
    const long long point = (long long)digits.size() + exponent; // digits before the point
    if (point > 0)
        return out + digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
    if (point < -60)
        return out + digits + "e" + std::to_string(exponent);
    return out + "0." + std::string(size_t(-point), '0') + digits;
}

Decimal Decimal::operator-() const
{
    Decimal out = *this;
    out.m_coef = -m_coef;
    return out;
}

Decimal Decimal::add(const Decimal &x, const Decimal &y, bool subtract)
{
    if (!x.m_finite || !y.m_finite)
        return notFinite();
    I128 ycoef = subtract ? -y.m_coef : y.m_coef;
    if (y.m_coef == 0)
        return x;
    if (x.m_coef == 0) {
        Decimal out = y;
        out.m_coef = ycoef;
        return out;
    }
    // a: the operand of the larger exponent
    const bool xFirst = x.m_exp >= y.m_exp;
    I128 acoef = xFirst ? x.m_coef : ycoef, bcoef = xFirst ? ycoef : x.m_coef;
    const long long aexp = xFirst ? x.m_exp : y.m_exp, bexp = xFirst ? y.m_exp : x.m_exp;
    const long long diff = aexp - bexp;
    const bool aNegative = acoef < 0, bNegative = bcoef < 0;
    U128 amag = aNegative ? U128(-acoef) : U128(acoef);
    const U128 bmag = bNegative ? U128(-bcoef) : U128(bcoef);
    const int adigits = digitsOf(amag);
    if (adigits + diff <= kWide) {
        const I128 scaled = I128(amag * pow10(int(diff)));
        const I128 sum = (aNegative ? -scaled : scaled) + (bNegative ? -I128(bmag) : I128(bmag));
        return make(sum < 0, sum < 0 ? U128(-sum) : U128(sum), bexp, 0);
    }
    // b lies far below a's last digit: a widened to kWide digits, b shifted to that scale.
    const int widen = kWide - adigits;
    amag *= pow10(widen);
    const long long shift = diff - widen; // >= 1
    U128 bshift = 0;
    int tail = 0;
    if (shift > 38) {
        tail = 1; // b < 10^18 is less than half of 10^shift
    } else {
        const U128 d = pow10(int(shift));
        bshift = bmag / d;
        tail = tailOf(bmag % d, d, 0);
    }
    const long long exponent = aexp - widen;
    if (aNegative == bNegative)
        return make(aNegative, amag + bshift, exponent, tail);
    // |a| > |b| here: a has kWide digits, b at most kWide - 19
    U128 magnitude = amag - bshift;
    if (tail != 0) {
        magnitude -= 1;
        tail = complementTail(tail);
    }
    return make(aNegative, magnitude, exponent, tail);
}

Decimal operator+(const Decimal &a, const Decimal &b)
{
    return Decimal::add(a, b, false);
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    return Decimal::add(a, b, true);
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    if (!a.m_finite || !b.m_finite)
        return Decimal::notFinite();
    if (a.m_coef == 0 || b.m_coef == 0)
        return Decimal();
    const bool negative = (a.m_coef < 0) != (b.m_coef < 0);
    const U128 x = a.m_coef < 0 ? U128(-a.m_coef) : U128(a.m_coef);
    const U128 y = b.m_coef < 0 ? U128(-b.m_coef) : U128(b.m_coef);
    // both below 10^18: the product below 10^36 fits
    return Decimal::make(negative, x * y, (long long)a.m_exp + b.m_exp, 0);
}

Decimal operator/(const Decimal &a, const Decimal &b)
{
    if (!a.m_finite || !b.m_finite || b.m_coef == 0)
        return Decimal::notFinite();
    if (a.m_coef == 0)
        return Decimal();
    const bool negative = (a.m_coef < 0) != (b.m_coef < 0);
    const U128 x = a.m_coef < 0 ? U128(-a.m_coef) : U128(a.m_coef);
    const unsigned long long y = (unsigned long long)(b.m_coef < 0 ? -b.m_coef : b.m_coef); // below 10^18
    // x widened to kDigits digits more than y: the quotient has 18 or 19 digits (below
    // 2^64), the remainder tells the rest
    const int widen = digitsOf(y) + Decimal::kDigits - digitsOf(x);
    unsigned long long r = 0;
    const unsigned long long q = divide(x * pow10(widen), y, r);
    return Decimal::make(negative, q, (long long)a.m_exp - widen - b.m_exp, tailOf(r, y, 0));
}

int compare(const Decimal &a, const Decimal &b)
{
    if (a.m_exp == b.m_exp)
        return a.m_coef < b.m_coef ? -1 : (a.m_coef > b.m_coef ? 1 : 0);
    return (a - b).sign();
}

Decimal Decimal::trunc() const
{
    if (!m_finite || m_exp >= 0)
        return *this;
    if (-m_exp > 38)
        return Decimal();
    return make(m_coef < 0, (m_coef < 0 ? U128(-m_coef) : U128(m_coef)) / pow10(-m_exp), 0, 0);
}

Decimal Decimal::floor() const
{
    const Decimal whole = trunc();
    if (sign() < 0 && !(whole == *this))
        return whole - fromInteger(1);
    return whole;
}

Decimal Decimal::ceil() const
{
    const Decimal whole = trunc();
    if (sign() > 0 && !(whole == *this))
        return whole + fromInteger(1);
    return whole;
}

Decimal Decimal::roundToPower(int power) const
{
    if (!m_finite || m_coef == 0 || m_exp >= power)
        return *this;
    const long long drop = (long long)power - m_exp;
    if (drop > 38)
        return Decimal(); // below half of 10^power
    const U128 d = pow10(int(drop));
    const U128 magnitude = m_coef < 0 ? U128(-m_coef) : U128(m_coef);
    return make(m_coef < 0, magnitude / d, power, tailOf(magnitude % d, d, 0));
}

Decimal remainder(const Decimal &a, const Decimal &b)
{
    if (!a.m_finite || !b.m_finite || b.m_coef == 0)
        return Decimal::notFinite();
    if (a.m_coef == 0)
        return Decimal();
    const int exponent = a.m_exp < b.m_exp ? a.m_exp : b.m_exp;
    const U128 x = a.m_coef < 0 ? U128(-a.m_coef) : U128(a.m_coef);
    const U128 y = b.m_coef < 0 ? U128(-b.m_coef) : U128(b.m_coef);
    const long long xs = (long long)a.m_exp - exponent, ys = (long long)b.m_exp - exponent;
    if (digitsOf(x) + xs <= 38 && digitsOf(y) + ys <= 38) {
        const U128 xw = x * pow10(int(xs)), yw = y * pow10(int(ys));
        return Decimal::make(a.m_coef < 0, xw % yw, exponent, 0);
    }
    // The two too far apart for one scale. a of the smaller exponent: b's coefficient
    // scaled to it needs more than 20 digits more than a's, so |a| < |b| and a is left.
    if (xs == 0)
        return a;
    // a far above b: by the rounded quotient
    return a - b * (a / b).trunc();
}

Decimal powInteger(const Decimal &a, long long n)
{
    if (!a.m_finite)
        return Decimal::notFinite();
    const bool inverse = n < 0;
    unsigned long long k = inverse ? 0ULL - (unsigned long long)n : (unsigned long long)n;
    auto raise = [k](Decimal base) {
        Decimal result = Decimal::fromInteger(1);
        for (unsigned long long e = k; e > 0 && result.isFinite() && !result.isZero();) {
            if (e & 1)
                result = result * base;
            e >>= 1;
            if (e > 0)
                base = base * base;
        }
        return result;
    };
    const Decimal power = raise(a);
    if (!inverse)
        return power;
    // 1 / a^k; where a^k leaves the range, (1 / a)^k, which then comes near 0
    if (power.isFinite())
        return Decimal::fromInteger(1) / power;
    return a.isZero() ? Decimal::notFinite() : raise(Decimal::fromInteger(1) / a);
}

long long Decimal::toClampedInteger(long long limit) const
{
    if (!m_finite)
        return 0;
    const Decimal whole = roundToPower(0);
    if (whole.m_exp > 18)
        return whole.m_coef < 0 ? -limit : limit;
    const I128 value = whole.m_coef * I128(pow10(whole.m_exp));
    if (value > limit)
        return limit;
    if (value < -limit)
        return -limit;
    return (long long)value;
}

} // namespace rating
