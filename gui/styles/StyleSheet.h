#pragma once
// The desktop's style sheet: rules read from UTF-16 ".cps" files, matched against
// surfaces when they are created and whenever their class or adjectives change.
//
// File format:
//
//   @Content-Path: "./data/ui/images/"          a folder where property images are found
//   Window #Close, .Button:Hover && :Dragged {  selectors, comma-separated
//       background: square;                     name: value;
//       background-colour: [fade: 0.5] ff203040; a leading "[fade: s]" sets a transition
//       background-images:left-top: "corner.png";
//   }
//
// Selector tokens: a type name; "#name"; ".class" (any one word of a class made of
// several); ":adjective"; "*"; a space (inside); ">" (directly inside); tokens written
// together or joined by "&&" must hold for the same surface; "!" is accepted and ignored.
// Values may be quoted with " or ' (a backslash escapes the next character); /* */
// comments are skipped.
//
// Applying to a surface: the rules are walked in file order; a rule applies directly when
// a selector matches the surface, or is inherited when one matches an ancestor reached
// through ancestors that pass their rules on (PassesRulesOn). Per property name the
// later rule wins. Direct declarations go to SetProperty and then to the background and
// border; inherited ones only to SetInheritedProperty (the widget's own properties).
//
// Errors (no file position): "File not saved in Unicode" for a file without a UTF-16
// byte-order mark, "Malformed file." for structural errors (an unclosed rule or quote, a
// stray brace, nesting), "Malformed CSS: Syntax error in this line:\n" + the line for a
// bad selector or declaration, "Style::CreateFromFile: Cannot create style." around a
// file that cannot be read. A failed read adds nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Skein::Surfaces
{
class Surface;
}

namespace Skein::Styles
{

struct Declaration
{
    std::u16string name;
    std::u16string value;
    // Milliseconds from a "[fade: s]" setting; −1 without one.
    std::int32_t fade = -1;
};

// One surface's conditions: all must hold ("Button:Hover", ".A && :B").
struct Compound
{
    std::vector<std::u16string> types;
    std::vector<std::u16string> names;
    std::vector<std::u16string> classes;
    std::vector<std::u16string> adjectives;
};

enum class Combinator : std::uint8_t
{
    Inside,
    DirectlyInside,
};

// Compounds left to right; combinators[i] joins compounds[i] and compounds[i + 1].
struct Selector
{
    std::vector<Compound> compounds;
    std::vector<Combinator> combinators;
};

struct Rule
{
    std::vector<Selector> selectors;
    std::vector<Declaration> declarations;
};

class StyleSheet
{
public:
    static constexpr std::u16string_view NotUnicode = u"File not saved in Unicode";
    static constexpr std::u16string_view MalformedFile = u"Malformed file.";
    static constexpr std::u16string_view SyntaxError =
        u"Malformed CSS: Syntax error in this line:\n";
    static constexpr std::u16string_view CannotCreate =
        u"Style::CreateFromFile: Cannot create style.";

    // Reads a file and adds its rules and content folders.
    void LoadFile(Korvane::Core::VirtualFileMan& files, std::u16string_view path);
    // The text of a file's bytes: UTF-16 with a byte-order mark (either byte order).
    static std::u16string Decode(const std::uint8_t* bytes, std::size_t size);
    // Adds the rules of decoded text.
    void LoadText(std::u16string_view text);

    struct Collected
    {
        const Declaration* declaration;
        bool inherited;
    };
    // The declarations that apply to `surface`, one per name, in the order their names
    // were first met.
    std::vector<Collected> Collect(const Surfaces::Surface& surface) const;
    void Apply(Surfaces::Surface& surface) const;

    static bool Matches(const Selector& selector, const Surfaces::Surface& surface);
    static bool Matches(const Compound& compound, const Surfaces::Surface& surface);

    // Whether a change of this adjective (or of any class) on a surface can change the
    // rules of its descendants: true when a selector names it in a compound other than its
    // last one (the ancestors' part).
    bool AdjectiveReachesDescendants(std::u16string_view adjective) const;
    bool ClassesReachDescendants() const { return !ancestorClasses.empty(); }

    const std::vector<Rule>& GetRules() const { return rules; }
    const std::vector<std::u16string>& GetContentPaths() const { return contentPaths; }

private:
    std::vector<Rule> rules;
    std::vector<std::u16string> contentPaths;
    std::vector<std::u16string> ancestorAdjectives;
    std::vector<std::u16string> ancestorClasses;
};

} // namespace Skein::Styles
