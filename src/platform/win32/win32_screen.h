// The primary display's size in twips.
#pragma once

#include "platform/platform.h"

namespace quorvel {

class Win32Screen : public Screen {
 public:
  float WidthTwips() const override;
  float HeightTwips() const override;
};

}  // namespace quorvel
