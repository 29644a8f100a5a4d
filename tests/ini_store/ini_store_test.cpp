// The INI settings store on real files: exact values, case-blind keys, crash and rival safety,
// damaged files kept aside, owner-only modes, followed and planted links, and writes that cannot
// happen.
#include "platform/ini/ini_store.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Passed to the store as the application name. The store turns it into both the folder and the
// file stem, as in "Quorvel/Quorvel.ini" under the config home.
constexpr std::string_view kApp = "Quorvel";

// Reads the whole file as raw bytes, with no newline translation. A file that cannot be opened
// gives nullopt, which compares unequal to any text, so a missing file is told apart from an empty
// one.
std::optional<std::string> Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's whole content, creating parent folders first. The stream closes on return,
// so a store used next sees all the bytes. Opening follows a symlink, so a linked path writes to
// the link's target.
void Spit(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Lists one folder without descending into it. The set sorts the names, so comparisons do not
// depend on directory order. A stray temporary file shows up as an extra name.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Runs `body` in a child process and returns its wait status; the child never returns to gtest.
int RunInChild(const std::function<void()>& body) {
  // The child works on a copy of this process's memory, so a gtest failure recorded there is lost
  // to the parent. Its result has to travel in the exit status.
  const pid_t child = ::fork();
  if (child == 0) {
    // The body may end the child itself with a code of its own. Ending through _exit skips
    // destructors and exit handlers, so the child neither runs the fixture's cleanup nor flushes
    // output buffers it inherited.
    body();
    ::_exit(0);
  }
  // If waitpid fills nothing in, -1 stays, and WIFEXITED is false for it, so ExitedCleanly does
  // not take a failed wait for success.
  int status = -1;
  ::waitpid(child, &status, 0);
  return status;
}

// Both tests are needed: a child killed by SIGKILL has wait status 9, whose exit-code bits are 0,
// so WEXITSTATUS alone would look like success.
bool ExitedCleanly(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives each test a new, empty temporary folder to serve as config home, so no test sees another's
// files. Tests plant files through Spit, act through a store, then check the result through Read
// or the raw bytes from Slurp.
class IniStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string,
    // and afterwards it holds the real folder name.
    std::string pattern = ::testing::TempDir() + "quorvel-ini-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
  }
  void TearDown() override {
    // Give back any permission a test took away, so the folder can be removed.
    std::error_code ignored;
    // Errors go to the ignored code instead of being thrown, so a half-readable tree cannot turn
    // cleanup into a test failure.
    for (const auto& entry : fs::recursive_directory_iterator(
             home_, fs::directory_options::skip_permission_denied, ignored)) {
      // is_directory follows links, so links are ruled out separately. Otherwise the permission
      // change would land on a link's target, which may lie outside the folder.
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    // The iterator yields what is inside home_ but not home_ itself, so the top folder gets its
    // permissions back separately.
    fs::permissions(home_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(home_, ignored);
  }

  fs::path Folder() const { return home_ / kApp; }
  // Spelled out here rather than asked of FileFor, so planting a file at this path and reading it
  // through a store also checks where the store looks.
  fs::path File() const { return Folder() / "Quorvel.ini"; }
  // Builds a new store for each read, so the answer comes from the disk and not from anything
  // another store object still holds back. An absent setting reads as the empty string.
  std::string Read(std::string_view section, std::string_view key) const {
    return IniSettingsStore(home_).ReadSetting(kApp, section, key);
  }

  // The config home handed to the store, one level above the application's own folder.
  fs::path home_;
};

TEST_F(IniStoreTest, LivesUnderTheConfigHome) {
  EXPECT_EQ(IniSettingsStore(home_).FileFor(kApp), home_ / "Quorvel" / "Quorvel.ini");
  EXPECT_EQ(Read("WindowPos", "Top"), "");  // first run: nothing there, nothing created
  EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(IniStoreTest, OddValuesComeBackExactlyThroughAFreshStore) {
  // The value with a NUL is built with an explicit length of 12, since a plain literal would stop
  // at the NUL and leave 5 characters. Others carry characters with a meaning in INI syntax, edge
  // spaces, or bytes that are not valid UTF-8.
  const std::string values[] = {
      "",
      "1860",
      " leading",
      "trailing ",
      "  both  ",
      "\t",
      "a=b",
      "=",
      ";not a comment",
      "#not a comment",
      "[NotASection]",
      "a, b, c",
      "\"",
      "\"quoted\"",
      "say \"hi\"",
      "back\\slash",
      "C:\\ends\\",
      "\\n stays two characters",
      "\\x41",
      "Grüße, ‚€‘ 日本 🙂",
      "line one\nline two",
      "\r\n",
      "ends in a newline\n",
      std::string("a NUL\0inside", 12),
      "\x01\x1f\x7f",
      "\xff\xfe not UTF-8 \xc3",
      "\xed\xa0\x80 a surrogate",
      std::string(20000, 'v'),
  };
  IniSettingsStore writer(home_);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // Each value gets its own key, k0, k1 and so on, so the file grows by one entry per round and
    // the second loop can check all of them.
    writer.WriteSetting(kApp, "Odd", "k" + std::to_string(i), values[i]);
    EXPECT_EQ(Read("Odd", "k" + std::to_string(i)), values[i]) << "value #" << i;
  }
  // Later writes rewrote the file each time; every earlier value must have survived them.
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(Read("Odd", "k" + std::to_string(i)), values[i]) << "value #" << i;
  }
}

TEST_F(IniStoreTest, RewriteKeepsThePersonsFileAndPlainValuesPlain) {
  Spit(File(),
       "; my notes\n"
       "[Other]\n"
       "Foo = bar\n"
       "Quoted = \"  a b  \"\n"
       "# about the window\n"
       "[WindowPos]\n"
       "Top = 100\n"
       "\n"
       "[Extra]\n"
       "x=1\n");
  IniSettingsStore store(home_);
  // Three placements are exercised here. Top exists, so its line is replaced where it stands. Left
  // is new to a known section and goes after that section's last entry, before the blank line.
  // [Options] does not exist, so it is appended after a blank line.
  store.WriteSetting(kApp, "WindowPos", "Top", "1860");
  store.WriteSetting(kApp, "WindowPos", "Left", "2000");
  store.WriteSetting(kApp, "Options", "top", "yes");
  // Spaces around an unquoted value are dropped on reading, as "Foo = bar" reading back as "bar"
  // shows, so a value with edge spaces has to be written in quotes.
  store.WriteSetting(kApp, "Options", "Note", " padded ");
  // Compares the whole file byte for byte. Lines that were not written keep their own style, such
  // as the spaces in "Foo = bar", while written lines take the form "Top=1860".
  EXPECT_EQ(Slurp(File()),
            "; my notes\n"
            "[Other]\n"
            "Foo = bar\n"
            "Quoted = \"  a b  \"\n"
            "# about the window\n"
            "[WindowPos]\n"
            "Top=1860\n"
            "Left=2000\n"
            "\n"
            "[Extra]\n"
            "x=1\n"
            "\n"
            "[Options]\n"
            "top=yes\n"
            "Note=\" padded \"\n");
  EXPECT_EQ(store.ReadSetting(kApp, "Other", "Foo"), "bar");
  EXPECT_EQ(store.ReadSetting(kApp, "Other", "Quoted"), "  a b  ");

  // Nothing is cached: a hand edit shows at the next read of the same store.
  Spit(File(), "[WindowPos]\r\nTop=42\r\n");  // saved by a Windows editor
  // The carriage return belongs to the line ending and must not become part of the value.
  EXPECT_EQ(store.ReadSetting(kApp, "WindowPos", "Top"), "42");
}

// Writes through one spelling and reads through others; folding is ASCII only.
void ExpectKeysFoldAsAscii(const fs::path& home) {
  IniSettingsStore store(home);
  store.WriteSetting(kApp, "Options", "top", "yes");
  for (const char* key : {"top", "Top", "TOP", "tOp"}) {
    EXPECT_EQ(store.ReadSetting(kApp, "Options", key), "yes") << key;
  }
  // Section names fold like keys.
  EXPECT_EQ(store.ReadSetting(kApp, "OPTIONS", "Top"), "yes");
  store.WriteSetting(kApp, "WindowPos", "Mini", "yes");
  for (const char* key : {"MINI", "mini", "MiNi"}) {
    EXPECT_EQ(store.ReadSetting(kApp, "WindowPos", key), "yes") << key;
  }
  // Dotted capital I and dotless small i are other letters, whatever the locale says.
  for (const char* key : {"M\u0130N\u0130", "m\u0131n\u0131"}) {
    // An empty result means no match. Turkish lowercasing maps the dotted capital to plain i, so a
    // locale-aware comparison would wrongly find Mini here.
    EXPECT_EQ(store.ReadSetting(kApp, "WindowPos", key), "") << key;
  }
  // A write in another case replaces the entry rather than adding a second one.
  store.WriteSetting(kApp, "options", "TOP", "no");
  EXPECT_EQ(store.ReadSetting(kApp, "Options", "Top"), "no");
  // A missing file becomes empty text, which then fails the search for "top=no" instead of reading
  // from an empty optional.
  const std::string text = Slurp(home / kApp / "Quorvel.ini").value_or("");
  EXPECT_EQ(text.find("top=yes"), std::string::npos) << text;
  // The write said TOP, yet the line still starts with "top": a replaced entry keeps the spelling
  // it already had in the file.
  EXPECT_NE(text.find("top=no"), std::string::npos) << text;
}

TEST_F(IniStoreTest, KeyNamesCompareWithoutRegardToCase) {
  ExpectKeysFoldAsAscii(home_);
}

TEST_F(IniStoreTest, TurkishLocaleDoesNotChangeWhichKeysMatch) {
  const char* old_locpath = std::getenv("LOCPATH");
  // Copied into a string because a later setenv may invalidate the pointer getenv returned.
  // nullopt records that the variable was unset, so the end of the test can unset it again.
  const std::optional<std::string> saved_locpath =
      old_locpath ? std::optional<std::string>(old_locpath) : std::nullopt;
  // setlocale returns null and leaves the current locale alone when the system does not have the
  // one asked for.
  bool active = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
  if (!active) {
    // Build the locale into the test's own folder when the system lacks it (about a second).
    const fs::path locales = home_ / "locales";
    fs::create_directories(locales);
    // The output name contains a slash, so localedef writes to that path rather than to the
    // system's locale archive. The folder is named after the locale because that is the name
    // looked up under LOCPATH.
    const std::string command =
        "localedef -i tr_TR -f UTF-8 '" + (locales / "tr_TR.UTF-8").string() + "' >/dev/null 2>&1";
    // The exit status is not used, because the second setlocale call decides whether the build
    // worked.
    [[maybe_unused]] const int ignored = std::system(command.c_str());
    ::setenv("LOCPATH", locales.c_str(), 1);
    active = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
  }
  if (!active) {
    GTEST_SKIP() << "no tr_TR.UTF-8 locale and no way to build one; the ASCII-only folding of "
                    "keys with I and i is still covered in the C locale";
  }
  // The locale is really in force: it lowers I to dotless i.
  EXPECT_EQ(std::towlower(L'I'), L'\u0131');
  ExpectKeysFoldAsAscii(home_);
  // The locale is process-wide, so it goes back to "C" before other tests run in the same process.
  std::setlocale(LC_ALL, "C");
  if (saved_locpath) {
    ::setenv("LOCPATH", saved_locpath->c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
}

TEST_F(IniStoreTest, KillDuringWritesLeavesTheOldOrTheNewEntriesNeverATornFile) {
  IniSettingsStore store(home_);
  // Entry i is 100 copies of one letter: P0 is all 'a', P25 all 'z', and P26 starts over at 'a'.
  // Lost or mixed bytes therefore show up as a wrong value.
  auto padding = [](int i) { return std::string(100, static_cast<char>('a' + i % 26)); };
  for (int i = 0; i < 30; ++i)
    store.WriteSetting(kApp, "Padding", "P" + std::to_string(i), padding(i));
  // The two lengths differ by 2,990 bytes, so a file caught partway between them could not pass
  // for either state.
  const std::string short_swing(10, 's');
  const std::string long_swing(3000, 'L');
  store.WriteSetting(kApp, "Options", "Swing", short_swing);

  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      // The file's length changes at every other write, so an in-place rewrite would show.
      IniSettingsStore own(home_);
      // Has no exit of its own: the loop runs until the parent's SIGKILL, which can land at any
      // point of a write.
      for (long i = 0;; ++i) {
        // Even rounds write the short value and odd ones the long value, starting with the short
        // one that is already in the file.
        own.WriteSetting(kApp, "Options", "Swing", i % 2 ? long_swing : short_swing);
        own.WriteSetting(kApp, "WindowPos", "Counter", std::to_string(i));
      }
    }
    // The delay grows from 5 ms in round 0 to 38 ms in round 11, so the kills fall at different
    // points of the writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    for (int i = 0; i < 30; ++i) {
      // An ASSERT, so the first lost entry ends the test instead of repeating the failure for up
      // to 360 checks.
      ASSERT_EQ(Read("Padding", "P" + std::to_string(i)), padding(i)) << "round " << round;
    }
    const std::string swing = Read("Options", "Swing");
    EXPECT_TRUE(swing == short_swing || swing == long_swing) << "round " << round;
    // The counter may still be empty if the first child died before its first write. An empty
    // string passes the digits check, and whether a write ever happened is checked after the
    // rounds.
    const std::string counter = Read("WindowPos", "Counter");
    EXPECT_EQ(counter.find_first_not_of("0123456789"), std::string::npos) << counter;
    // A copy set aside would mean that a later child had found the file unreadable and started
    // over.
    EXPECT_FALSE(fs::exists(Folder() / "Quorvel.ini.corrupt.1"));
  }
  EXPECT_NE(Read("WindowPos", "Counter"), "") << "the children never got a write done";

  // The next write clears the temporary files that killed writers left behind.
  store.WriteSetting(kApp, "WindowPos", "After", "1");
  EXPECT_EQ(Read("WindowPos", "After"), "1");
  // The lock file stays behind by design of the check: it is expected beside the settings file,
  // while any temporary file would make the sets differ.
  EXPECT_EQ(Names(Folder()), (std::set<std::string>{"Quorvel.ini", "Quorvel.ini.lock"}));
}

TEST_F(IniStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWritesEach = 250;
  // Serves as a starting gate. Nothing is ever written to it: a read on it blocks while some
  // process has the write end open, and returns 0 once the last one is closed.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (char letter : {'A', 'B'}) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(start[1]);
      // The child had to close its own copy of the write end first, or this read would wait on
      // itself and never see the end of the pipe.
      char ignored;
      [[maybe_unused]] const ssize_t got = ::read(start[0], &ignored, 1);  // wait for the start
      IniSettingsStore own(home_);
      for (int i = 0; i < kWritesEach; ++i) {
        // A char plus a string gives keys such as "A0" and "B249". The two processes never share a
        // key, so a missing one means that one process rewrote the file from a stale copy.
        const std::string key = letter + std::to_string(i);
        own.WriteSetting(kApp, "WindowPos", key, key + " value");
      }
      // A write that found the other's lock held went with a later one, or goes now.
      ::_exit(own.Finish(std::chrono::seconds(30)) ? 0 : 3);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);  // both start together
  for (pid_t child : children) {
    // The child exits with 3 when Finish could not get its held-back writes onto the disk in 30
    // seconds, which fails this check too.
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(ExitedCleanly(status));
  }
  // Opened after both children have ended, so it sees the final file. Missing keys are counted so
  // that a bad run gives one number and not up to 500 failures.
  IniSettingsStore store(home_);
  int missing = 0;
  for (char letter : {'A', 'B'}) {
    for (int i = 0; i < kWritesEach; ++i) {
      const std::string key = letter + std::to_string(i);
      if (store.ReadSetting(kApp, "WindowPos", key) != key + " value") ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
}

TEST_F(IniStoreTest, DamagedFileReadsAsAbsentAndIsKeptAsideByTheNextWrite) {
  // A well-formed start for most of the cases below. It makes them strict: Top=1860 could be
  // picked out of the damaged text, but the file must count as absent as a whole.
  const std::string valid = "[WindowPos]\nTop=1860\n";
  // Past the 64 KiB a file may hold besides our four entries, and past their room as well.
  std::string oversized = valid;
  while (oversized.size() < 65 * 1024) oversized += "; filler\n";
  struct Case {
    const char* what;
    // A std::string and not a char pointer, because some of the texts contain NUL bytes and need
    // their full length.
    std::string text;
  };
  // The literal with the invalid byte is split in two because a hex escape takes in every hex
  // digit that follows, so "\xff60" would be read as one oversized escape.
  const Case cases[] = {
      {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8", 18)},
      {"over 64 KiB", oversized},
      {"a NUL byte", valid + std::string("\0\n", 2)},
      {"invalid UTF-8",
       "[WindowPos]\nTop=18\xff"
       "60\n"},
      {"a stray control byte", valid + "Left=\x01\n"},
      {"a line that is no entry", valid + "just some words\n"},
      {"a header left open", valid + "[Options\n"},
      {"an unterminated quote", valid + "Left=\"2000\n"},
      {"a bad escape", valid + "Left=\"\\q\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with no folder, so the copy set aside is number 1 each time.
    fs::remove_all(Folder());
    Spit(File(), c.text);

    // Named once, when it is first read, as the start reads it: not at every read.
    IniSettingsStore store(home_);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.ReadSetting(kApp, "WindowPos", "Top"), "");
    // A second read of the damaged file through the same store; the single newline counted below
    // shows that it adds no second message.
    EXPECT_EQ(store.ReadSetting(kApp, "WindowPos", "Left"), "");
    const std::string said_at_start = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(
        said_at_start.starts_with("quorvel: " + File().string() + " cannot be read as settings ("))
        << said_at_start;
    EXPECT_EQ(std::count(said_at_start.begin(), said_at_start.end(), '\n'), 1) << said_at_start;

    ::testing::internal::CaptureStderr();
    store.WriteSetting(kApp, "WindowPos", "Left", "2000");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.WriteFailed());
    // The copy must match the original byte for byte, so whatever the person had in the file can
    // still be recovered by hand.
    EXPECT_EQ(Slurp(Folder() / "Quorvel.ini.corrupt.1"), c.text);
    EXPECT_NE(said.find("Quorvel.ini cannot be read as settings; kept as Quorvel.ini.corrupt.1"),
              std::string::npos)
        << said;
    // The new file holds just the setting written. Nothing is salvaged from the damaged text, not
    // even a Top line that looks intact.
    EXPECT_EQ(Slurp(File()), "[WindowPos]\nLeft=2000\n");
    EXPECT_EQ(Read("WindowPos", "Left"), "2000");
  }

  // Right at the cap a file is still ours.
  std::string at_cap = valid;
  while (at_cap.size() < 64 * 1024) at_cap += "; filler\n";
  // The loop has already passed 65,536 bytes, so this cuts the text back to 65,535, and the
  // newline below makes it exactly 64 KiB. The cut falls inside a filler line, which remains a
  // valid comment.
  at_cap.resize(64 * 1024 - 1, '#');
  at_cap += '\n';
  Spit(File(), at_cap);
  EXPECT_EQ(Read("WindowPos", "Top"), "1860");

  // Something that is no regular file at all; a FIFO must not hang the read.
  fs::remove_all(Folder());
  fs::create_directories(Folder());
  // Opening a FIFO for reading normally blocks until a writer appears, and there is none here.
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  EXPECT_EQ(Read("WindowPos", "Top"), "");
  IniSettingsStore(home_).WriteSetting(kApp, "WindowPos", "Left", "2000");
  // Still a FIFO under its new name, so the object itself was moved rather than its content
  // copied.
  EXPECT_TRUE(fs::is_fifo(Folder() / "Quorvel.ini.corrupt.1"));
  EXPECT_EQ(Read("WindowPos", "Left"), "2000");
}

TEST_F(IniStoreTest, EveryFileThatReadsTakesOurFourSettingsAndStillReads) {
  // The longest number text the settings allow, filled with nines, so the entries take up the most
  // room they can.
  const std::string longest(kLongestNumberText, '9');
  std::string other_64k = "[Other]\n";
  while (other_64k.size() < 64 * 1024) other_64k += "; filler\n";
  // Cuts the text to 65,535 bytes before the final newline, which leaves no room under 64 KiB for
  // even one more entry. The file must still be readable after ours are added.
  other_64k.resize(64 * 1024 - 1, '#');
  other_64k += '\n';
  std::string near_cap = "[WindowPos]\nTop=1860\n";
  // The first two lines take 21 bytes, so 65,509 semicolons and a newline follow, 65,531 bytes in
  // all. The new entries push the file past 65,536.
  near_cap += std::string(65530 - near_cap.size(), ';') + "\n";
  struct Case {
    const char* what;
    std::string text;
    const char* top;  // what Top reads as before our writes
  };
  // The last case shows which duplicate counts: Top=1 comes before top=2 in the same section, and
  // the read gives 1. Its Left stands under a second header that differs only in case.
  const Case cases[] = {
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF=x\n[WindowPos]\nTop=1860\n", "1860"},
      {"a byte-order mark and CRLF", "\xEF\xBB\xBF[WindowPos]\r\nTop=1860\r\n", "1860"},
      {"65,530 bytes of comments and Top", near_cap, "1860"},
      {"64 KiB besides our entries, none of them there", other_64k, ""},
      {"our keys twice, in two headers", "[WindowPos]\nTop=1\ntop=2\n[windowpos]\nLeft=3\n", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Folder());
    Spit(File(), c.text);
    // Kept to show that rewriting leaves the top of the file alone. A first line that ended in
    // CRLF is expected back with a bare newline, so the comparison below strips the carriage
    // return.
    const std::string first_line = c.text.substr(0, c.text.find('\n') + 1);
    IniSettingsStore store(home_);
    EXPECT_EQ(store.ReadSetting(kApp, "WindowPos", "Top"), c.top);
    // Two shutdowns and Always On Top, the first with number texts at their longest.
    for (const std::string& number : {longest, std::string("3000.5")}) {
      // The same four settings are written twice, first with the longest numbers and then with a
      // short one, so the file both grows and shrinks.
      store.WriteSetting(kApp, "Options", "top", "yes");
      store.WriteSetting(kApp, "WindowPos", "Mini", "no");
      store.WriteSetting(kApp, "WindowPos", "Top", number);
      store.WriteSetting(kApp, "WindowPos", "Left", number);
      EXPECT_FALSE(store.WriteFailed());
      EXPECT_FALSE(fs::exists(Folder() / "Quorvel.ini.corrupt.1"));
      // A separate store reads the values back, so they must have come from the file and not from
      // the store that wrote them.
      IniSettingsStore fresh(home_);
      EXPECT_EQ(fresh.ReadSetting(kApp, "Options", "Top"), "yes");
      EXPECT_EQ(fresh.ReadSetting(kApp, "WindowPos", "Mini"), "no");
      EXPECT_EQ(fresh.ReadSetting(kApp, "WindowPos", "Top"), number);
      EXPECT_EQ(fresh.ReadSetting(kApp, "WindowPos", "Left"), number);
      // The person's own first line is still the first line.
      EXPECT_TRUE(Slurp(File()).value_or("").starts_with(
          first_line.ends_with("\r\n") ? first_line.substr(0, first_line.size() - 2) + "\n"
                                       : first_line));
    }
  }
}

TEST_F(IniStoreTest, AWriteThatFindsTheLockHeldIsHeldBackNotWaitedFor) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  const std::string old_text = "[WindowPos]\nTop=1860\n";
  // Also creates the folder that the lock file is opened in next.
  Spit(File(), old_text);
  // Another program holds the lock, on an open file of its own.
  const int other =
      ::open((Folder() / "Quorvel.ini.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  // A flock belongs to the open file and not to the process, so the store's own open of the lock
  // file conflicts with this one even inside a single process.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);

  IniSettingsStore store(home_);
  int hooked = 0;
  // The hook is how a caller learns that something is waiting, so that it can arrange a later
  // RetryHeldBack.
  store.SetHeldBackHook([&hooked] { ++hooked; });
  const auto before = steady_clock::now();
  store.WriteSetting(kApp, "Options", "top", "yes");
  store.WriteSetting(kApp, "WindowPos", "Mini", "no");
  EXPECT_LT(steady_clock::now() - before, milliseconds(500));  // no 10 s freeze per write
  EXPECT_EQ(Slurp(File()), old_text);
  EXPECT_TRUE(store.HasHeldBack());
  EXPECT_GE(hooked, 1);
  // A write held back is not yet a failed one; the flag changes only once Finish gives up on it
  // below.
  EXPECT_FALSE(store.WriteFailed());
  EXPECT_EQ(store.ReadSetting(kApp, "Options", "Top"), "yes");  // reads as written
  // With the lock still held, a retry reports false and the settings stay held back.
  EXPECT_FALSE(store.RetryHeldBack());

  // Once the lock is free, a retry writes everything held back in one go.
  ASSERT_EQ(::flock(other, LOCK_UN), 0);
  EXPECT_TRUE(store.RetryHeldBack());
  EXPECT_FALSE(store.HasHeldBack());
  // Mini joins the existing section and [Options] is appended, although Options was written first.
  // Top is untouched because it was not among the held-back settings.
  EXPECT_EQ(Slurp(File()), "[WindowPos]\nTop=1860\nMini=no\n\n[Options]\ntop=yes\n");

  // Held again at the end: Finish waits only as long as it is told, and names what is lost.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  store.WriteSetting(kApp, "WindowPos", "Top", "100");
  ::testing::internal::CaptureStderr();
  const auto finishing = steady_clock::now();
  // Covers both sides of the time limit: Finish must keep trying for the full 300 ms and must not
  // run on much longer.
  EXPECT_FALSE(store.Finish(milliseconds(300)));
  const auto took = steady_clock::now() - finishing;
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_GE(took, milliseconds(300));
  EXPECT_LT(took, milliseconds(2000));
  EXPECT_EQ(said, "quorvel: setting WindowPos/Top not saved: another program holds the lock " +
                      (Folder() / "Quorvel.ini.lock").string() + "\n");
  EXPECT_TRUE(store.WriteFailed());
  // Read uses a store of its own, so it shows what is on disk: the old value, not the 100 that was
  // given up.
  EXPECT_EQ(Read("WindowPos", "Top"), "1860");
  ::close(other);
}

TEST_F(IniStoreTest, EveryDamagedFileIsKeptUnderItsOwnNameAndOnlyTheLastFive) {
  // Seven damaged files in a row, each set aside by the write that follows it.
  for (int i = 1; i <= 7; ++i) {
    // Text without an equals sign is no entry, so the whole file counts as damaged. The number in
    // it ties each copy to its round.
    Spit(File(), "damaged " + std::to_string(i) + "\n");
    IniSettingsStore store(home_);
    store.WriteSetting(kApp, "WindowPos", "Top", std::to_string(i));
    EXPECT_FALSE(store.WriteFailed());
  }
  for (int i = 1; i <= 7; ++i) {
    const fs::path copy = Folder() / ("Quorvel.ini.corrupt." + std::to_string(i));
    // Numbers keep rising instead of being reused: after seven rounds copies 1 and 2 are gone, and
    // 3 to 7 remain with their own texts.
    if (i <= 2) {
      EXPECT_FALSE(fs::exists(copy)) << copy;
    } else {
      EXPECT_EQ(Slurp(copy), "damaged " + std::to_string(i) + "\n") << copy;
    }
  }
  EXPECT_EQ(Read("WindowPos", "Top"), "7");

  // A folder at the file's name, twice: each time set aside and the entry saved.
  fs::remove_all(Folder());
  for (int i = 1; i <= 2; ++i) {
    // Creates a folder where the settings file belongs. The file put inside it shows later that
    // the folder was moved with its content.
    fs::create_directories(File());
    Spit(File() / "inside", "the user's own");
    IniSettingsStore store(home_);
    store.WriteSetting(kApp, "WindowPos", "Mini", "yes");
    EXPECT_FALSE(store.WriteFailed()) << "round " << i;
    EXPECT_EQ(Read("WindowPos", "Mini"), "yes") << "round " << i;
    EXPECT_TRUE(fs::is_regular_file(File())) << "round " << i;
    // Clears the name for the next round's folder. The copy from round 1 stays in place, so round
    // 2 has to use number 2.
    fs::remove(File());
  }
  EXPECT_EQ(Slurp(Folder() / "Quorvel.ini.corrupt.1" / "inside"), "the user's own");
  EXPECT_EQ(Slurp(Folder() / "Quorvel.ini.corrupt.2" / "inside"), "the user's own");
}

TEST_F(IniStoreTest, ASymlinkedFileIsWrittenThroughAndStaysALink) {
  // stat follows links, so this reports the mode of the file behind one. The mask drops the
  // file-type bits and keeps the permission bits.
  auto mode = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  const fs::path dotfiles = home_ / "dotfiles";
  const fs::path target = dotfiles / "quorvel.ini";
  Spit(target, "; kept in git\n[WindowPos]\nTop=1\n");
  fs::create_directories(Folder());
  // An absolute link, and a relative one through a second link.
  fs::create_symlink("dotfiles/quorvel.ini", home_ / "relative.ini");
  // A relative link is resolved from the folder that holds it: "../relative.ini" inside Quorvel
  // leads to home_/relative.ini, which in turn leads to dotfiles/quorvel.ini. The first link goes
  // there directly.
  const fs::path links[] = {target, fs::path("../relative.ini")};
  for (const fs::path& link : links) {
    SCOPED_TRACE(link.string());
    // Removes the link from the round before, not the file it points to. In the first round there
    // is nothing to remove, which is no error.
    fs::remove(File());
    fs::create_symlink(link, File());
    IniSettingsStore store(home_);
    store.WriteSetting(kApp, "WindowPos", "Top", "1860");
    store.WriteSetting(kApp, "WindowPos", "Left", "2000");
    EXPECT_FALSE(store.WriteFailed());
    // Renaming a new file over the link's own name would replace the link and leave the person's
    // real file out of date.
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(fs::read_symlink(File()), link);
    EXPECT_EQ(Slurp(target), "; kept in git\n[WindowPos]\nTop=1860\nLeft=2000\n");
    EXPECT_EQ(mode(target), 0600u);
    // Temporary files and locks must not stay behind in the linked folder, which may be under
    // version control.
    EXPECT_EQ(Names(dotfiles), std::set<std::string>{"quorvel.ini"});
    EXPECT_EQ(Read("WindowPos", "Left"), "2000");
    // Puts the old text back so that the second link starts from the same content.
    Spit(target, "; kept in git\n[WindowPos]\nTop=1\n");
  }

  // A link to nothing, or to what is no regular file: set aside like a damaged file, and said.
  fs::create_directories(home_ / "a folder");
  struct Case {
    const char* what;
    fs::path link;
    const char* said;
  };
  const Case cases[] = {
      {"dangling", home_ / "missing.ini", "is a link to nothing usable"},
      {"to a folder", home_ / "a folder", "which is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    fs::create_symlink(c.link, File());
    IniSettingsStore store(home_);
    ::testing::internal::CaptureStderr();
    store.WriteSetting(kApp, "WindowPos", "Top", "1860");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.WriteFailed());
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("kept as Quorvel.ini.corrupt.1"), std::string::npos) << said;
    // The link itself was renamed: read_symlink still gives the original target, whether or not
    // that target exists.
    EXPECT_EQ(fs::read_symlink(Folder() / "Quorvel.ini.corrupt.1"), c.link);
    EXPECT_FALSE(fs::is_symlink(File()));
    EXPECT_EQ(Read("WindowPos", "Top"), "1860");
  }
  // Writing through the dangling link would have created this file, and the check after it shows
  // that nothing was put into the linked folder.
  EXPECT_FALSE(fs::exists(home_ / "missing.ini"));
  EXPECT_TRUE(fs::is_empty(home_ / "a folder"));
}

TEST_F(IniStoreTest, FolderAndFileAreTheOwnersAloneWhateverTheUmask) {
  auto mode = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  // 000 would give others everything; 0277 would take the owner's own write bit.
  for (const mode_t mask : {mode_t{0000}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    // Neither this folder nor its parent exists yet, so the store has to create the whole path.
    // The mask is printed in decimal, which gives "umask0" and "umask191".
    const fs::path config_home = home_ / ("umask" + std::to_string(mask)) / "config";
    // The umask is process-wide; it is put back before the checks so that a failing one cannot
    // leave it changed.
    const mode_t old_umask = ::umask(mask);
    IniSettingsStore store(config_home);
    store.WriteSetting(kApp, "WindowPos", "Top", "1860");
    store.WriteSetting(kApp, "WindowPos", "Top", "1875");  // a rewrite keeps the mode
    ::umask(old_umask);

    EXPECT_EQ(mode(config_home), 0700u);
    EXPECT_EQ(mode(config_home / kApp), 0700u);
    EXPECT_EQ(mode(config_home / kApp / "Quorvel.ini"), 0600u);
    EXPECT_EQ(store.ReadSetting(kApp, "WindowPos", "Top"), "1875");
  }
}

TEST_F(IniStoreTest, PlantedSymlinksAreNeverFollowed) {
  const fs::path victim = home_ / "victim";
  // Valid settings with a value of their own, so a write that went through one of the links would
  // visibly change Top.
  Spit(victim, "[WindowPos]\nTop=1\n");
  fs::create_directories(Folder());
  // Where a temporary file goes and where a damaged file is kept, beside a damaged file.
  fs::create_symlink(victim, Folder() / "Quorvel.ini.tmp-0123456789abcdef");
  fs::create_symlink(victim, Folder() / "Quorvel.ini.corrupt.1");
  Spit(File(), "damaged\n");

  IniSettingsStore(home_).WriteSetting(kApp, "WindowPos", "Top", "1860");
  EXPECT_EQ(Slurp(victim), "[WindowPos]\nTop=1\n");
  // Number 1 is taken by the planted link, so the damaged file goes to the next free number and
  // the link is left alone.
  EXPECT_EQ(Slurp(Folder() / "Quorvel.ini.corrupt.2"), "damaged\n");
  EXPECT_FALSE(fs::is_symlink(File()));
  EXPECT_EQ(Read("WindowPos", "Top"), "1860");

  // A link at the lock's name makes the write give up, still without touching the target.
  fs::remove_all(Folder());
  fs::create_directories(Folder());
  fs::create_symlink(victim, Folder() / "Quorvel.ini.lock");
  IniSettingsStore store(home_);
  ::testing::internal::CaptureStderr();
  store.WriteSetting(kApp, "WindowPos", "Top", "1860");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(store.WriteFailed());
  EXPECT_NE(said.find("Quorvel.ini.lock cannot be had"), std::string::npos) << said;
  EXPECT_EQ(Slurp(victim), "[WindowPos]\nTop=1\n");
  // Without the lock nothing is written at all, so the settings file does not appear.
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(IniStoreTest, WritesThatCannotHappenKeepTheOldFileAndSaySo) {
  const std::string old_text = "[WindowPos]\nTop=1860\n";
  // Each write that fails says which setting, and why, in one line on stderr.
  auto failed_write = [](IniSettingsStore& store, const std::string& value) {
    ::testing::internal::CaptureStderr();
    // Tries one write and checks everything the failures have in common, then returns the message
    // so the caller can check the reason.
    store.WriteSetting(kApp, "WindowPos", "Left", value);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.WriteFailed());
    EXPECT_TRUE(said.starts_with("quorvel: setting WindowPos/Left not saved: ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    return said;
  };

  // The config home runs through a regular file: nothing can be created.
  const fs::path blocker = home_ / "blocker";
  Spit(blocker, "not a folder");
  // A path that passes through a regular file cannot be created, whatever the permissions, so this
  // fails for root as well.
  IniSettingsStore blocked(blocker / "config");
  EXPECT_NE(failed_write(blocked, "1").find("settings folder"), std::string::npos);
  // Reading from the impossible path gives an empty value, just as for a missing file, and does
  // not throw.
  EXPECT_EQ(blocked.ReadSetting(kApp, "WindowPos", "Left"), "");
  EXPECT_EQ(Slurp(blocker), "not a folder");

  // A value so large that the file would pass the size we read back.
  Spit(File(), old_text);
  IniSettingsStore huge(home_);
  // 70,000 characters alone exceed the size limit. Refusing the write keeps a readable file, where
  // accepting it would make the next read treat the file as damaged.
  EXPECT_NE(failed_write(huge, std::string(70000, 'x')).find("would no longer read as settings"),
            std::string::npos);
  EXPECT_EQ(Slurp(File()), old_text);

  // The disk fills up mid-write; a file-size limit makes write() fail as a full disk does.
  const int status = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The new file would need 31 bytes, 21 old and 10 for the Left line, so writing stops partway
    // at 16. SIGXFSZ is ignored because its default action would kill the child before write()
    // could return an error.
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Runs in a child because the limit and the ignored signal apply to the whole process and
    // would disturb later tests.
    IniSettingsStore store(home_);
    store.WriteSetting(kApp, "WindowPos", "Left", "2000");
    ::_exit(store.WriteFailed() ? 0 : 3);
  });
  EXPECT_TRUE(ExitedCleanly(status));
  EXPECT_EQ(Slurp(File()), old_text);
  // The partly written temporary file has to be removed again by the failed write.
  EXPECT_EQ(Names(Folder()), (std::set<std::string>{"Quorvel.ini", "Quorvel.ini.lock"}));
}

TEST_F(IniStoreTest, SettingsPathsThatAreNoRegularFilesFailAtOnceAndSaySo) {
  const std::string old_text = "[WindowPos]\nTop=1860\n";
  const fs::path lock = Folder() / "Quorvel.ini.lock";
  const struct {
    const char* what;
    // Puts the obstacle in place, after the folder and a valid old file have been set up.
    std::function<void()> plant;
    const char* said;  // a part of the one line on stderr
  } kCases[] = {
      {"a FIFO as the lock", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
       "Quorvel.ini.lock cannot be had (it is not a regular file)"},
      {"a folder as the lock", [&] { fs::create_directory(lock); },
       "Quorvel.ini.lock cannot be had"},
      {"a link to a device as the lock", [&] { fs::create_symlink("/dev/null", lock); },
       "Quorvel.ini.lock cannot be had"},
      {"a FIFO as the settings folder",
       [&] {
         fs::remove_all(Folder());
         ASSERT_EQ(::mkfifo(Folder().c_str(), 0600), 0);
       },
       "Quorvel cannot be used (Not a directory)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Folder());
    Spit(File(), old_text);
    c.plant();
    // In a child that an alarm ends, so a write that blocks fails the case instead of the run.
    const int status = RunInChild([&] {
      ::alarm(5);
      // If the write blocks, SIGALRM ends the child after 5 seconds and the parent sees a signal
      // instead of an exit code.
      IniSettingsStore store(home_);
      ::testing::internal::CaptureStderr();
      store.WriteSetting(kApp, "WindowPos", "Left", "2000");
      const std::string said = ::testing::internal::GetCapturedStderr();
      // The exit code tells the parent which check failed: 3 if no failure was reported, 4 if the
      // output was not one line with the usual start, 5 if the reason was wrong, and 0 if all is
      // well.
      const bool one_line = std::count(said.begin(), said.end(), '\n') == 1 &&
                            said.starts_with("quorvel: setting WindowPos/Left not saved: ");
      // The capture swallowed the message, so it is passed on to the real stderr for the test log.
      std::fputs(said.c_str(), stderr);
      ::_exit(!store.WriteFailed()                     ? 3
              : !one_line                              ? 4
              : said.find(c.said) == std::string::npos ? 5
                                                       : 0);
    });
    EXPECT_TRUE(ExitedCleanly(status))
        << (WIFSIGNALED(status) ? "the write blocked, signal " : "wrong report, status ")
        << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    // In the last case the folder itself was replaced by a FIFO, so there is no old file left to
    // compare.
    if (fs::is_directory(Folder())) {
      EXPECT_EQ(Slurp(File()), old_text);
    }
  }
  fs::remove_all(Folder());
}

TEST_F(IniStoreTest, ReadOnlyFolderKeepsTheOldFileAndSaysSo) {
  const std::string old_text = "[WindowPos]\nTop=1860\n";
  Spit(File(), old_text);
  // Root writes through permission bits, so under root the write runs as "nobody", who is given
  // the folder first; a run that cannot give up root's rights fails rather than passing unseen.
  std::optional<std::pair<uid_t, gid_t>> run_as;
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "running as root, and there is no user \"nobody\" to run as";
    run_as.emplace(nobody->pw_uid, nobody->pw_gid);
    // home_ is included because mkdtemp makes it accessible to its owner alone; "nobody" could not
    // even pass through it otherwise.
    for (const fs::path& path : {home_, Folder(), File()}) {
      ASSERT_EQ(::chown(path.c_str(), run_as->first, run_as->second), 0) << path;
    }
  }
  // Read and execute allow the folder to be listed and entered, but without the write bit no lock
  // or temporary file can be created in it.
  fs::permissions(Folder(), fs::perms::owner_read | fs::perms::owner_exec);
  constexpr int kStillPrivileged = 2;
  const int status = RunInChild([&] {
    if (run_as) {
      const auto [uid, gid] = *run_as;
      // Order matters: the groups and the group id can be changed only while still root, so the
      // user id goes last. The final setuid(0) must fail, which proves that root cannot be
      // regained.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
          ::setresuid(uid, uid, uid) != 0 || ::setuid(0) == 0) {
        ::_exit(kStillPrivileged);
      }
    }
    IniSettingsStore store(home_);
    store.WriteSetting(kApp, "WindowPos", "Top", "1");
    ::_exit(store.WriteFailed() ? 0 : 1);
  });
  // Restored before the checks, since an ASSERT may leave the test at this point.
  fs::permissions(Folder(), fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  // Code 2 means the test could not be set up, as opposed to 1, where the write ran but its
  // failure was not reported.
  ASSERT_NE(WEXITSTATUS(status), kStillPrivileged) << "could not give up root's rights";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported";
  EXPECT_EQ(Slurp(File()), old_text);
  EXPECT_EQ(Read("WindowPos", "Top"), "1860");
}

TEST_F(IniStoreTest, ApplicationNamesCannotLeaveTheConfigFolder) {
  const fs::path config_home = home_ / "config";
  fs::create_directories(config_home);
  // A real settings file beside the config folder, in reach of a name such as "../escaped". Its
  // Top=1 would show up in a read that got out.
  Spit(home_ / "escaped" / "escaped.ini", "[WindowPos]\nTop=1\n");
  IniSettingsStore store(config_home);
  // The last name needs its explicit length of 3; without it the string would end at the NUL and
  // become the ordinary name "a".
  const std::string apps[] = {"", ".", "..", "../escaped", "a/b", "/tmp", std::string("a\0b", 3)};
  for (const std::string& app : apps) {
    SCOPED_TRACE(app);
    // An empty path is how FileFor refuses a name. Reads through such a name give an empty value,
    // and writes leave nothing in the config folder.
    EXPECT_EQ(store.FileFor(app), fs::path());
    store.WriteSetting(app, "WindowPos", "Top", "1860");
    EXPECT_EQ(store.ReadSetting(app, "WindowPos", "Top"), "");
  }
  EXPECT_TRUE(fs::is_empty(config_home));
  EXPECT_EQ(Slurp(home_ / "escaped" / "escaped.ini"), "[WindowPos]\nTop=1\n");
}

TEST_F(IniStoreTest, UnusableSectionAndKeyNamesAreRefused) {
  IniSettingsStore store(home_);
  // These names would not survive a round trip through the file: a bracket ends a header early, an
  // equals sign splits the key, a leading semicolon makes a comment, a newline breaks the line,
  // and edge spaces are trimmed.
  const std::pair<std::string, std::string> names[] = {
      {"", "Top"},           {"WindowPos", ""},     {"Window]Pos", "Top"}, {"WindowPos", "a=b"},
      {" WindowPos", "Top"}, {"WindowPos", "Top "}, {"WindowPos", ";Top"}, {"WindowPos", "T\nop"},
      {"Win\ndow", "Top"},   {"WindowPos", "\xff"},
  };
  for (const auto& [section, key] : names) {
    store.WriteSetting(kApp, section, key, "1");
    EXPECT_EQ(store.ReadSetting(kApp, section, key), "") << section << "/" << key;
  }
  // None of the refused writes may create even an empty settings file.
  EXPECT_FALSE(fs::exists(File()));
}

// Needs no temporary folder, because ConfigHome works out a path from the environment and the
// paths named here are only compared.
TEST(IniConfigHome, FollowsXdgThenHomeThenThePasswdEntry) {
  // Returns a copy, since the variable is overwritten below, and keeps "unset" apart from "set but
  // empty" so that both can be restored exactly.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto old_xdg = saved("XDG_CONFIG_HOME");
  const auto old_home = saved("HOME");
  // A null value removes the variable, which lets one table describe both unset and empty cases.
  auto set = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  const passwd* entry = ::getpwuid(::getuid());
  // The last fallback depends on who runs the test, so the expected path is worked out here.
  // Without a passwd entry, or with a home that is not absolute, an empty path is expected.
  const fs::path passwd_config =
      entry && entry->pw_dir[0] == '/' ? fs::path(entry->pw_dir) / ".config" : fs::path();
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // An empty or relative value counts as not set. "relative/cfg" therefore falls through to
  // /h/.config, and a relative HOME falls through to the passwd entry.
  const Case cases[] = {
      {"/x/cfg", "/h", "/x/cfg"},        {"relative/cfg", "/h", "/h/.config"},
      {"", "/h", "/h/.config"},          {nullptr, "/h", "/h/.config"},
      {nullptr, nullptr, passwd_config}, {nullptr, "not/absolute", passwd_config},
  };
  for (const Case& c : cases) {
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(IniSettingsStore::ConfigHome(), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
  set("XDG_CONFIG_HOME", old_xdg ? old_xdg->c_str() : nullptr);
  set("HOME", old_home ? old_home->c_str() : nullptr);
}

}  // namespace
}  // namespace quorvel
