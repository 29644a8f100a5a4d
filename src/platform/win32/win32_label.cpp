// A label on a STATIC control, and a layout table's font at a DPI.
#include "platform/win32/win32_label.h"

#include <cmath>
#include <string>

#include "platform/win32/wide_text.h"

namespace quorvel {

HFONT CreateLayoutFont(const Font& font, int dpi) {
  LOGFONTW logfont{};
  // A negative height asks for the character height without internal leading. A point is 1/72
  // inch: 8 points at 96 dpi make 10.67, so -11.
  logfont.lfHeight = -static_cast<LONG>(std::lround(font.points * dpi / 72.0));
  logfont.lfWeight = font.weight;
  logfont.lfItalic = font.italic ? TRUE : FALSE;
  logfont.lfUnderline = font.underline ? TRUE : FALSE;
  logfont.lfStrikeOut = font.strikeout ? TRUE : FALSE;
  logfont.lfCharSet = static_cast<BYTE>(font.charset);
  logfont.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = Widen(font.face);
  // copy adds no terminator; stopping one unit short leaves the last zero of the cleared structure
  // to end a long name.
  face.copy(logfont.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&logfont);
}

void Win32Label::SetCaption(std::string_view text) {
  WidenInto(text, wide_);
  if (hwnd_ != nullptr) SetWindowTextW(hwnd_, wide_.c_str());
}

}  // namespace quorvel
