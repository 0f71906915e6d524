// The elements of an SVG picture as a reader of it finds them: each one's attributes, its own
// and those of the groups around it, and a text's content as written.
#pragma once

#include <map>
#include <string>
#include <vector>

struct SvgElement {
    std::map<std::string, std::string> attributes;  // the element's over its groups'
    std::string content;  // a <text>'s, as written: references not resolved

    // The attribute's value; empty when neither the element nor a group around it has it.
    std::string Attribute(const std::string& name) const;
    double X() const;  // the x and y attributes as numbers, 0 when absent
    double Y() const;
};

// Every element named `name` ("text", "rect", "path") of `svg`, in order.
std::vector<SvgElement> ReadSvgElements(const std::string& svg, const std::string& name);
// The first text whose content is `content`; null when there is none.
const SvgElement* FindSvgText(const std::vector<SvgElement>& texts, const std::string& content);
