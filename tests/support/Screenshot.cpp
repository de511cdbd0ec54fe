/*
 * Saves the screen as PNG files under the build folder, after one of two kinds of waiting. Pixels
 * copies a rectangle of a device context into a memory bitmap and reads it back as top-down
 * 0x00RRGGBB values. CaptureScreen turns those into RGBA for stb_image_write.
 * SaveSettledScreenshotPng repeats captures 100 ms apart until two match. The window form redraws
 * each window, then waits until OnScreen finds the screen equal to the window's own DC at the
 * sampled points.
 */
#include "support/Screenshot.h"
#include "support/ListFakes.h"
#include "support/ProcessDriver.h"
#include <utility>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace testing_support {

namespace {

// Whether the screen shows what the window's own surface holds, on a grid of points and along the middle
// of the caption (which a frame's repainting alone changes), where no other window covers it.
bool OnScreen(HWND window) {
    RECT r{};
    // A hidden window, or one whose rectangle cannot be read, counts as shown, so the wait for it
    // ends at once.
    if (!IsWindowVisible(window) || !GetWindowRect(window, &r)) return true;
    HDC own = GetWindowDC(window), screen = GetDC(nullptr);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // Sample rows, counted from the window's top: the middle of the caption, then seven rows at
    // 1/8 to 7/8 of the height. Example: a window 400 pixels tall is sampled at rows 50, 100, and
    // so on to 350.
    std::vector<int> rows{GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    for (int j = 1; j < 8; ++j) rows.push_back(int(r.bottom - r.top) * j / 8);
    bool same = true;
    // Columns at 1/16 to 15/16 of the width. Both loops stop at the first point that differs.
    for (int i = 1; i < 16 && same; ++i)
        for (int y : rows) {
            const int x = int(r.right - r.left) * i / 16;
            const POINT p{r.left + x, r.top + y};
            // Where another window lies over it, the screen rightly shows that one.
            if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height ||
                GetAncestor(WindowFromPoint(p), GA_ROOT) != window)
                continue;
            // GetPixel returns CLR_INVALID for a point outside the window DC's clipping, and that
            // point counts as a match.
            const COLORREF drawn = GetPixel(own, x, y);
            same = drawn == CLR_INVALID || drawn == GetPixel(screen, p.x, p.y);
            if (!same) break;
        }
    ReleaseDC(nullptr, screen);
    ReleaseDC(window, own);
    return same;
}

// The screen as opaque RGBA pixels, top row first; empty when it could not be read.
std::vector<unsigned char> CaptureScreen(int width, int height) {
    HDC screen = GetDC(nullptr);
    const std::vector<DWORD> read = Pixels(screen, {0, 0, width, height});
    ReleaseDC(nullptr, screen);
    std::vector<unsigned char> pixels;
    pixels.reserve(read.size() * 4);
    // Example: 0x00336699 becomes the bytes 0x33, 0x66, 0x99 and 255. The shifts take red and
    // green, the cast keeps blue, and alpha is always opaque.
    for (DWORD pixel : read)
        pixels.insert(pixels.end(),
                      {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                       static_cast<unsigned char>(pixel), 255});
    return pixels;
}

// An empty capture writes nothing. The folder is created on each call, and when it already exists
// the file still goes into it. Each RGBA row is width × 4 bytes.
bool WritePng(const std::string& name, int width, int height, const std::vector<unsigned char>& pixels) {
    if (pixels.empty()) return false;
    const std::string folder = BuildPath("screenshots");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string file = folder + "\\" + name + ".png";
    return stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

} // namespace

// The bitmap is deselected before GetDIBits, because that call needs it outside any device
// context. The negative biHeight asks for top-down rows, so row 0 is the top of the area.
std::vector<DWORD> Pixels(HDC from, const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC memory = CreateCompatibleDC(from);
    HBITMAP bitmap = CreateCompatibleBitmap(from, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, from, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(std::size_t(width) * height);
    const bool read = GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) == height;
    DeleteObject(bitmap);
    DeleteDC(memory);
    if (!read) return {};
    // The high byte of a 32-bit BI_RGB pixel is not part of the colour, so it is cleared to make
    // pixels comparable.
    for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

bool SaveScreenshotPng(const std::string& name) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    return WritePng(name, width, height, CaptureScreen(width, height));
}

bool SaveSettledScreenshotPng(const std::string& name) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<unsigned char> pixels = CaptureScreen(width, height);
    // Up to 30 retries 100 ms apart, about 3 s. The loop stops at the first capture equal to the
    // one before, and the last capture is written either way.
    for (int tries = 0; tries < 30; ++tries) {
        Sleep(100);
        std::vector<unsigned char> again = CaptureScreen(width, height);
        const bool still = again == pixels;
        pixels = std::move(again);
        if (still) break;
    }
    return WritePng(name, width, height, pixels);
}

// Each window is redrawn at once (RDW_UPDATENOW), frame and children included. PumpUntil then
// waits, at most 2 s, for OnScreen. The screen is captured once, after every window has had its
// turn.
bool SaveScreenshotPng(const std::string& name, std::initializer_list<HWND> windows) {
    for (HWND window : windows) {
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpUntil([&] { return OnScreen(window); }, 2000);
    }
    return SaveScreenshotPng(name);
}

} // namespace testing_support
