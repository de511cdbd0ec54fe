// The program's own icon where a user sees it in the real program: the main window's caption, drawn by the
// program itself or by the system, and the notification area show the pictures of the executable's icon 1,
// found on the screen.
#include "ResourceIds.h"
#include "support/ProgramDriver.h"
#include "support/Screenshot.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// Pixels of a rectangle as 0x00RRGGBB, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    DWORD at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

Picture Copy(HDC from, const RECT& area) {
    return {area.right - area.left, area.bottom - area.top, Pixels(from, area)};
}

constexpr DWORD transparent = 0xFFFFFFFF;

// The icon drawn on a background of one colour.
Picture Drawn(HICON icon, int size, COLORREF background) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, size, size};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    Picture picture = Copy(memory, all);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

// An icon's opaque pixels, those it draws alike on black and on white; the others `transparent`.
Picture OpaquePixels(HICON icon, int size) {
    Picture onBlack = Drawn(icon, size, RGB(0, 0, 0)), onWhite = Drawn(icon, size, RGB(255, 255, 255));
    for (std::size_t i = 0; i < onBlack.pixels.size(); ++i)
        if (onBlack.pixels[i] != onWhite.pixels[i]) onBlack.pixels[i] = transparent;
    return onBlack;
}

bool Near(DWORD a, DWORD b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
    return true;
}

// Whether the screen shows the icon's opaque pixels, each in place, somewhere in `area`.
bool ShownIn(const Picture& icon, const RECT& area) {
    HDC screen = GetDC(nullptr);
    Picture seen = Copy(screen, area);
    ReleaseDC(nullptr, screen);
    if (seen.pixels.empty()) return false;
    for (int top = 0; top + icon.height <= seen.height; ++top)
        for (int left = 0; left + icon.width <= seen.width; ++left) {
            bool all = true;
            for (int y = 0; y < icon.height && all; ++y)
                for (int x = 0; x < icon.width && all; ++x)
                    all = icon.at(x, y) == transparent || Near(icon.at(x, y), seen.at(left + x, top + y));
            if (all) return true;
        }
    return false;
}

// The program's icon at the small size, from its executable.
Picture TheProgramsIcon() {
    HMODULE file = LoadLibraryExA(BuildPath("ostrel.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const int size = GetSystemMetrics(SM_CXSMICON);
    HICON icon =
        file ? static_cast<HICON>(LoadImageA(file, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON, size, size, 0))
             : nullptr;
    Picture picture = icon ? OpaquePixels(icon, size) : Picture{};
    if (icon) DestroyIcon(icon);
    if (file) FreeLibrary(file);
    return picture;
}

// The notification area's own window, which the shell shows while it holds icons.
HWND TrayWindow() {
    return FindWindowA("Shell_TrayWnd", nullptr);
}

class ProgramIcon : public testing::TestWithParam<BYTE> {};

TEST_P(ProgramIcon, CaptionAndTrayShowIt) {
    const BYTE style = GetParam(), trayOnly = 1;
    const std::string name = std::string("program_icon_style") + char('0' + style);
    const Picture icon = TheProgramsIcon();
    ASSERT_FALSE(icon.pixels.empty()) << "the program's icon read from its file";
    int opaque = 0;
    for (DWORD pixel : icon.pixels) opaque += pixel != transparent;
    ASSERT_GE(opaque, int(icon.pixels.size() / 2)) << "enough of it to be told apart";

    WriteProgramSettings();
    WriteProgramSetting("Style", REG_BINARY, &style, 1);
    WriteProgramSetting("Minimization", REG_BINARY, &trayOnly, 1);
    Program p;
    ASSERT_TRUE(p.main);
    // Clear of the notification area's window, which the shell keeps in the top left corner.
    SetWindowPos(p.main, HWND_TOP, 200, 300, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    RECT r;
    GetWindowRect(p.main, &r);
    const int captionBottom = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 4;
    EXPECT_TRUE(WaitFor(
        [&] {
            return ShownIn(icon, {r.left, r.top, r.left + 48, captionBottom});
        },
        10000))
        << "the caption's icon";
    EXPECT_TRUE(p.Picture(name + "_caption"));

    HWND tray = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tray = TrayWindow()) != nullptr && IsWindowVisible(tray); }, 10000));
    SetWindowPos(tray, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    GetWindowRect(tray, &r);
    EXPECT_TRUE(WaitFor([&] { return ShownIn(icon, r); }, 10000)) << "the tray icon";
    EXPECT_TRUE(SaveSettledScreenshotPng(name + "_tray"));
}

// 0: the caption the program draws itself; 1: the system's.
INSTANTIATE_TEST_SUITE_P(EachCaptionStyle, ProgramIcon, testing::Values(BYTE(0), BYTE(1)));

} // namespace
