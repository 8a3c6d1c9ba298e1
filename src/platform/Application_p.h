// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A test hook into the application object (Application.h): the window tests
// watch its message boxes without their modal loop. The program never uses it.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

using TMessageBoxFunc = std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

// From now on TApplication::MessageBox calls func in place of showing a box;
// an empty function restores the box.
void SetMessageBoxFunc(TMessageBoxFunc func);
