// The Win32 form of the user-interface operations the batch reaches the window through.
#pragma once

class FileSet;

void InstallWin32UiOps();
// Names the files of a batch about to start as their log blocks will name them, so that what
// the box says of a file left out of the batch, which never begins, names it too. Window
// thread, before the batch starts.
void NoteBatchFiles(FileSet& set);
