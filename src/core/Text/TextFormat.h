// printf-style formatting into a string of whatever length it needs.
#pragma once
#include <string>

std::string Text_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
