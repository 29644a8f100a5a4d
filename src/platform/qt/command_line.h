// The two questions the Linux program answers on its command line, before any display is opened.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "quorvel_version.h"

namespace quorvel::qt {

inline constexpr std::string_view kProgramVersion = QUORVEL_VERSION_TEXT;

// With --help or --version among the arguments (the first of them wins), prints the answer to
// `out` and gives the exit status; 1 when the answer could not be written, with a line on `err`.
// Any other argument is ignored and gives nothing: the program then starts as usual.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out,
                                     std::FILE* err);

}  // namespace quorvel::qt
