#pragma once
// Texts handed to a page's scripts.

#include <string>

// `s` as a script string literal in double quotes: quotes, backslashes, line
// breaks, other control characters, U+2028/U+2029 and "</" are escaped, so the
// page receives exactly `s` and nothing of it runs as code.
std::string ScriptStringLiteral(const std::string& s);
