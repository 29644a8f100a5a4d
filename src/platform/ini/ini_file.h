// The text of a settings file: its lines parsed, one entry set, and the lines written back, with
// comments, blank lines, other sections and unknown keys kept as the person left them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::ini {

// A settings file is a few lines. It may hold this much besides Quorvel's own four entries;
// anything larger is not one of ours and is never parsed.
inline constexpr std::size_t kMaxOtherBytes = 64 * 1024;

// The largest file that can read: kMaxOtherBytes and room for our own four entries at their
// longest, so that a file which reads can always take our writes and still read.
std::size_t MaxFileBytes();

struct Line {
  enum class Kind { kOther, kSection, kEntry };  // kOther: a blank line or a comment
  Kind kind = Kind::kOther;
  std::string text;   // the line as it stands in the file, without its line end
  std::string name;   // the section's or the key's name
  std::string value;  // an entry's value, decoded

  friend bool operator==(const Line&, const Line&) = default;
};

struct Document {
  bool bom = false;  // the file starts with a UTF-8 byte-order mark, which is kept
  std::vector<Line> lines;

  friend bool operator==(const Document&, const Document&) = default;
};

// Whether two section or key names are the same, folding A-Z only.
bool SameName(std::string_view a, std::string_view b);

// A section or key name that the file can hold and that reads back as the same name.
bool IsValidName(std::string_view name, bool is_section);

// Parses a whole file; nothing, with `why` said in a few words, when it is not a settings file:
// larger than MaxFileBytes (our own entries counted at their longest), not UTF-8, a NUL or other
// control byte, or a line that is neither a comment, a section header nor key=value.
std::optional<Document> Parse(std::string_view text, std::string* why = nullptr);

std::string Serialize(const Document& document);

// The file's text for `document`, or nothing when that text would not read back as the same
// document: the reader itself is the check, so a file we would refuse is never written.
std::optional<std::string> Written(const Document& document);

// The first entry of `key` in any header of `section`.
const Line* Find(const Document& document, std::string_view section, std::string_view key);

// Sets `key` to `value`: in place when the key exists (dropping later copies, which would only
// confuse a reader), else after the section's last entry, else in a new section.
void Set(Document& document, std::string_view section, std::string_view key,
         std::string_view value);

}  // namespace quorvel::ini
