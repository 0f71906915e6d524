// LAD.DAT beside the executable: the directory last worked in, kept between runs.
#pragma once

#include <cstdint>  // uint32_t
#include <cstdio>   // FILE
#include <string>

extern std::string ExeDirectory;  // the executable's directory with its trailing separator
extern std::string
    LastDirectory;  // the remembered directory; each batch sets it to its first file's

// The path of the file `name` beside the executable, where the program keeps what it remembers
// between runs: 1 with ExeDirectory + name in `path` when that fits a path buffer (kPathBytes,
// terminator included), else 0.
int PathBesideExecutable(const char* name, std::string& path);

void LoadLastDirectory(const char* name);  // silent; restores the current and LastDirectory
void SaveLastDirectory(const char* name);  // silent; saves the current directory

// Binary file helpers; each throws io_error on a short transfer.
uint32_t ReadUInt32(std::FILE* file);
void ReadBytes(std::FILE* file, void* buffer, std::size_t n);
void WriteUInt32(std::FILE* file, uint32_t value);
void WriteBytes(std::FILE* file, const void* buffer, std::size_t n);
