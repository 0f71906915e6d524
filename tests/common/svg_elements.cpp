// The elements of an SVG picture, read back with the groups they stand in.
#include "common/svg_elements.h"

#include <cstdlib>  // strtod

namespace {

using Attributes = std::map<std::string, std::string>;

// The attributes of the tag that begins at `at` ("<name a="v" ...>"), up to its end.
Attributes ReadAttributes(const std::string& svg, std::size_t at, std::size_t end) {
    Attributes attributes;
    // Starts at the blank after the tag's name. For a bare `<g>` the next blank lies beyond `end`
    // or is not found at all, so the loop is skipped and the map stays empty.
    std::size_t p = svg.find_first_of(" \n", at);
    while (p < end) {
        const std::size_t nameBegin = svg.find_first_not_of(" \n", p);
        const std::size_t equals = svg.find("=\"", nameBegin);
        // Stops when no further attribute begins inside this tag. In `<rect x="1" />` the second
        // round finds the slash as a name, but the next equals sign with a quote lies past `end`,
        // so nothing is stored for it.
        if (nameBegin >= end || equals >= end) {
            break;
        }
        const std::size_t valueEnd = svg.find('"', equals + 2);
        attributes[svg.substr(nameBegin, equals - nameBegin)] =
            svg.substr(equals + 2, valueEnd - equals - 2);
        // Steps past the closing quote, onto the blank before the next attribute or onto the tag's
        // end.
        p = valueEnd + 1;
    }
    return attributes;
}

}  // namespace

std::string SvgElement::Attribute(const std::string& name) const {
    const auto found = attributes.find(name);
    return found != attributes.end() ? found->second : std::string();
}

double SvgElement::X() const {
    // strtod gives 0 for the empty text of an absent attribute, and reads only the leading number
    // of a value such as "12px".
    return std::strtod(Attribute("x").c_str(), nullptr);
}

double SvgElement::Y() const {
    return std::strtod(Attribute("y").c_str(), nullptr);
}

// Walks the tags once from front to back, keeping a stack of the groups open at that point; each
// matching element takes a copy of their attributes, so the result does not depend on `svg`
// afterwards.
std::vector<SvgElement> ReadSvgElements(const std::string& svg, const std::string& name) {
    const std::string open = "<" + name;
    std::vector<SvgElement> elements;
    std::vector<Attributes> groups;  // the open <g> elements, outermost first
    for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        const std::size_t end = svg.find('>', at);
        if (end == std::string::npos) {
            break;
        }
        if (svg.compare(at, 3, "<g ") == 0 || svg.compare(at, 3, "<g>") == 0) {
            groups.push_back(ReadAttributes(svg, at, end));
        } else if (svg.compare(at, 4, "</g>") == 0 && !groups.empty()) {
            // A closing tag with no open group is ignored, since pop_back on an empty vector is
            // undefined.
            groups.pop_back();
        } else if (svg.compare(at, open.size(), open) == 0 &&
                   (svg[at + open.size()] == ' ' || svg[at + open.size()] == '>')) {
            SvgElement element;
            // Later writes win, so the order gives the nearest value: a fill on an inner group
            // replaces that of the outer one, and the element's own, written last, replaces both.
            for (const Attributes& group : groups) {
                for (const auto& a : group) {
                    element.attributes[a.first] = a.second;
                }
            }
            for (const auto& a : ReadAttributes(svg, at, end)) {
                element.attributes[a.first] = a.second;
            }
            // A tag ending in a slash has no content. Otherwise the text between the tags is cut
            // out: in `<text>A</text>` `end` is 5 and `close` is 7, which leaves one character.
            if (svg[end - 1] != '/') {
                const std::size_t close = svg.find("</" + name + ">", end);
                element.content = svg.substr(end + 1, close - end - 1);
            }
            elements.push_back(std::move(element));
        }
    }
    return elements;
}

// The pointer leads into `texts`, so it holds only while that vector lives and is not changed.
const SvgElement* FindSvgText(const std::vector<SvgElement>& texts, const std::string& content) {
    for (const SvgElement& text : texts) {
        if (text.content == content) {
            return &text;
        }
    }
    return nullptr;
}
