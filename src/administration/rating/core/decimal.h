#pragma once

// The numbers of the cost formula language: decimal floating point with 18 significant
// digits, so that money (four decimals) and the numbers written in a formula are held
// exactly and 0.7 * 45 / 60 is 0.525, not the nearest binary fraction.
//
// Plain C++ (no Qt), part of rating_formula. A value is coefficient x 10^exponent with at
// most kDigits digits in the coefficient. Sums, differences, products and quotients are
// the exact result rounded to kDigits significant digits, a value exactly halfway going
// to the even one; whole-number parts, remainders and rounding to a power of ten are
// exact. A result too large for the range (about 1e4932, as the extended binary type
// before) is "not finite"; one too small becomes 0.

#include <cstdint>
#include <string>
#include <string_view>

namespace rating {

class Decimal {
public:
    static constexpr int kDigits = 18;

    Decimal() = default;
    static Decimal fromInteger(long long value);
    // units / 10^decimals, e.g. fromScaled(7000, 4) is 0.7.
    static Decimal fromScaled(long long units, int decimals);
    // A money amount as the four-decimal value it stands for (0.7 as 0.7, 0.12345 as 0.1235).
    static Decimal fromMoney(double amount);
    // The shortest decimal that reads back as the same double (0.7 as 0.7).
    static Decimal fromDouble(double value);
    // An extended binary value to kDigits significant digits (results of the functions
    // computed in binary: sin, ln, ...). Not finite stays not finite.
    static Decimal fromLongDouble(long double value);
    // Digits with at most one "." and an optional exponent ("e-5"); false when text is no
    // such number or outside the range. Digits past kDigits are rounded.
    static bool parse(std::string_view text, Decimal &out);
    static Decimal notFinite();

    bool isFinite() const { return m_finite; }
    bool isZero() const { return m_finite && m_coef == 0; }
    int sign() const { return m_coef > 0 ? 1 : (m_coef < 0 ? -1 : 0); }
    bool isInteger() const;

    double toDouble() const; // the nearest double (0 when not finite)
    long double toLongDouble() const;
    // The value in plain notation without trailing zeros ("15.73", "-0.02", "1500").
    std::string toString() const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    // b must not be 0 (gives not finite).
    friend Decimal operator/(const Decimal &a, const Decimal &b);
    // -1, 0 or 1; both finite.
    friend int compare(const Decimal &a, const Decimal &b);
    friend bool operator==(const Decimal &a, const Decimal &b) { return compare(a, b) == 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) { return compare(a, b) < 0; }
    friend bool operator>(const Decimal &a, const Decimal &b) { return compare(a, b) > 0; }
    friend bool operator<=(const Decimal &a, const Decimal &b) { return compare(a, b) <= 0; }
    friend bool operator>=(const Decimal &a, const Decimal &b) { return compare(a, b) >= 0; }

    Decimal abs() const { return sign() < 0 ? -*this : *this; }
    Decimal trunc() const; // toward zero
    Decimal floor() const;
    Decimal ceil() const;
    // To a multiple of 10^power, a value exactly halfway going to the even multiple.
    Decimal roundToPower(int power) const;
    // a - b * trunc(a / b), exact where the two fit a common scale; b must not be 0.
    friend Decimal remainder(const Decimal &a, const Decimal &b);
    // a^n for a whole n, by repeated squaring (each product rounded).
    friend Decimal powInteger(const Decimal &a, long long n);
    // The whole number nearest (halves to even), clamped to [-limit, limit].
    long long toClampedInteger(long long limit) const;

private:
    // (__extension__: the compilers' 128-bit integers are no standard type.)
    __extension__ typedef __int128 Coef;
    __extension__ typedef unsigned __int128 Magnitude;
    // The exact value sign x magnitude x 10^exponent, with what lies below its last
    // digit (tail: 0 nothing, 1 less than half, 2 exactly half, 3 more than half),
    // rounded to kDigits digits.
    static Decimal make(bool negative, Magnitude magnitude, long long exponent, int tail);
    static Decimal add(const Decimal &a, const Decimal &b, bool subtract);

    Coef m_coef = 0;
    int m_exp = 0;
    bool m_finite = true;
};

} // namespace rating
