// The text of a settings file: its lines parsed, one entry set, and the lines written back.
#include "platform/ini/ini_file.h"

#include "platform/ini/utf8.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::ini {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The entries Quorvel itself writes, with the length of the longest text each can hold.
struct OwnEntry {
  std::string_view section;
  std::string_view key;
  std::size_t longest;
};
constexpr OwnEntry kOwnEntries[] = {
    {kSectionWindowPos, kKeyMini, kYes.size()},
    {kSectionWindowPos, kKeyTop, kLongestNumberText},
    {kSectionWindowPos, kKeyLeft, kLongestNumberText},
    {kSectionOptions, kKeyOnTopWritten, kYes.size()},
};

// Names ---------------------------------------------------------------------------------------

// Folds A-Z only, so no locale (Turkish dotted and dotless i among them) changes which names match.
char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A section or key name that the file can hold and that reads back as the same name.
}  // namespace

bool IsValidName(std::string_view name, bool is_section) {
  if (name.empty() || IsBlank(name.front()) || IsBlank(name.back())) return false;
  if (!IsValidUtf8(name)) return false;
  for (char c : name) {
    if (IsControl(c)) return false;
  }
  if (is_section) return name.find_first_of("[]") == std::string_view::npos;
  return name.find('=') == std::string_view::npos && name.front() != '[' && name.front() != ';' &&
         name.front() != '#';
}

namespace {

// Values --------------------------------------------------------------------------------------
// A value that reads back unchanged from `key=value` is written as it is, so a person can read and
// edit it. Any other value is written in double quotes, with \\, \", \n, \r, \t and \xHH escapes
// for backslashes, quotes, control characters and bytes that are not UTF-8.

bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return false;
  if (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"') return true;
  for (char c : value) {
    if (IsControl(c)) return true;
  }
  return !IsValidUtf8(value);
}

void AppendHexEscape(std::string& out, unsigned char byte) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

std::string EncodeValue(std::string_view value) {
  if (!NeedsQuotes(value)) return std::string(value);
  std::string out = "\"";
  for (std::size_t pos = 0; pos < value.size();) {
    const char c = value[pos];
    const std::size_t length = Utf8SequenceAt(value, pos);
    if (length > 1) {
      out += value.substr(pos, length);
      pos += length;
      continue;
    }
    ++pos;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (length == 0 || IsControl(c)) {
          AppendHexEscape(out, static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::optional<unsigned char> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  return std::nullopt;
}

// Reads the text after "=" back into the value; nothing when a quoted value is malformed.
std::optional<std::string> DecodeValue(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.front() != '"') return std::string(text);
  std::string out;
  for (std::size_t pos = 1; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"') {
      if (pos + 1 != text.size()) return std::nullopt;  // text after the closing quote
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos == text.size()) return std::nullopt;
    switch (text[pos]) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        if (pos + 2 >= text.size()) return std::nullopt;
        const auto high = HexDigit(text[pos + 1]);
        const auto low = HexDigit(text[pos + 2]);
        if (!high || !low) return std::nullopt;
        out += static_cast<char>((*high << 4) | *low);
        pos += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;  // no closing quote
}

// The document ------------------------------------------------------------------------------
// A file is kept as its lines, so that a rewrite changes only the entry written and keeps
// comments, blank lines, other sections and unknown keys as the user left them.

// Parses one line; nothing, with `why` set, when it is none of a comment, a header or an entry.
std::optional<Line> ParseLine(std::string_view text, std::string& why) {
  Line line;
  line.text = std::string(text);
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return line;
  if (trimmed.front() == '[') {
    if (trimmed.back() != ']' || trimmed.size() < 2) {
      why = "a section header without its closing ]";
      return std::nullopt;
    }
    line.kind = Line::Kind::kSection;
    line.name = std::string(Trim(trimmed.substr(1, trimmed.size() - 2)));
    return line;
  }
  const std::size_t equals = trimmed.find('=');
  const std::string_view key =
      equals == std::string_view::npos ? std::string_view() : Trim(trimmed.substr(0, equals));
  if (key.empty()) {
    why = "neither a comment, a [section] nor key=value";
    return std::nullopt;
  }
  auto value = DecodeValue(trimmed.substr(equals + 1));
  if (!value) {
    why = "a quoted value that does not end where its quote closes, or a bad \\ escape";
    return std::nullopt;
  }
  line.kind = Line::Kind::kEntry;
  line.name = std::string(key);
  line.value = std::move(*value);
  return line;
}

// The size of the file once the program's own four entries hold their longest texts: what our
// writes can grow it to, whatever they write.
std::size_t SizeWithOwnEntriesAtLongest(Document document) {
  for (const OwnEntry& entry : kOwnEntries) {
    Set(document, entry.section, entry.key, std::string(entry.longest, '0'));
  }
  return Serialize(document).size();
}

}  // namespace

std::size_t MaxFileBytes() {
  // The room our own four entries, their two section headers and the blank lines before them take
  // at their longest, after a person's last line, and a line end that line may lack.
  static const std::size_t room = [] {
    Document other;
    other.lines.push_back(Line{Line::Kind::kOther, ";", "", ""});
    return SizeWithOwnEntriesAtLongest(other) - std::string_view(";\n").size() + 1;
  }();
  return kMaxOtherBytes + room;
}

std::optional<Document> Parse(std::string_view text, std::string* why) {
  std::string reason;
  auto refuse = [&](std::string what) -> std::optional<Document> {
    if (why) *why = std::move(what);
    return std::nullopt;
  };
  const std::size_t cap = MaxFileBytes();
  const std::string too_large = "it holds more than " + std::to_string(kMaxOtherBytes / 1024) +
                                " KiB besides the four settings of Quorvel";
  if (text.size() > cap) return refuse(too_large);
  Document document;
  if (text.starts_with(kUtf8Bom)) {
    document.bom = true;
    text.remove_prefix(kUtf8Bom.size());
  }
  if (!IsValidUtf8(text)) return refuse("it is not UTF-8 text");
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);  // a file saved by a Windows editor
    const auto control =
        std::find_if(raw.begin(), raw.end(), [](char c) { return IsControl(c) && c != '\t'; });
    if (control != raw.end()) {
      return refuse("line " + std::to_string(number) + " holds a control character");
    }
    auto line = ParseLine(raw, reason);
    if (!line) return refuse("line " + std::to_string(number) + " is " + reason);
    document.lines.push_back(std::move(*line));
  }
  // Our own writes must never take a file that reads past what reads: the cap counts our four
  // entries at their longest, whatever they hold now.
  if (SizeWithOwnEntriesAtLongest(document) > cap) return refuse(too_large);
  return document;
}

std::optional<std::string> Written(const Document& document) {
  std::string text = Serialize(document);
  const std::optional<Document> read_back = Parse(text);
  if (!read_back || *read_back != document) return std::nullopt;
  return text;
}

std::string Serialize(const Document& document) {
  std::string out = document.bom ? std::string(kUtf8Bom) : std::string();
  for (const Line& line : document.lines) {
    out += line.text;
    out += '\n';
  }
  return out;
}

const Line* Find(const Document& document, std::string_view section, std::string_view key) {
  bool in_section = false;
  for (const Line& line : document.lines) {
    if (line.kind == Line::Kind::kSection) {
      in_section = SameName(line.name, section);
    } else if (line.kind == Line::Kind::kEntry && in_section && SameName(line.name, key)) {
      return &line;
    }
  }
  return nullptr;
}

void Set(Document& document, std::string_view section, std::string_view key,
         std::string_view value) {
  const std::string encoded = EncodeValue(value);
  std::optional<std::size_t> found;
  std::vector<std::size_t> duplicates;
  std::optional<std::size_t> insert_at;
  bool in_section = false;
  bool in_first_header = false;
  for (std::size_t i = 0; i < document.lines.size(); ++i) {
    const Line& line = document.lines[i];
    if (line.kind == Line::Kind::kSection) {
      in_section = SameName(line.name, section);
      in_first_header = in_section && !insert_at;
      if (in_first_header) insert_at = i + 1;
    } else if (line.kind == Line::Kind::kEntry && in_section) {
      if (in_first_header) insert_at = i + 1;
      if (!SameName(line.name, key)) continue;
      if (found) {
        duplicates.push_back(i);
      } else {
        found = i;
      }
    }
  }
  if (found) {
    Line& line = document.lines[*found];
    line.text = line.name + "=" + encoded;
    line.value = std::string(value);
    for (auto it = duplicates.rbegin(); it != duplicates.rend(); ++it) {
      document.lines.erase(document.lines.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    return;
  }
  Line entry{Line::Kind::kEntry, std::string(key) + "=" + encoded, std::string(key),
             std::string(value)};
  if (insert_at) {
    document.lines.insert(document.lines.begin() + static_cast<std::ptrdiff_t>(*insert_at),
                          std::move(entry));
    return;
  }
  if (!document.lines.empty() && !Trim(document.lines.back().text).empty())
    document.lines.push_back(Line{});
  document.lines.push_back(
      Line{Line::Kind::kSection, "[" + std::string(section) + "]", std::string(section), ""});
  document.lines.push_back(std::move(entry));
}

}  // namespace quorvel::ini
