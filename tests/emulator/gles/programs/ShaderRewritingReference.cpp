// The shader rewriting as it was written first, one plain pass after
// another over a fresh copy of the text each time: the tests hold the
// rewriting in use to it byte for byte.
#include "ShaderRewritingReference.h"

#include "gles/ContextTables.h"
#include "gles/GLExtensionStringParser.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace gles { namespace reference {

namespace {

// Holds no state. Deriving from IShaderSource lets create() name the shader types and ESSL
// versions without qualification; rewrite() at the end is the way in from outside, since this
// struct sits in an unnamed namespace.
struct Rewriter : IShaderSource {
    static Rewritten create(IGlesContext& context, int count, ShaderType type, const char* const* strings,
                            const int* lengths);
};

} // namespace

// Put directly in front of a macro's own name, with no separator, so GL_ES becomes
// VORN_EMULATOR_REPLACEMENTGL_ES. validateSource() must know the same prefix, because extension
// names in #extension lines have been renamed by the time create() calls it.
const std::string Processor::MACRO_PREFIX = "VORN_EMULATOR_REPLACEMENT";

// insertExtension() looks labels up with at(), which throws for a missing key: a new state needs
// its row here.
const std::map<Processor::ExtensionState, std::string> EXTENSION_STATE_LABELS = {
    {Processor::DISABLE, "disable"},
    {Processor::ENABLE, "enable"},
    {Processor::REQUIRE, "require"},
    {Processor::WARN, "warn"},
};

// Written with "require" in place of an unsupported extension that the shader requires, so that
// the desktop compiler, which must reject an unknown required extension, reports the failure.
const std::string INVALID_EXTENSION_NAME = "GL_VORN_EMULATOR_Invalid_Extension_Name";

// Matched by key or by value when the text is checked outside source time, and the value is what
// gets written: GL_OES_texture_3D turns into GL_EXT_texture3D. For a name the context lists
// itself, only the presence of its key counts, and the line keeps the listed name.
const std::map<std::string, std::string> EXTENSION_REPLACEMENTS = {
    {"GL_VORN_EMULATOR_Invalid_Extension_Name", "GL_VORN_EMULATOR_Invalid_Extension_Name"},
    {"GL_ARB_shading_language_packing", "GL_ARB_shading_language_packing"},
    {"GL_EXT_texture_array", "GL_EXT_texture_array"},
    {"GL_OES_texture_3D", "GL_EXT_texture3D"},
    {"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"},
};

namespace {

// Takes the place of an unsupported extension's name in #ifdef lines, so that the test comes out
// false.
const char* const UNDEFINED_SYMBOL = "VORN_EMULATOR____UNDEFINED_SYMBOL";

// ESSL 3.00 shaders become GLSL 3.30, which has these extensions' built-ins
// and qualifiers only through the desktop extension that brought them (the
// GLSL 4.30 of later versions has them in core).
const char* desktopExtensionOf(const std::string& listed)
{
    if (listed == "GL_OES_sample_variables") {
        return "GL_ARB_sample_shading";
    }
    if (listed == "GL_OES_shader_multisample_interpolation") {
        return "GL_ARB_gpu_shader5";
    }
    // Null tells validateSource() that there is no desktop line to write, and the directive is
    // dropped.
    return nullptr;
}

// Decides where a word ends for findWord() and the scans around it. Only ASCII ranges are
// compared, so the result does not depend on the locale.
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

// Strips the blank character only, not tabs or newlines; a text of nothing but blanks gives an
// empty string. detectESSLVersion() turns the other blanks into this one before it calls here.
std::string trimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The index of the newline itself, or the text's size on a last line without one. A caller that
// wants to step over the newline has to tell the two cases apart.
size_t lineEndOf(const std::string& text, size_t pos)
{
    const size_t end = text.find('\n', pos);
    return end == std::string::npos ? text.size() : end;
}

// Whether only blanks stand between the start of the line and pos.
bool onlyBlanksBefore(const std::string& text, size_t pos)
{
    // At position 0 the subtraction would wrap round to npos and make rfind search the whole text
    // from its end.
    const size_t newline = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    for (size_t i = start; i < pos; ++i) {
        if (!Processor::isWhiteSpace(text[i])) {
            return false;
        }
    }
    return true;
}

// Directly after the version line's newline; the end of the text when that
// line has none; the start when there is no version line.
size_t definitionInsertionPoint(const std::string& text)
{
    // The first occurrence counts, wherever it stands. After the version replacement that is the
    // desktop header at the very start of the text.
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
    size_t at = definitionInsertionPoint(text);
    // Without a version line the answer stays 0, and the directives are not looked at.
    if (text.find("#version") == std::string::npos) {
        return at;
    }
    int depth = 0;
    bool extensionPending = false;
    for (size_t start = at; start < text.size();) {
        const size_t end = lineEndOf(text, start);
        // On a blank line this finds something on a later line, or npos; both fail the "first <
        // end" tests, so the line is simply passed.
        const size_t first = text.find_first_not_of(" \t\v\f", start);
        if (first < end && text[first] != '#') {
            break; // code
        }
        if (first < end) {
            const size_t word = text.find_first_not_of(" \t\v\f", first + 1);
            // Compares only the beginning of the word, so "if" also covers ifdef and ifndef, which
            // an endif closes just the same.
            auto directiveIs = [&](const char* name) {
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
        // An #extension line inside a conditional block stays pending until the matching #endif
        // brings the depth back to 0; moving the point earlier would put the inserted code inside
        // the block.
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
    // An occurrence inside a longer identifier is passed over: "smooth" is not found in
    // "smoothstep". Both neighbours are checked, and the start and the end of the text count as
    // word boundaries.
    while ((pos = text.find(name, pos)) != std::string::npos) {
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
        // Walks back from the block name over everything that is not an identifier character,
        // newlines included, and then over the word in front of it, which is the storage word if
        // this is a redeclaration.
        size_t wordEnd = pos;
        while (wordEnd > 0 && !isIdentifierChar(text[wordEnd - 1])) {
            --wordEnd;
        }
        size_t wordStart = wordEnd;
        while (wordStart > 0 && isIdentifierChar(text[wordStart - 1])) {
            --wordStart;
        }
        const std::string storage = text.substr(wordStart, wordEnd - wordStart);
        // 12 is the length of "gl_PerVertex". Only a name followed by an opening brace is a block
        // declaration; for any other use close and semicolon become npos.
        const size_t open = text.find_first_not_of(" \n\t\v\f", pos + 12);
        const size_t close = open == std::string::npos || text[open] != '{' ? std::string::npos : text.find('}', open);
        const size_t semicolon = close == std::string::npos ? std::string::npos : text.find(';', close);
        // Everything that is not a complete in or out block stays as it is, and the search goes on
        // behind the name so that the loop moves forward.
        if ((storage != "in" && storage != "out") || semicolon == std::string::npos) {
            pos += 12;
            continue;
        }
        // The semicolon is the first one after the closing brace, so an instance name and array
        // size such as "gl_out[]" go together with the block.
        text.erase(wordStart, semicolon + 1 - wordStart);
        pos = wordStart;
    }
    return text;
}

// The search starts again from the beginning after every replacement, so the replacement must not
// contain the name: the loop would never end.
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

// In every directive line holding the marker and the name, the first
// occurrence of the name is replaced. As when the text was split into lines
// and joined again, a final newline goes.
std::string rewriteTests(std::string text, const char* marker, const std::string& name, const char* replacement)
{
    const size_t replacementLength = std::strlen(replacement);
    for (size_t start = 0; start < text.size();) {
        size_t end = lineEndOf(text, start);
        // Searches the current line only, through a view, and returns a position in the whole
        // text. It captures start and end by reference and so follows them from line to line.
        const auto inLine = [&](const char* what, size_t length) {
            const size_t at = std::string_view(text).substr(start, end - start).find(what, 0, length);
            return at == std::string_view::npos ? std::string::npos : start + at;
        };
        if (inLine("#", 1) != std::string::npos && inLine(marker, std::strlen(marker)) != std::string::npos) {
            const size_t at = inLine(name.data(), name.size());
            if (at != std::string::npos) {
                text.replace(at, name.size(), replacement, replacementLength);
                // The line has changed its length, and end has to stay on its newline. Adding
                // before subtracting keeps the unsigned value from passing below zero when the
                // replacement is shorter than the name.
                end = end + replacementLength - name.size();
            }
        }
        start = end + 1;
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Builds the refusal: invalid, with the reason and the text as it stood when the fault was found.
Processor::ValidationResult fault(std::string message, std::string text)
{
    return {false, std::move(message), std::move(text)};
}

} // namespace

std::string Processor::mergeShaderSourceStrings(int count, const char* const* strings, const int* lengths)
{
    std::string merged;
    for (int i = 0; i < count; ++i) {
        // Without a lengths array, or without a positive length for this string, the string is
        // read up to its terminating null.
        if (lengths && lengths[i] > 0) {
            merged.append(strings[i], size_t(lengths[i]));
        } else {
            merged.append(strings[i]);
        }
    }
    return merged;
}

// The newline is left out on purpose: cleaning folds blanks but keeps lines apart, and directives
// end with their line.
bool Processor::isWhiteSpace(char c)
{
    return c == ' ' || c == '\f' || c == '\t' || c == '\v';
}

std::string Processor::removeCommentsAndExcessWhiteSpace(std::string source)
{
    // Line ends, then continuations, each in one pass in place and only when
    // present. Neither step looks back, so the result is that of replacing
    // from left to right.
    if (source.find('\r') != std::string::npos) {
        // kept never runs ahead of i, so writing into the string being read is possible.
        // "a\r\nb\rc" becomes "a\nb\nc": a pair gives one newline and so does a lone carriage
        // return.
        size_t kept = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] != '\r') {
                source[kept++] = source[i];
                continue;
            }
            source[kept++] = '\n';
            if (i + 1 < source.size() && source[i + 1] == '\n') {
                ++i;
            }
        }
        source.resize(kept);
    }
    // This has to follow the step above: a backslash before "\r\n" is recognised as a continuation
    // only once the pair has become a single newline.
    if (source.find("\\\n") != std::string::npos) {
        size_t kept = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '\n') {
                ++i;
            } else {
                source[kept++] = source[i];
            }
        }
        source.resize(kept);
    }

    // Comments go and blank runs become one blank, in one copy made of whole
    // spans: the blanks on either side of a removed comment meet as they
    // would after an erase.
    std::string out;
    // The output is never longer than the source, so one reservation is enough.
    out.reserve(source.size());
    bool inBlanks = false;
    const char* const data = source.data();
    // Copies the range [from, to) in runs of non-blank characters and writes one blank for each
    // run of blanks. Newlines count as non-blank and end such a run.
    auto keep = [&](size_t from, size_t to) {
        while (from < to) {
            size_t span = from;
            while (span < to && !isWhiteSpace(data[span])) {
                ++span;
            }
            if (span > from) {
                out.append(data + from, span - from);
                inBlanks = false;
            }
            if (span < to) {
                if (!inBlanks) {
                    out += ' ';
                }
                inBlanks = true;
                ++span;
            }
            from = span;
        }
    };
    size_t at = 0;
    while (at < source.size()) {
        const size_t slash = source.find('/', at);
        // A slash as the last character cannot open a comment; the final keep() copies it with the
        // rest.
        if (slash == std::string::npos || slash + 1 >= source.size()) {
            break;
        }
        if (source[slash + 1] == '/') {
            keep(at, slash);
            // Stops at the newline rather than behind it, so a line comment leaves its line end in
            // place.
            at = lineEndOf(source, slash);
        } else if (source[slash + 1] == '*') {
            const size_t end = source.find("*/", slash + 2);
            if (end == std::string::npos) {
                break; // an unterminated comment stays, and so does the rest
            }
            keep(at, slash);
            at = end + 2;
        } else {
            // A plain division: the slash is copied and the scan goes on right after it.
            keep(at, slash + 1);
            at = slash + 1;
        }
    }
    keep(at, source.size());
    return out;
}

// Both out parameters may be null. A text without a version line is ESSL 1.00, with position npos
// and length 0. For an invalid version neither is written, so the caller's starting values stand.
IShaderSource::ESSLVersion Processor::detectESSLVersion(const std::string& text, size_t* position,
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
    // 8 is the length of "#version". A blank has to follow, so "#version300 es" is invalid, as is
    // a text that ends right after the word.
    if (at + 8 >= text.size() || !isWhiteSpace(text[at + 8])) {
        return IShaderSource::ESSL_INVALID;
    }
    const size_t end = lineEndOf(text, at);
    std::string line;
    // Folds the line to single blanks for the comparison below: "#version \t300  es " is compared
    // as "#version 300 es". The reported position and length still refer to the text as written.
    for (size_t i = at; i < end; ++i) {
        const char c = isWhiteSpace(text[i]) ? ' ' : text[i];
        if (c == ' ' && !line.empty() && line.back() == ' ') {
            continue;
        }
        line += c;
    }
    line = trimSpaces(line);
    static const std::pair<const char*, IShaderSource::ESSLVersion> known[] = {
        {"#version 100", IShaderSource::ESSL_100},    {"#version 120", IShaderSource::ESSL_120},
        {"#version 300 es", IShaderSource::ESSL_300}, {"#version 310 es", IShaderSource::ESSL_310},
        {"#version 320 es", IShaderSource::ESSL_320},
    };
    // The whole line has to match, so "#version 300" without "es" falls through to invalid, and so
    // does a known version with anything behind it.
    for (const auto& row : known) {
        if (line == row.first) {
            if (position) {
                *position = at;
            }
            // Counts the newline too. On a last line without one this is one more than there is,
            // which string::erase cuts off at the end of the text.
            if (length) {
                *length = end - at + 1;
            }
            return row.second;
        }
    }
    return IShaderSource::ESSL_INVALID;
}

// Returns the text under a desktop header and reports the ESSL version it had. The header always
// goes to the very front, so lines that stood before the application's version line end up behind
// it; keepLineNumbers() relies on that.
std::string Processor::replaceESSLWithGLSLVersion(std::string text, IShaderSource::ESSLVersion& version)
{
    size_t position = 0;
    size_t length = 0;
    version = detectESSLVersion(text, &position, &length);
    const char* header = nullptr;
    switch (version) {
    // The text keeps its own version line, and the caller sees ESSL_INVALID and skips the steps
    // that need the new header.
    case IShaderSource::ESSL_INVALID:
        return text;
    case IShaderSource::ESSL_300:
        header = "#version 330\n";
        break;
    case IShaderSource::ESSL_310:
    case IShaderSource::ESSL_320:
        header = "#version 430\n";
        break;
    // ESSL 1.00 and 1.20 land here, together with texts that have no version line.
    default:
        header = "#version 130\n";
        break;
    }
    // Nothing to erase when there was no version line; the header is then only put in front.
    if (position != std::string::npos && length != 0) {
        text.erase(position, length);
    }
    return header + text;
}

std::string Processor::removePrecisionDirective(std::string text)
{
    size_t pos = text.find("precision");
    while (pos != std::string::npos) {
        const size_t semicolon = text.find(';', pos);
        if (semicolon != std::string::npos) {
            // Requires a precision qualifier between the word and the next semicolon. "precision
            // highp float;" goes, while a declaration such as "float precision = 1.0;" stays.
            bool qualified = false;
            for (const char* word : {"lowp", "mediump", "highp"}) {
                // 9 is the length of "precision".
                const size_t at = text.find(word, pos + 9);
                qualified = qualified || (at != std::string::npos && at < semicolon);
            }
            if (qualified) {
                text.erase(pos, semicolon - pos + 1);
            }
        }
        pos = text.find("precision", pos + 1);
    }
    return text;
}

std::string Processor::insertGlPerVertexBlock(const std::string& text, IShaderSource::ShaderType type)
{
    // Looks for the desktop header and not the ESSL one, so it must run after
    // replaceESSLWithGLSLVersion(). Only ESSL 3.10 and 3.20 texts carry this header; others come
    // back unchanged.
    if (text.find("#version 430\n") == std::string::npos) {
        return text;
    }
    const std::string block = "gl_PerVertex { vec4 gl_Position; float gl_PointSize; }";
    std::string declarations;
    // A vertex shader has only the output block. The later stages also read gl_in, an array with
    // one element per input vertex, and a tessellation control shader writes an array, gl_out, as
    // well.
    switch (type) {
    case IShaderSource::VERTEX_SHADER:
        declarations = "out " + block + ";\n";
        break;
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
    // The shader's own blocks go first, so that just one declaration of each is left. The
    // insertion point is then looked up in the shortened text, since the erasing may have moved
    // it.
    std::string out = removePerVertexRedeclarations(text);
    out.insert(codeInsertionPoint(out), declarations);
    return out;
}

// Renames the tessellation bounding box under any of its three spellings to one ordinary patch
// output, so that the desktop compiler never sees the built-in name. The output is declared only
// if a name was found.
std::string Processor::declareBoundingBoxOutput(const std::string& text)
{
    const std::string replacement = MACRO_PREFIX + "_BoundingBox";
    std::string out = text;
    bool used = false;
    for (const char* name : {"gl_BoundingBoxEXT", "gl_BoundingBoxOES", "gl_BoundingBox"}) {
        // Names match as whole words, so "gl_BoundingBox" is not found inside "gl_BoundingBoxEXT"
        // and the order of the three does not matter. The step skips the replacement just written.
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

// Smooth interpolation is the default, so dropping the word does not change what a declaration
// means. Whole words only: the built-in smoothstep stays.
std::string Processor::removeSmoothQualifier(const std::string& text)
{
    std::string out = text;
    for (size_t pos = 0; (pos = findWord(out, "smooth", pos)) != std::string::npos;) {
        out.erase(pos, 6); // the blank after it stays, and so do line numbers
    }
    return out;
}

// Treats two forms: "invariant out vec4 v;" loses the qualifier, and a statement such as
// "invariant gl_Position, v;" keeps only the built-in outputs, here "invariant gl_Position;".
std::string Processor::removeOutputInvariance(const std::string& text)
{
    std::string out = text;
    for (size_t pos = 0; (pos = findWord(out, "invariant", pos)) != std::string::npos;) {
        const size_t next = out.find_first_not_of(" \n\t\v\f", pos + 9);
        // When nothing follows, next is npos, the loop does not run, and word below is empty.
        size_t nextEnd = next;
        while (nextEnd < out.size() && isIdentifierChar(out[nextEnd])) {
            ++nextEnd;
        }
        const std::string word = next == std::string::npos ? std::string() : out.substr(next, nextEnd - next);
        if (word == "out" || word == "flat" || word == "smooth" || word == "centroid") {
            // pos stays where it is: the word that followed now stands there, and the search goes
            // on from it.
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
        // Runs up to and including list.size(), and the last name, which has no comma behind it,
        // sets start one past that and ends the loop.
        for (size_t start = 0; start <= list.size();) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) {
                comma = list.size();
            }
            std::string name;
            // Picks the identifier characters out of the entry, which drops blanks and newlines
            // around the name.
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
        // Steps over the rewritten statement, whose own "invariant" would otherwise be found again
        // without end. An empty statement leaves pos at the text that followed.
        pos += statement.empty() ? 0 : statement.size();
    }
    return out;
}

// A fixed value, not taken from the context's limits.
std::string Processor::replaceMissingConstants(const std::string& text)
{
    return replaceString(text, "gl_MaxSamples", "4");
}

// Writes the context's compute limits into the text as literals, in place of those the desktop
// driver would give. workGroupSize must point to three values: 128, 128 and 64 give
// "ivec3(128,128,64)".
std::string Processor::replaceIconrrectlyReportedConstants(const std::string& text,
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

// Puts the functions ahead of the first code so that the shader's calls come after them. Without a
// version line they go to the front; a text that is a version line without a newline has no place
// behind that line and comes back unchanged.
std::string Processor::insertAdditionalFunctions(const std::string& text, const std::string& functions)
{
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

std::list<std::string> Processor::getUsedExtensions(const std::string& text)
{
    // The cleaning only deletes (block comments, continuations) or turns
    // characters into blanks: without a deletion that could join its parts,
    // "#extension" is in the cleaned text only if it is in this one.
    if (text.find('#') == std::string::npos
        || (text.find("#extension") == std::string::npos && text.find("/*") == std::string::npos
            && text.find('\\') == std::string::npos)) {
        return {};
    }
    // Cleaned first so that a directive split by a continuation, or with a comment in it, is read
    // as the compiler would read it.
    const std::string clean = removeCommentsAndExcessWhiteSpace(text);
    std::list<std::string> names;
    size_t pos = clean.find("#extension");
    while (pos != std::string::npos) {
        const size_t end = lineEndOf(clean, pos);
        // 10 is the length of "#extension". From "#extension GL_X : enable" the rest is "GL_X :
        // enable", and the name ends at its first blank. Names are listed in text order, repeats
        // included.
        const std::string rest = trimSpaces(clean.substr(pos + 10, end - pos - 10));
        const std::string name = rest.substr(0, rest.find(' '));
        if (!name.empty()) {
            names.push_back(name);
        }
        pos = clean.find("#extension", end);
    }
    return names;
}

std::string Processor::makeRenamedMacro(const std::string& prefix, const std::string& name)
{
    return prefix + name;
}

// Renames each whole-word use and defines the new name, since GLSL reserves macro names that start
// with GL_ or contain two underscores, and identifiers starting with gl_. For GL_ES with value 1
// it adds "#define VORN_EMULATOR_REPLACEMENTGL_ES 1" behind the version line.
std::string Processor::replaceMacro(std::string text, const std::string& name, const std::string& value)
{
    // Most texts never name the macro: nothing to rename, nothing to define.
    if (text.find(name) == std::string::npos) {
        return text;
    }
    size_t insertAt = definitionInsertionPoint(text);
    const std::string renamed = makeRenamedMacro(MACRO_PREFIX, name);
    bool replaced = false;
    size_t pos = 0;
    while ((pos = findWord(text, name, pos)) != std::string::npos) {
        text.replace(pos, name.size(), renamed);
        // A longer name in front of the insertion point pushes that point along; without this the
        // definition would land in the middle of a line.
        if (pos < insertAt) {
            insertAt += renamed.size() - name.size();
        }
        replaced = true;
        pos += renamed.size();
    }
    // The search at the top also hits longer identifiers that contain the name. If there was no
    // whole word, no definition is needed.
    if (replaced) {
        text.insert(insertAt, "#define " + renamed + " " + value + "\n");
    }
    return text;
}

// Goes directly behind the version line, ahead of definitions, #line directives and code, because
// an #extension line has to come before code.
std::string Processor::insertExtension(const std::string& text, const std::string& name,
                                                   ExtensionState state)
{
    std::string out = text;
    out.insert(definitionInsertionPoint(text), "#extension " + name + " : " + EXTENSION_STATE_LABELS.at(state) + "\n");
    return out;
}

// Returns the first fault it meets, or the text with its #extension lines turned into ones the
// desktop compiler can take. atSourceTime switches off EXTENSION_REPLACEMENTS, so that only the
// context's own list decides.
Processor::ValidationResult Processor::validateSource(const IGlesContext& context,
                                                                              std::string source, bool atSourceTime)
{
    // #define of a reserved name.
    for (size_t hash = source.find('#'); hash != std::string::npos;) {
        const size_t end = lineEndOf(source, hash);
        // Blanks may stand between the hash and the word. A newline is not among the skipped
        // characters, so the word is always on the hash's own line.
        size_t word = source.find_first_not_of(" \t", hash + 1);
        if (word != std::string::npos && word < end && source.compare(word, 6, "define") == 0) {
            // 7 covers "define" and the blank behind it. If the text ends there, the search gives
            // npos, and the next lines turn that into the text's size.
            size_t name = source.find_first_not_of(" \t", word + 7);
            if (name == std::string::npos) {
                name = source.size();
            }
            // "#define __FOO 1" is refused here, with the whole directive quoted in the message.
            if (name < end && end - name >= 3 && source[name] == '_' && source[name + 1] == '_') {
                return fault("Defining symbol starting with __ '" + source.substr(hash, end - hash) + "'", source);
            }
        }
        hash = source.find('#', end);
    }

    const size_t include = source.find("#include");
    // Only an #include that opens its line is a directive; GLSL has none by that name.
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
        // An occurrence with something other than blanks in front of it is no directive, and is
        // left as it is.
        if (!onlyBlanksBefore(source, pos)) {
            pos = source.find("#extension", pos + 1);
            continue;
        }
        const size_t end = lineEndOf(source, pos);
        // Takes the newline along when there is one. Each replacement line brings its own newline,
        // and an empty one makes the whole line disappear.
        const size_t removeLength = (end < source.size() ? end + 1 : end) - pos;
        const std::string directive = source.substr(pos, end - pos);
        const std::string rest = trimSpaces(directive.substr(10));
        const size_t colon = rest.find(':');
        const std::string invalid = "Invalid #expression directive '" + directive + "'";
        // Something must stand on both sides of the colon: "GL_X", ": enable" and "GL_X :" are all
        // refused.
        if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) {
            return fault(invalid, source);
        }
        const std::string name = trimSpaces(rest.substr(0, colon));
        const std::string behaviour = trimSpaces(rest.substr(colon + 1));
        if (behaviour != "enable" && behaviour != "require" && behaviour != "warn" && behaviour != "disable") {
            return fault(invalid, source);
        }

        std::string written; // empty: the line goes
        // With "warn" or "disable", written stays empty and the line goes; "enable" and "require"
        // are refused for "all", as GLSL does.
        if (name == "all") {
            if (behaviour == "enable" || behaviour == "require") {
                return fault("Using 'all' with 'enable'/'require' is not supported for #extension in '" + directive
                                 + "'",
                             source);
            }
        } else {
            // At source time defineConstants() has already renamed the listed names in the text,
            // directives included, so the prefixed form has to count as a match too. Null and
            // empty entries of the list are skipped.
            const char* entry = nullptr;
            for (const char* candidate : embedded) {
                if (candidate && *candidate && (name == candidate || name == MACRO_PREFIX + candidate)) {
                    entry = candidate;
                    break;
                }
            }
            const std::string* replacement = nullptr;
            if (!entry && !atSourceTime) {
                for (const auto& row : EXTENSION_REPLACEMENTS) {
                    if (row.first == name || row.second == name) {
                        replacement = &row.second;
                        break;
                    }
                }
            }
            // A listed extension that is also a key of EXTENSION_REPLACEMENTS is written under its
            // own name, without the macro prefix. Otherwise ESSL 3.00 texts may get a desktop
            // extension in its place, and if there is none the line goes.
            if (entry) {
                if (EXTENSION_REPLACEMENTS.count(entry)) {
                    written = "#extension " + std::string(entry) + " : " + behaviour + "\n";
                } else if (const char* desktop = essl300 ? desktopExtensionOf(entry) : nullptr) {
                    written = "#extension " + std::string(desktop) + " : " + behaviour + "\n";
                }
            } else if (replacement) {
                written = "#extension " + *replacement + " : " + behaviour + "\n";
            } else {
                // Remembered for the tests rewritten below. With "require" the directive must fail
                // in the desktop compiler; with any other behaviour the line just goes.
                unsupported.push_back(name);
                if (behaviour == "require") {
                    written = "#extension " + INVALID_EXTENSION_NAME + " : require\n";
                }
            }
        }
        source.replace(pos, removeLength, written);
        // Goes on behind the line just written, so that a replacement is not checked as if the
        // application had written it.
        pos = source.find("#extension", pos + written.size());
    }

    // The order matters: "if" is also part of "ifdef", so the #ifdef lines must first get a symbol
    // in place of the name. The other way round "#ifdef GL_X" would become "#ifdef (0)", which is
    // no valid directive; "#if GL_X" correctly becomes "#if (0)".
    for (const std::string& name : unsupported) {
        source = rewriteTests(source, "ifdef", name, UNDEFINED_SYMBOL);
        source = rewriteTests(source, "if", name, "(0)");
    }
    return {true, std::string(), std::move(source)};
}


// What __VERSION__ yields to the shader: its ESSL version and not that of the desktop header.
// ESSL_INVALID has no row and at() would throw, so create() asks about it first.
const std::map<IShaderSource::ESSLVersion, std::string> REPLACE_VERSION_MACRO_VALUES = {
    {IShaderSource::ESSL_100, "100"}, {IShaderSource::ESSL_120, "120"}, {IShaderSource::ESSL_300, "300"},
    {IShaderSource::ESSL_310, "310"}, {IShaderSource::ESSL_320, "320"},
};

// The ESSL 3.00 packing built-ins for desktop languages without them.
const std::string GLES30_ADDITIONAL_FUNCTIONS = R"(
uint packSnorm2x16(vec2 v)
{
    uvec2 u = uvec2(ivec2(round(clamp(v, -1.0, 1.0) * 32767.0))) & uvec2(0xffffu);
    return u.x | (u.y << 16);
}
vec2 unpackSnorm2x16(uint p)
{
    ivec2 q = ivec2(int(p << 16) >> 16, int(p) >> 16);
    return clamp(vec2(q) / 32767.0, -1.0, 1.0);
}
uint packUnorm2x16(vec2 v)
{
    uvec2 u = uvec2(round(clamp(v, 0.0, 1.0) * 65535.0));
    return u.x | (u.y << 16);
}
vec2 unpackUnorm2x16(uint p)
{
    return vec2(float(p & 0xffffu), float(p >> 16)) / 65535.0;
}
uint packHalf2x16(vec2 v)
{
    uint packed = 0u;
    for (int i = 0; i < 2; ++i) {
        uint b = floatBitsToUint(v[i]);
        uint s = (b >> 16) & 0x8000u;
        uint m = b & 0x7fffffu;
        int e = int((b >> 23) & 0xffu);
        uint h;
        if (e == 255) {
            h = s | 0x7c00u | (m != 0u ? 0x200u : 0u);
        } else if (e - 112 >= 31) {
            h = s | 0x7c00u;
        } else if (e - 112 <= 0) {
            h = (e - 112 < -10) ? s : s | ((m | 0x800000u) >> uint(126 - e));
        } else {
            h = s | (uint(e - 112) << 10) | (m >> 13);
        }
        packed |= h << (16 * i);
    }
    return packed;
}
vec2 unpackHalf2x16(uint v)
{
    vec2 r;
    for (int i = 0; i < 2; ++i) {
        uint h = (v >> (16 * i)) & 0xffffu;
        uint s = (h >> 15) << 31;
        uint e = (h >> 10) & 0x1fu;
        uint m = h & 0x3ffu;
        if (e == 0u) {
            r[i] = (s != 0u ? -1.0 : 1.0) * float(m) / 16777216.0;
        } else if (e == 31u) {
            r[i] = uintBitsToFloat(s | 0x7f800000u | (m << 13));
        } else {
            r[i] = uintBitsToFloat(s | ((e + 112u) << 23) | (m << 13));
        }
    }
    return r;
}
)";

// The ESSL 3.10 mix overloads that the desktop language lacks.
const std::string GLES31_ADDITIONAL_FUNCTIONS = R"(
vec4 mix(vec4 x, vec4 y, bvec4 a) { return vec4(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z, a.w ? y.w : x.w); }
vec3 mix(vec3 x, vec3 y, bvec3 a) { return vec3(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z); }
vec2 mix(vec2 x, vec2 y, bvec2 a) { return vec2(a.x ? y.x : x.x, a.y ? y.y : x.y); }
ivec4 mix(ivec4 x, ivec4 y, bvec4 a) { return ivec4(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z, a.w ? y.w : x.w); }
ivec3 mix(ivec3 x, ivec3 y, bvec3 a) { return ivec3(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z); }
ivec2 mix(ivec2 x, ivec2 y, bvec2 a) { return ivec2(a.x ? y.x : x.x, a.y ? y.y : x.y); }
uvec4 mix(uvec4 x, uvec4 y, bvec4 a) { return uvec4(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z, a.w ? y.w : x.w); }
uvec3 mix(uvec3 x, uvec3 y, bvec3 a) { return uvec3(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z); }
uvec2 mix(uvec2 x, uvec2 y, bvec2 a) { return uvec2(a.x ? y.x : x.x, a.y ? y.y : x.y); }
bvec4 mix(bvec4 x, bvec4 y, bvec4 a) { return bvec4(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z, a.w ? y.w : x.w); }
bvec3 mix(bvec3 x, bvec3 y, bvec3 a) { return bvec3(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z); }
bvec2 mix(bvec2 x, bvec2 y, bvec2 a) { return bvec2(a.x ? y.x : x.x, a.y ? y.y : x.y); }
float mix(float x, float y, float a) { return (1.0 - a) * x + a * y; }
vec2 mix(vec2 x, vec2 y, float a) { return (1.0 - a) * x + a * y; }
vec3 mix(vec3 x, vec3 y, float a) { return (1.0 - a) * x + a * y; }
vec4 mix(vec4 x, vec4 y, float a) { return (1.0 - a) * x + a * y; }
vec2 mix(vec2 x, vec2 y, vec2 a) { return (vec2(1.0) - a) * x + a * y; }
vec3 mix(vec3 x, vec3 y, vec3 a) { return (vec3(1.0) - a) * x + a * y; }
vec4 mix(vec4 x, vec4 y, vec4 a) { return (vec4(1.0) - a) * x + a * y; }
)";

// When the comparison is false, as for equal values, the result is b. The text opens with a
// newline so that it cannot run on from the shader's last line, which may have lost its own in
// rewriteTests().
const std::string ESSL_PRECISION_FUNCTIONS = R"(
float max(float a, float b) { return a > b ? a : b; }
vec2 max(vec2 a, vec2 b) { return vec2(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y); }
vec3 max(vec3 a, vec3 b) { return vec3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z); }
vec4 max(vec4 a, vec4 b) { return vec4(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w); }
)";

// The same functions for the desktop languages that the accepted versions
// become (GLSL 1.30 and later), where mix with a boolean vector picks each
// component as the comparisons above do. The desktop compiler optimises
// every function of a text, called or not: these cost it a third less.
const std::string ESSL_PRECISION_FUNCTIONS_SELECT = R"(
float max(float a, float b) { return a > b ? a : b; }
vec2 max(vec2 a, vec2 b) { return mix(b, a, greaterThan(a, b)); }
vec3 max(vec3 a, vec3 b) { return mix(b, a, greaterThan(a, b)); }
vec4 max(vec4 a, vec4 b) { return mix(b, a, greaterThan(a, b)); }
)";

namespace {

// Most texts use none of the several dozen names: a plain search for each
// spares the rewriting's copies and its look for the version line.
void define(std::string& text, const char* name, const char* value)
{
    if (text.find(name) != std::string::npos) {
        text = Processor::replaceMacro(std::move(text), name, value);
    }
}

void define(std::string& text, const char* name, int value)
{
    if (text.find(name) != std::string::npos) {
        text = Processor::replaceMacro(std::move(text), name, std::to_string(value));
    }
}

void addLimits(const IImplementationDependentValues& limits, ContextType type, std::string& text);

} // namespace

// Changes the caller's text in place and returns the same reference. Each name found is renamed
// and defined by replaceMacro(), so a limit resolves to the context's value and not to the desktop
// driver's.
static std::string& defineConstants(const IGlesContext& context, IShaderSource::ESSLVersion version, std::string& text)
{
    const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
    const ContextType type = context.getType();
    // Every limit's name starts with "gl_M" and every extension's with
    // "GL_": a text with neither is spared the search for each name.
    const bool limitNames = text.find("gl_M") != std::string::npos;
    const bool extensionNames = text.find("GL_") != std::string::npos;
    if (limitNames) {
        addLimits(limits, type, text);
    }
    // The desktop language has no such sampler type, so the name becomes a macro for the ordinary
    // 2D sampler.
    define(text, "samplerExternalOES", "sampler2D");
    // Every 3.x context lists GL_EXT_shadow_samplers, so each must take its functions.
    if (type >= 30) {
        // The ES 3.x texts get the overloaded texture functions, the older ones the shadow
        // functions of their own generation. The comparison depends on the order of the version
        // enumerators.
        const bool modern = version > IShaderSource::ESSL_120;
        define(text, "shadow2DEXT", modern ? "texture" : "shadow2D");
        define(text, "shadow2DProjEXT", modern ? "textureProj" : "shadow2DProj");
    }
    const auto& embedded = embeddedExtensions(type);
    for (const char* name : embedded) {
        if (extensionNames && name && *name) {
            // Gives every listed extension that the text names the value 1, so that the shader's
            // tests for it succeed. The same step renames it in #extension lines, which
            // validateSource() allows for.
            define(text, name, "1");
        }
    }
    return text;
}

namespace {

void addLimits(const IImplementationDependentValues& limits, ContextType type, std::string& text)
{
    define(text, "gl_MaxVertexUniformVectors", limits.getMaxVertexUniformVectors());
    define(text, "gl_MaxFragmentUniformVectors", limits.getMaxFragmentUniformVectors());
    define(text, "gl_MaxVaryingVectors", limits.getMaxVaryingVectors());
    // The desktop language has its own, larger count of draw buffers.
    define(text, "gl_MaxDrawBuffers", limits.getMaxDrawBuffers());
    if (type > 29) {
        // The limits count components and the shader constants count vectors of four: 64
        // components give 16 vectors.
        define(text, "gl_MaxVertexOutputVectors", limits.getMaxVertexOutputComponents() / 4);
        define(text, "gl_MaxFragmentInputVectors", limits.getMaxFragmentInputComponents() / 4);
        define(text, "gl_MinProgramTexelOffset", limits.getMinProgramTexelOffset());
        define(text, "gl_MaxProgramTexelOffset", limits.getMaxProgramTexelOffset());
    }
    if (type > 30) {
        define(text, "gl_MaxCombinedShaderOutputResources", limits.getMaxCombinedShaderOutputResources());
        define(text, "gl_MaxVertexImageUniforms", limits.getMaxVertexImageUniforms());
        define(text, "gl_MaxFragmentImageUniforms", limits.getMaxFragmentImageUniforms());
        define(text, "gl_MaxCombinedImageUniforms", limits.getMaxCombinedImageUniforms());
    }
}

// ES leaves gl_Position undefined when a vertex shader does not write it,
// while the desktop language of ESSL 1.00 texts refuses to link such a
// shader: the application's main runs inside one that writes it first.
std::string giveMainAPositionWrite(const std::string& text)
{
    const std::string renamed = Processor::MACRO_PREFIX + "_main";
    // The macro renames the application's main and is lifted again before the new main is written.
    // The newline before #undef starts a new line even when the text has lost its last one.
    return Processor::insertAdditionalFunctions(text, "#define main " + renamed + "\n")
           + "\n#undef main\nvoid main() { gl_Position = vec4(0.0); " + renamed + "(); }\n";
}

// The only standard pragma, invariant(all), leaves an ESSL 1.00 fragment
// shader as it is (it has no outputs to make invariant), while the desktop
// language refuses it in a fragment shader: its lines are emptied, so that
// the lines after them keep their numbers.
std::string removeStandardPragmas(std::string text)
{
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        size_t at = text.find_first_not_of(" \t\v\f", start);
        // at may be npos on a blank end of the text. It then fails the comparison with end, and
        // the loop below stops before it uses next.
        bool standard = at < end && text[at] == '#';
        size_t next = at + 1;
        for (const char* word : {"pragma", "STDGL"}) {
            if (!standard) {
                break;
            }
            at = text.find_first_not_of(" \t\v\f", next);
            standard = at < end && text.compare(at, std::strlen(word), word) == 0;
            next = at + std::strlen(word);
        }
        if (standard) {
            // The newline stays. end is set back to where it now stands, so that the step below
            // goes to the next line.
            text.erase(start, end - start);
            end = start;
        }
        start = end + 1;
    }
    return text;
}

// The desktop version line replaces the application's (or comes first when
// there was none), and the rewriting inserts definitions behind it: #line
// directives give the application's lines their own numbers again, for
// __LINE__ and the desktop driver's messages. versionAt is where the
// application's version line stood before the header replaced it.
void keepLineNumbers(std::string& text, size_t versionAt)
{
    const size_t header = text.find('\n') + 1;
    if (versionAt == std::string::npos) {
        text.insert(header, "#line 1\n");
        return;
    }
    const size_t before = size_t(std::count(text.begin() + header, text.begin() + header + versionAt, '\n'));
    text.insert(header + versionAt, "#line " + std::to_string(before + 2) + "\n");
    if (before > 0) {
        text.insert(header, "#line 1\n");
    }
}

// An #extension line may be removed or have code inserted behind it: a #line
// directive after each keeps the numbers of the lines that follow.
void keepLineNumbersAfterExtensions(std::string& text)
{
    long number = 0; // of the current line, as the directives seen so far give it
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a newline has no lines after it to number.
        if (end == std::string::npos) {
            break;
        }
        const size_t at = text.find_first_not_of(" \t\v\f", start);
        if (at < end && text.compare(at, 5, "#line") == 0) {
            char* digitsEnd = nullptr;
            const long next = std::strtol(text.c_str() + at + 5, &digitsEnd, 10);
            if (digitsEnd == text.c_str() + at + 5) {
                return; // a number given by a macro: no longer known
            }
            // One less than the number given, since the increment at the end of the loop follows
            // for this line too.
            number = next - 1;
        } else if (at < end && text.compare(at, 10, "#extension") == 0) {
            const std::string line = "#line " + std::to_string(number + 1) + "\n";
            text.insert(end + 1, line);
            // Moves end to the newline of the inserted directive, so that it is not read again as
            // the next line.
            end += line.size();
        }
        ++number;
        start = end + 1;
    }
}

} // namespace

// Runs the passes in a fixed order: cleaning, the version header, #line directives, stage-specific
// changes, macros, the extension check, and last the additions that the check must not see.
// Several passes find their place by the desktop header, so it has to come early.
Rewritten Rewriter::create(IGlesContext& context, int count, ShaderType type, const char* const* strings,
                           const int* lengths)
{
    const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
    std::string merged = Processor::mergeShaderSourceStrings(count, strings, lengths);
    std::string text = Processor::removeCommentsAndExcessWhiteSpace(merged);
    ESSLVersion version = ESSL_INVALID;
    size_t versionAt = std::string::npos;
    // The position is needed before the next step removes the version line. The pointer is left at
    // npos for an invalid version, which is not used further.
    Processor::detectESSLVersion(text, &versionAt, nullptr);
    text = Processor::replaceESSLWithGLSLVersion(std::move(text), version);
    // Both functions take the first line for the inserted desktop header, which a text with an
    // invalid version does not have.
    if (version != ESSL_INVALID) {
        keepLineNumbers(text, versionAt);
        keepLineNumbersAfterExtensions(text);
    }
    if (version == ESSL_300 || version == ESSL_310 || version == ESSL_320) {
        text = Processor::removeSmoothQualifier(text);
    }
    if (type == VERTEX_SHADER || type == GEOMETRY_SHADER || type == TESS_CONTROL_SHADER
        || type == TESS_EVALUATION_SHADER) {
        text = Processor::insertGlPerVertexBlock(text, type);
        if (type == TESS_CONTROL_SHADER) {
            text = Processor::declareBoundingBoxOutput(text);
        }
        if (type == VERTEX_SHADER && version == ESSL_300) {
            text = Processor::removeOutputInvariance(text);
        }
    } else if (type == FRAGMENT_SHADER) {
        text = removeStandardPragmas(std::move(text));
    } else if (type == COMPUTE_SHADER) {
        text = Processor::replaceIconrrectlyReportedConstants(
            text, limits.getMaxComputeWorkGroupSize(), unsigned(limits.getMaxComputeUniformComponents()),
            unsigned(limits.getMaxCombinedAtomicCounters()));
    }
    text = Processor::replaceMissingConstants(text);
    text = Processor::replaceMacro(std::move(text), "GL_ES", "1");
    defineConstants(context, version, text);
    if (version != ESSL_INVALID) {
        text = Processor::replaceMacro(std::move(text), "__VERSION__",
                                                   REPLACE_VERSION_MACRO_VALUES.at(version));
    }
    text = Processor::removePrecisionDirective(std::move(text));
    // Follows defineConstants(), so extension names arrive with the prefix. If the check refuses
    // the text, the rewriting goes on with it as it was before the check.
    Processor::ValidationResult checked = Processor::validateSource(context, text, true);
    if (checked.valid) {
        text = std::move(checked.processedSource);
    }
    const ContextType contextType = context.getType();
    if (contextType > 29 && version == ESSL_300) {
        // The driver's own packing functions are used where it has the extension, and the written
        // ones otherwise. The directive is added after validateSource(), which would treat an
        // extension missing from the context's list as unsupported.
        if (limits.getGLExtensions().isExtensionSupported("GL_ARB_shading_language_packing")) {
            text = Processor::insertExtension(text, "GL_ARB_shading_language_packing",
                                                          Processor::REQUIRE);
        } else {
            text += GLES30_ADDITIONAL_FUNCTIONS;
        }
    }
    if (contextType > 30 && (version == ESSL_310 || version == ESSL_320)) {
        text = Processor::insertAdditionalFunctions(text, GLES31_ADDITIONAL_FUNCTIONS);
        // GLSL 4.30 knows gl_HelperInvocation only through the desktop
        // extension that brought the ES 3.1 language's additions.
        // The same goes for the float imageAtomicExchange.
        const bool helper = type == FRAGMENT_SHADER && text.find("gl_HelperInvocation") != std::string::npos;
        const bool exchange = text.find("imageAtomicExchange") != std::string::npos;
        // May follow the insertion of functions, since insertExtension() puts its line directly
        // behind the version line and so ahead of them.
        if ((helper || exchange) && limits.getGLExtensions().isExtensionSupported("GL_ARB_ES3_1_compatibility")) {
            text = Processor::insertExtension(text, "GL_ARB_ES3_1_compatibility",
                                                          Processor::REQUIRE);
        }
    }
    // Texts without a version line count as ESSL 1.00 and are included. The name is searched for
    // in the whole text, so a mention anywhere, even in a function that is not called, leaves main
    // alone.
    if (type == VERTEX_SHADER && (version == ESSL_100 || version == ESSL_120)
        && text.find("gl_Position") == std::string::npos) {
        text = giveMainAPositionWrite(text);
    }
    // A text whose version line was not accepted keeps it, and may be of a
    // desktop language without mix on booleans. A text that never names max,
    // not even by pasting tokens, cannot call them: they would only cost the
    // desktop compiler more than a small shader's own code.
    if (text.find("max") != std::string::npos || text.find("##") != std::string::npos) {
        text += version == ESSL_INVALID ? ESSL_PRECISION_FUNCTIONS : ESSL_PRECISION_FUNCTIONS_SELECT;
    }
    // The joined source goes back as the application gave it, with comments and its own version
    // line, next to the rewritten text.
    return {version, std::move(merged), std::move(text)};
}


Rewritten rewrite(IGlesContext& context, int count, IShaderSource::ShaderType type, const char* const* strings,
                  const int* lengths)
{
    return Rewriter::create(context, count, type, strings, lengths);
}

}} // namespace gles::reference
