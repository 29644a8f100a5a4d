// A libFuzzer target for the INI settings store. Whatever file it is given, the store must keep
// its promises: a file that reads is written back as one that reads the same, a write changes
// only its own entry and keeps every other line in order, and the program's own four settings can
// always be saved into a file that reads.
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini/ini_file.h"
#include "platform/ini/ini_store.h"
#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

fs::path home;  // the config folder the store works in, on tmpfs where there is one

// Stops the run on a broken promise. The report goes where the sanitizers report, which stays
// open when libFuzzer discards the store's own messages on stderr (-close_fd_mask=2).
void Require(bool holds, const char* what) {
  if (holds) return;
  __sanitizer_report_error_summary(what);
  std::abort();
}

std::uint64_t Hash(std::string_view text) {
  std::uint64_t hash = 1469598103934665603u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash;
}

struct Write {
  std::string section;
  std::string key;
  std::string value;
};

// The entry (section and key) each line belongs to, or nothing for a line that is no entry.
struct Placed {
  std::string section;
  const ini::Line* line;
};
std::vector<Placed> Entries(const ini::Document& document) {
  std::vector<Placed> out;
  std::string section;
  for (const ini::Line& line : document.lines) {
    if (line.kind == ini::Line::Kind::kSection) section = line.name;
    if (line.kind == ini::Line::Kind::kEntry) out.push_back({section, &line});
  }
  return out;
}

std::string ValueOf(const ini::Document& document, std::string_view section, std::string_view key) {
  const ini::Line* line = ini::Find(document, section, key);
  return line ? line->value : std::string();
}

// The writes tried on one file: the program's own four settings, then one entry chosen from the
// file itself or from a few others, each with a value chosen by the input's hash.
std::vector<Write> WritesFor(const ini::Document& document, std::uint64_t hash) {
  // Our own texts: what FormatNumberText writes under any locale, at its longest among them.
  const std::string numbers[] = {"1860",
                                 "3000.5",
                                 "3000,5",
                                 "-1500",
                                 "0",
                                 "-0.000000000000000000000000000000000000011754944",
                                 std::string(kLongestNumberText, '9')};
  const std::string odd[] = {"",
                             " padded ",
                             "a=b",
                             "\"q\"",
                             "two\nlines",
                             "\xff\xfe",
                             std::string(300, 'x'),
                             std::string(70000, 'y')};
  std::vector<Write> writes = {
      {std::string(kSectionWindowPos), std::string(kKeyMini), std::string(YesNo(hash & 1))},
      {std::string(kSectionWindowPos), std::string(kKeyTop),
       numbers[(hash >> 3) % std::size(numbers)]},
      {std::string(kSectionWindowPos), std::string(kKeyLeft),
       numbers[(hash >> 13) % std::size(numbers)]},
      {std::string(kSectionOptions), std::string(kKeyOnTopWritten), std::string(YesNo(hash & 2))},
  };
  auto pick = [&](int shift) { return odd[(hash >> shift) % std::size(odd)]; };
  const std::vector<Placed> entries = Entries(document);
  if (!entries.empty() && (hash & 4)) {
    const Placed& chosen = entries[(hash >> 8) % entries.size()];
    if (ini::IsValidName(chosen.section, true) && ini::IsValidName(chosen.line->name, false)) {
      writes.push_back({chosen.section, chosen.line->name, pick(23)});
    }
  } else {
    writes.push_back({"Other", "Key", pick(33)});
  }
  return writes;
}

bool SameLines(const ini::Document& a, const ini::Document& b) {
  if (a.lines.size() != b.lines.size()) return false;
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    const ini::Line& x = a.lines[i];
    const ini::Line& y = b.lines[i];
    if (x.kind != y.kind || x.text != y.text || x.name != y.name || x.value != y.value) {
      return false;
    }
  }
  return true;
}

// Checks that `after` is `before` with only `write`'s entry changed: every other line kept, in
// order, and nothing added but the entry and, for a new section, its header and a blank line.
void RequireOnlyItsEntryChanged(const ini::Document& before, const ini::Document& after,
                                const Write& write) {
  Require(ValueOf(after, write.section, write.key) == write.value, "a write did not read back");
  for (const Placed& entry : Entries(before)) {
    if (ini::SameName(entry.section, write.section) && ini::SameName(entry.line->name, write.key)) {
      continue;
    }
    Require(ValueOf(after, entry.section, entry.line->name) ==
                ValueOf(before, entry.section, entry.line->name),
            "a write changed another entry");
  }
  std::size_t added = 0;
  std::string section;
  std::size_t next = 0;
  for (const ini::Line& old : before.lines) {
    if (old.kind == ini::Line::Kind::kSection) section = old.name;
    const bool its_entry = old.kind == ini::Line::Kind::kEntry &&
                           ini::SameName(section, write.section) &&
                           ini::SameName(old.name, write.key);
    if (its_entry) continue;
    while (next < after.lines.size() && after.lines[next].text != old.text) {
      ++next;
      ++added;
    }
    Require(next < after.lines.size(), "a write lost or reordered another line");
    ++next;
  }
  added += after.lines.size() - next;
  Require(added <= 3, "a write added more than its entry and a section header");
}

std::optional<std::string> Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The same writes through the real store on a real file: what it reads, what it leaves on the
// disk, and that a file which read is never set aside.
void CheckTheStore(std::string_view text, const std::optional<ini::Document>& document,
                   const std::vector<Write>& writes, const std::vector<std::string>& expected) {
  const fs::path folder = home / kAppName;
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / (std::string(kAppName) + ".ini");
  Spit(file, text);
  IniSettingsStore store(home);
  for (const Write& write : writes) {
    const std::string read = store.ReadSetting(kAppName, write.section, write.key);
    Require(read == (document ? ValueOf(*document, write.section, write.key) : ""),
            "the store read another value than the file holds");
  }
  std::fflush(stderr);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const Write& write = writes[i];
    store.WriteSetting(kAppName, write.section, write.key, write.value);
    if (i < expected.size()) {
      Require(Slurp(file) == expected[i], "the store wrote another file than the text layer");
    }
  }
  Require(document.has_value() != fs::exists(folder / (std::string(kAppName) + ".ini.corrupt.1")),
          "a file that read was set aside, or one that did not was not");
  Require(!store.WriteFailed() || expected.size() < writes.size(),
          "a write into a file that reads failed");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Write& write = writes[i];
    // A later write of the same entry has the last word.
    bool overwritten = false;
    for (std::size_t j = i + 1; j < expected.size(); ++j) {
      overwritten |= ini::SameName(writes[j].section, write.section) &&
                     ini::SameName(writes[j].key, write.key);
    }
    if (!overwritten) {
      Require(store.ReadSetting(kAppName, write.section, write.key) == write.value,
              "a saved write did not read back through the store");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // tmpfs: the store flushes every write to the disk, which on tmpfs costs nothing.
  const fs::path base =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "quorvel-fuzz-XXXXXX").string();
  Require(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
  home = pattern;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(home, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<ini::Document> document = ini::Parse(text);

  // A file that does not read is set aside by the first write, which starts a new one.
  const ini::Document start = document.value_or(ini::Document{});
  if (document) {
    const std::string written = ini::Serialize(*document);
    const std::optional<ini::Document> again = ini::Parse(written);
    Require(again.has_value(), "a file that reads is written back as one that does not");
    Require(SameLines(*document, *again), "a file read back gives other lines");
    Require(ini::Serialize(*again) == written, "a file written twice changes");
  }
  const std::vector<Write> writes = WritesFor(start, Hash(text));
  std::vector<std::string> expected;  // the file after each write, while the writes succeed
  ini::Document current = start;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const Write& write = writes[i];
    ini::Document next = current;
    ini::Set(next, write.section, write.key, write.value);
    const std::optional<std::string> out = ini::Written(next);
    if (!out) {
      // Only a value of another's that makes the file too large may be refused; our own four
      // always fit in a file that reads.
      std::string why;
      Require(!ini::Parse(ini::Serialize(next), &why) && why.find("KiB") != std::string::npos,
              "a write made a file that does not read back as written");
      Require(i >= 4, "one of our own four settings could not be saved into a file that reads");
      break;
    }
    const std::optional<ini::Document> reread = ini::Parse(*out);
    Require(reread.has_value(), "a written file does not read");
    RequireOnlyItsEntryChanged(current, *reread, write);
    expected.push_back(*out);
    current = *reread;
  }
  CheckTheStore(text, document, writes, expected);
  return 0;
}
