// IR text with its values and blocks numbered in order of appearance, so
// that expected texts do not depend on the reader's or a pass's ids.
#pragma once

#include <initializer_list>
#include <map>
#include <regex>
#include <string>

#include "../support/TestHeap.h"
#include "ir/ir.h"
#include "ir/ir_text.h"

namespace vornoc_test {

inline std::string renumber_text(const std::string &text)
{
    std::string out = text;
    for (const char *pattern : {"%[0-9]+", "bb[0-9]+"}) {
        std::map<std::string, std::string> names;
        std::string prefix = pattern[0] == '%' ? "%" : "bb";
        std::regex value(pattern);
        std::string next;
        size_t last = 0;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), value); it != std::sregex_iterator(); ++it) {
            next += out.substr(last, it->position() - last);
            auto found = names.find(it->str());
            if (found == names.end())
                found = names.emplace(it->str(), prefix + std::to_string(names.size())).first;
            next += found->second;
            last = it->position() + it->length();
        }
        out = next + out.substr(last);
    }
    return out;
}

// The function's body as written, from its first block label to the closing
// brace, renumbered.
inline std::string function_body_text(ir_context *c, ir_function *f)
{
    uint32_t length = 0;
    uint8_t *bytes = ir_write_one_function(c, f, &length, 0, nullptr, TestHeap::alloc, TestHeap::release);
    if (!bytes)
        return "(unwritable)";
    std::string all((const char *)bytes, length);
    TestHeap::release(bytes);
    size_t from = all.find("{\n", all.find("define ")), to = all.rfind("}");
    if (from == std::string::npos || to == std::string::npos || to < from)
        return all;
    from += 2;
    while (from < to && all[from] == '\n')
        ++from;
    return renumber_text(all.substr(from, to - from));
}

} // namespace vornoc_test
