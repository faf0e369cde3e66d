#pragma once
// Texts handed to a page's script engine. A text the user typed goes into a
// script only as a string literal, never spliced in as it stands.

#include <string>

// `s` (UTF-8) as a double-quoted script string literal: quotes, backslashes,
// line breaks and other control characters, U+2028/U+2029 and "<" (so neither
// "</script>" nor "<!--" survives) are escaped. The page receives exactly `s`,
// and nothing of it runs as code.
std::string ScriptTextLiteral(const std::string& s);
