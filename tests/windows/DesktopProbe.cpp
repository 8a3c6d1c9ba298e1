// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A small Win32 program that reads another program's window back as the
// system's window manager shows it, and sends it input as a user would. It
// runs in the same (virtual) desktop as that program and is driven through
// its standard input, one command a line; each command answers one JSON line.
// (Mouse input comes from the X server that shows the desktop: wine takes the
// pointer's position from it.)
//
//   find CAPTION             the visible top-level window with that title
//   state                    its rectangles, state, style and DPI, and its monitor
//   key NAME [down|up]       a key press (or half of one): return, enter
//                            (the keypad's), space, down, escape
//   capture X Y W H PATH     a screen rectangle as a binary PPM file
//   show restore|maximize    restores or maximizes the window from outside, as
//                            the taskbar or another program does
//   minmax                   the smallest and largest outer size the window
//                            tells the system it may be given (WM_GETMINMAXINFO)
//   close                    asks the window to close, as its close button does
//   quit
//
// Coordinates are physical pixels: the probe is per-monitor DPI aware.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

HWND window = nullptr;

std::wstring Wide(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Json(const RECT& r)
{
    std::ostringstream out;
    out << '[' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ']';
    return out.str();
}

void MakeDpiAware()
{
    // Looked up at run time: older import libraries lack it.
    using TSetContext = BOOL(WINAPI*)(HANDLE);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto set = reinterpret_cast<TSetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (set != nullptr)
        set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))); // per monitor, version 2
}

UINT DpiOf(HWND hwnd)
{
    using TGetDpi = UINT(WINAPI*)(HWND);
    const auto get = reinterpret_cast<TGetDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return get != nullptr ? get(hwnd) : 0;
}

std::string Find(const std::string& caption)
{
    const HWND found = FindWindowW(nullptr, Wide(caption).c_str());
    window = found != nullptr && IsWindowVisible(found) ? found : nullptr;
    std::ostringstream out;
    out << "{\"found\":" << (window != nullptr ? "true" : "false") << '}';
    return out.str();
}

std::string State()
{
    if (window == nullptr || !IsWindow(window))
        return "{\"error\":\"no window\"}";
    RECT frame{};
    GetWindowRect(window, &frame);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    std::ostringstream out;
    out << "{\"window\":" << Json(frame) << ",\"client\":" << Json(client)
        << ",\"zoomed\":" << (IsZoomed(window) ? "true" : "false")
        << ",\"iconic\":" << (IsIconic(window) ? "true" : "false")
        << ",\"style\":" << static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE))
        << ",\"exstyle\":" << static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE))
        << ",\"dpi\":" << DpiOf(window) << ",\"monitor\":" << Json(monitor.rcMonitor)
        << ",\"work\":" << Json(monitor.rcWork)
        << ",\"foreground\":" << (GetForegroundWindow() == window ? "true" : "false") << '}';
    return out.str();
}

// The calculator's other shown top-level windows (an open menu is one).
std::string Popups()
{
    if (window == nullptr || !IsWindow(window))
        return "{\"error\":\"no window\"}";
    int count = 0;
    const auto others = [](HWND each, LPARAM counted) -> BOOL {
        if (each != window && IsWindowVisible(each))
            ++*reinterpret_cast<int*>(counted);
        return TRUE;
    };
    EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), others, reinterpret_cast<LPARAM>(&count));
    std::ostringstream out;
    out << "{\"popups\":" << count << '}';
    return out.str();
}

void SendKey(WORD key, bool extended, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (extended ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
    SendInput(1, &input, sizeof input);
}

std::string Key(const std::string& name, const std::string& half)
{
    struct TKey {
        const char* Name;
        WORD Code;
        bool Extended; // the keypad's Enter is Return with the extended flag
    };
    static const TKey keys[] = {
        {"return", VK_RETURN, false},
        {"enter", VK_RETURN, true},
        {"space", VK_SPACE, false},
        {"down", VK_DOWN, true},
        {"escape", VK_ESCAPE, false},
    };
    for (const TKey& key : keys) {
        if (name != key.Name)
            continue;
        if (half != "up")
            SendKey(key.Code, key.Extended, false);
        if (half != "down")
            SendKey(key.Code, key.Extended, true);
        return "{\"ok\":true}";
    }
    return "{\"error\":\"unknown key\"}";
}

std::string Capture(int x, int y, int width, int height, const std::string& path)
{
    if (width <= 0 || height <= 0)
        return "{\"error\":\"empty rectangle\"}";
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY) != 0;
    GdiFlush();

    std::ofstream file(Wide(path).c_str(), std::ios::binary);
    file << "P6\n" << width << ' ' << height << "\n255\n";
    const auto* pixels = static_cast<const unsigned char*>(bits);
    std::vector<char> row(static_cast<std::size_t>(width) * 3);
    for (int r = 0; r < height; ++r) {
        const unsigned char* source = pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(width) * 4;
        for (int c = 0; c < width; ++c) {
            // Blue, green, red, unused.
            row[static_cast<std::size_t>(c) * 3] = static_cast<char>(source[c * 4 + 2]);
            row[static_cast<std::size_t>(c) * 3 + 1] = static_cast<char>(source[c * 4 + 1]);
            row[static_cast<std::size_t>(c) * 3 + 2] = static_cast<char>(source[c * 4]);
        }
        file.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    const bool written = static_cast<bool>(file);

    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return copied && written ? "{\"ok\":true}" : "{\"error\":\"capture failed\"}";
}

std::string MinMax()
{
    if (window == nullptr)
        return "{\"error\":\"no window\"}";
    // Filled in as the system fills it in before it asks the window.
    MINMAXINFO info{};
    info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info), SMTO_ABORTIFHUNG, 5000,
            &result)
        == 0)
        return "{\"error\":\"no answer\"}";
    std::ostringstream out;
    out << "{\"min\":[" << info.ptMinTrackSize.x << ',' << info.ptMinTrackSize.y << "],\"max\":["
        << info.ptMaxTrackSize.x << ',' << info.ptMaxTrackSize.y << "]}";
    return out.str();
}

std::string Run(const std::string& line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "find") {
        std::string caption;
        std::getline(in >> std::ws, caption);
        return Find(caption);
    }
    if (command == "state")
        return State();
    if (command == "key") {
        std::string name;
        std::string half;
        in >> name >> half;
        return Key(name, half);
    }
    if (command == "capture") {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        std::string path;
        in >> x >> y >> width >> height;
        std::getline(in >> std::ws, path);
        return Capture(x, y, width, height, path);
    }
    if (command == "show") {
        std::string how;
        in >> how;
        const int show = how == "restore" ? SW_RESTORE : how == "maximize" ? SW_MAXIMIZE : -1;
        if (show < 0)
            return "{\"error\":\"unknown show command\"}";
        if (window == nullptr)
            return "{\"error\":\"no window\"}";
        ShowWindow(window, show);
        return "{\"ok\":true}";
    }
    if (command == "popups")
        return Popups();
    if (command == "minmax")
        return MinMax();
    if (command == "close") {
        const bool posted = window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) != 0;
        return posted ? "{\"ok\":true}" : "{\"error\":\"no window\"}";
    }
    return "{\"error\":\"unknown command\"}";
}

} // namespace

int main()
{
    MakeDpiAware();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "quit")
            break;
        std::cout << Run(line) << std::endl;
    }
    return 0;
}
