#include "checker/checks/header_parser.h"

#include <fstream>
#include <iterator>
#include <set>
#include <utility>

namespace check {

namespace {

// A read position over one text: the file, or a macro's value while it is
// being expanded. Going back is by saving and restoring the position.
class Input {
public:
    explicit Input(const std::string& text) : text(text) {}
    bool atEnd() const { return pos >= text.size(); }
    int peek() const { return atEnd() ? -1 : static_cast<unsigned char>(text[pos]); }
    int get() { return atEnd() ? -1 : static_cast<unsigned char>(text[pos++]); }
    size_t tell() const { return pos; }
    void seek(size_t p) { pos = p; }

private:
    const std::string& text;
    size_t pos = 0;
};

// A backslash before an optional carriage return and a line feed. A
// backslash followed by a lone carriage return is no continuation, and both
// characters stay in the input.
bool continueLineIfNeeded(Input& in)
{
    if (in.peek() != '\\')
        return false;
    size_t mark = in.tell();
    in.get();
    if (in.peek() == '\r')
        in.get();
    if (in.peek() == '\n') {
        in.get();
        return true;
    }
    in.seek(mark);
    return false;
}

// Takes characters while they are one or the other, stepping over line
// continuations; true when it took any.
bool eatEither(Input& in, char one, char other)
{
    bool took = false;
    for (;;) {
        continueLineIfNeeded(in);
        int c = in.peek();
        if (c != one && c != other)
            return took;
        in.get();
        took = true;
    }
}

bool eatWhitespace(Input& in)
{
    return eatEither(in, ' ', '\t');
}

bool eatNewlines(Input& in)
{
    return eatEither(in, '\n', '\r');
}

std::string getLine(Input& in)
{
    std::string line;
    for (;;) {
        if (continueLineIfNeeded(in))
            continue;
        int c = in.get();
        if (c < 0)
            return line;
        line += static_cast<char>(c);
        if (c == '\n')
            return line;
    }
}

bool isSingleCharacterWord(int c)
{
    switch (c) {
    case '(': case ')': case '*': case ',': case '/': case ';': case '{': case '}':
        return true;
    default:
        return false;
    }
}

std::string getWord(Input& in)
{
    std::string word;
    bool inQuote = false;
    for (;;) {
        int c = in.peek();
        if (c < 0 || c == '\t' || c == '\n' || c == '\r')
            return word;
        if (c == ' ') {
            if (!inQuote)
                return word;
            word += static_cast<char>(in.get());
            continue;
        }
        if (c == '"') {
            inQuote = (!word.empty() && word.back() == '\\') ? true : !inQuote;
            word += static_cast<char>(in.get());
            continue;
        }
        if (isSingleCharacterWord(c)) {
            if (!word.empty() && !inQuote)
                return word;
            word += static_cast<char>(in.get());
            if (!inQuote)
                return word;
            continue;
        }
        if (c == '\\' && continueLineIfNeeded(in))
            continue;
        word += static_cast<char>(in.get());
    }
}

// Skips block and line comments. When stopAtLineComment is given, a line
// comment ends the skipping and is reported there.
bool eatComments(Input& in, bool* stopAtLineComment = nullptr)
{
    bool took = false;
    for (;;) {
        continueLineIfNeeded(in);
        if (in.peek() != '/')
            return took;
        size_t mark = in.tell();
        in.get();
        if (in.peek() == '*') {
            in.get();
            int previous = -1;
            for (;;) {
                int c = in.get();
                if (c < 0 || (previous == '*' && c == '/'))
                    break;
                previous = c;
            }
            took = true;
        } else if (in.peek() == '/') {
            in.seek(mark);
            getLine(in);
            took = true;
            if (stopAtLineComment) {
                *stopAtLineComment = true;
                return took;
            }
        } else {
            in.seek(mark);
            return took;
        }
    }
}

void eatWhitespaceAndComments(Input& in)
{
    for (;;) {
        bool a = eatWhitespace(in);
        bool b = eatComments(in);
        if (!a && !b)
            return;
    }
}

void eatWhitespaceNewlinesAndComments(Input& in)
{
    for (;;) {
        bool a = eatWhitespace(in);
        bool b = eatNewlines(in);
        bool c = eatComments(in);
        if (!a && !b && !c)
            return;
    }
}

class Parser {
public:
    explicit Parser(HeaderFile* header) : header(header) {}

    void run(const std::string& text)
    {
        Input in(text);
        while (!in.atEnd()) {
            size_t start = in.tell();
            step(in);
            if (in.tell() == start)
                in.get();  // never stall on a character no rule takes
        }
    }

private:
    void step(Input& in)
    {
        eatWhitespaceNewlinesAndComments(in);
        if (in.peek() == '#') {
            directive(in);
            return;
        }
        size_t mark = in.tell();
        std::string word = getWord(in);
        if (word == "typedef") {
            eatWhitespaceNewlinesAndComments(in);
            std::vector<std::string> statement;
            fillStatement(in, statement);
            record(statement, header->types, 1);
            return;
        }
        in.seek(mark);
        std::string first = getWord(in);
        eatWhitespace(in);
        std::string second = getWord(in);
        if (first == "}" || (first == "extern" && second == "\"C\"")) {
            getLine(in);
            return;
        }
        in.seek(mark);
        std::vector<std::string> statement;
        fillStatement(in, statement);
        record(statement, header->symbols, 2);
    }

    void directive(Input& in)
    {
        in.get();
        eatWhitespaceAndComments(in);
        std::string word = getWord(in);
        if (word != "define" && word != "undef") {
            getLine(in);
            return;
        }
        eatWhitespaceAndComments(in);
        std::string name = getWord(in);
        if (word == "undef") {
            header->defines.erase(name);
            return;
        }
        std::string value;
        bool first = true;
        for (;;) {
            if (eatNewlines(in) || in.atEnd())
                break;
            bool lineComment = false;
            for (;;) {
                bool a = eatWhitespace(in);
                bool b = eatComments(in, &lineComment);
                if (lineComment || (!a && !b))
                    break;
            }
            if (lineComment)
                break;
            size_t before = in.tell();
            std::string w = getWord(in);
            if (!w.empty()) {
                if (!first)
                    value += ' ';
                value += w;
                first = false;
            } else if (in.tell() == before && !in.atEnd() && in.peek() != '\n' && in.peek() != '\r') {
                break;
            }
        }
        header->defines[name] = value;
    }

    // Reads words up to ";" or the end of the input, expanding macros. A
    // macro met again while its own value is being read stays a plain word,
    // so a macro that names itself cannot expand without end.
    void fillStatement(Input& in, std::vector<std::string>& statement)
    {
        for (;;) {
            eatWhitespaceNewlinesAndComments(in);
            std::string word = getWord(in);
            if (word.empty() || word == ";")
                return;
            auto found = header->defines.find(word);
            if (found != header->defines.end() && !expanding.count(word)) {
                const std::string value = found->second;
                Input sub(value);
                expanding.insert(word);
                fillStatement(sub, statement);
                expanding.erase(word);
            } else {
                statement.push_back(word);
            }
        }
    }

    static bool getStatementPair(const std::vector<std::string>& words, std::pair<std::string, std::string>* pair);

    // Keeps the first entry of a name. Statements without a name range (too
    // short, or ending in ")" with no usable "(") are dropped; a name range
    // of stars alone still gives an entry, under the empty name.
    void record(const std::vector<std::string>& statement, std::map<std::string, std::string>& into,
                size_t minimumWords)
    {
        if (statement.size() < minimumWords)
            return;
        std::pair<std::string, std::string> pair;
        if (!getStatementPair(statement, &pair))
            return;
        into.emplace(std::move(pair));
    }

    HeaderFile* header;
    std::set<std::string> expanding;
};

bool Parser::getStatementPair(const std::vector<std::string>& words, std::pair<std::string, std::string>* pair)
{
    const size_t n = words.size();
    if (n == 0)
        return false;
    size_t nameBegin = n - 1, nameEnd = n;  // [nameBegin, nameEnd)
    size_t droppedOpen = n, droppedClose = n;
    if (words[n - 1] == ")") {
        size_t p = n;
        for (size_t i = n; i-- > 0;) {
            if (words[i] == "(") {
                p = i;
                break;
            }
        }
        if (p == n || p == 0)
            return false;
        if (words[p - 1] != ")") {
            nameBegin = p - 1;
            nameEnd = p;
        } else {
            size_t q = n;
            for (size_t i = p - 1; i-- > 0;) {
                if (words[i] == "(") {
                    q = i;
                    break;
                }
            }
            if (q == n)
                return false;
            nameBegin = q + 1;
            nameEnd = p - 1;
            droppedOpen = q;
            droppedClose = p - 1;
        }
    }
    std::string name, text;
    size_t stars = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i == droppedOpen || i == droppedClose)
            continue;
        if (i >= nameBegin && i < nameEnd) {
            if (words[i] == "*")
                ++stars;
            else
                name += words[i] + " ";
        } else {
            text += words[i] + " ";
        }
    }
    for (size_t i = 0; i < stars; ++i)
        text += "* ";
    if (!text.empty())
        text.pop_back();
    if (!name.empty())
        name.pop_back();
    *pair = {name, text};
    return true;
}

} // namespace

void parseHeaderText(const std::string& text, HeaderFile* header)
{
    Parser(header).run(text);
}

std::string parseHeaderFile(const std::string& relativePath, std::vector<std::string> directories,
                            HeaderFile* header)
{
    for (const auto& directory : directories) {
        std::string path = directory + "/" + relativePath;
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open())
            continue;
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        parseHeaderText(text, header);
        return path;
    }
    return "";
}

} // namespace check
