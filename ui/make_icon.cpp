// Writes zelk.ico: the program's picture, a small Rietveld plot, as two 32 x 32 images
// (16 colours and 256 colours). Built and run on the build machine: make_icon OUTPUT.ico
#include <cmath>    // exp
#include <cstdint>  // uint8_t, uint16_t, uint32_t
#include <cstdio>   // fopen, fwrite, fprintf
#include <cstdlib>  // abs
#include <vector>

namespace {

constexpr int kSize = 32;  // pixels per side of both images

struct Rgb {
    uint8_t r, g, b;
};

// The sixteen colours every Windows display offers; the 16-colour image uses only these.
constexpr Rgb kStandard[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                               {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                               {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                               {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

enum Ink : uint8_t {
    INK_BLACK = 0,
    INK_DARK_GREEN = 2,
    INK_NAVY = 4,
    INK_RED = 9,
    INK_MAGENTA = 13,
    INK_WHITE = 15,
    INK_SKY = 16  // first of the background shades that only the 256-colour image has
};
constexpr int kSkyShades = 32;  // INK_SKY .. INK_SKY + 31, pale blue at the top to white

// A picture as palette indices, row 0 at the top.
using Picture = std::vector<uint8_t>;

void Plot(Picture& p, int x, int y, uint8_t ink) {
    if (x >= 0 && x < kSize && y >= 0 && y < kSize) {
        p[y * kSize + x] = ink;
    }
}

void Line(Picture& p, int x0, int y0, int x1, int y1, uint8_t ink) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
        Plot(p, x0, y0, ink);
        if (x0 == x1 && y0 == y1) {
            return;
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Three diffraction peaks on a flat background, in pixel rows above the plot's base line.
double Profile(double x) {
    auto peak = [x](double centre, double height, double width) {
        const double u = (x - centre) / width;
        return height * std::exp(-u * u);
    };
    return 1.0 + peak(9, 15, 1.6) + peak(17, 8, 1.8) + peak(24, 12, 1.4);
}

Picture Draw(bool shaded) {
    Picture p(kSize * kSize, INK_WHITE);
    if (shaded) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                p[y * kSize + x] = static_cast<uint8_t>(INK_SKY + y);
            }
        }
    }
    // The plot frame.
    Line(p, 1, 1, 30, 1, INK_NAVY);
    Line(p, 30, 1, 30, 30, INK_NAVY);
    Line(p, 30, 30, 1, 30, INK_NAVY);
    Line(p, 1, 30, 1, 1, INK_NAVY);
    constexpr int kBase = 22;  // pixel row of the profile's zero
    // The calculated curve.
    int lastY = kBase - static_cast<int>(Profile(3) + 0.5);
    for (int x = 4; x <= 28; ++x) {
        const int y = kBase - static_cast<int>(Profile(x) + 0.5);
        Line(p, x - 1, lastY, x, y, INK_DARK_GREEN);
        lastY = y;
    }
    // The observed points as small crosses, a little off the curve.
    constexpr int kNoise[] = {1, -1, 0, 1, 0, -1, 1, 0, -1};
    for (int i = 0, x = 4; x <= 28; x += 3, ++i) {
        const int y = kBase - static_cast<int>(Profile(x) + 0.5) + kNoise[i];
        Plot(p, x, y, INK_RED);
        Plot(p, x - 1, y, INK_RED);
        Plot(p, x + 1, y, INK_RED);
        Plot(p, x, y - 1, INK_RED);
        Plot(p, x, y + 1, INK_RED);
    }
    // One row of reflection ticks under the peaks.
    for (int x : {9, 17, 24}) {
        Line(p, x, 24, x, 25, INK_BLACK);
    }
    // The difference curve along the bottom.
    constexpr int kDifference[] = {0, 0, 1, 0, -1, 0, 0, 1, -1, 0, 0, 1, 0};
    for (int i = 1; i < 13; ++i) {
        Line(p, 2 + 2 * (i - 1), 27 + kDifference[i - 1], 2 + 2 * i, 27 + kDifference[i],
             INK_MAGENTA);
    }
    return p;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// One icon image: header, palette, colour bits (rows bottom up) and an all-opaque mask.
std::vector<uint8_t> Image(const Picture& p, int bits) {
    const int colours = 1 << bits;
    std::vector<uint8_t> out;
    PutU32(out, 40);         // header size
    PutU32(out, kSize);      // width
    PutU32(out, 2 * kSize);  // height of colour bits and mask together
    PutU16(out, 1);          // planes
    PutU16(out, static_cast<uint32_t>(bits));
    for (int i = 0; i < 6; ++i) {
        PutU32(out, 0);  // no compression, sizes and colour counts implied
    }
    for (int i = 0; i < colours; ++i) {
        Rgb c = kStandard[i % 16];
        if (i >= INK_SKY && i < INK_SKY + kSkyShades) {
            const int t = i - INK_SKY;  // 0 at the top row
            c = {static_cast<uint8_t>(200 + t * 55 / 31), static_cast<uint8_t>(220 + t * 35 / 31),
                 255};
        }
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = kSize - 1; y >= 0; --y) {
        for (int x = 0; x < kSize; x += 8 / bits) {
            uint8_t byte = 0;
            for (int k = 0; k < 8 / bits; ++k) {
                byte = static_cast<uint8_t>(byte << bits | p[y * kSize + x + k]);
            }
            out.push_back(byte);
        }
    }
    out.insert(out.end(), kSize * kSize / 8, 0);  // mask: every pixel opaque
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
        return 2;
    }
    const std::vector<uint8_t> images[2] = {Image(Draw(false), 4), Image(Draw(true), 8)};
    std::vector<uint8_t> out;
    PutU16(out, 0);  // reserved
    PutU16(out, 1);  // an icon
    PutU16(out, 2);  // images
    uint32_t offset = 6 + 2 * 16;
    for (int i = 0; i < 2; ++i) {
        out.push_back(kSize);
        out.push_back(kSize);
        out.push_back(i == 0 ? 16 : 0);  // colour count; 0 stands for 256
        out.push_back(0);
        PutU16(out, 1);
        PutU16(out, i == 0 ? 4 : 8);
        PutU32(out, static_cast<uint32_t>(images[i].size()));
        PutU32(out, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) {
        out.insert(out.end(), image.begin(), image.end());
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
