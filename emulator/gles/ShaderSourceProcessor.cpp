/*
 * Rewrites OpenGL ES shader source, as text, into desktop GLSL, and refuses source whose
 * directives cannot be accepted. The functions take a text and give back a changed one, and share
 * nothing between calls but constant tables and the macro prefix. The steps build on one another:
 * cleaning reduces blanks and comments so that the searches for directives can be plain ones, the
 * version step writes the desktop header that insertGlPerVertexBlock looks for, and validateSource
 * turns #extension lines and the tests on them into desktop form. Steps that add text share two
 * insertion points, one directly after the version line for directives and one behind the opening
 * #extension lines for code.
 */
#include "gles/ShaderSourceProcessor.h"

#include "gles/ContextTables.h"
#include "gles/IGlesContext.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace gles {

// Put in front of names that the emulator takes over: replaceMacro builds its renamed macros with
// it, declareBoundingBoxOutput its output variable. validateSource strips it from extension names
// again, because replaceMacro also renames a word standing in an #extension line.
const std::string ShaderSourceProcessor::MACRO_PREFIX = "VORN_EMULATOR_REPLACEMENT";

// Needs a row for every state given to insertExtension, which reads it with at(); a state without
// a row throws std::out_of_range.
const std::map<ShaderSourceProcessor::ExtensionState, std::string> EXTENSION_STATE_LABELS = {
    {ShaderSourceProcessor::DISABLE, "disable"},
    {ShaderSourceProcessor::ENABLE, "enable"},
    {ShaderSourceProcessor::REQUIRE, "require"},
    {ShaderSourceProcessor::WARN, "warn"},
};

// Stands in for an unsupported extension that the shader requires. The language makes "require" of
// an unknown extension a compile error, so the shader still fails to compile instead of running
// without the feature.
const std::string INVALID_EXTENSION_NAME = "GL_VORN_EMULATOR_Invalid_Extension_Name";

const std::map<std::string, std::string> EXTENSION_REPLACEMENTS = {
    {"GL_VORN_EMULATOR_Invalid_Extension_Name", "GL_VORN_EMULATOR_Invalid_Extension_Name"},
    {"GL_ARB_shading_language_packing", "GL_ARB_shading_language_packing"},
    {"GL_EXT_texture_array", "GL_EXT_texture_array"},
    {"GL_OES_texture_3D", "GL_EXT_texture3D"},
    {"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"},
};

namespace {

// Takes the place of an unsupported extension's name after #ifdef, which makes the test false.
// This holds only as long as no shader or inserted text defines this symbol.
const char* const UNDEFINED_SYMBOL = "VORN_EMULATOR____UNDEFINED_SYMBOL";

// ESSL 3.00 shaders become GLSL 3.30, which has these extensions' built-ins
// and qualifiers only through the desktop extension that brought them (the
// GLSL 4.30 of later versions has them in core).
const char* desktopExtensionOf(std::string_view listed)
{
    if (listed == "GL_OES_sample_variables") {
        return "GL_ARB_sample_shading";
    }
    if (listed == "GL_OES_shader_multisample_interpolation") {
        return "GL_ARB_gpu_shader5";
    }
    // Null means that there is no desktop extension to name; validateSource then drops the
    // #extension line.
    return nullptr;
}

// The characters at which the cleaning's copy stops: the blanks and "/".
constexpr struct CleaningStops {
    bool stop[256] = {};
    constexpr CleaningStops()
    {
        // The newline is left out on purpose: it is copied like any other character, so directives
        // stay on lines of their own.
        stop[' '] = stop['\t'] = stop['\v'] = stop['\f'] = stop['/'] = true;
    }
    // Takes an unsigned char because plain char may be signed; a byte above 127 would otherwise
    // index before the array. Callers cast before they look up.
    constexpr bool operator[](unsigned char c) const { return stop[c]; }
} CLEANING_STOPS;

// Whether the table has the name as a key (without making a key of it).
bool isReplacementKey(std::string_view name)
{
    for (const auto& row : EXTENSION_REPLACEMENTS) {
        if (row.first == name) {
            return true;
        }
    }
    return false;
}

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Replaces every occurrence, going on from the last replacement.
void replaceAllFrom(std::string& text, const std::string& from, const std::string& to)
{
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
    }
}

// Trims the space character only. A tab would stay part of the result, but the cleaning has turned
// tabs into spaces by the time it has run. Text of nothing but spaces gives an empty view. The
// result points into the argument's characters and lives no longer than they do.
std::string_view trimSpaces(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::string_view();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The index returned is that of the newline itself, or the text's size on a last line without one.
// Callers that step to the next line with end + 1 can therefore land one past the size and must
// test for that.
size_t lineEndOf(const std::string& text, size_t pos)
{
    const size_t end = text.find('\n', pos);
    return end == std::string::npos ? text.size() : end;
}

// Whether only blanks stand between the start of the line and pos.
bool onlyBlanksBefore(const std::string& text, size_t pos)
{
    // The test for zero matters: pos - 1 would wrap to the largest value and rfind would then
    // search the whole text, finding a newline behind pos.
    const size_t newline = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    for (size_t i = start; i < pos; ++i) {
        if (!ShaderSourceProcessor::isWhiteSpace(text[i])) {
            return false;
        }
    }
    return true;
}

// Directly after the version line's newline; the end of the text when that
// line has none; the start when there is no version line.
size_t definitionInsertionPoint(const std::string& text)
{
    const size_t version = text.find("#version");
    if (version == std::string::npos) {
        return 0;
    }
    const size_t newline = text.find('\n', version);
    return newline == std::string::npos ? text.size() : newline + 1;
}

// Where code may go: after the version line, and after every #extension
// directive of the directives that open the text, since the desktop compiler
// refuses an #extension line behind code. A conditional block around
// #extension lines is passed whole.
size_t codeInsertionPoint(const std::string& text)
{
    // The point starts behind the version line and moves only when an #extension has been passed.
    // For "#version 430", "#extension A : enable", "#define B", "void main()" on four lines, it
    // ends up at the start of the "#define B" line. The text should be cleaned beforehand, since a
    // line starting with a comment counts as code and ends the walk.
    size_t at = definitionInsertionPoint(text);
    if (text.find("#version") == std::string::npos) {
        return at;
    }
    int depth = 0;
    bool extensionPending = false;
    for (size_t start = at; start < text.size();) {
        const size_t end = lineEndOf(text, start);
        // The newline is not among the skipped characters, so on an empty line first equals end or
        // lies beyond it. Such a line is neither code nor a directive and the walk goes on.
        const size_t first = text.find_first_not_of(" \t\v\f", start);
        if (first < end && text[first] != '#') {
            break; // code
        }
        if (first < end) {
            const size_t word = text.find_first_not_of(" \t\v\f", first + 1);
            auto directiveIs = [&](const char* name) {
                // Compares only the beginning of the word, so "if" also covers ifdef and ifndef,
                // and each of them raises the depth that one endif lowers.
                return word < end && text.compare(word, std::strlen(name), name) == 0;
            };
            if (directiveIs("extension")) {
                extensionPending = true;
            } else if (directiveIs("if")) {
                ++depth;
            } else if (directiveIs("endif")) {
                --depth;
            }
        }
        // Inside a conditional block the flag stays set and the point stays put. It moves at the
        // #endif that brings the depth back to zero, so code is never inserted into a block that
        // may be compiled out.
        if (depth == 0 && extensionPending) {
            at = end < text.size() ? end + 1 : end;
            extensionPending = false;
        }
        start = end + 1;
    }
    return at;
}

// The start of a whole-word occurrence of name at or after pos, or npos.
size_t findWord(const std::string& text, const std::string& name, size_t pos)
{
    // A match inside a longer identifier is skipped: searching "smooth" passes over "smoothstep".
    // The name must not be empty, since the search moves on by its length.
    while ((pos = ShaderSourceProcessor::findText(text, name, pos)) != std::string::npos) {
        const size_t after = pos + name.size();
        if ((pos == 0 || !isIdentifierChar(text[pos - 1])) && (after >= text.size() || !isIdentifierChar(text[after]))) {
            return pos;
        }
        pos = after;
    }
    return pos;
}

// Removes the application's "in"/"out" redeclarations of gl_PerVertex, from
// the storage word through the semicolon after the closing brace.
std::string removePerVertexRedeclarations(std::string text)
{
    size_t pos = 0;
    while ((pos = findWord(text, "gl_PerVertex", pos)) != std::string::npos) {
        // Walks backwards from the name over blanks and newlines to the end of the word before it,
        // then to that word's start, so the storage word may stand on an earlier line.
        size_t wordEnd = pos;
        while (wordEnd > 0 && !isIdentifierChar(text[wordEnd - 1])) {
            --wordEnd;
        }
        size_t wordStart = wordEnd;
        while (wordStart > 0 && isIdentifierChar(text[wordStart - 1])) {
            --wordStart;
        }
        const std::string storage = text.substr(wordStart, wordEnd - wordStart);
        // 12 is the length of "gl_PerVertex". The first closing brace ends the block, as its
        // members contain no braces. Going on to the semicolon takes an instance name along: "in
        // gl_PerVertex { vec4 gl_Position; } gl_in[];" goes as a whole.
        const size_t open = text.find_first_not_of(" \n\t\v\f", pos + 12);
        const size_t close = open == std::string::npos || text[open] != '{' ? std::string::npos : text.find('}', open);
        const size_t semicolon = close == std::string::npos ? std::string::npos : text.find(';', close);
        // Any other use of the name is left alone and stepped over, or the loop would find it
        // again forever.
        if ((storage != "in" && storage != "out") || semicolon == std::string::npos) {
            pos += 12;
            continue;
        }
        text.erase(wordStart, semicolon + 1 - wordStart);
        pos = wordStart;
    }
    return text;
}

// Searches from the start again after each replacement, so the replacement must not contain the
// name or the loop would never end. Unlike the callers of findWord, it does not ask for whole
// words.
std::string replaceString(std::string text, const char* name, const char* replacement)
{
    const size_t length = std::strlen(name);
    size_t pos;
    while ((pos = text.find(name)) != std::string::npos) {
        text.replace(pos, length, replacement);
    }
    return text;
}

std::string replaceString(std::string text, const char* name, const int& value)
{
    return replaceString(std::move(text), name, std::to_string(value).c_str());
}

// For each unsupported name in turn, the two rewrites of its tests: in every
// directive line holding "ifdef" and the name, then in every one holding
// "if" and the name, the first occurrence of the name is replaced. Each
// rewrite handles one line at a time and, as when the text was split into
// lines and joined again, drops a final newline; only lines with a "#" can
// change, so only they are visited, each given every rewrite in order.
void rewriteTests(std::string& text, const std::vector<std::string>& names)
{
    // Static views of constants: the first for the name in an #ifdef, which needs an identifier,
    // the second for a name in an #if expression, where "#if GL_X_y" becomes "#if (0)".
    static const std::string_view undefined = UNDEFINED_SYMBOL;
    static const std::string_view never = "(0)";
    for (size_t from = 0; from < text.size();) {
        const void* hash = std::memchr(text.data() + from, '#', text.size() - from);
        if (!hash) {
            break;
        }
        const size_t at = size_t(static_cast<const char*>(hash) - text.data());
        // Steps back from the "#" to the start of its line, but not beyond from, where the lines
        // already handled end.
        size_t start = at;
        while (start > from && text[start - 1] != '\n') {
            --start;
        }
        size_t end = lineEndOf(text, at);
        for (const std::string& name : names) {
            // The order counts. "ifdef" contains "if", so on an #ifdef line the second marker
            // matches too; by then the first has replaced the name with an identifier, and "(0)"
            // does not end up behind #ifdef in its place.
            for (const std::string_view marker : {std::string_view("ifdef"), std::string_view("if")}) {
                // The view is made anew for each rewrite, because the replacement before it may
                // have moved the text's buffer and changed the length of the line.
                const std::string_view line = std::string_view(text).substr(start, end - start);
                if (line.find('#') == std::string_view::npos || line.find(marker) == std::string_view::npos) {
                    continue;
                }
                const size_t found = line.find(name);
                if (found == std::string_view::npos) {
                    continue;
                }
                const std::string_view replacement = marker.size() == 5 ? undefined : never;
                text.replace(start + found, name.size(), replacement.data(), replacement.size());
                // Keeps end on the same newline after the line has grown or shrunk; the next
                // rewrite and the next line both start from it.
                end = end + replacement.size() - name.size();
            }
        }
        from = end + 1;
    }
    // Two rewrites for each name, each dropping one final newline: with one unsupported name up to
    // two newlines go from the end, with none the text keeps them all.
    for (size_t i = 0; i < 2 * names.size() && !text.empty() && text.back() == '\n'; ++i) {
        text.pop_back();
    }
}

ShaderSourceProcessor::ValidationResult fault(std::string message, std::string text)
{
    return {false, std::move(message), std::move(text)};
}

} // namespace

// Joins the application's pieces without a separator. A positive length limits what is read; in
// the other cases, or without a lengths array, the string is read up to its terminating null and
// must have one.
std::string ShaderSourceProcessor::mergeShaderSourceStrings(int count, const char* const* strings, const int* lengths)
{
    std::string merged;
    for (int i = 0; i < count; ++i) {
        if (lengths && lengths[i] > 0) {
            merged.append(strings[i], size_t(lengths[i]));
        } else {
            merged.append(strings[i]);
        }
    }
    return merged;
}

size_t ShaderSourceProcessor::findText(std::string_view text, std::string_view what, size_t from)
{
    return text.find(what, from);
}

bool ShaderSourceProcessor::isWhiteSpace(char c)
{
    return c == ' ' || c == '\f' || c == '\t' || c == '\v';
}

std::string ShaderSourceProcessor::removeCommentsAndExcessWhiteSpace(std::string source)
{
    std::string out;
    cleanInto(source, out, 0);
    return out;
}

// Replaces what out held with the cleaned source. The source must not be a view of out, whose
// buffer is resized before the source is read. The spare is extra capacity, so that a caller can
// append that many characters without a reallocation.
void ShaderSourceProcessor::cleanInto(std::string_view source, std::string& out, size_t spare)
{
    // Line ends, then continuations, each in one pass and only when present.
    // Neither step looks back, so the result is that of replacing from left
    // to right.
    std::string joined;
    // Makes "\r\n" and a lone "\r" both one "\n". The writing index never passes the reading one;
    // the cleaned characters go to joined, which source views from here on.
    if (source.find('\r') != std::string_view::npos) {
        joined.resize(source.size());
        size_t kept = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] != '\r') {
                joined[kept++] = source[i];
                continue;
            }
            joined[kept++] = '\n';
            if (i + 1 < source.size() && source[i + 1] == '\n') {
                ++i;
            }
        }
        joined.resize(kept);
        source = joined;
    }
    // Has to come after the line ends: a backslash before "\r\n" is seen as a continuation only
    // once the "\r" is gone. Two backslashes followed by two newlines lose the inner pair and keep
    // a backslash and a newline, which are not joined a second time.
    if (source.find("\\\n") != std::string_view::npos) {
        // If joined is empty, no "\r" was found and source still views the caller's characters, so
        // they are copied before being changed. Otherwise joined already holds the text.
        if (joined.empty()) {
            joined.assign(source);
        }
        size_t kept = 0;
        for (size_t i = 0; i < joined.size(); ++i) {
            if (joined[i] == '\\' && i + 1 < joined.size() && joined[i + 1] == '\n') {
                ++i;
            } else {
                joined[kept++] = joined[i];
            }
        }
        joined.resize(kept);
        source = joined;
    }

    // Comments go and blank runs become one blank, in one pass: the blanks on
    // either side of a removed comment meet as they would after an erase. An
    // unterminated block comment stays, and so does the rest of the text.
    out.reserve(source.size() + spare);
    // Each character read writes at most one, so the source's size is enough for the raw writes
    // below; the last line cuts out to what was written.
    out.resize(source.size());
    char* o = &out[0];
    const char* p = source.data();
    const char* const end = p + source.size();
    bool inBlanks = false;
    bool comments = true;
    while (p < end) {
        // Most characters are neither blanks nor slashes: copied as found.
        if (!CLEANING_STOPS[static_cast<unsigned char>(*p)]) {
            do {
                *o++ = *p++;
            } while (p < end && !CLEANING_STOPS[static_cast<unsigned char>(*p)]);
            inBlanks = false;
            if (p == end) {
                break;
            }
        }
        const char c = *p;
        if (c == '/') {
            if (comments && p + 1 < end && p[1] == '/') {
                // The newline that ends a line comment is not skipped but copied next, so the line
                // after it stays a line of its own.
                const void* newline = std::memchr(p, '\n', size_t(end - p));
                p = newline ? static_cast<const char*>(newline) : end;
                continue;
            }
            if (comments && p + 1 < end && p[1] == '*') {
                const char* close = nullptr;
                for (const char* q = p + 2; end - q >= 2;) {
                    const char* star = static_cast<const char*>(std::memchr(q, '*', size_t(end - q) - 1));
                    if (!star) {
                        break;
                    }
                    if (star[1] == '/') {
                        close = star;
                        break;
                    }
                    q = star + 1;
                }
                if (close) {
                    p = close + 2;
                    continue;
                }
                comments = false;
            }
            *o++ = c;
            inBlanks = false;
        } else {
            if (!inBlanks) {
                *o++ = ' ';
            }
            inBlanks = true;
        }
        ++p;
    }
    out.resize(size_t(o - out.data()));
}

// Text without "#version" counts as ESSL 1.00, with npos and zero as its place. On ESSL_INVALID
// neither output is written, so a caller must look at the version before using them. Both pointers
// may be null. The position is that of the "#", not of the blanks before it.
IShaderSource::ESSLVersion ShaderSourceProcessor::detectESSLVersion(const std::string& text, size_t* position,
                                                                    size_t* length)
{
    const size_t at = text.find("#version");
    if (at == std::string::npos) {
        if (position) {
            *position = std::string::npos;
        }
        if (length) {
            *length = 0;
        }
        return IShaderSource::ESSL_100;
    }
    if (!onlyBlanksBefore(text, at)) {
        return IShaderSource::ESSL_INVALID;
    }
    // "#version" has 8 characters and a blank must follow; a line that breaks off there or runs
    // on, as in "#version300", is invalid.
    if (at + 8 >= text.size() || !isWhiteSpace(text[at + 8])) {
        return IShaderSource::ESSL_INVALID;
    }
    const size_t end = lineEndOf(text, at);
    // The line with each blank run made one space and the spaces at its ends
    // trimmed; it starts with the "#" and can only end in one space. A line
    // longer than the buffer is longer than every accepted one.
    char line[17];
    size_t used = 0;
    bool tooLong = false;
    for (size_t i = at; i < end; ++i) {
        const char c = isWhiteSpace(text[i]) ? ' ' : text[i];
        if (c == ' ' && used > 0 && line[used - 1] == ' ') {
            continue;
        }
        if (used == sizeof line) {
            tooLong = true;
            break;
        }
        line[used++] = c;
    }
    if (used > 0 && line[used - 1] == ' ') {
        --used;
    }
    static const std::pair<std::string_view, IShaderSource::ESSLVersion> known[] = {
        {"#version 100", IShaderSource::ESSL_100},    {"#version 120", IShaderSource::ESSL_120},
        {"#version 300 es", IShaderSource::ESSL_300}, {"#version 310 es", IShaderSource::ESSL_310},
        {"#version 320 es", IShaderSource::ESSL_320},
    };
    for (const auto& row : known) {
        if (!tooLong && std::string_view(line, used) == row.first) {
            if (position) {
                *position = at;
            }
            // Counts the newline in. On a last line without one the range reaches one past the end
            // of the text, which string::erase cuts to what is there.
            if (length) {
                *length = end - at + 1;
            }
            return row.second;
        }
    }
    return IShaderSource::ESSL_INVALID;
}

// Takes out the old version line and puts the desktop one at the very front. "#version 300
// es\nvoid main(){}" loses its first 16 characters and becomes "#version 330\nvoid main(){}". A
// text without a version line only gains the header and so moves down by a line. Invalid source
// comes back unchanged, and the caller learns of it through version.
std::string ShaderSourceProcessor::replaceESSLWithGLSLVersion(std::string text, IShaderSource::ESSLVersion& version)
{
    size_t position = 0;
    size_t length = 0;
    version = detectESSLVersion(text, &position, &length);
    const char* header = nullptr;
    switch (version) {
    case IShaderSource::ESSL_INVALID:
        return text;
    case IShaderSource::ESSL_300:
        header = "#version 330\n";
        break;
    case IShaderSource::ESSL_310:
    case IShaderSource::ESSL_320:
        header = "#version 430\n";
        break;
    // Takes ESSL 1.00, with or without a version line, and also 1.20.
    default:
        header = "#version 130\n";
        break;
    }
    if (position != std::string::npos && length != 0) {
        text.erase(position, length);
    }
    return header + text;
}

// Erases statements such as "precision mediump float;", from the word through the semicolon. Other
// uses of the word, without a precision qualifier before the next semicolon, stay. Newlines behind
// the statement stay as well.
std::string ShaderSourceProcessor::removePrecisionDirective(std::string text)
{
    size_t pos = findText(text, "precision");
    while (pos != std::string::npos) {
        const size_t semicolon = text.find(';', pos);
        if (semicolon != std::string::npos) {
            // A qualifier counts only when it ends before the semicolon.
            const std::string_view statement = std::string_view(text).substr(pos + 9, semicolon - pos - 9);
            bool qualified = false;
            for (const char* word : {"lowp", "mediump", "highp"}) {
                qualified = qualified || statement.find(word) != std::string_view::npos;
            }
            if (qualified) {
                text.erase(pos, semicolon - pos + 1);
            }
        }
        pos = findText(text, "precision", pos + 1);
    }
    return text;
}

std::string ShaderSourceProcessor::insertGlPerVertexBlock(const std::string& text, IShaderSource::ShaderType type)
{
    // This is exactly the header that replaceESSLWithGLSLVersion writes for ESSL 3.10 and 3.20, so
    // that step has to run first; text with any other version is returned as it is.
    if (text.find("#version 430\n") == std::string::npos) {
        return text;
    }
    const std::string block = "gl_PerVertex { vec4 gl_Position; float gl_PointSize; }";
    std::string declarations;
    switch (type) {
    case IShaderSource::VERTEX_SHADER:
        declarations = "out " + block + ";\n";
        break;
    // The declarations follow how each stage sees its vertices: a vertex shader has no input
    // block, tessellation control reads and writes arrays, and evaluation and geometry read an
    // array but write a single vertex. The remaining stages have no such block and get none.
    case IShaderSource::TESS_CONTROL_SHADER:
        declarations = "in " + block + " gl_in[gl_MaxPatchVertices];\nout " + block + " gl_out[];\n";
        break;
    case IShaderSource::TESS_EVALUATION_SHADER:
        declarations = "in " + block + " gl_in[gl_MaxPatchVertices];\nout " + block + ";\n";
        break;
    case IShaderSource::GEOMETRY_SHADER:
        declarations = "in " + block + " gl_in[];\nout " + block + ";\n";
        break;
    default:
        return text;
    }
    // The application's own blocks go before the new ones are inserted; the other way round, the
    // removal would take the new ones too.
    std::string out = removePerVertexRedeclarations(text);
    out.insert(codeInsertionPoint(out), declarations);
    return out;
}

// Gives the built-in bounding box names one ordinary output in their place, "patch out vec4
// VORN_EMULATOR_REPLACEMENT_BoundingBox[2];", declared only if one of them was used. The three
// spellings may be searched in any order, since whole-word matching keeps gl_BoundingBox from
// matching inside gl_BoundingBoxEXT.
std::string ShaderSourceProcessor::declareBoundingBoxOutput(const std::string& text)
{
    const std::string replacement = MACRO_PREFIX + "_BoundingBox";
    std::string out = text;
    bool used = false;
    for (const char* name : {"gl_BoundingBoxEXT", "gl_BoundingBoxOES", "gl_BoundingBox"}) {
        for (size_t pos = 0; (pos = findWord(out, name, pos)) != std::string::npos; pos += replacement.size()) {
            out.replace(pos, std::strlen(name), replacement);
            used = true;
        }
    }
    if (used) {
        out.insert(codeInsertionPoint(out), "patch out vec4 " + replacement + "[2];\n");
    }
    return out;
}

std::string ShaderSourceProcessor::removeSmoothQualifier(const std::string& text)
{
    std::string out = text;
    for (size_t pos = 0; (pos = findWord(out, "smooth", pos)) != std::string::npos;) {
        out.erase(pos, 6); // the blank after it stays, and so do line numbers
    }
    return out;
}

std::string ShaderSourceProcessor::removeOutputInvariance(const std::string& text)
{
    std::string out = text;
    for (size_t pos = 0; (pos = findWord(out, "invariant", pos)) != std::string::npos;) {
        const size_t next = out.find_first_not_of(" \n\t\v\f", pos + 9);
        // When nothing follows the word, next is npos and the loop does not run; the word is then
        // empty.
        size_t nextEnd = next;
        while (nextEnd < out.size() && isIdentifierChar(out[nextEnd])) {
            ++nextEnd;
        }
        const std::string word = next == std::string::npos ? std::string() : out.substr(next, nextEnd - next);
        // "invariant out vec4 c;" becomes "out vec4 c;". The position stays where it is, since the
        // text behind it has moved up.
        if (word == "out" || word == "flat" || word == "smooth" || word == "centroid") {
            out.erase(pos, next - pos); // the qualifier of a declaration
            continue;
        }
        const size_t semicolon = out.find(';', pos);
        if (word.empty() || semicolon == std::string::npos) {
            pos += 9;
            continue;
        }
        // A statement naming declared outputs: only the built-ins stay.
        std::string kept;
        const std::string list = out.substr(pos + 9, semicolon - pos - 9);
        // Splits at commas; the last name ends at the list's size, which sets start one beyond it
        // and ends the loop. "invariant gl_Position, v_color;" becomes "invariant gl_Position;",
        // and "invariant v_color;" goes altogether.
        for (size_t start = 0; start <= list.size();) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) {
                comma = list.size();
            }
            std::string name;
            for (size_t i = start; i < comma; ++i) {
                if (isIdentifierChar(list[i])) {
                    name += list[i];
                }
            }
            if (name == "gl_Position" || name == "gl_PointSize") {
                kept += (kept.empty() ? "" : ", ") + name;
            }
            start = comma + 1;
        }
        const std::string statement = kept.empty() ? std::string() : "invariant " + kept + ";";
        out.replace(pos, semicolon + 1 - pos, statement);
        // Steps over a statement that was kept, or its "invariant" would be found again without
        // end.
        pos += statement.empty() ? 0 : statement.size();
    }
    return out;
}

std::string ShaderSourceProcessor::replaceMissingConstants(const std::string& text)
{
    return replaceString(text, "gl_MaxSamples", "4");
}

// Puts the values passed in directly into the text, so the compiler's own constants are not
// consulted. workGroupSize must point to three ints: 1024, 1024 and 64 give "ivec3(1024,1024,64)".
std::string ShaderSourceProcessor::replaceIconrrectlyReportedConstants(const std::string& text,
                                                                       const int* workGroupSize,
                                                                       unsigned int uniformComponents,
                                                                       unsigned int combinedAtomicCounters)
{
    std::string out = replaceString(text, "gl_MaxComputeUniformComponents", std::to_string(uniformComponents).c_str());
    const std::string size = "ivec3(" + std::to_string(workGroupSize[0]) + "," + std::to_string(workGroupSize[1])
                             + "," + std::to_string(workGroupSize[2]) + ")";
    out = replaceString(out, "gl_MaxComputeWorkGroupSize", size.c_str());
    return replaceString(out, "gl_MaxCombinedAtomicCounters", std::to_string(combinedAtomicCounters).c_str());
}

std::string ShaderSourceProcessor::insertAdditionalFunctions(const std::string& text, const std::string& functions)
{
    // Without a version line the functions may go first. With one they must come after it, as the
    // language allows only comments and blanks before #version; a text that is one single line has
    // no place behind it and is returned unchanged.
    if (text.find("#version") == std::string::npos) {
        return functions + text;
    }
    if (text.find('\n') == std::string::npos) {
        return text;
    }
    std::string out = text;
    out.insert(codeInsertionPoint(text), functions);
    return out;
}

// Lists the names in the order of their directives, duplicates included, whatever behaviour each
// line asks for. The given text is not changed; the search runs on a cleaned copy.
std::list<std::string> ShaderSourceProcessor::getUsedExtensions(const std::string& text)
{
    // The cleaning only deletes (block comments, continuations) or turns
    // characters into blanks: without a deletion that could join its parts,
    // "#extension" is in the cleaned text only if it is in this one.
    if (text.find('#') == std::string::npos
        || (text.find("#extension") == std::string::npos && text.find("/*") == std::string::npos
            && text.find('\\') == std::string::npos)) {
        return {};
    }
    const std::string clean = removeCommentsAndExcessWhiteSpace(text);
    std::list<std::string> names;
    size_t pos = clean.find("#extension");
    while (pos != std::string::npos) {
        const size_t end = lineEndOf(clean, pos);
        const std::string_view rest = trimSpaces(std::string_view(clean).substr(pos + 10, end - pos - 10));
        const std::string_view name = rest.substr(0, rest.find(' '));
        if (!name.empty()) {
            names.emplace_back(name);
        }
        pos = clean.find("#extension", end);
    }
    return names;
}

std::string ShaderSourceProcessor::makeRenamedMacro(const std::string& prefix, const std::string& name)
{
    return prefix + name;
}

// Renames whole-word uses of the macro and defines the new name with the given value, so the
// desktop compiler's own definition no longer matters. With FOO and 1, the uses read
// VORN_EMULATOR_REPLACEMENTFOO and the line "#define VORN_EMULATOR_REPLACEMENTFOO 1" follows the
// version line.
std::string ShaderSourceProcessor::replaceMacro(std::string text, const std::string& name, const std::string& value)
{
    // Most texts never name the macro: nothing to rename, nothing to define.
    if (!contains(text, name)) {
        return text;
    }
    size_t insertAt = definitionInsertionPoint(text);
    const std::string renamed = makeRenamedMacro(MACRO_PREFIX, name);
    bool replaced = false;
    size_t pos = 0;
    while ((pos = findWord(text, name, pos)) != std::string::npos) {
        text.replace(pos, name.size(), renamed);
        // A renaming ahead of the insertion point pushes that point back by the difference in
        // length; without this the #define would land inside a line.
        if (pos < insertAt) {
            insertAt += renamed.size() - name.size();
        }
        replaced = true;
        pos += renamed.size();
    }
    if (replaced) {
        text.insert(insertAt, "#define " + renamed + " " + value + "\n");
    }
    return text;
}

// Inserts directly after the version line, ahead of the shader's own directives and code, because
// an #extension line behind code is refused.
std::string ShaderSourceProcessor::insertExtension(const std::string& text, const std::string& name,
                                                   ExtensionState state)
{
    std::string out = text;
    out.insert(definitionInsertionPoint(text), "#extension " + name + " : " + EXTENSION_STATE_LABELS.at(state) + "\n");
    return out;
}

// Checks the directives first and rewrites after. On a fault the result holds a message quoting
// the line and the text as it stands then, in which earlier #extension lines may already be
// replaced. On success it holds the rewritten text and an empty message.
ShaderSourceProcessor::ValidationResult ShaderSourceProcessor::validateSource(const IGlesContext& context,
                                                                              std::string source, bool atSourceTime)
{
    // #define of a reserved name.
    for (size_t hash = source.find('#'); hash != std::string::npos;) {
        const size_t end = lineEndOf(source, hash);
        size_t word = source.find_first_not_of(" \t", hash + 1);
        // Only the first "#" of a line is looked at, since the search goes on from the line's end.
        // "#define __foo 1" is refused and "#define _foo 1" is not; the name needs at least one
        // character after the two underscores.
        if (word != std::string::npos && word < end && source.compare(word, 6, "define") == 0) {
            size_t name = source.find_first_not_of(" \t", word + 7);
            if (name == std::string::npos) {
                name = source.size();
            }
            if (name < end && end - name >= 3 && source[name] == '_' && source[name + 1] == '_') {
                return fault("Defining symbol starting with __ '" + source.substr(hash, end - hash) + "'", source);
            }
        }
        hash = source.find('#', end);
    }

    const size_t include = source.find("#include");
    if (include != std::string::npos && onlyBlanksBefore(source, include)) {
        return fault("Unexpected # directive '" + source.substr(include, lineEndOf(source, include) - include) + "'",
                     source);
    }

    const auto& embedded = embeddedExtensions(context.getType());
    std::vector<std::string> unsupported;
    // At source time the text carries its desktop version already.
    const bool essl300 = source.compare(0, 13, "#version 330\n") == 0
                         || detectESSLVersion(source, nullptr, nullptr) == IShaderSource::ESSL_300;
    size_t pos = source.find("#extension");
    while (pos != std::string::npos) {
        if (!onlyBlanksBefore(source, pos)) {
            pos = source.find("#extension", pos + 1);
            continue;
        }
        const size_t end = lineEndOf(source, pos);
        // The line is replaced with its newline, because every non-empty replacement brings its
        // own.
        const size_t removeLength = (end < source.size() ? end + 1 : end) - pos;
        // Views of the directive line: the text is not changed until the
        // line is replaced below.
        const std::string_view directive = std::string_view(source).substr(pos, end - pos);
        const std::string_view rest = trimSpaces(directive.substr(10));
        const size_t colon = rest.find(':');
        const auto invalid = [&] {
            return fault("Invalid #expression directive '" + std::string(directive) + "'", source);
        };
        // Something must stand on either side of the colon. As rest is trimmed, "GL_X : " ends in
        // the colon and is refused, like ": enable".
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) {
            return invalid();
        }
        const std::string_view name = trimSpaces(rest.substr(0, colon));
        const std::string_view behaviour = trimSpaces(rest.substr(colon + 1));
        if (behaviour != "enable" && behaviour != "require" && behaviour != "warn" && behaviour != "disable") {
            return invalid();
        }

        std::string written; // empty: the line goes
        // "all" with "warn" or "disable" is accepted, but written stays empty and the line goes.
        if (name == "all") {
            if (behaviour == "enable" || behaviour == "require") {
                return fault("Using 'all' with 'enable'/'require' is not supported for #extension in '"
                                 + std::string(directive) + "'",
                             source);
            }
        } else {
            const char* entry = nullptr;
            // The name, or the prefix followed by it, without making the latter.
            const std::string_view bare =
                name.substr(name.compare(0, MACRO_PREFIX.size(), MACRO_PREFIX) == 0 ? MACRO_PREFIX.size() : 0);
            for (const char* candidate : embedded) {
                if (candidate && *candidate && (name == candidate || bare == candidate)) {
                    entry = candidate;
                    break;
                }
            }
            const std::string* replacement = nullptr;
            // The table is tried only for a name that is not embedded, and not at source time,
            // when such a name counts as unsupported.
            if (!entry && !atSourceTime) {
                for (const auto& row : EXTENSION_REPLACEMENTS) {
                    if (row.first == name || row.second == name) {
                        replacement = &row.second;
                        break;
                    }
                }
            }
            const auto line = [&](std::string_view extension) {
                written.reserve(16 + extension.size() + behaviour.size());
                written.append("#extension ").append(extension).append(" : ").append(behaviour).append("\n");
            };
            if (entry) {
                if (isReplacementKey(entry)) {
                    line(entry);
                } else if (const char* desktop = essl300 ? desktopExtensionOf(entry) : nullptr) {
                    line(desktop);
                }
            } else if (replacement) {
                line(*replacement);
            } else {
                // Stored as a string of its own, since name is a view that the replacement below
                // invalidates.
                unsupported.emplace_back(name);
                if (behaviour == "require") {
                    written = "#extension " + INVALID_EXTENSION_NAME + " : require\n";
                }
            }
        }
        // From here on the views of the directive may point at changed or freed characters and
        // must not be used. The search goes on behind the written line, so that line is not
        // checked again in this pass.
        source.replace(pos, removeLength, written);
        pos = source.find("#extension", pos + written.size());
    }

    // Runs after the loop because it needs the names from every directive, and a test may stand
    // ahead of the #extension line it belongs to.
    rewriteTests(source, unsupported);
    return {true, std::string(), std::move(source)};
}

} // namespace gles
