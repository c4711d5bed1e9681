/*
 * Builds EGL configurations, answers their attributes, and picks and orders those that fit a
 * request. An attribute missing from a configuration or a request takes its default from
 * ALLOWED_ATTRIBUTES, so matching and sorting work with partial maps. A parsed attribute list goes
 * to filterAllMatching, which tests each configuration against the table and can pass the
 * survivors to sortConfigsInPlace. That sort uses compareConfigs, a chain of criteria in which the
 * first difference decides and sortRank handles the ones driven by the table.
 */
#include "egl/Config.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace egl {

// createNative only tests membership here, so the order of the pairs has no effect on it.
const std::vector<std::pair<int32_t, int32_t>> ALLOWED_DEPTH_STENCIL_BUFFER_SIZES = {
    {32, 8}, {24, 8}, {32, 0}, {24, 0}, {16, 0}};

// The attributes must hold both EGL_DEPTH_SIZE and EGL_STENCIL_SIZE, since at() throws
// std::out_of_range for a missing key. The pair has to match an entry exactly: (24, 8) is
// accepted, while (16, 8) gives null.
std::shared_ptr<Config> Config::createNative(void* handle, std::unique_ptr<IPlatformConfig>& platformConfig,
                                             const AttributeMap& attributes)
{
    const std::pair<int32_t, int32_t> pair(attributes.at(EGL_DEPTH_SIZE), attributes.at(EGL_STENCIL_SIZE));
    if (std::find(ALLOWED_DEPTH_STENCIL_BUFFER_SIZES.begin(), ALLOWED_DEPTH_STENCIL_BUFFER_SIZES.end(), pair) ==
        ALLOWED_DEPTH_STENCIL_BUFFER_SIZES.end())
        return nullptr;
    // Ownership moves only here, after the pair was accepted; moving earlier would empty the
    // caller's pointer on the null return as well.
    return std::make_shared<EGLConfigObjectImpl>(handle, std::move(platformConfig), attributes);
}

// Reads through getAttribute, so the result has an entry for every table row, with defaults where
// the source stores nothing. Stored attributes outside the table are not copied, and earlier
// contents of the output are dropped.
void Config::cloneAttributes(const std::shared_ptr<const Config>& source, AttributeMap& out)
{
    out.clear();
    for (const auto& row : ALLOWED_ATTRIBUTES)
        out[row.first] = source->getAttribute(row.first);
}

// Starts from the defaults and lets the list override them, so attributes the list leaves out
// still have a value. On an error the partly loaded map is discarded and an empty one goes back
// with the status.
std::pair<int32_t, AttributeMap> Config::createAttributesMapFromAttributesList(const EGLint* list)
{
    AttributeMap map = createAttributesMapFromDefaults();
    const int32_t status = loadAttributesIntoAttributeMap(list, map);
    if (status != EGL_SUCCESS)
        return {status, AttributeMap()};
    return {status, map};
}

EGLConfigObjectImpl::EGLConfigObjectImpl(void* handle, std::unique_ptr<IPlatformConfig>&& platformConfig,
                                         const AttributeMap& attributes)
    : m_handle(handle), m_platformConfig(std::move(platformConfig)), m_attributes(attributes)
{
}

// Looks in the stored values first, then at the table's default. An attribute unknown to both
// gives 0, which a caller cannot tell from a stored 0.
int32_t EGLConfigObjectImpl::getAttribute(int32_t attribute) const
{
    auto it = m_attributes.find(attribute);
    if (it != m_attributes.end())
        return it->second;
    auto row = ALLOWED_ATTRIBUTES.find(attribute);
    return row != ALLOWED_ATTRIBUTES.end() ? row->second.defaultValue : 0;
}

// The id printed is the handle, not EGL_CONFIG_ID. Values go through getAttribute, so defaults
// show up like stored ones.
std::string EGLConfigObjectImpl::trace() const
{
    static const std::pair<int32_t, const char*> TRACED[] = {
        {EGL_ALPHA_MASK_SIZE, "EGL_ALPHA_MASK_SIZE"},
        {EGL_ALPHA_SIZE, "EGL_ALPHA_SIZE"},
        {EGL_BIND_TO_TEXTURE_RGB, "EGL_BIND_TO_TEXTURE_RGB"},
        {EGL_BIND_TO_TEXTURE_RGBA, "EGL_BIND_TO_TEXTURE_RGBA"},
        {EGL_BLUE_SIZE, "EGL_BLUE_SIZE"},
        {EGL_BUFFER_SIZE, "EGL_BUFFER_SIZE"},
        {EGL_COLOR_BUFFER_TYPE, "EGL_COLOR_BUFFER_TYPE"},
        {EGL_CONFIG_CAVEAT, "EGL_CONFIG_CAVEAT"},
        {EGL_CONFORMANT, "EGL_CONFORMANT"},
        {EGL_DEPTH_SIZE, "EGL_DEPTH_SIZE"},
        {EGL_GREEN_SIZE, "EGL_GREEN_SIZE"},
        {EGL_LEVEL, "EGL_LEVEL"},
        {EGL_LUMINANCE_SIZE, "EGL_LUMINANCE_SIZE"},
        {EGL_NATIVE_RENDERABLE, "EGL_NATIVE_RENDERABLE"},
        {EGL_MAX_SWAP_INTERVAL, "EGL_MAX_SWAP_INTERVAL"},
        {EGL_MIN_SWAP_INTERVAL, "EGL_MIN_SWAP_INTERVAL"},
        {EGL_RED_SIZE, "EGL_RED_SIZE"},
        {EGL_SAMPLE_BUFFERS, "EGL_SAMPLE_BUFFERS"},
        {EGL_SAMPLES, "EGL_SAMPLES"},
        {EGL_STENCIL_SIZE, "EGL_STENCIL_SIZE"},
        {EGL_RENDERABLE_TYPE, "EGL_RENDERABLE_TYPE"},
        {EGL_SURFACE_TYPE, "EGL_SURFACE_TYPE"},
        {EGL_TRANSPARENT_TYPE, "EGL_TRANSPARENT_TYPE"},
        {EGL_TRANSPARENT_RED_VALUE, "EGL_TRANSPARENT_RED_VALUE"},
        {EGL_TRANSPARENT_GREEN_VALUE, "EGL_TRANSPARENT_GREEN_VALUE"},
        {EGL_TRANSPARENT_BLUE_VALUE, "EGL_TRANSPARENT_BLUE_VALUE"},
        {EGL_NATIVE_VISUAL_TYPE, "EGL_NATIVE_VISUAL_TYPE"},
        {EGL_NATIVE_VISUAL_ID, "EGL_NATIVE_VISUAL_ID"},
        {EGL_MAX_PBUFFER_PIXELS, "EGL_MAX_PBUFFER_PIXELS"},
        {EGL_MAX_PBUFFER_HEIGHT, "EGL_MAX_PBUFFER_HEIGHT"},
        {EGL_MAX_PBUFFER_WIDTH, "EGL_MAX_PBUFFER_WIDTH"},
    };
    std::ostringstream out;
    out << "{\n";
    out << "    id = " << m_handle << "\n";
    out << std::hex;
    // The cast prints the bit pattern in hexadecimal, so a value of -1 appears as ffffffff.
    for (const auto& t : TRACED)
        out << "    " << t.second << " = " << static_cast<uint32_t>(getAttribute(t.first)) << "\n";
    out << "}";
    return out.str();
}

namespace {

// A null request stands for one that names nothing: each lookup then ends at the table's default,
// or at 0 for an attribute outside the table.
int32_t requestedValue(const AttributeMap* request, int32_t attribute)
{
    if (request != nullptr) {
        auto it = request->find(attribute);
        if (it != request->end())
            return it->second;
    }
    auto row = ALLOWED_ATTRIBUTES.find(attribute);
    return row != ALLOWED_ATTRIBUTES.end() ? row->second.defaultValue : 0;
}

// Unlike requestedValue, this has no fallback, because sortRank needs the row's sort rule. The
// exception would leave through std::sort, so each attribute ranked in compareConfigs must have a
// table row.
const std::pair<const int32_t, Attribute>& tableRow(int32_t attribute)
{
    auto row = ALLOWED_ATTRIBUTES.find(attribute);
    if (row == ALLOWED_ATTRIBUTES.end())
        throw std::out_of_range("Not an allowed attribute");
    return *row;
}

// The colour bits that the requested buffer type counts; channels the
// request leaves at 0 or EGL_DONT_CARE add nothing.
int32_t colorBits(const Config& config, const AttributeMap* request)
{
    static const std::vector<int32_t> LUMINANCE = {EGL_LUMINANCE_SIZE, EGL_ALPHA_SIZE};
    static const std::vector<int32_t> RGB = {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE, EGL_ALPHA_SIZE};
    static const std::vector<int32_t> ANY = {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE, EGL_LUMINANCE_SIZE,
                                             EGL_ALPHA_SIZE};
    const int32_t type = requestedValue(request, EGL_COLOR_BUFFER_TYPE);
    // A type other than the two named ones, EGL_DONT_CARE included, counts all five channels.
    const std::vector<int32_t>& channels =
        type == EGL_LUMINANCE_BUFFER ? LUMINANCE : (type == EGL_RGB_BUFFER ? RGB : ANY);
    int32_t sum = 0;
    for (int32_t channel : channels) {
        const int32_t r = requestedValue(request, channel);
        // The request only selects the channel; the amount added is the configuration's own. With
        // an RGB buffer, red, green and blue requested as 5 and alpha as 0, an 8/8/8/8
        // configuration scores 24.
        if (r != 0 && r != EGL_DONT_CARE)
            sum += config.getAttribute(channel);
    }
    return sum;
}

// Negative when a comes first.
int compareConfigs(const Config& a, const Config& b, const AttributeMap* request)
{
    static const int32_t RANKED_BEFORE_COLOR[] = {EGL_CONFIG_CAVEAT, EGL_COLOR_BUFFER_TYPE};
    static const int32_t RANKED_AFTER_COLOR[] = {EGL_BUFFER_SIZE,  EGL_SAMPLE_BUFFERS, EGL_SAMPLES,
                                                 EGL_DEPTH_SIZE,   EGL_STENCIL_SIZE,   EGL_ALPHA_MASK_SIZE};
    for (int32_t attribute : RANKED_BEFORE_COLOR) {
        const int rank = sortRank(tableRow(attribute), a, b, requestedValue(request, attribute));
        if (rank != 0)
            return rank;
    }
    const int32_t ca = colorBits(a, request), cb = colorBits(b, request);
    // More bits come first, the opposite of the SMALLER order: 24 is placed before 16.
    if (ca != cb)
        return ca > cb ? -1 : 1;
    for (int32_t attribute : RANKED_AFTER_COLOR) {
        const int rank = sortRank(tableRow(attribute), a, b, requestedValue(request, attribute));
        if (rank != 0)
            return rank;
    }
    const int visual =
        IPlatformConfig::sortByVisualType(a.getAttribute(EGL_NATIVE_VISUAL_TYPE), b.getAttribute(EGL_NATIVE_VISUAL_TYPE));
    if (visual != 0)
        return visual;
    // Last tie-break, by ascending id. Subtracting as unsigned avoids signed overflow, which is
    // undefined; ids 3 and 7 give -4, so a comes first.
    const int32_t idDifference = static_cast<int32_t>(static_cast<uint32_t>(a.getAttribute(EGL_CONFIG_ID)) -
                                                      static_cast<uint32_t>(b.getAttribute(EGL_CONFIG_ID)));
    return idDifference < 0 ? -1 : (idDifference > 0 ? 1 : 0);
}

} // namespace

// Returns a negative number when a comes first, a positive one when b does, and 0 when this
// attribute does not separate them and the next criterion must decide.
int sortRank(const std::pair<const int32_t, Attribute>& row, const Config& a, const Config& b, int32_t requested)
{
    const Attribute& attribute = row.second;
    const int32_t va = a.getAttribute(row.first), vb = b.getAttribute(row.first);
    switch (attribute.sort) {
    case AttribSort::LARGER:
        // Larger values lead only if the request differs from the default; naming the default
        // explicitly counts as not asking. With default 0, values 24 and 16 put 24 first for a
        // request of 16, but 16 first for a request of 0.
        if (requested != attribute.defaultValue)
            return va > vb ? -1 : (va < vb ? 1 : 0);
        // fall through: an unrequested size sorts like the others
    case AttribSort::SMALLER:
        return va < vb ? -1 : (va > vb ? 1 : 0);
    case AttribSort::SPECIAL: {
        // The rank is the position in sortOrder, not the numeric value: with the order {5, 2, 9},
        // 2 comes before 9 and 5 before both. Values not in the list go after the listed ones and
        // tie among themselves.
        auto pa = std::find(attribute.sortOrder.begin(), attribute.sortOrder.end(), va);
        auto pb = std::find(attribute.sortOrder.begin(), attribute.sortOrder.end(), vb);
        const bool foundA = pa != attribute.sortOrder.end(), foundB = pb != attribute.sortOrder.end();
        if (!foundA && !foundB)
            return 0;
        if (!foundA)
            return 1;
        if (!foundB)
            return -1;
        return pa < pb ? -1 : (pa > pb ? 1 : 0);
    }
    default:
        return 0;
    }
}

bool doesConfigMatchNativePixmap(const Config& config, int32_t pixmap)
{
    return IPlatformConfig::doesConfigMatchNativePixmap(config.getPlatformConfig(), pixmap);
}

// Keeps the configurations that pass the pixmap test and every table row. The list's pointers must
// not be null; the result shares the configurations rather than copying them.
Config::List Config::filterAllMatching(const List& configs, const AttributeMap& request, bool sort)
{
    auto idIt = request.find(EGL_CONFIG_ID);
    const int32_t requestedId = idIt != request.end() ? idIt->second : EGL_DONT_CARE;
    auto pixmapIt = request.find(EGL_MATCH_NATIVE_PIXMAP);
    const int32_t requestedPixmap = pixmapIt != request.end() ? pixmapIt->second : EGL_NONE;

    List result;
    for (const auto& config : configs) {
        // An id hit ends the search at once: the other attributes, the pixmap and the matches
        // gathered so far are ignored.
        if (requestedId != EGL_DONT_CARE && config->getAttribute(EGL_CONFIG_ID) == requestedId)
            return List{config};
        if (requestedPixmap != EGL_NONE && !doesConfigMatchNativePixmap(*config, requestedPixmap))
            continue;
        bool matches = true;
        for (const auto& row : ALLOWED_ATTRIBUTES) {
            // Attributes the request does not name are tested too, with their default as the
            // requested value, so a default can also rule a configuration out.
            if (!row.second.matchValues(config->getAttribute(row.first), requestedValue(&request, row.first))) {
                matches = false;
                break;
            }
        }
        if (matches)
            result.push_back(config);
    }
    // Without sorting, the matches keep the order of the input list.
    if (sort)
        sortConfigsInPlace(result, &request);
    return result;
}

// The request matters because it selects the counted colour channels and the direction of LARGER
// attributes; null sorts by the defaults.
void Config::sortConfigsInPlace(List& configs, const AttributeMap* request)
{
    std::sort(configs.begin(), configs.end(),
              [request](const std::shared_ptr<Config>& a, const std::shared_ptr<Config>& b) {
                  // Testing for below zero makes equal configurations compare false both ways, as
                  // std::sort requires. The sort is not stable, so full ties may end in either
                  // order.
                  return compareConfigs(*a, *b, request) < 0;
              });
}

} // namespace egl
