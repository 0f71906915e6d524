// The Win32 form of the user-interface operations the batch reaches the window through.
#pragma once

void InstallWin32UiOps();
