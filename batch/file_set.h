// FileSet: the ordered source paths of one batch and the table layout chosen for it.
#pragma once

#include <cstdint>  // int32_t
#include <string>

class FileSet {
public:
    explicit FileSet(int32_t outputFormat);
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    int GetCount() const { return count; }
    int ResetCursor();
    const char* NextPath();  // null after the last path, until ResetCursor
    int AddCopy(const char* path);
    int AddJoined(const char* directory, const char* name);  // directory + "\\" + name
    int AddOwned(char* buffer);                              // a new[]'d text; the set owns it
    int32_t GetOutputFormat() const { return outputFormat; }
    // Where the batch log goes; empty (the default) puts log.txt beside the first file.
    void SetLogPath(const std::string& path) { logPath = path; }
    const std::string& GetLogPath() const { return logPath; }
    // Where the tables and every other output go (and the log, unless a log path is set);
    // empty (the default) puts each beside its source.
    void SetOutputDirectory(const std::string& directory) { outputDirectory = directory; }
    const std::string& GetOutputDirectory() const { return outputDirectory; }
    // How many files are converted at once: 1 (the default) is one after the other.
    void SetJobs(int n) { jobs = n > 0 ? n : 1; }
    int GetJobs() const { return jobs; }

private:
    int Append(char* path);

    int32_t outputFormat;
    int32_t cursor;
    int32_t count;
    char** items;  // private heap, grown in steps of 5
    std::string logPath;
    std::string outputDirectory;
    int jobs = 1;
};

// The set for an open-file dialog's result: one full path, or a directory and its names,
// each ended by a zero byte, the list ended by an empty string.
FileSet* FileSetFromSelection(const char* list, int32_t outputFormat);
