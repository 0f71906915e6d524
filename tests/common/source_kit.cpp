/*
 * Builds drawing text by joining strings, from single lines through strokes and labels to whole
 * ticks. HandPlot::Source puts the pieces in order between a header line and showpage. Each piece
 * ends with its own newline, so pieces can be joined without separators.
 */
#include "common/source_kit.h"

namespace ps {

std::string Num(int v) {
    return std::to_string(v);
}

std::string M(P p) {
    return "n " + Num(p.x) + " " + Num(p.y) + " m\n";
}

std::string L(P p) {
    return Num(p.x) + " " + Num(p.y) + " l\n";
}

std::string RLineTo(P d) {
    return Num(d.x) + " " + Num(d.y) + " rlineto\n";
}

std::string Label(const std::string& number) {
    // The blanks inside the parentheses are part of the label: 100 gives "( 100 ) s".
    return "( " + number + " ) s\n";
}

std::string Exponent(int n) {
    return "(X10E" + Num(n) + ") s\n";
}

std::string Segment(P a, P b) {
    return M(a) + L(b) + ST;
}

std::string Strokes(P a, P b, P c, P d) {
    return Segment(a, b) + Segment(c, d);
}

std::string ReflectionTick(P top, P end, P mark) {
    // The closing move is left without a stroke; it only states where the mark is.
    return Segment(top, end) + M(mark);
}

std::string Cross(const std::vector<P>& p) {
    // Reads p[0] to p[4], so the list must hold at least five points.
    return Strokes(p[0], p[1], p[2], p[3]) + M(p[4]);
}

std::string SmallCross(P c) {
    // Around (100, 200) the arms run from (100, 190) to (100, 210) and from (90, 200) to (110,
    // 200).
    return Cross({{c.x, c.y - 10}, {c.x, c.y + 10}, {c.x - 10, c.y}, {c.x + 10, c.y}, c});
}

std::string Dot(P p, P step, P back) {
    return M(p) + RLineTo(step) + ST + M(back);
}

std::string SmallDot(P p) {
    return Dot(p, {1, 1}, p);
}

std::string Path(const std::vector<P>& points) {
    // The list must not be empty, as front() is read unchecked.
    std::string s = M(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        s += L(points[i]);
    }
    return s + ST;
}

std::string Box(int left, int bottom, int right, int top) {
    // The first corner is repeated, so the path has five points and closes by a drawn line.
    return Path({{left, bottom}, {right, bottom}, {right, top}, {left, top}, {left, bottom}});
}

std::string Text(P at, const std::string& number) {
    return M(at) + FONT + Label(number);
}

std::string RotatedText(P at, const std::string& number) {
    return M(at) + FONT + GCT + ROT + Label(number) + GR;
}

std::string XExponentAt(P at, int n) {
    return M(at) + FONT + Exponent(n);
}

std::string YExponentAt(P at, int n) {
    return M(at) + FONT + GCT + ROT + Exponent(n) + GR;
}

std::string XAxisTick(const AxisTick& t) {
    // For device 1000 the strokes run from y 1000 up to 1100 and from 7000 down to 6900, both into
    // the frame; the label starts at (970, 850), below it.
    return Strokes({t.device, kPlotBottom}, {t.device, kPlotBottom + kAxisStroke},
                   {t.device, kPlotTop}, {t.device, kPlotTop - kAxisStroke}) +
           Text({t.device - 30, kPlotBottom - 150}, t.number);
}

std::string YAxisTick(const AxisTick& t) {
    // For device 1000 the strokes run from x 1000 to 1100 and from 9000 to 8900; the label starts
    // at (800, 970), left of the frame.
    return Strokes({kPlotLeft, t.device}, {kPlotLeft + kAxisStroke, t.device},
                   {kPlotRight, t.device}, {kPlotRight - kAxisStroke, t.device}) +
           RotatedText({kPlotLeft - 200, t.device - 30}, t.number);
}

std::string HandPlot::Source() const {
    std::string s = "%!PS-Adobe-2.0\n";
    if (legend) {
        // This box lies wholly inside the default frame and is smaller than it.
        s += Box(7000, 6000, 8500, 6800);
    }
    if (frame) {
        s += Box(kPlotLeft, kPlotBottom, kPlotRight, kPlotTop);
    }
    for (const AxisTick& t : x) {
        s += XAxisTick(t);
    }
    for (const AxisTick& t : y) {
        s += YAxisTick(t);
    }
    for (const std::string& e : xExponents) {
        s += e;
    }
    for (const std::string& e : yExponents) {
        s += e;
    }
    // The body is added as it stands, so it must end with a newline to keep showpage on its own
    // line.
    return s + body + "showpage\n";
}

}  // namespace ps
