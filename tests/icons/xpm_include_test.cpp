// The pixmaps compile as C++ under the project's warnings, under the names the Qt backend uses,
// and each header states the size its name promises and a colour count its icon allows.
#include <cstdio>
#include <sstream>
#include <string>

#include "app-16.xpm"
#include "app-32.xpm"
#include "tray-16.xpm"
#include "tray-32.xpm"

namespace {

struct Case {
  const char* name;
  const char* header;
  int size;
  int max_colours;  // counting "None"
};

}  // namespace

int main() {
  const Case cases[] = {
      {"tray_16_xpm", tray_16_xpm[0], 16, 16},
      {"tray_32_xpm", tray_32_xpm[0], 32, 16},
      {"app_16_xpm", app_16_xpm[0], 16, 257},
      {"app_32_xpm", app_32_xpm[0], 32, 257},
  };
  int failures = 0;
  for (const Case& c : cases) {
    std::istringstream header(c.header);
    int width = 0, height = 0, colours = 0, chars = 0;
    header >> width >> height >> colours >> chars;
    if (!header || width != c.size || height != c.size || colours < 1 || colours > c.max_colours ||
        chars < 1) {
      std::fprintf(stderr, "FAIL: %s has header \"%s\"\n", c.name, c.header);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
