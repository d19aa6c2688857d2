/*
 * Paints a progress bar for its owner-drawn static into a memory bitmap, then copies the result to
 * the window in one step. DrawProgressBar takes one of two paths: the visual style's parts through
 * ThemeData and DrawThemedFill, or flat colours through Fill. Both paths produce a track rectangle
 * and a filled width. The centred text is then drawn twice under different clips, so its colour
 * changes at the fill's edge.
 */
#include "platform/win32/win32_progress.h"

#include <uxtheme.h>
#include <vssym32.h>

#include "platform/host_drawing.h"
#include "platform/win32/text_convert.h"
#include "platform/win32/win32_theme.h"

namespace nyx::win32 {

namespace {

// Each call makes and deletes its own brush, so no GDI object outlives the fill.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// ui::kDefaultColour means no colour was set, so the system colour is read at draw time and
// follows the current scheme.
COLORREF ColourOr(ui::Colour c, int systemColour) {
  return c == ui::kDefaultColour ? GetSysColor(systemColour) : static_cast<COLORREF>(c);
}

// Draws the filled part of the track: the style's fill, or its chunks.
void DrawThemedFill(const ThemeData& theme, HDC dc, const RECT& track, int filled) {
  // An empty fill (zero or below) draws nothing.
  if (filled <= 0) return;
  if (theme.PartDefined(PP_FILL, 0)) {
    // The style's fill image spans the whole track; only the filled part shows.
    const RECT clip{track.left, track.top, track.left + filled, track.bottom};
    theme.DrawBackground(dc, PP_FILL, PBFS_NORMAL, track, &clip);
    return;
  }
  const drawing::Box box{track.left, track.top, track.right, track.bottom};
  // Chunk and gap widths come from the style, or 0 when it gives none; each box drawing::Chunks
  // returns is drawn as one chunk part.
  const int chunk = theme.Int(PP_CHUNK, 0, TMT_PROGRESSCHUNKSIZE, 0);
  const int space = theme.Int(PP_CHUNK, 0, TMT_PROGRESSSPACESIZE, 0);
  for (const drawing::Box& b : drawing::Chunks(box, filled, chunk, space)) {
    const RECT r{b.left, b.top, b.right, b.bottom};
    theme.DrawBackground(dc, PP_CHUNK, 0, r);
  }
}

}  // namespace

// Any one of the three is enough: the themed look, a frame, or a non-empty text.
bool DrawsOwnProgressBar(const ui::Control& bar) {
  return bar.themed || bar.border || !bar.text.empty();
}

void DrawProgressBar(const DRAWITEMSTRUCT& item, const ui::Control& c, HFONT font,
                     COLORREF background) {
  const int width = item.rcItem.right - item.rcItem.left;
  const int height = item.rcItem.bottom - item.rcItem.top;
  // A collapsed item rectangle draws nothing.
  if (width <= 0 || height <= 0) return;
  // Drawn off screen first, so that the bar does not flicker as it moves.
  HDC dc = CreateCompatibleDC(item.hDC);
  HBITMAP bitmap = CreateCompatibleBitmap(item.hDC, width, height);
  // If either GDI object could not be made, whichever one was made is freed and nothing is drawn.
  if (!dc || !bitmap) {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  // Coordinates start at 0,0 because they address the memory bitmap; the final BitBlt moves the
  // picture to rcItem.
  RECT inner{0, 0, width, height};
  Fill(dc, inner, background);
  if (c.border) {
    // BF_ADJUST shrinks inner by the edge, so all later drawing stays inside the frame.
    DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }

  // A null class means no theme is opened, which sends an unthemed bar to the classic branch.
  ThemeData theme(item.hwndItem, c.themed ? L"PROGRESS" : nullptr);
  RECT track = inner;
  int filled = 0;
  const COLORREF back = ColourOr(c.backColour, COLOR_BTNFACE);
  if (theme) {
    theme.DrawBackground(dc, PP_BAR, 0, inner);
    // The track is the area inside the bar part as the style defines it, and the filled width is
    // measured against the track, not against inner.
    track = theme.ContentRect(dc, PP_BAR, 0, inner);
    filled = drawing::FilledWidth(c.value, c.maximum, track.right - track.left);
    DrawThemedFill(theme, dc, track, filled);
  } else {
    // Without the style a themed bar keeps the classic progress control's
    // sunken edge.
    if (c.themed) DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    track = inner;
    Fill(dc, inner, back);
    filled = drawing::FilledWidth(c.value, c.maximum, track.right - track.left);
    Fill(dc, RECT{track.left, track.top, track.left + filled, track.bottom},
         GetSysColor(COLOR_HIGHLIGHT));
  }

  const std::wstring text = Wide(c.text);
  if (!text.empty()) {
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // Both passes centre the text in inner, not in the track; only the clip differs: the first
    // excludes filledPart, the second keeps only it.
    const RECT filledPart{track.left, track.top, track.left + filled, track.bottom};
    // The text over the background, then over the filled part.
    SaveDC(dc);
    ExcludeClipRect(dc, filledPart.left, filledPart.top, filledPart.right, filledPart.bottom);
    SetTextColor(dc, ColourOr(c.foreColour, COLOR_BTNTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, flags);
    RestoreDC(dc, -1);
    // With no fill, the second pass is skipped because the first already covered the whole text.
    if (filled > 0) {
      SaveDC(dc);
      IntersectClipRect(dc, filledPart.left, filledPart.top, filledPart.right, filledPart.bottom);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, flags);
      RestoreDC(dc, -1);
    }
    SelectObject(dc, oldFont);
  }
  // The old bitmap must be selected back into the memory DC before the bitmap can be deleted.
  BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace nyx::win32
