// TextStream: buffered binary writes, the "\r\n" and CSV translations and the number text.
#include "support/text_stream.h"

#include <cerrno>
#include <cstring>  // strlen, memchr

#include "support/byte_reader.h"
#include "support/files.h"  // my_OpenExclusive, my_OpenLog, my_BeginReplace
#include "support/held_file.h"
#include "support/number_text.h"  // FormatInt, FormatReal

namespace {

// Tables of a million rows are written through here; a large buffer keeps the system calls
// few.
constexpr std::size_t kBufferBytes = 1 << 16;

// Hands the bytes held for a file to its C stream in one write; 0 when it fails.
int HandOver(std::FILE* file, std::string& held) {
    const std::size_t n = held.size();
    const int written = n == 0 || std::fwrite(held.data(), 1, n, file) == n ? 1 : 0;
    held.clear();
    return written;
}

// After bytes were added to those held for a file: a full block goes to the C stream. 0 when
// that write fails.
int HandOverBlock(std::FILE* file, std::string& held) {
    return held.size() < kBufferBytes || HandOver(file, held) ? 1 : 0;
}

}  // namespace

TextStream::TextStream()
    : file(nullptr),
      translation(BINARY),
      failed(false),
      failureErrno(0),
      replacing{nullptr, nullptr, nullptr, -1},
      inMemory(false) {}

TextStream::~TextStream() {
    Close();
}

int TextStream::Open(const char* path, Translation mode) {
    Close();
    // Binary on every platform: the translation is this class's own, so the bytes are the same
    // everywhere.
    return Adopt(std::fopen(path, "wb"), mode);
}

int TextStream::OpenCreated(const char* path, Translation mode) {
    Close();
    // "r+b": the file must exist, and it is neither emptied nor positioned past its start.
    return Adopt(std::fopen(path, "r+b"), mode);
}

int TextStream::OpenExclusive(const char* path, Translation mode) {
    Close();
    // The stream owns the open: closing the stream releases the hold.
    return Adopt(my_OpenExclusive(path), mode);
}

int TextStream::OpenLog(const char* path, Translation mode) {
    Close();
    std::FILE* opened = nullptr;
    const int result = my_OpenLog(path, opened);
    Adopt(opened, mode);
    return result;
}

int TextStream::OpenReplacing(const char* path, Translation mode) {
    Close();
    if (my_BeginReplace(path, replacing) == 0) {
        return Adopt(nullptr, mode);
    }
    return Adopt(replacing.stream, mode);
}

int TextStream::Commit() {
    HeldFile held;
    return Seal(held) == 1 ? held.Commit() : 0;
}

int TextStream::Seal(HeldFile& held) {
    if (replacing.tempPath == nullptr) {
        Close();
        return 0;
    }
    CloseFile();
    if (failed) {
        my_DiscardReplace(replacing);
        return 0;
    }
    held.Adopt(replacing);
    return 1;
}

int TextStream::Adopt(std::FILE* opened, Translation mode) {
    file = opened;
    translation = mode;
    failed = false;
    failureErrno = 0;
    if (replacing.tempPath != nullptr) {
        memory.clear();  // it holds this file's bytes from now on (see Write)
    }
    if (file == nullptr) {
        return 0;
    }
    std::setvbuf(file, nullptr, _IOFBF, kBufferBytes);
    return 1;
}

void TextStream::OpenInMemory(Translation mode) {
    Close();
    translation = mode;
    failed = false;
    failureErrno = 0;
    inMemory = true;
    memory.clear();
}

std::string TextStream::TakeText() {
    if (file != nullptr) {
        return std::string();  // what a file holds back is the file's
    }
    std::string text;
    text.swap(memory);
    return text;
}

bool TextStream::IsOpen() const {
    return file != nullptr || inMemory;
}

bool TextStream::Failed() const {
    return failed;
}

void TextStream::Close() {
    inMemory = false;
    CloseFile();
    if (replacing.tempPath != nullptr) {
        my_DiscardReplace(replacing);  // never committed: not whole, or not wanted
    }
}

void TextStream::CloseFile() {
    if (file == nullptr) {
        return;
    }
    // The last buffered bytes reach the file only here, so a full disk shows up here too.
    if (!HandOver(file, memory)) {
        Fail();
    }
    if (std::fclose(file) != 0) {
        Fail();
    }
    file = nullptr;
}

void TextStream::Flush() {
    if (file == nullptr) {
        return;
    }
    if (!HandOver(file, memory) || std::fflush(file) != 0) {
        Fail();
    }
}

void TextStream::Fail() {
    if (!failed) {
        failureErrno = errno;
    }
    failed = true;
}

void TextStream::Put(const char* bytes, std::size_t n) {
    if (file == nullptr && !inMemory) {
        return;
    }
    if (translation == TEXT) {
        Replace(bytes, n, '\n', "\r\n", 2);
    } else if (translation == CSV) {
        Replace(bytes, n, '\t', ",", 1);
    } else {
        Write(bytes, n);
    }
}

void TextStream::Replace(const char* bytes, std::size_t n, char from, const char* to,
                         std::size_t toBytes) {
    while (const void* found = std::memchr(bytes, from, n)) {
        const std::size_t run = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        Write(bytes, run);
        Write(to, toBytes);
        bytes += run + 1;
        n -= run + 1;
    }
    Write(bytes, n);
}

void TextStream::Write(const char* bytes, std::size_t n) {
    if (n == 0) {
        return;  // the run before a translated byte is often empty
    }
    if (inMemory) {
        memory.append(bytes, n);
        return;
    }
    // A file written under a temporary name is seen by nobody before Commit, so its bytes
    // gather here and reach the C stream a block at a time: a table is written in many small
    // pieces. Any other file (the log, which a fatal error on another thread may flush) takes
    // each write at once.
    if (replacing.tempPath != nullptr) {
        memory.append(bytes, n);
        if (!HandOverBlock(file, memory)) {
            Fail();
        }
        return;
    }
    if (std::fwrite(bytes, 1, n, file) != n) {
        Fail();
    }
}

TextStream& TextStream::operator<<(const char* text) {
    Put(text, std::strlen(text));
    return *this;
}

TextStream& TextStream::operator<<(int32_t number) {
    char text[kNumberTextSize];
    Put(text, static_cast<std::size_t>(FormatInt(number, text)));
    return *this;
}

TextStream& TextStream::operator<<(double number) {
    char text[kNumberTextSize];
    Put(text, static_cast<std::size_t>(FormatReal(number, text)));
    return *this;
}

int32_t GetStreamLength(ByteReader& stream) {
    return stream.Length();
}
