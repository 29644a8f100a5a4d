// The stored settings: where they live in the store, and how their texts are written and read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

inline constexpr std::string_view kAppName = "Quorvel";
inline constexpr std::string_view kSectionWindowPos = "WindowPos";
inline constexpr std::string_view kSectionOptions = "Options";
inline constexpr std::string_view kKeyTop = "Top";    // WindowPos: outer top edge, twips
inline constexpr std::string_view kKeyLeft = "Left";  // WindowPos: outer left edge, twips
inline constexpr std::string_view kKeyMini = "Mini";  // WindowPos: hidden in the tray at exit
// Options: always on top. Written in lower case, read as "Top"; the store folds case.
inline constexpr std::string_view kKeyOnTopWritten = "top";
inline constexpr std::string_view kKeyOnTopRead = "Top";

inline constexpr std::string_view kYes = "yes";
inline constexpr std::string_view kNo = "no";

// True only for exactly "yes": case matters, and nothing may stand around it.
inline bool IsYes(std::string_view text) {
  return text == kYes;
}
inline std::string_view YesNo(bool value) {
  return value ? kYes : kNo;
}

// The longest text FormatNumberText gives, whatever the value and the separator.
inline constexpr std::size_t kLongestNumberText = 64;

// Writes a number of twips the way the user's locale writes numbers: no grouping, a leading minus
// when negative, a fraction only when there is one, after `decimal_separator`. At most
// kLongestNumberText bytes.
std::string FormatNumberText(float value, std::string_view decimal_separator);

// Reads a number text back: an optional sign, digits, and an optional fraction after one decimal
// mark, which may be ".", "," or `decimal_separator`, whichever locale wrote the text. Anything
// else (a second mark among them), or a value that is not finite as a float, gives nothing.
std::optional<float> ParseNumberText(std::string_view text, std::string_view decimal_separator);

}  // namespace quorvel
