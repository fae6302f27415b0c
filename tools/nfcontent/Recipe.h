#pragma once
// A recipe: the readable text the content tool turns into game data. One statement per
// line: a keyword, then words and key=value settings separated by blanks; "#" starts a
// comment; a value may be quoted ("a label with blanks"). A line may begin with a
// variant tag ("Night:") that limits it to that variant of the output. The statement
// "include file=NAME" reads another file (relative to this one) in its place, which is
// how several recipes share one skeleton.
//
// Numbers are read with "C" conventions whatever the locale; lists of numbers are
// separated by commas and lists of points by semicolons ("0,0;0.1,0.2"). Every failure
// names the file and the line.

#include "Geometry.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace NfContent
{

class RecipeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Statement
{
public:
    std::string keyword;
    std::string variant; // empty: every variant
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
    std::string where; // "file:line"

    bool Has(const std::string& key) const { return values.count(key) != 0; }
    bool HasWord(const std::string& word) const;
    std::string Text(const std::string& key, const std::string& fallback = {}) const;
    std::string RequiredText(const std::string& key) const;
    float Number(const std::string& key, float fallback) const;
    float RequiredNumber(const std::string& key) const;
    int Integer(const std::string& key, int fallback) const;
    std::vector<float> Numbers(const std::string& key) const;
    // Three numbers; a single number stands for all three.
    Vector3 Vector(const std::string& key, const Vector3& fallback) const;
    // Two numbers; a single number stands for both.
    std::array<float, 2> Pair(const std::string& key, const std::array<float, 2>& fallback) const;
    std::vector<std::array<float, 2>> Points(const std::string& key) const;
    // "#RRGGBB" or "#AARRGGBB" as red, green, blue, alpha in 0..1.
    std::array<float, 4> Colour(const std::string& key, const std::array<float, 4>& fallback) const;
    std::vector<std::string> List(const std::string& key) const;

    [[noreturn]] void Fail(const std::string& message) const;
};

class Recipe
{
public:
    static Recipe Read(const std::string& path);
    static Recipe Parse(const std::string& text, const std::string& name);

    // Fails on the first line tagged with a variant: only textures have variants.
    void RefuseVariants() const;

    // Numbers of a comma-separated list, "C" conventions; throws RecipeError.
    static std::vector<float> ParseNumbers(const std::string& text, const std::string& where);

    std::string path;
    std::vector<Statement> statements;
    // Every file read, this one first (includes after it).
    std::vector<std::string> files;

private:
    void ParseInto(const std::string& text, const std::string& name, int depth);
};

} // namespace NfContent
