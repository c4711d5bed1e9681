#include "egl/Attribute.h"

#include "gles/LoggingManager.h"

namespace egl {

Attribute::Attribute(AttribType type_, AttribMatch match_, AttribSort sort_, int32_t defaultValue_)
    : type(type_), match(match_), sort(sort_), defaultValue(defaultValue_), bitMask(0)
{
}

Attribute::Attribute(const std::set<int32_t>& allowed, AttribMatch match_, AttribSort sort_, int32_t defaultValue_)
    : type(AttribType::ENUMERATION), match(match_), sort(sort_), defaultValue(defaultValue_), allowedValues(allowed),
      bitMask(match_ == AttribMatch::MASK ? createBitMask(allowed) : 0)
{
}

Attribute::Attribute(const std::set<int32_t>& allowed, AttribMatch match_, const std::vector<int32_t>& order,
                     int32_t defaultValue_)
    : type(AttribType::ENUMERATION), match(match_), sort(AttribSort::SPECIAL), defaultValue(defaultValue_),
      allowedValues(allowed), sortOrder(order), bitMask(match_ == AttribMatch::MASK ? createBitMask(allowed) : 0)
{
}

int32_t Attribute::createBitMask(const std::set<int32_t>& values)
{
    int32_t mask = 0;
    for (int32_t v : values)
        mask |= v;
    return mask;
}

bool Attribute::canBeClamped() const
{
    return type == AttribType::CLAMPED_SIZE;
}

int32_t Attribute::clampValue(int32_t value) const
{
    return value == EGL_DONT_CARE ? defaultValue : value;
}

bool Attribute::isValueInRange(int32_t value) const
{
    switch (type) {
    case AttribType::INTEGER:
        return true;
    case AttribType::UNSIGNED_INTEGER:
    case AttribType::CLAMPED_SIZE:
        return value >= 0;
    case AttribType::INTEGER_OR_DONT_CARE:
        return value >= -1;
    case AttribType::ENUMERATION:
        if (match == AttribMatch::MASK && value != 0)
            return (value & ~bitMask) == 0;
        return allowedValues.count(value) != 0;
    case AttribType::BOOLEAN_OR_DONT_CARE:
        return value == -1 || value == 0 || value == 1;
    case AttribType::BOOLEAN:
        return value == 0 || value == 1;
    }
    return false;
}

bool Attribute::supportsIgnoreDontCareMatch() const
{
    switch (type) {
    case AttribType::INTEGER_OR_DONT_CARE:
    case AttribType::BOOLEAN_OR_DONT_CARE:
        return true;
    case AttribType::ENUMERATION:
        return isValueInRange(EGL_DONT_CARE);
    default:
        return false;
    }
}

bool Attribute::matchValues(int32_t c, int32_t r) const
{
    switch (match) {
    case AttribMatch::AT_LEAST:
        if (c >= r)
            return true;
        return r == EGL_DONT_CARE && supportsIgnoreDontCareMatch();
    case AttribMatch::EXACT:
        if (type == AttribType::BOOLEAN_OR_DONT_CARE || type == AttribType::BOOLEAN) {
            if (r == EGL_DONT_CARE)
                return c == EGL_DONT_CARE || supportsIgnoreDontCareMatch();
            c = c != 0 ? 1 : 0;
            r = r != 0 ? 1 : 0;
        }
        if (c == r)
            return true;
        return r == EGL_DONT_CARE && supportsIgnoreDontCareMatch();
    case AttribMatch::MASK:
        return (c & r) == r;
    case AttribMatch::SPECIAL:
        return true;
    }
    return false;
}

AttributeMap Attribute::createAttributesMapFromDefaults(const Table& table)
{
    AttributeMap map;
    for (const auto& row : table)
        map[row.first] = row.second.defaultValue;
    return map;
}

int32_t Attribute::loadAttributesIntoAttributeMap(const Table& table, const SpecialCaseHelperFunction& special,
                                                  const EGLint* list, AttributeMap& map)
{
    if (list == nullptr)
        return EGL_SUCCESS;
    for (const EGLint* p = list; p[0] != EGL_NONE; p += 2) {
        const int32_t attribute = p[0];
        int32_t value = p[1];
        auto row = table.find(attribute);
        if (row != table.end()) {
            if (row->second.canBeClamped())
                value = row->second.clampValue(value);
            if (!row->second.isValueInRange(value)) {
                VORN_DEBUG(LOG_EGL, "EGL: (%s %u) Invalid attribute in list: (%x - %x) (out of range) ",
                           "loadAttributesIntoAttributeMap", __LINE__, attribute, value);
                return EGL_BAD_ATTRIBUTE;
            }
            map[attribute] = value;
            continue;
        }
        if (!special) {
            VORN_DEBUG(LOG_EGL, "EGL: (%s %u) Invalid attribute in list: (%x - %x)", "loadAttributesIntoAttributeMap",
                       __LINE__, attribute, value);
            return EGL_BAD_ATTRIBUTE;
        }
        const int32_t result = special(attribute, value, map);
        if (result != EGL_SUCCESS) {
            VORN_DEBUG(LOG_EGL, "EGL: (%s %u) Invalid attribute in list: (%x - %x) gives %x",
                       "loadAttributesIntoAttributeMap", __LINE__, attribute, value, result);
            return result;
        }
    }
    return EGL_SUCCESS;
}

std::pair<int32_t, AttributeMap> Attribute::createAttributesMapFromAttributesList(const Table& table,
                                                                                  const EGLint* list)
{
    AttributeMap map = createAttributesMapFromDefaults(table);
    const int32_t status = loadAttributesIntoAttributeMap(table, SpecialCaseHelperFunction(), list, map);
    if (status != EGL_SUCCESS)
        return {status, AttributeMap()};
    return {status, map};
}

namespace {
const std::set<int32_t> SURFACE_TYPE_VALUES = {0, EGL_PBUFFER_BIT, EGL_PIXMAP_BIT, EGL_WINDOW_BIT,
                                               EGL_MULTISAMPLE_RESOLVE_BOX_BIT, EGL_SWAP_BEHAVIOR_PRESERVED_BIT};
const std::set<int32_t> RENDERABLE_VALUES = {0, EGL_OPENGL_ES_BIT, EGL_OPENVG_BIT, EGL_OPENGL_ES2_BIT, EGL_OPENGL_BIT,
                                             EGL_OPENGL_ES3_BIT_KHR};

Attribute size(AttribSort sort)
{
    return Attribute(AttribType::CLAMPED_SIZE, AttribMatch::AT_LEAST, sort, 0);
}

// The configuration-request special cases: identity and native pixmap are
// accepted without a range, everything else outside the table is refused.
int32_t configSpecialCases(int32_t attribute, int32_t value, AttributeMap& map)
{
    if (attribute == EGL_CONFIG_ID || attribute == EGL_MATCH_NATIVE_PIXMAP) {
        map[attribute] = value;
        return EGL_SUCCESS;
    }
    return EGL_BAD_ATTRIBUTE;
}
} // namespace

const Attribute::Table ALLOWED_ATTRIBUTES = {
    {EGL_BUFFER_SIZE, size(AttribSort::SMALLER)},
    {EGL_ALPHA_SIZE, size(AttribSort::LARGER)},
    {EGL_BLUE_SIZE, size(AttribSort::LARGER)},
    {EGL_GREEN_SIZE, size(AttribSort::LARGER)},
    {EGL_RED_SIZE, size(AttribSort::LARGER)},
    {EGL_DEPTH_SIZE, size(AttribSort::SMALLER)},
    {EGL_STENCIL_SIZE, size(AttribSort::SMALLER)},
    {EGL_CONFIG_CAVEAT, Attribute({EGL_DONT_CARE, EGL_NONE, EGL_SLOW_CONFIG, EGL_NON_CONFORMANT_CONFIG},
                                  AttribMatch::EXACT, {EGL_NONE, EGL_SLOW_CONFIG, EGL_NON_CONFORMANT_CONFIG},
                                  EGL_DONT_CARE)},
    {EGL_LEVEL, Attribute(AttribType::INTEGER, AttribMatch::EXACT, AttribSort::NONE, 0)},
    {EGL_NATIVE_RENDERABLE,
     Attribute(AttribType::BOOLEAN_OR_DONT_CARE, AttribMatch::EXACT, AttribSort::NONE, EGL_DONT_CARE)},
    {EGL_SAMPLES, Attribute(AttribType::INTEGER_OR_DONT_CARE, AttribMatch::AT_LEAST, AttribSort::SMALLER, 0)},
    {EGL_SAMPLE_BUFFERS, Attribute(AttribType::INTEGER_OR_DONT_CARE, AttribMatch::AT_LEAST, AttribSort::SMALLER, 0)},
    {EGL_SURFACE_TYPE, Attribute(SURFACE_TYPE_VALUES, AttribMatch::MASK, AttribSort::NONE, EGL_WINDOW_BIT)},
    {EGL_TRANSPARENT_TYPE,
     Attribute({EGL_NONE, EGL_TRANSPARENT_RGB}, AttribMatch::EXACT, AttribSort::NONE, EGL_NONE)},
    {EGL_TRANSPARENT_BLUE_VALUE,
     Attribute(AttribType::INTEGER_OR_DONT_CARE, AttribMatch::EXACT, AttribSort::NONE, EGL_DONT_CARE)},
    {EGL_TRANSPARENT_GREEN_VALUE,
     Attribute(AttribType::INTEGER_OR_DONT_CARE, AttribMatch::EXACT, AttribSort::NONE, EGL_DONT_CARE)},
    {EGL_TRANSPARENT_RED_VALUE,
     Attribute(AttribType::INTEGER_OR_DONT_CARE, AttribMatch::EXACT, AttribSort::NONE, EGL_DONT_CARE)},
    {EGL_BIND_TO_TEXTURE_RGB,
     Attribute(AttribType::BOOLEAN_OR_DONT_CARE, AttribMatch::EXACT, AttribSort::NONE, EGL_DONT_CARE)},
    {EGL_BIND_TO_TEXTURE_RGBA,
     Attribute(AttribType::BOOLEAN_OR_DONT_CARE, AttribMatch::EXACT, AttribSort::NONE, EGL_DONT_CARE)},
    {EGL_MIN_SWAP_INTERVAL,
     Attribute(AttribType::INTEGER_OR_DONT_CARE, AttribMatch::SPECIAL, AttribSort::NONE, EGL_DONT_CARE)},
    {EGL_MAX_SWAP_INTERVAL,
     Attribute(AttribType::INTEGER_OR_DONT_CARE, AttribMatch::SPECIAL, AttribSort::NONE, EGL_DONT_CARE)},
    {EGL_LUMINANCE_SIZE, size(AttribSort::LARGER)},
    {EGL_ALPHA_MASK_SIZE, size(AttribSort::SMALLER)},
    {EGL_COLOR_BUFFER_TYPE,
     Attribute({EGL_DONT_CARE, EGL_RGB_BUFFER, EGL_LUMINANCE_BUFFER}, AttribMatch::EXACT,
               {EGL_RGB_BUFFER, EGL_LUMINANCE_BUFFER}, EGL_DONT_CARE)},
    {EGL_RENDERABLE_TYPE, Attribute(RENDERABLE_VALUES, AttribMatch::MASK, AttribSort::NONE, 0)},
    {EGL_CONFORMANT, Attribute(RENDERABLE_VALUES, AttribMatch::MASK, AttribSort::NONE, 0)},
};

AttributeMap createAttributesMapFromDefaults()
{
    return Attribute::createAttributesMapFromDefaults(ALLOWED_ATTRIBUTES);
}

int32_t loadAttributesIntoAttributeMap(const EGLint* list, AttributeMap& map)
{
    return Attribute::loadAttributesIntoAttributeMap(ALLOWED_ATTRIBUTES, configSpecialCases, list, map);
}

} // namespace egl
