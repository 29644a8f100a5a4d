// Well-formed UTF-8, as a settings file must be: no overlong forms, surrogates or code points past
// U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel::ini {

// The length of the well-formed UTF-8 sequence at `pos`, or 0 where the bytes are not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos);

// Whether the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace quorvel::ini
