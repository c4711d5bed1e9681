#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace check {

// The named findings of one check, in the order the check added them.
class CheckResults {
public:
    enum Type { ERROR = 0, WARN = 1, INFO = 2 };

    struct Result {
        Type type;
        std::string message;
        std::string resolution;
    };

    explicit CheckResults(const std::string& name) : name(name) {}

    void addResult(Type type, const std::string& message, const std::string& resolution)
    {
        results.push_back(Result{type, message, resolution});
    }

    const std::string& getName() const { return name; }
    const std::vector<Result>& getResults() const { return results; }

private:
    std::string name;
    std::vector<Result> results;
};

// Extra name/value pairs a check may add to the overview document.
class OverviewItems {
public:
    struct Item {
        std::string name;
        std::string value;
    };

    void addItem(const std::string& name, const std::string& value) { items.push_back(Item{name, value}); }
    const std::vector<Item>& getItems() const { return items; }

private:
    std::vector<Item> items;
};

// OpenGL ES version or extension -> the sets of desktop names still missing,
// one set per unmet way of providing it. An empty value means supported.
class Features : public std::map<std::string, std::set<std::set<std::string>>> {};

} // namespace check
