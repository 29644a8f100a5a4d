// The Linux settings store: one INI file per application, rewritten whole under a lock and made
// durable before a write returns, so a crash, a rival copy or a damaged file never loses entries.
// A write that finds the lock held elsewhere is held back and retried, never waited for.
#include "platform/ini/ini_store.h"
#include "platform/ini/config_home.h"
#include "platform/ini/durable_file.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/set_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using HeldEntry = IniSettingsStore::HeldEntry;
using ini::FileDescriptor;
using ini::kTempInfix;
using ini::Lock;
using ini::LockFolder;
using ini::MakeFolder;
using ini::Reason;
using ini::RemoveStaleTemporaries;
using ini::SetAside;
using ini::SyncFolder;
using ini::WriteTemporary;

constexpr std::string_view kIniSuffix = ".ini";
constexpr std::string_view kLockSuffix = ".ini.lock";
// How long a write while the program runs waits for another copy of the program to finish its
// own: a copy holds the lock for a few milliseconds, and the window must not stop answering.
constexpr auto kRunPatience = std::chrono::milliseconds(10);

// An application name becomes a folder and a file name: it must stay inside the config folder.
bool IsValidAppName(std::string_view app) {
  return !app.empty() && app != "." && app != ".." &&
         app.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Files ---------------------------------------------------------------------------------------

enum class FileState { kAbsent, kValid, kBad };

struct LoadedFile {
  FileState state = FileState::kAbsent;
  ini::Document document;
  std::string why;  // for a bad file: why it cannot be read as settings
};

// Reads and parses the settings file. A file that cannot be opened, is not a regular file, is too
// large or does not parse counts as bad: its entries read as absent.
LoadedFile Load(int dir_fd, const char* path) {
  auto bad = [](std::string why) { return LoadedFile{FileState::kBad, {}, std::move(why)}; };
  // NOTE: O_NONBLOCK so that a FIFO planted at the file's name cannot hang the program on open.
  FileDescriptor fd(::openat(dir_fd, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    // No file, or no folder on the way to it (the config home runs through a file): nothing read.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return bad("it cannot be opened (" + Reason(errno) + ")");
  }
  const std::size_t cap = ini::MaxFileBytes();
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return bad("it is not a regular file");
  }
  // One byte past the cap shows a file too large, or one that grew after the fstat.
  std::string text(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), cap) + 1,
                   '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return bad("it cannot be read (" + Reason(errno) + ")");
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);
  std::string why;
  auto document = ini::Parse(text, &why);
  if (!document) return bad(std::move(why));
  return {FileState::kValid, std::move(*document), {}};
}

// The file a write replaces: the settings file itself, or the regular file its symlink leads to,
// each with the folder it lies in.
struct Target {
  FileDescriptor dir;
  std::string name;
  fs::path shown;        // its full path, for messages
  std::string bad_link;  // why the settings file is a link that cannot be followed, if it is one
};

Target FindTarget(int folder_fd, const fs::path& folder, const std::string& file_name) {
  Target target{FileDescriptor(::dup(folder_fd)), file_name, folder / file_name, {}};
  struct stat info {};
  if (::fstatat(folder_fd, file_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(info.st_mode)) {
    return target;
  }
  // A link the user made (a dotfiles folder, say): its target is written and the link kept.
  char* resolved = ::realpath(target.shown.c_str(), nullptr);
  if (resolved == nullptr) {
    target.bad_link = "a link to nothing usable (" + Reason(errno) + ")";
    return target;
  }
  const fs::path real(resolved);
  std::free(resolved);
  if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    target.bad_link = "a link to " + real.string() + ", which is not a regular file";
    return target;
  }
  FileDescriptor dir(::open(real.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) {
    target.bad_link = "a link into " + real.parent_path().string() + ", which cannot be opened (" +
                      Reason(errno) + ")";
    return target;
  }
  return Target{std::move(dir), real.filename().string(), real, {}};
}

struct WriteResult {
  bool busy = false;                   // another holds the lock: nothing done, try again later
  std::optional<std::string> failure;  // why the file was left as it was
};

// Sets entries of one application's file, in their order, in one rewrite. Every entry is on the
// disk when the result is neither busy nor a failure.
WriteResult WriteEntries(const fs::path& config_home, std::string_view app,
                         const std::vector<HeldEntry>& entries,
                         std::chrono::milliseconds patience) {
  const fs::path folder = config_home / app;
  if (!MakeFolder(folder)) {
    return {false,
            "the settings folder " + folder.string() + " cannot be used (" + Reason(errno) + ")"};
  }
  FileDescriptor folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd.valid()) {
    return {false,
            "the settings folder " + folder.string() + " cannot be opened (" + Reason(errno) + ")"};
  }

  const std::string base(app);
  const std::string file_name = base + std::string(kIniSuffix);
  const Lock lock = LockFolder(folder_fd.get(), base + std::string(kLockSuffix), patience);
  if (lock.busy) return {true, std::nullopt};
  if (!lock.fd.valid()) {
    const std::string why = lock.not_regular ? "it is not a regular file" : Reason(errno);
    return {false, "the lock " + (folder / (base + std::string(kLockSuffix))).string() +
                       " cannot be had (" + why + ")"};
  }

  Target target = FindTarget(folder_fd.get(), folder, file_name);
  if (!target.dir.valid()) {
    return {false, "the settings folder " + folder.string() + " cannot be opened"};
  }
  const int dir_fd = target.dir.get();
  const std::string temp_prefix = target.name + std::string(kTempInfix);
  RemoveStaleTemporaries(dir_fd, temp_prefix);

  LoadedFile loaded;
  if (target.bad_link.empty()) {
    loaded = Load(dir_fd, target.name.c_str());
  } else {
    loaded.state = FileState::kBad;  // the link itself is what gets set aside
  }
  for (const HeldEntry& entry : entries) {
    ini::Set(loaded.document, entry.section, entry.key, entry.value);
  }
  // A file we would refuse to read back is never written: the reader itself checks it.
  const std::optional<std::string> written = ini::Written(loaded.document);
  if (!written) {
    return {false, target.shown.string() + " would no longer read as settings (more than " +
                       std::to_string(ini::kMaxOtherBytes / 1024) +
                       " KiB besides the four settings of Quorvel)"};
  }
  const std::string& text = *written;

  const auto temp_name = WriteTemporary(dir_fd, temp_prefix, text);
  if (!temp_name) {
    return {false, "a new copy of " + target.shown.string() + " cannot be written (" +
                       Reason(errno) + ")"};
  }
  if (loaded.state == FileState::kBad) {
    // The damaged file may still matter to the user: keep it beside the new one.
    int error = 0;
    const std::optional<std::string> kept = SetAside(dir_fd, target.name, error);
    if (!kept && error != ENOENT) {
      ::unlinkat(dir_fd, temp_name->c_str(), 0);
      return {false, target.shown.string() + " is damaged and cannot be moved aside (" +
                         Reason(error) + ")"};
    }
    if (kept) {
      const std::string what =
          target.bad_link.empty() ? "cannot be read as settings" : "is " + target.bad_link;
      std::fprintf(stderr, "quorvel: %s %s; kept as %s, a new one written\n", target.shown.c_str(),
                   what.c_str(), kept->c_str());
    }
  }
  if (::renameat(dir_fd, temp_name->c_str(), dir_fd, target.name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(dir_fd, temp_name->c_str(), 0);
    return {false, target.shown.string() + " cannot be replaced (" + Reason(error) + ")"};
  }
  // The rename lasts only once the folder itself is on the disk.
  if (::fsync(dir_fd) != 0) {
    return {false, "the folder of " + target.shown.string() + " cannot be flushed (" +
                       Reason(errno) + ")"};
  }
  return {};
}

}  // namespace

IniSettingsStore::IniSettingsStore(std::filesystem::path config_home)
    : config_home_(std::move(config_home)) {}

std::filesystem::path IniSettingsStore::ConfigHome() {
  return ini::XdgConfigHome();
}

std::filesystem::path IniSettingsStore::FileFor(std::string_view app) const {
  if (config_home_.empty() || !IsValidAppName(app)) return {};
  return config_home_ / app / (std::string(app) + std::string(kIniSuffix));
}

std::string IniSettingsStore::ReadSetting(std::string_view app, std::string_view section,
                                          std::string_view key) {
  try {
    // A write held back by another program's lock reads as written.
    for (auto it = held_back_.rbegin(); it != held_back_.rend(); ++it) {
      if (it->app == app && ini::SameName(it->section, section) && ini::SameName(it->key, key)) {
        return it->value;
      }
    }
    const fs::path file = FileFor(app);
    if (file.empty() || !ini::IsValidName(section, true) || !ini::IsValidName(key, false)) {
      return "";
    }
    const LoadedFile loaded = Load(AT_FDCWD, file.c_str());
    if (loaded.state == FileState::kBad) {
      // Said once, when it is first read: the next save keeps the file aside.
      std::string said = file.string() + " cannot be read as settings (" + loaded.why + ")";
      if (said != said_unreadable_) {
        std::fprintf(stderr, "quorvel: %s; its settings are not used\n", said.c_str());
        said_unreadable_ = std::move(said);
      }
    }
    if (loaded.state != FileState::kValid) return "";
    const ini::Line* line = ini::Find(loaded.document, section, key);
    return line != nullptr ? line->value : "";
  } catch (const std::exception& error) {
    // Out of memory, or a path the library refuses: the entry reads as absent, and says so.
    std::fprintf(stderr, "quorvel: setting %.*s/%.*s not read: %s\n",
                 static_cast<int>(section.size()), section.data(), static_cast<int>(key.size()),
                 key.data(), error.what());
    return "";
  }
}

void IniSettingsStore::WriteSetting(std::string_view app, std::string_view section,
                                    std::string_view key, std::string_view value) {
  // A write that cannot happen leaves the old file as it was; the program goes on, and says so.
  std::optional<std::string> failure;
  try {
    if (FileFor(app).empty()) {
      failure = config_home_.empty() ? "there is no home folder to keep settings in"
                                     : "the application name cannot name a settings file";
    } else if (!ini::IsValidName(section, true) || !ini::IsValidName(key, false)) {
      failure = "the section or key name cannot be stored";
    } else {
      // The latest value of an entry replaces one held back; all go to the disk together.
      std::erase_if(held_back_, [&](const HeldEntry& entry) {
        return entry.app == app && ini::SameName(entry.section, section) &&
               ini::SameName(entry.key, key);
      });
      held_back_.push_back(
          {std::string(app), std::string(section), std::string(key), std::string(value)});
      WriteHeldBack(kRunPatience);
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) Failed(section, key, *failure);
}

void IniSettingsStore::Failed(std::string_view section, std::string_view key,
                              std::string_view why) {
  write_failed_ = true;
  std::fprintf(stderr, "quorvel: setting %.*s/%.*s not saved: %.*s\n",
               static_cast<int>(section.size()), section.data(), static_cast<int>(key.size()),
               key.data(), static_cast<int>(why.size()), why.data());
}

void IniSettingsStore::WriteHeldBack(std::chrono::milliseconds patience) {
  while (!held_back_.empty()) {
    // One application's entries at a time, in the order they were written.
    const std::string app = held_back_.front().app;
    std::vector<HeldEntry> entries;
    for (const HeldEntry& entry : held_back_) {
      if (entry.app == app) entries.push_back(entry);
    }
    WriteResult result;
    try {
      result = WriteEntries(config_home_, app, entries, patience);
    } catch (const std::exception& error) {
      result.failure = error.what();
    }
    if (result.busy) {
      if (on_held_back_) on_held_back_();
      return;
    }
    std::erase_if(held_back_, [&](const HeldEntry& entry) { return entry.app == app; });
    if (result.failure) {
      for (const HeldEntry& entry : entries) Failed(entry.section, entry.key, *result.failure);
    }
  }
}

bool IniSettingsStore::RetryHeldBack() {
  WriteHeldBack(kRunPatience);
  return held_back_.empty();
}

bool IniSettingsStore::Finish(std::chrono::milliseconds patience) {
  on_held_back_ = nullptr;  // nothing retries after the end
  WriteHeldBack(patience);
  for (const HeldEntry& entry : held_back_) {
    Failed(entry.section, entry.key,
           "another program holds the lock " +
               (config_home_ / entry.app / (entry.app + std::string(kLockSuffix))).string());
  }
  held_back_.clear();
  return !write_failed_;
}

}  // namespace quorvel
