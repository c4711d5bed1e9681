#include "gles/GLExtensionStringParser.h"

#include <algorithm>
#include <sstream>

GLExtensionStringParser::GLExtensionStringParser(const char* text)
{
    std::istringstream in{std::string(text)};
    std::string name;
    while (in >> name)
        m_extensions.push_back(name);
}

bool GLExtensionStringParser::isExtensionSupported(const std::string& name) const
{
    return std::find(m_extensions.begin(), m_extensions.end(), name) != m_extensions.end();
}

std::vector<std::string> GLExtensionStringParser::areExtensionsSupported(const std::vector<std::string>& names) const
{
    std::vector<std::string> missing;
    for (const std::string& n : names)
        if (!isExtensionSupported(n))
            missing.push_back(n);
    return missing;
}
