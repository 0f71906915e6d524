// What the fuzz targets need around the code they drive: a private directory for the source
// and the temporary files, whole-file reading and writing, and a failure that shows its cause.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // uint8_t
#include <string>

// A directory of the process's own, made on first use under TMPDIR (or /tmp) and removed at
// exit; TMPDIR then names its "tmp" subdirectory, so every temporary file the converter makes
// lands where a fuzz target can look for leftovers.
const std::string& FuzzDir();
std::string FuzzTempDir();  // FuzzDir() + "/tmp"

void WriteBytes(const std::string& path, const uint8_t* data, std::size_t size);
std::string ReadBytes(const std::string& path);  // empty when the file cannot be read
bool Exists(const std::string& path);

// Writes what was broken to standard error and aborts, which libFuzzer takes for a crash: it
// stores the input and the run fails.
[[noreturn]] void Broken(const std::string& what);
