#pragma once
// The string table: every user-visible text by numeric id, and the texts that have no id under
// a named key. Texts are Windows-1252 bytes; those that take arguments use printf formats.

#include <cstdarg>
#include <string>

#include "res/StringIds.h"

namespace kx {

// The text of a numeric id; empty for an id the table does not hold.
const std::string& LoadString(int id);
// The text of a named key; empty for an unknown key.
const std::string& NamedString(const std::string& key);

// printf-style formatting into a std::string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);

// A "&&" in a tooltip text stands for one ampersand.
std::string TooltipText(int id);

}  // namespace kx
