// The core's UTF-8 texts as Qt's strings: the one conversion every Qt widget, action and tip uses.
#pragma once

#include <QString>
#include <string_view>

namespace quorvel::qt {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quorvel::qt
