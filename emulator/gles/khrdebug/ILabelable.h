#pragma once
#include <string>

namespace khrdebug {

// Every object that KHR_debug can name carries a label through this interface.
class ILabelable {
public:
    virtual ~ILabelable() = default;
    virtual void setLabel(const std::string& label) = 0;
    virtual const std::string& getLabel() const = 0;
};

// Labels keep at most this many characters.
constexpr std::size_t MAX_LABEL_LENGTH = 256;

inline std::string truncateLabel(const std::string& label)
{
    return label.substr(0, MAX_LABEL_LENGTH);
}

} // namespace khrdebug
