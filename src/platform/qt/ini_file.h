// The text of a settings file: its lines parsed, one entry set, and the lines written back, with
// comments, blank lines, other sections and unknown keys kept as the person left them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::ini {

// A settings file is a few lines; anything larger is not one of ours and is never parsed.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;

struct Line {
  enum class Kind { kOther, kSection, kEntry };  // kOther: a blank line or a comment
  Kind kind = Kind::kOther;
  std::string text;   // the line as it stands in the file, without its line end
  std::string name;   // the section's or the key's name
  std::string value;  // an entry's value, decoded
};

struct Document {
  std::vector<Line> lines;
};

// Whether two section or key names are the same, folding A-Z only.
bool SameName(std::string_view a, std::string_view b);

// A section or key name that the file can hold and that reads back as the same name.
bool IsValidName(std::string_view name, bool is_section);

// Parses a whole file; nothing when it is not a settings file (not UTF-8, a NUL or other control
// byte, or a line that is neither a comment, a section header nor key=value).
std::optional<Document> Parse(std::string_view text);

std::string Serialize(const Document& document);

// The first entry of `key` in any header of `section`.
const Line* Find(const Document& document, std::string_view section, std::string_view key);

// Sets `key` to `value`: in place when the key exists (dropping later copies, which would only
// confuse a reader), else after the section's last entry, else in a new section.
void Set(Document& document, std::string_view section, std::string_view key,
         std::string_view value);

}  // namespace quorvel::ini
