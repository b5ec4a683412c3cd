#include "WebCanvas.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// RGBA bytes of Width x Height at Pixels to the canvas, at (X, Y) of a
// canvas of CanvasWidth x CanvasHeight.
EM_JS(void, PutPixels,
    (const char* CanvasId, int CanvasWidth, int CanvasHeight, const std::uint8_t* Pixels, int X, int Y, int Width,
        int Height),
    {
        const canvas = document.getElementById(UTF8ToString(CanvasId));
        if (!canvas)
            return;
        if (canvas.width != CanvasWidth || canvas.height != CanvasHeight) {
            canvas.width = CanvasWidth;
            canvas.height = CanvasHeight;
        }
        if (Width <= 0 || Height <= 0)
            return;
        // A view of the module's memory: the canvas copies it, so no buffer is made a tick.
        const bytes = new Uint8ClampedArray(HEAPU8.buffer, Pixels, Width * Height * 4);
        canvas.getContext("2d", { alpha: false }).putImageData(new ImageData(bytes, Width, Height), X, Y);
    });

// One buffer for every copy: a tick copies the same area again and again.
std::vector<std::uint8_t> Rgba;

} // namespace

void ShowPartOnCanvas(const TBitmap& Source, const TRect& Part, const TRect& Area, const std::string& CanvasId, int Over)
{
    const int over = std::max(Over, 1);
    const int partLeft = std::clamp(Part.Left, 0, Source.Width()), partTop = std::clamp(Part.Top, 0, Source.Height());
    const int partRight = std::clamp(Part.Left + Part.Width, partLeft, Source.Width());
    const int partBottom = std::clamp(Part.Top + Part.Height, partTop, Source.Height());
    const int shownWidth = (partRight - partLeft + over - 1) / over, shownHeight = (partBottom - partTop + over - 1) / over;
    // The shown pixels that Area covers, clipped to the part.
    const int left = (std::clamp(Area.Left, partLeft, partRight) - partLeft) / over;
    const int top = (std::clamp(Area.Top, partTop, partBottom) - partTop) / over;
    const int right = (std::clamp(Area.Left + Area.Width, partLeft, partRight) - partLeft + over - 1) / over;
    const int bottom = (std::clamp(Area.Top + Area.Height, partTop, partBottom) - partTop + over - 1) / over;
    const int width = std::max(right - left, 0), height = std::max(bottom - top, 0);
    Rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    std::uint8_t* to = Rgba.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from
            = Source.ScanLine(partTop + (top + y) * over) + (std::size_t(partLeft) + std::size_t(left) * std::size_t(over)) * 3;
        for (int x = 0; x < width; ++x, from += 3 * over, to += 4) {
            to[0] = from[2]; // the bitmap's bytes are blue, green, red
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
    }
    PutPixels(CanvasId.c_str(), shownWidth, shownHeight, Rgba.data(), left, top, width, height);
}

void ShowOnCanvas(const TBitmap& Source, const TRect& Area, const std::string& CanvasId, int Over)
{
    ShowPartOnCanvas(Source, { 0, 0, Source.Width(), Source.Height() }, Area, CanvasId, Over);
}
