// Output text streams: the table, the log and the curve files, with the program's number text.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // int32_t
#include <cstdio>   // FILE
#include <string>

#include "support/files.h"  // ReplacingFile

class ByteReader;
class HeldFile;

class TextStream {
public:
    // TEXT writes every "\n" as "\r\n", on every platform. CSV writes every "\t" as "," and
    // leaves "\n" alone: a table's rows, written with tabs, become comma-separated.
    enum Translation { TEXT, BINARY, CSV };

    TextStream();
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    // Creates or empties the file for writing, shared with other programs; 1 on success.
    int Open(const char* path, Translation translation);
    // For a file this program has just created and not yet written: opens it for writing
    // without emptying it again. Some file systems (ext4 among them) take the emptying of a
    // file as the start of its replacement and write its data out when it is closed, which for
    // a short-lived temporary file costs the disk far more than the writing itself.
    int OpenCreated(const char* path, Translation translation);
    // The same, but refused (0) while another handle holds the file; nobody else may open it
    // while it stays open.
    int OpenExclusive(const char* path, Translation translation);
    // The batch log, through my_OpenLog: no link under its name leads a write anywhere else.
    // 1 opened; 0 not (errno says why); -1 the path leads to a protected source.
    int OpenLog(const char* path, Translation translation);
    // Writes under a temporary name beside the path, held as OpenExclusive holds it; the file
    // takes the path only through Commit, whole. Closing (or destroying) the stream before then
    // deletes what was written.
    int OpenReplacing(const char* path, Translation translation);
    // Closes the stream and, when every write reached the file, puts it under its path: 1 then.
    // Otherwise the temporary file goes and the path keeps what it held.
    int Commit();
    // Closes the stream and, when every write reached the file, hands it to `held` under its
    // temporary name, for the owner to put in place later: 1 then. Otherwise as Commit.
    int Seal(HeldFile& held);
    // Keeps what is written in memory, for TakeText, until the stream is closed or opened again.
    void OpenInMemory(Translation translation);
    std::string TakeText();  // what was written so far; the stream keeps nothing of it
    bool IsOpen() const;
    void Close();
    // Hands what is buffered to the system, so that it stays even if the process is killed.
    void Flush();
    // Whether a write or the final flush of the last open failed (a full disk): the file then
    // lacks some of what was written. Kept after Close, cleared by the next open.
    bool Failed() const;
    // The system's error number of the first failure, 0 when it did not say.
    int FailureErrno() const { return failureErrno; }

    // Writes to a closed stream transfer nothing.
    TextStream& operator<<(const char* text);
    TextStream& operator<<(int32_t number);  // decimal, as "%d"
    TextStream& operator<<(double number);   // six significant digits (FormatReal)

private:
    int Adopt(std::FILE* opened, Translation mode);
    void Put(const char* bytes, std::size_t n);
    // Writes the bytes with every `from` written as the toBytes bytes at `to`.
    void Replace(const char* bytes, std::size_t n, char from, const char* to, std::size_t toBytes);
    void Write(const char* bytes, std::size_t n);
    void Fail();
    void CloseFile();  // the stream alone, whatever it was opened for

    std::FILE* file;
    Translation translation;
    bool failed;
    int failureErrno;
    ReplacingFile replacing;  // tempPath null unless opened replacing
    bool inMemory;
    std::string memory;
};

// The length in bytes of an open read stream, "\r\n" counting as two; the read position is
// left at the start of the file.
int32_t GetStreamLength(ByteReader& stream);
