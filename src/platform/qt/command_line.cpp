// --help and --version: printed and done, so that users and help2man get an answer without a
// second copy of the program starting.
#include "platform/qt/command_line.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace quorvel::qt {
namespace {

// Answers the first --help or --version among the arguments, skipping others, and gives back 0 or
// 1, or nothing when neither is there. AnswerCommandLine picks the text; Print writes it to `out`
// and turns a failed write into 1 and a message on `err`.
constexpr std::string_view kHelp =
    "Usage: quorvel [--help | --version]\n"
    "Shows how long the computer has been running since it last started, in a small window\n"
    "and in the tip of a notification-area icon. A right click on either opens the menu.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Any other argument is ignored. The settings are kept in\n"
    "$XDG_CONFIG_HOME/Quorvel/Quorvel.ini (by default ~/.config/Quorvel/Quorvel.ini).\n"
    "Errors go to standard error. See quorvel(1).\n";

std::string VersionText() {
  std::string text = "Quorvel ";
  text += kProgramVersion;
  text += "\nCopyright 2026 the Quorvel developers. MIT licence.\n";
  return text;
}

int Print(std::string_view text, std::FILE* out, std::FILE* err) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // The text may still sit in the stream's buffer after fwrite succeeds, so a full disk can show
  // only at the flush.
  if (written && std::fflush(out) == 0) return 0;
  std::fprintf(err, "quorvel: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out,
                                     std::FILE* err) {
  for (int i = 1; i < argc; ++i) {
    // A null entry is taken as empty, because a string_view must not be built from a null pointer.
    const std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == "--help") return Print(kHelp, out, err);
    if (arg == "--version") return Print(VersionText(), out, err);
  }
  return std::nullopt;
}

}  // namespace quorvel::qt
