// Choosing the files of a batch: the open-file dialog and files dropped on the window.
#pragma once

#include <windows.h>

#include <cstdint>  // int32_t

#include <shellapi.h>  // HDROP

class FileSet;

constexpr DWORD kSelectionBytes = 5198;  // room for the dialog's list of chosen names
// Two bytes more than the dialog may fill, always zero: they end any list the dialog leaves.
extern char SelectionBuffer[kSelectionBytes + 2];
extern char FileTitleBuffer[512];  // the chosen file's bare name; the program never reads it

void InitOpenDialog(HWND owner, DWORD fileBufferSize);
// The files chosen or dropped, as a set to convert in `format` (a layout and the outputs asked).
FileSet* ChooseFiles(int32_t format);  // a new set, or null when cancelled or failed
int OnDropFiles(HDROP drop,
                int32_t format);  // the number of files, or 0 when refused during a batch
