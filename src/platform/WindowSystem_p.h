// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Test hooks into the requests made of the Windows desktop (WindowSystem.h),
// for the Windows suite: the program itself never uses them.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// A request made of the system, as tests see it: a system may ignore it
// (wine plays no sound and draws no caption colours).
struct TSystemRequest {
    QString Name;    // the system call, e.g. "MessageBeep"
    quintptr Window; // the native window it concerns, or 0
    unsigned Kind;   // what is asked, e.g. the attribute set
    unsigned Value;  // the value asked for
};

// Tells observer of every request made from now on; an empty function stops.
void SetSystemRequestObserver(std::function<void(const TSystemRequest&)> observer);

// For tests, where wine answers every request alike: from now on answer
// says whether the system grants each request, in place of the system's own
// answer (Windows 10, say, refuses the caption colours). An empty function
// stops.
void SetSystemAnswers(std::function<bool(const TSystemRequest&)> answer);
