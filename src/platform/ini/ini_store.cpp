// The Linux settings store: one INI file per application, rewritten whole under a lock and made
// durable before a write returns, so a crash, a rival copy or a damaged file never loses entries.
// A write that finds the lock held elsewhere is held back and retried, never waited for.
#include "platform/ini/ini_store.h"
#include "platform/ini/ini_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using HeldEntry = IniSettingsStore::HeldEntry;

constexpr std::string_view kIniSuffix = ".ini";
constexpr std::string_view kCorruptInfix = ".corrupt.";  // after the file's name, before a number
constexpr std::string_view kLockSuffix = ".ini.lock";
constexpr std::string_view kTempInfix = ".tmp-";  // after the file's name
// How many damaged files are kept aside; the oldest beyond these are removed.
constexpr std::size_t kKeptDamagedCopies = 5;
// How long a write while the program runs waits for another copy of the program to finish its
// own: a copy holds the lock for a few milliseconds, and the window must not stop answering.
constexpr auto kRunPatience = std::chrono::milliseconds(10);
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  ~FileDescriptor() { Reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// An application name becomes a folder and a file name: it must stay inside the config folder.
bool IsValidAppName(std::string_view app) {
  return !app.empty() && app != "." && app != ".." &&
         app.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Files ---------------------------------------------------------------------------------------

std::string Reason(int error) {
  return std::strerror(error);
}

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

bool SyncFolder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && ::fsync(fd.get()) == 0;
}

// Makes sure `folder` exists, creating it and any missing parents as owner-only folders.
bool MakeFolder(const fs::path& folder, int depth = 0) {
  if (folder.empty() || depth > 64) return false;
  if (::mkdir(folder.c_str(), kFolderMode) == 0) {
    // The umask may have taken bits the owner needs; others never get any.
    if (::chmod(folder.c_str(), kFolderMode) != 0) return false;
    SyncFolder(folder.parent_path());
    return true;
  }
  if (errno == EEXIST) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  if (errno != ENOENT) return false;
  const fs::path parent = folder.parent_path();
  if (parent == folder || !MakeFolder(parent, depth + 1)) return false;
  return MakeFolder(folder, depth + 1);
}

// The lock that serialises read-modify-write among copies of the program (on other displays, say)
// and other programs that honour it.
struct Lock {
  FileDescriptor fd;  // invalid when the lock was not had
  bool busy = false;  // not had because another holds it
};

// Takes the lock, waiting for it up to `patience`.
Lock LockFolder(int dir_fd, const std::string& lock_name, std::chrono::milliseconds patience) {
  // A lock file of its own, never removed: removing it would let two writers lock two files.
  Lock lock{
      FileDescriptor(::openat(dir_fd, lock_name.c_str(),
                              O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kFileMode))};
  if (!lock.fd.valid()) return lock;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::microseconds(100);
  while (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const auto now = std::chrono::steady_clock::now();
    if (errno != EWOULDBLOCK || now >= deadline) {
      lock.busy = errno == EWOULDBLOCK;
      lock.fd.Reset();
      return lock;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(5000));
  }
  return lock;
}

// Removes temporary files that a writer killed mid-write left behind. Only called under the
// lock, when no other writer can be using one.
void RemoveStaleTemporaries(int dir_fd, const std::string& prefix) {
  const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(prefix)) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(dir_fd, name.c_str(), 0);
}

std::string RandomSuffix() {
  unsigned char bytes[8] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness the name need only differ; O_EXCL keeps it safe.
    auto mix =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    mix ^= static_cast<std::uint64_t>(::getpid()) << 32;
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mix & 0xFF);
      mix = (mix >> 8) | (mix << 56);
    }
  }
  std::string out;
  for (unsigned char byte : bytes) {
    constexpr std::string_view kHex = "0123456789abcdef";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t done = ::write(fd, data.data(), data.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

// Writes `text` to a new temporary file in the folder and flushes it to the disk. Returns its
// name, or nothing (and no file left behind) when that fails.
std::optional<std::string> WriteTemporary(int dir_fd, const std::string& prefix,
                                          std::string_view text) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = prefix + RandomSuffix();
    // O_EXCL with O_NOFOLLOW: a name planted beforehand, as a file or as a symlink, is refused,
    // never opened.
    FileDescriptor fd(::openat(dir_fd, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                               kFileMode));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const bool written = ::fchmod(fd.get(), kFileMode) == 0 && WriteAll(fd.get(), text) &&
                         ::fsync(fd.get()) == 0 && fd.Close();
    if (written) return name;
    ::unlinkat(dir_fd, name.c_str(), 0);
    return std::nullopt;
  }
  return std::nullopt;
}

// The set-aside copies of `file_name` in a folder, by their numbers.
std::map<std::uint64_t, std::string> DamagedCopies(int dir_fd, const std::string& file_name) {
  std::map<std::uint64_t, std::string> copies;
  const std::string prefix = file_name + std::string(kCorruptInfix);
  const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return copies;
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return copies;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(prefix)) continue;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    copies.emplace(std::stoull(std::string(digits)), std::string(name));
  }
  ::closedir(dir);
  return copies;
}

// Moves a damaged settings file out of the way under a number of its own, one past the highest
// kept, and removes the oldest copies beyond kKeptDamagedCopies. Returns the name it is kept
// under, or nothing (with `error` set) when it could not be moved.
std::optional<std::string> SetAside(int dir_fd, const std::string& file_name, int& error) {
  std::map<std::uint64_t, std::string> copies = DamagedCopies(dir_fd, file_name);
  std::uint64_t number = copies.empty() ? 1 : copies.rbegin()->first + 1;
  std::optional<std::string> kept;
  for (int attempt = 0; attempt < 16 && !kept; ++attempt, ++number) {
    std::string name = file_name + std::string(kCorruptInfix) + std::to_string(number);
    // Never over anything already there, a planted name included.
    if (::renameat2(dir_fd, file_name.c_str(), dir_fd, name.c_str(), RENAME_NOREPLACE) == 0) {
      copies.emplace(number, name);
      kept = std::move(name);
    } else if (errno != EEXIST) {
      error = errno;
      return std::nullopt;
    }
  }
  if (!kept) {
    error = EEXIST;
    return std::nullopt;
  }
  while (copies.size() > kKeptDamagedCopies) {
    const std::string& oldest = copies.begin()->second;
    // A copy may be a folder that stood at the file's name; only an empty one is removed.
    if (::unlinkat(dir_fd, oldest.c_str(), 0) != 0 && errno == EISDIR &&
        ::unlinkat(dir_fd, oldest.c_str(), AT_REMOVEDIR) != 0) {
      std::fprintf(stderr, "quorvel: the old damaged settings copy %s is kept: %s\n",
                   oldest.c_str(), Reason(errno).c_str());
    }
    copies.erase(copies.begin());
  }
  return kept;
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
    return {false, "the lock " + (folder / (base + std::string(kLockSuffix))).string() +
                       " cannot be had (" + Reason(errno) + ")"};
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

std::optional<fs::path> PasswdHome() {
  long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return fs::path(result->pw_dir);
}

}  // namespace

IniSettingsStore::IniSettingsStore(std::filesystem::path config_home)
    : config_home_(std::move(config_home)) {}

std::filesystem::path IniSettingsStore::ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return fs::path(home) / ".config";
  if (auto passwd_home = PasswdHome()) return *passwd_home / ".config";
  return {};  // no home at all: the store then holds nothing rather than writing somewhere odd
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
