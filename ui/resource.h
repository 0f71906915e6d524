// Command and control numbers of the menu, the main window and the two dialogs.
//
// Plain macros: the resource compiler reads this header as well as the C++ code.
#pragma once

// Menu "ZELK"
#define IDM_OPEN 1030
#define IDM_EXIT 1031
#define IDM_FORMAT 1035
// Check items of Options: the outputs the next batch adds
#define IDM_OUTPUT_CSV 1036
#define IDM_OUTPUT_SVG 1037
#define IDM_OUTPUT_JSON 1038
#define IDM_OUTPUT_CIF 1039
#define IDM_HELP 1090
#define IDM_ABOUT 1091

// Batch controls of the main window
#define IDC_ABORT 1025
#define IDC_FILE_IN_PROGRESS 1026

// Dialog "OUTPUTFORMAT"
#define IDC_FORMAT_XYYY 1020
#define IDC_FORMAT_XYXY 1021

// Dialog "SHOWFILECONTENT"
#define IDC_FILE_TEXT 1138
