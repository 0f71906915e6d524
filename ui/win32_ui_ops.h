// The Win32 form of the batch's six user-interface operations.
#pragma once

void InstallWin32UiOps();
