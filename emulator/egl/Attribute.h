#pragma once
#include "egl/EGLTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace egl {

enum class AttribType : int {
    INTEGER = 0,
    UNSIGNED_INTEGER = 1,
    INTEGER_OR_DONT_CARE = 2,
    ENUMERATION = 3,
    CLAMPED_SIZE = 4,
    BOOLEAN_OR_DONT_CARE = 5,
    BOOLEAN = 6,
};

enum class AttribMatch : int { EXACT = 0, AT_LEAST = 1, MASK = 2, SPECIAL = 3 };

enum class AttribSort : int { SMALLER = 0, LARGER = 1, NONE = 2, SPECIAL = 3 };

// The description of one accepted attribute: its range, how a requested
// value matches a configuration's value, how configurations are ordered by
// it, and the value a request has when it does not name it.
class Attribute {
public:
    Attribute(AttribType type, AttribMatch match, AttribSort sort, int32_t defaultValue);
    Attribute(const std::set<int32_t>& allowed, AttribMatch match, AttribSort sort, int32_t defaultValue);
    Attribute(const std::set<int32_t>& allowed, AttribMatch match, const std::vector<int32_t>& sortOrder,
              int32_t defaultValue);

    static int32_t createBitMask(const std::set<int32_t>& values);

    bool canBeClamped() const;
    int32_t clampValue(int32_t value) const;
    bool isValueInRange(int32_t value) const;
    bool supportsIgnoreDontCareMatch() const;
    bool matchValues(int32_t configValue, int32_t requestedValue) const;

    typedef std::map<int32_t, Attribute> Table;
    // (attribute, value, map) -> EGL error; may be empty.
    typedef std::function<int32_t(int32_t, int32_t, AttributeMap&)> SpecialCaseHelperFunction;

    static AttributeMap createAttributesMapFromDefaults(const Table& table);
    static int32_t loadAttributesIntoAttributeMap(const Table& table, const SpecialCaseHelperFunction& special,
                                                  const EGLint* list, AttributeMap& map);
    static std::pair<int32_t, AttributeMap> createAttributesMapFromAttributesList(const Table& table,
                                                                                  const EGLint* list);

    AttribType type;
    AttribMatch match;
    AttribSort sort;
    int32_t defaultValue;
    std::set<int32_t> allowedValues;
    std::vector<int32_t> sortOrder;
    int32_t bitMask;
};

// The 26 attributes of an EGL frame-buffer configuration request.
extern const Attribute::Table ALLOWED_ATTRIBUTES;

AttributeMap createAttributesMapFromDefaults();
int32_t loadAttributesIntoAttributeMap(const EGLint* list, AttributeMap& map);

} // namespace egl
