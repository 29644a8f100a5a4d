// Number texts for the stored window edges, written and read without the C library's locale.
#include "settings/settings.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quorvel {

std::string FormatNumberText(float value, std::string_view decimal_separator) {
  if (value == 0.0f || !std::isfinite(value)) return "0";  // never "-0"
  // Any float fits the buffer in fixed notation (48 bytes at most); a separator longer than any
  // locale's would take the text past its bound, which the settings file keeps room for.
  constexpr std::size_t kLongestSeparator = 8;
  if (decimal_separator.size() > kLongestSeparator) decimal_separator = ".";
  char buffer[kLongestNumberText - kLongestSeparator];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc{}) return "0";
  std::string text;
  for (const char* p = buffer; p != result.ptr; ++p) {
    if (*p == '.') {
      text.append(decimal_separator);
    } else {
      text.push_back(*p);
    }
  }
  return text;
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<float> ParseNumberText(std::string_view text, std::string_view decimal_separator) {
  // Rebuilt in the C form, then converted by from_chars, which no locale touches. The text may
  // have been written under another locale than this start's (autostart under one LANG, a
  // terminal under another), so its one decimal mark may be ".", "," or this locale's own; we
  // never write digit grouping, so a second mark ("1,5,0", "1.234,5") makes it no number.
  std::string plain;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') plain.push_back('-');
    ++i;
  }
  std::size_t digits = 0;
  bool marked = false;
  while (i < text.size()) {
    if (IsDigit(text[i])) {
      plain.push_back(text[i++]);
      ++digits;
      continue;
    }
    std::size_t mark = 0;
    if (!decimal_separator.empty() && text.substr(i).starts_with(decimal_separator)) {
      mark = decimal_separator.size();
    } else if (text[i] == '.' || text[i] == ',') {
      mark = 1;
    }
    if (mark == 0 || marked) return std::nullopt;
    marked = true;
    plain.push_back('.');
    i += mark;
  }
  if (digits == 0) return std::nullopt;

  double value = 0;
  const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (result.ec != std::errc{} || result.ptr != plain.data() + plain.size()) return std::nullopt;
  const auto single = static_cast<float>(value);
  if (!std::isfinite(value) || !std::isfinite(single)) return std::nullopt;
  return single;
}

}  // namespace quorvel
