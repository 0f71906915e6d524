// Hand-made sources: GSAS's drawing lines one by one, the shapes the converter looks for built
// from them, and a small plot around them, for tests that place every device coordinate.
#pragma once

#include <string>
#include <vector>

namespace ps {

struct P {
    int x;
    int y;
};  // device units

std::string Num(int v);
std::string M(P p);        // the move that starts a path
std::string L(P p);        // a line to
std::string RLineTo(P d);  // a line by (dx, dy), as GSAS draws the dot of its dot mode
inline const std::string ST = "st\n";
inline const std::string FONT = "Cf 12 sf\n";
inline const std::string GCT = "gct\n";  // with ROT, what turns a label by 90 degrees
inline const std::string ROT = "90 r\n";
inline const std::string GR = "gr\n";
std::string Label(const std::string& number);
std::string Exponent(int n);  // the X10E label of an axis's power of ten

// M L ST
std::string Segment(P a, P b);
// Two segments, a-b and c-d: the strokes of an axis tick.
std::string Strokes(P a, P b, P c, P d);
// M L ST M: a reflection tick from `top` to `end`, and the move to its mark.
std::string ReflectionTick(P top, P end, P mark);
// M L ST M L ST M: the first stroke p[0]-p[1], the second p[2]-p[3], the closing move p[4].
std::string Cross(const std::vector<P>& p);
// A symmetric cross drawn vertical arm first, arms 20 units long, closing on its centre.
std::string SmallCross(P centre);
// M RLINETO ST M: a dot of GSAS's dot mode, from p by the step, closing on `back`.
std::string Dot(P p, P step, P back);
std::string SmallDot(P p);  // GSAS's own step (1, 1), closing on p
// M L ... L ST through the points in their order.
std::string Path(const std::vector<P>& points);
// A closed rectangle, drawn from the bottom left corner, horizontal edge first.
std::string Box(int left, int bottom, int right, int top);
// M FONT LABEL, and the same turned by 90 degrees (M FONT GCT ROT LABEL GR).
std::string Text(P at, const std::string& number);
std::string RotatedText(P at, const std::string& number);
// The power-of-ten labels: M FONT EXP for X, M FONT GCT ROT EXP GR for Y.
std::string XExponentAt(P at, int n);
std::string YExponentAt(P at, int n);

// The frame of a hand-made plot, device units: 8000 wide and 6000 high, so that a width taken
// for a height shows.
constexpr int kPlotLeft = 1000, kPlotBottom = 1000, kPlotRight = 9000, kPlotTop = 7000;
constexpr int kAxisStroke = 100;  // each stroke of an axis tick, under 2 % of the frame

struct AxisTick {
    int device;  // x of an X tick, y of a Y tick
    std::string number;
};
// The two strokes of an axis tick across the frame and its label outside it.
std::string XAxisTick(const AxisTick& t);
std::string YAxisTick(const AxisTick& t);

// A small plot, drawn in the order GSAS draws it: a legend box, the frame, the labelled ticks,
// the powers of ten, then the body. With the default ticks, X 0 to 100 and Y 0 to 60 span the
// frame: X = (device x - 1000) / 80 and Y = (device y - 1000) / 100, exactly.
struct HandPlot {
    bool legend = false;
    bool frame = true;
    std::vector<AxisTick> x{{kPlotLeft, "0"}, {kPlotRight, "100"}};
    std::vector<AxisTick> y{{kPlotBottom, "0"}, {kPlotTop, "60"}};
    std::vector<std::string> xExponents;  // each a whole XExponentAt
    std::vector<std::string> yExponents;
    std::string body;

    std::string Source() const;
};

}  // namespace ps
