#pragma once
#include <string>
#include <vector>

// Splits an extension string into names at any white space.
class GLExtensionStringParser {
public:
    GLExtensionStringParser() = default;
    explicit GLExtensionStringParser(const char* text);

    bool isExtensionSupported(const std::string& name) const;
    // The names not in the list, in the argument's order.
    std::vector<std::string> areExtensionsSupported(const std::vector<std::string>& names) const;
    const std::vector<std::string>& extensions() const { return m_extensions; }

private:
    std::vector<std::string> m_extensions;
};
