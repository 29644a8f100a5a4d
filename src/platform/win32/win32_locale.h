// The user's decimal mark, which the stored window edges are written with.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quorvel {

class Win32Locale : public Locale {
 public:
  std::string DecimalSeparator() const override;
};

}  // namespace quorvel
