// Number formatting and parsing that never follow the process locale: the
// game's users run Polish systems, where the C library would write and expect
// a decimal comma.
#pragma once
#include <cstddef>

// printf-style formatting with the "C" locale's numbers; returns what
// vsnprintf returns.
int Text_Format(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// strtod with the "C" locale: leading blanks, sign, decimal point, exponent,
// hexadecimal, inf and nan as the C library reads them. end may be null.
double Text_StrToD(const char* text, char** end);

// Reads the decimal number at the start of text, as the C library would in
// the "C" locale but without its other forms: leading blanks, an optional
// sign, digits with at most one ".", an optional exponent ("e" or "E", an
// optional sign, digits). It stops at the first character that does not
// fit, so "0x1A" reads as 0 and "inf" as nothing. No number: 0, with *end
// at text. end may be null.
double Text_ReadDecimal(const char* text, const char** end);

// Reads a whole text as a number (blanks around it allowed); false when the
// text is not a number, with *out set to 0.
bool Text_ParseReal(const char* text, double* out);

// "%.<decimals>f" of a value into buffer; returns the length written.
int Text_FormatFixed(char* buffer, size_t size, double value, int decimals);
