// The text viewer's reading of a file, shared by the window's viewer and the terminal's.
#pragma once

#include <string>

// The text a viewer shows in place of a file it cannot open.
extern const char* const ViewerOpenErrorText;

enum ViewerRead {
    VIEWER_READ = 1,        // `text` holds the file's bytes as stored, line ends included
    VIEWER_NOT_OPENED = 0,  // the file cannot be opened: show ViewerOpenErrorText
    VIEWER_SHORT_READ = 2,  // reading failed, or gave fewer bytes than the file's length
};

// Reads the whole file by reading it: its length, where the system tells one, only decides
// whether the bytes read are all there are, never how much memory is taken.
ViewerRead ReadViewerText(const char* path, std::string& text);
