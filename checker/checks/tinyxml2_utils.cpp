#include "checker/checks/tinyxml2_utils.h"

#include <stdexcept>

namespace tinyxml2_utils {

namespace {

template <typename Node, typename Element>
Element* onlyChild(Node* node, const char* name)
{
    Element* first = node->FirstChildElement(name);
    if (!first)
        throw std::runtime_error("\"" + std::string(name) + "\" not found.");
    if (first != node->LastChildElement(name))
        throw std::runtime_error("More than one \"" + std::string(name) + "\" found.");
    return first;
}

template <typename Node, typename Element>
Element* byId(Node* node, const std::string& id)
{
    for (Element* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* value = child->Attribute("id");
        if (value && id == value)
            return child;
        if (Element* found = byId<Element, Element>(child, id))
            return found;
    }
    return nullptr;
}

const char* const REPLACEMENT = "\xEF\xBF\xBD";

} // namespace

const tinyxml2::XMLElement* getOnlyChild(const tinyxml2::XMLNode* node, const char* name)
{
    return onlyChild<const tinyxml2::XMLNode, const tinyxml2::XMLElement>(node, name);
}

tinyxml2::XMLElement* getOnlyChild(tinyxml2::XMLNode* node, const char* name)
{
    return onlyChild<tinyxml2::XMLNode, tinyxml2::XMLElement>(node, name);
}

const tinyxml2::XMLElement* getElementById(const tinyxml2::XMLNode* node, const std::string& id)
{
    return byId<const tinyxml2::XMLNode, const tinyxml2::XMLElement>(node, id);
}

tinyxml2::XMLElement* getElementById(tinyxml2::XMLNode* node, const std::string& id)
{
    return byId<tinyxml2::XMLNode, tinyxml2::XMLElement>(node, id);
}

tinyxml2::XMLElement* newEndChildElement(tinyxml2::XMLNode* node, const char* name, const char* text)
{
    tinyxml2::XMLElement* element = node->GetDocument()->NewElement(name);
    node->InsertEndChild(element);
    if (text)
        element->SetText(xmlSafeText(text).c_str());
    return element;
}

tinyxml2::XMLDeclaration* newEndChildDeclaration(tinyxml2::XMLNode* node, const char* text)
{
    tinyxml2::XMLDeclaration* declaration = node->GetDocument()->NewDeclaration(text);
    node->InsertEndChild(declaration);
    return declaration;
}

void setSafeAttribute(tinyxml2::XMLElement* element, const char* name, const std::string& value)
{
    element->SetAttribute(name, xmlSafeText(value).c_str());
}

std::string xmlSafeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += REPLACEMENT;
            else if (c == 0x7F)
                out += REPLACEMENT;
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned long code = 0;
        unsigned long minimum = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates, U+FFFE/U+FFFF, C1 controls and values
        // past U+10FFFF are not characters XML can carry.
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
                      code == 0xFFFE || code == 0xFFFF || (code >= 0x80 && code <= 0x9F)))
            valid = false;
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            out += REPLACEMENT;
            ++i;
        }
    }
    return out;
}

} // namespace tinyxml2_utils
