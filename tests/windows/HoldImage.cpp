// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Keeps a program file mapped as an executable image for a while, as the
// process running it does until it has ended: Windows refuses to delete the
// file meanwhile.
//
//   HoldImage PATH SECONDS
//
// Prints "held" once the image is mapped, then waits and ends.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 3) {
        std::fputs("usage: HoldImage PATH SECONDS\n", stderr);
        return 2;
    }
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    // The sharing above allows deleting; the image mapping is what forbids it.
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_EXECUTE_READ | SEC_IMAGE, 0, 0, nullptr);
    const void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_EXECUTE, 0, 0, 0) : nullptr;
    if (view == nullptr) {
        std::fprintf(stderr, "cannot map the image: error %lu\n", GetLastError());
        return 1;
    }
    CloseHandle(mapping);
    CloseHandle(file);
    std::puts("held");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000);
    return 0;
}
