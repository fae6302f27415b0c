/*
 * Turns recipe text into a flat list of statements and reads typed values back out of them.
 * ParseInto walks the text line by line, splitting each line into an optional variant tag, a
 * keyword, bare words and key=value pairs, and splices an included file's statements in where the
 * include stood. Statement accessors convert values only when asked, the numeric ones sharing
 * ParseNumbers, and their failures are thrown as a RecipeError prefixed with the statement's
 * "file:line". Read and Parse differ only in where the text comes from.
 */
#include "Recipe.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace NfContent
{

namespace
{

// Keeps the trailing slash so the result can be prefixed straight onto an include name:
// "rigs/a.txt" gives "rigs/"; a path with no slash gives an empty folder, so includes resolve
// against the working directory.
std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// std::getline yields no final empty piece, so "1,2," splits into two pieces and "" into none,
// while ",1" keeps its empty first piece; ParseNumbers therefore tests a trailing separator
// itself.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream stream(text);
    while (std::getline(stream, piece, separator))
        pieces.push_back(piece);
    return pieces;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw RecipeError("cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

bool Statement::HasWord(const std::string& word) const
{
    for (const std::string& own : words)
        if (own == word)
            return true;
    return false;
}

void Statement::Fail(const std::string& message) const
{
    throw RecipeError(where + ": " + message);
}

std::string Statement::Text(const std::string& key, const std::string& fallback) const
{
    auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
}

// A key given with nothing after "=" counts as missing, so "include file=" fails here.
std::string Statement::RequiredText(const std::string& key) const
{
    auto found = values.find(key);
    if (found == values.end() || found->second.empty())
        Fail("\"" + keyword + "\" needs " + key + "=");
    return found->second;
}

std::vector<float> Statement::Numbers(const std::string& key) const
{
    return Recipe::ParseNumbers(Text(key), where + ": " + key);
}

float Statement::Number(const std::string& key, float fallback) const
{
    if (!Has(key))
        return fallback;
    std::vector<float> numbers = Numbers(key);
    if (numbers.size() != 1)
        Fail(key + " must be one number");
    return numbers[0];
}

float Statement::RequiredNumber(const std::string& key) const
{
    // Checked first so that a missing or empty value fails with the required-key message and the
    // fallback of 0 is never returned.
    RequiredText(key);
    return Number(key, 0);
}

int Statement::Integer(const std::string& key, int fallback) const
{
    // Read as a float and then checked for a whole value: "3" gives 3, "2.5" fails.
    float number = Number(key, float(fallback));
    if (number != float(int(number)))
        Fail(key + " must be a whole number");
    return int(number);
}

Vector3 Statement::Vector(const std::string& key, const Vector3& fallback) const
{
    if (!Has(key))
        return fallback;
    std::vector<float> n = Numbers(key);
    if (n.size() == 1)
        return {n[0], n[0], n[0]};
    if (n.size() != 3)
        Fail(key + " must be three numbers");
    return {n[0], n[1], n[2]};
}

std::array<float, 2> Statement::Pair(const std::string& key,
                                     const std::array<float, 2>& fallback) const
{
    if (!Has(key))
        return fallback;
    std::vector<float> n = Numbers(key);
    if (n.size() == 1)
        return {n[0], n[0]};
    if (n.size() != 2)
        Fail(key + " must be two numbers");
    return {n[0], n[1]};
}

std::vector<std::array<float, 2>> Statement::Points(const std::string& key) const
{
    std::vector<std::array<float, 2>> points;
    // An absent key gives no points and a trailing ";" is dropped, while an empty middle piece
    // such as "0,0;;1,1" fails as a missing number.
    for (const std::string& piece : Split(Text(key), ';'))
    {
        std::vector<float> n = Recipe::ParseNumbers(piece, where + ": " + key);
        if (n.size() != 2)
            Fail(key + ": every point must be two numbers");
        points.push_back({n[0], n[1]});
    }
    return points;
}

std::array<float, 4> Statement::Colour(const std::string& key,
                                       const std::array<float, 4>& fallback) const
{
    if (!Has(key))
        return fallback;
    std::string text = Text(key);
    unsigned value = 0;
    const char* begin = text.data() + 1;
    const char* end = text.data() + text.size();
    // The length test comes first, so an empty value fails without text[0] being read; begin skips
    // the "#" and from_chars must consume every hex digit.
    bool digits = text.size() == 7 || text.size() == 9;
    if (!digits || text[0] != '#' || std::from_chars(begin, end, value, 16).ptr != end)
        Fail(key + " must be a colour #RRGGBB or #AARRGGBB");
    // Six digits mean opaque: "#FF8000" becomes 0xFFFF8000, read out as red 1, green 128/255, blue
    // 0, alpha 1.
    if (text.size() == 7)
        value |= 0xFF000000u;
    return {float((value >> 16) & 0xFF) / 255, float((value >> 8) & 0xFF) / 255,
            float(value & 0xFF) / 255, float(value >> 24) / 255};
}

std::vector<std::string> Statement::List(const std::string& key) const
{
    return Has(key) ? Split(Text(key), ',') : std::vector<std::string>{};
}

std::vector<float> Recipe::ParseNumbers(const std::string& text, const std::string& where)
{
    std::vector<float> numbers;
    if (!text.empty() && text.back() == ',')
        throw RecipeError(where + ": \"" + text + "\" is not a list of numbers");
    for (const std::string& piece : Split(text, ','))
    {
        float value = 0;
        const char* begin = piece.data();
        const char* end = begin + piece.size();
        // from_chars accepts a leading minus but not a plus, so the plus is skipped here; it also
        // skips no blanks and ignores the locale. "+1.5,-2" gives 1.5 and -2, while "1,,2" or
        // "1,x" fails.
        if (begin != end && *begin == '+')
            ++begin;
        auto [stop, error] = std::from_chars(begin, end, value);
        if (piece.empty() || error != std::errc() || stop != end)
            throw RecipeError(where + ": \"" + text + "\" is not a list of numbers");
        numbers.push_back(value);
    }
    if (numbers.empty())
        throw RecipeError(where + ": a number is missing");
    return numbers;
}

void Recipe::RefuseVariants() const
{
    for (const Statement& statement : statements)
        if (!statement.variant.empty())
            statement.Fail("only textures have variants (\"" + statement.variant + ":\")");
}

Recipe Recipe::Read(const std::string& path)
{
    Recipe recipe;
    recipe.path = path;
    recipe.ParseInto(ReadFile(path), path, 0);
    return recipe;
}

Recipe Recipe::Parse(const std::string& text, const std::string& name)
{
    Recipe recipe;
    recipe.path = name;
    recipe.ParseInto(text, name, 0);
    return recipe;
}

void Recipe::ParseInto(const std::string& text, const std::string& name, int depth)
{
    // The name is recorded before the lines are read, so each included file follows its includer
    // in files, in the order the includes are met.
    files.push_back(name);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        Statement statement;
        statement.where = name + ":" + std::to_string(number);
        std::size_t at = 0;
        bool first = true;
        while (true)
        {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
                ++at;
            // "#" starts a comment only at the start of a token, so a value such as colour=#FF0000
            // keeps its "#".
            if (at >= line.size() || line[at] == '#')
                break;
            std::string token;
            bool quoted = false;
            std::size_t equals = std::string::npos; // of key=value, outside quotes
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
            {
                // Quotes may open anywhere in a token and are dropped from it, so label="a b"
                // becomes the token label=a b; once a quote has been seen, later "=" signs no
                // longer split the token.
                if (line[at] == '"')
                {
                    std::size_t close = line.find('"', at + 1);
                    if (close == std::string::npos)
                        statement.Fail("unclosed quote");
                    token += line.substr(at + 1, close - at - 1);
                    at = close + 1;
                    quoted = true;
                    continue;
                }
                // Only the first unquoted "=" splits key from value, so the value may itself
                // contain "=".
                if (line[at] == '=' && equals == std::string::npos && !quoted)
                    equals = token.size();
                token += line[at++];
            }
            // The tag is taken only as the first token, unquoted and longer than the colon alone;
            // first stays true so the token after it becomes the keyword.
            if (first && !quoted && token.size() > 1 && token.back() == ':')
            {
                statement.variant = token.substr(0, token.size() - 1);
                continue;
            }
            if (first)
                statement.keyword = token;
            else if (equals != std::string::npos)
                statement.values[token.substr(0, equals)] = token.substr(equals + 1);
            else
                statement.words.push_back(token);
            first = false;
        }
        // Blank lines, comment lines and lines holding only a variant tag produce no statement.
        if (statement.keyword.empty())
            continue;
        if (statement.keyword == "include")
        {
            // The top file is depth 0 and an include is refused once depth exceeds 8, which also
            // ends a file that includes itself.
            if (depth > 8)
                statement.Fail("includes nest too deeply");
            // The name is taken relative to the including file's folder and its statements land at
            // this point; a variant tag on the include line is not carried over.
            std::string included = FolderOf(name) + statement.RequiredText("file");
            ParseInto(ReadFile(included), included, depth + 1);
            continue;
        }
        statements.push_back(std::move(statement));
    }
}

} // namespace NfContent
