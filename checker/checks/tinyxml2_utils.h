#pragma once
#include <string>

#include <tinyxml2.h>

namespace tinyxml2_utils {

// The only child element of node called name; std::runtime_error when there
// is none or more than one.
const tinyxml2::XMLElement* getOnlyChild(const tinyxml2::XMLNode* node, const char* name);
tinyxml2::XMLElement* getOnlyChild(tinyxml2::XMLNode* node, const char* name);

// First descendant element (document order) whose "id" attribute is id.
const tinyxml2::XMLElement* getElementById(const tinyxml2::XMLNode* node, const std::string& id);
tinyxml2::XMLElement* getElementById(tinyxml2::XMLNode* node, const std::string& id);

// Appends a new element; text, when not null, becomes its text (made safe
// for XML first, see xmlSafeText).
tinyxml2::XMLElement* newEndChildElement(tinyxml2::XMLNode* node, const char* name, const char* text);

// Appends a declaration; null text gives tinyxml2's default one.
tinyxml2::XMLDeclaration* newEndChildDeclaration(tinyxml2::XMLNode* node, const char* text);

// Sets an attribute after making its value safe for XML.
void setSafeAttribute(tinyxml2::XMLElement* element, const char* name, const std::string& value);

// Values come from the environment, the loader and files, so they may hold
// bytes XML cannot carry: invalid UTF-8 and control characters other than
// tab, line feed and carriage return become U+FFFD.
std::string xmlSafeText(const std::string& text);

} // namespace tinyxml2_utils
