/*
 * Builds the lines of a plot file in a fixed buffer and hands them to the file in blocks. The line
 * methods assemble a line from Put, PutNumber and PutField and finish it with EndLine, which adds
 * the line end and the periodic blank lines. Open must succeed before lines are written, and Close
 * must follow the last one, since the destructor closes the file without writing out what is still
 * buffered.
 */
#include "tools/ps_lines.h"

#include <charconv>  // to_chars
#include <cstring>   // strlen, memcpy
#include <string>    // to_string

namespace gsasplot {

void Extent::Add(int32_t x, int32_t y) {
    if (!any) {
        any = true;
        left = right = x;
        bottom = top = y;
    } else {
        left = x < left ? x : left;
        right = x > right ? x : right;
        bottom = y < bottom ? y : bottom;
        top = y > top ? y : top;
    }
    ++points;
}

std::string Field(int64_t number, int width) {
    std::string digits = std::to_string(number);
    // A number as wide as the field or wider still gets one blank and so widens the line:
    // Field(42, 5) gives three blanks and 42, Field(123456, 5) one blank and all six digits.
    const std::size_t pad = digits.size() < static_cast<std::size_t>(width)
                                ? static_cast<std::size_t>(width) - digits.size()
                                : 1;
    return std::string(pad, ' ') + digits;
}

LineSink::LineSink(LineEnd line_end, int blank_every, bool fields)
    : lineEnd(line_end), blankEvery(blank_every), fields(fields) {}

LineSink::~LineSink() {
    if (file != nullptr) {
        std::fclose(file);
    }
}

bool LineSink::Open(const std::string& path) {
    file = std::fopen(path.c_str(), "wb");
    return file != nullptr;
}

bool LineSink::Close() {
    if (file == nullptr) {
        return false;
    }
    Flush();
    // fclose stands first so that it runs even when an earlier write has failed; its own result
    // counts too, because the C library may write its last bytes only here.
    failed = std::fclose(file) != 0 || failed;
    file = nullptr;
    return !failed;
}

void LineSink::Flush() {
    if (used > 0 && std::fwrite(buffer, 1, used, file) != used) {
        failed = true;
    }
    // Counted even when the write failed, so Offset() runs on and the failure shows only in what
    // Close() returns.
    written += static_cast<int64_t>(used);
    used = 0;
}

void LineSink::Put(const char* bytes, std::size_t n) {
    if (used + n > sizeof buffer) {
        Flush();
    }
    // A piece larger than the whole buffer goes straight to the file. Its size also made the test
    // above true, so the buffer is already empty and the bytes keep their order.
    if (n > sizeof buffer) {
        failed = failed || std::fwrite(bytes, 1, n, file) != n;
        written += static_cast<int64_t>(n);
        return;
    }
    std::memcpy(buffer + used, bytes, n);
    used += n;
}

void LineSink::PutNumber(int64_t number) {
    // An int64_t needs at most 20 characters, sign included, so to_chars has room and its error
    // code is not looked at.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    Put(digits, static_cast<std::size_t>(result.ptr - digits));
}

void LineSink::PutField(int64_t number, int width) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    const int n = static_cast<int>(result.ptr - digits);
    static const char kBlanks[] = "        ";
    Put(kBlanks, static_cast<std::size_t>(n < width ? width - n : 1));
    Put(digits, static_cast<std::size_t>(n));
}

void LineSink::EndLine() {
    if (lineEnd == LineEnd::CRLF) {
        Put("\r\n", 2);
    } else {
        Put("\n", 1);
    }
    ++lines;
    if (blankEvery > 0 && lines % blankEvery == 0) {
        // Alternately an empty line and one of blanks only: a reader skips both.
        if ((lines / blankEvery) % 2 == 0) {
            Put(" \t ", 3);
        }
        Put(lineEnd == LineEnd::CRLF ? "\r\n" : "\n", lineEnd == LineEnd::CRLF ? 2 : 1);
    }
}

void LineSink::Move(int32_t x, int32_t y) {
    extent.Add(x, y);
    if (fields) {
        Put("n", 1);
        PutField(x, 6);
        PutField(y, 5);
    } else {
        Put("n ", 2);
        PutNumber(x);
        Put(" ", 1);
        PutNumber(y);
    }
    Put(" m", 2);
    EndLine();
}

void LineSink::LineTo(int32_t x, int32_t y) {
    extent.Add(x, y);
    if (fields) {
        PutField(x, 5);
        PutField(y, 5);
    } else {
        PutNumber(x);
        Put(" ", 1);
        PutNumber(y);
    }
    Put(" l", 2);
    EndLine();
}

// The offsets stay out of extent, which takes only the absolute points of Move and LineTo.
void LineSink::RLineTo(int32_t dx, int32_t dy) {
    if (fields) {
        PutField(dx, 2);
        PutField(dy, 2);
    } else {
        PutNumber(dx);
        Put(" ", 1);
        PutNumber(dy);
    }
    Put(" rlineto", 8);
    EndLine();
}

void LineSink::Stroke() {
    Put("st", 2);
    EndLine();
}

void LineSink::Font(int32_t size) {
    if (fields) {
        Put("Cf", 2);
        PutField(size, 4);
    } else {
        Put("Cf ", 3);
        PutNumber(size);
    }
    Put(" sf", 3);
    EndLine();
}

void LineSink::Show(const std::string& text) {
    Put("(", 1);
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            Put("\\", 1);
        }
        Put(&c, 1);
    }
    Put(") s", 3);
    EndLine();
}

void LineSink::ShowWithEscapes(const std::string& text) {
    Put("(", 1);
    for (char c : text) {
        if (c == '(' || c == ')') {
            Put("\\", 1);
        }
        Put(&c, 1);
    }
    Put(") s", 3);
    EndLine();
}

void LineSink::ShowAsWritten(const std::string& text) {
    Put("(", 1);
    // The text must have its parentheses in pairs, as PostScript ends the string at the first
    // unmatched closing one.
    Put(text.data(), text.size());
    Put(") s", 3);
    EndLine();
}

void LineSink::ShowExponent(int n) {
    if (fields) {
        // Right-aligned in two columns; the letter u ends its token, so a wider number needs no
        // blank before it.
        Put("(X10\\u", 6);
        if (n >= 0 && n <= 9) {
            Put(" ", 1);
        }
        PutNumber(n);
        Put(" ) s", 4);
    } else {
        Put("(X10E", 5);
        PutNumber(n);
        Put(") s", 3);
    }
    EndLine();
}

void LineSink::SaveAndTranslate() {
    Put("gct", 3);
    EndLine();
}

void LineSink::Rotate(int32_t degrees) {
    if (fields) {
        PutField(degrees, 4);
    } else {
        PutNumber(degrees);
    }
    Put(" r", 2);
    EndLine();
}

void LineSink::Restore() {
    Put("gr", 2);
    EndLine();
}

void LineSink::Line(const std::string& text) {
    Put(text.data(), text.size());
    EndLine();
}

void LineSink::Words(std::initializer_list<int64_t> numbers, const char* tail) {
    for (int64_t number : numbers) {
        PutNumber(number);
        Put(" ", 1);
    }
    Put(tail, std::strlen(tail));
    EndLine();
}

}  // namespace gsasplot
