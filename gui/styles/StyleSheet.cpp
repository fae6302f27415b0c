/*
 * Reads style sheet text into rules (comma-separated selectors plus declarations) and
 * "@Content-Path" folders, and applies matching declarations to surfaces. LoadFile reads bytes
 * through the virtual file manager, Decode turns them into UTF-16 text, and LoadText runs the
 * Parser and appends its results to what earlier loads gave. Apply asks Collect for one
 * declaration per property name, matched on the surface or inherited from ancestors that pass
 * rules on, then sets the surface's own properties before its methods' ones. Each error raised
 * here is thrown as a heap-allocated Exception pointer.
 */
#include "gui/styles/StyleSheet.h"

#include "core/collections/KeyValues.h"
#include "core/debug/Exception.h"
#include "core/strings/Numerals.h"
#include "gui/surfaces/Surface.h"
#include "io/IFile.h"
#include "io/VirtualFileMan.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Skein::Styles
{

using Korvane::Debug::Exception;

namespace
{

// Selectors longer than this are refused as a syntax error: matching stays cheap and
// no text can make it deep.
constexpr std::size_t MaxCompounds = 64;

// Only these four characters are skipped as space by the parser.
bool IsSpace(char16_t character)
{
    return character == u' ' || character == u'\t' || character == u'\r' || character == u'\n';
}

// Controls below 0x20 and the punctuation the selector and declaration syntax uses end a name;
// everything else, hyphens, digits and non-ASCII letters included, belongs to it.
bool IsNameCharacter(char16_t character)
{
    if (character < 0x20)
        return false;
    switch (character)
    {
    case u' ':
    case u',':
    case u'{':
    case u'}':
    case u'#':
    case u'.':
    case u':':
    case u'*':
    case u'>':
    case u'&':
    case u'!':
    case u';':
    case u'"':
    case u'\'':
    case u'[':
    case u']':
    case u'\\':
    case u'@':
        return false;
    default:
        return true;
    }
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// One forward pass over a borrowed view with the cursor `at`; every error throws at once, so
// nothing half-parsed is returned. The text must outlive the parser.
class Parser
{
public:
    explicit Parser(std::u16string_view text) : text(text) {}

    void Run(std::vector<Rule>& rules, std::vector<std::u16string>& contentPaths)
    {
        while (true)
        {
            SkipSpaceAndComments();
            if (at >= text.size())
                return;
            char16_t character = text[at];
            // At top level an '@' starts a content path line, a stray brace is a malformed file,
            // and anything else starts a rule.
            if (character == u'@')
                contentPaths.push_back(ReadContentPath());
            else if (character == u'}' || character == u'{')
                throw new Exception(std::u16string(StyleSheet::MalformedFile));
            else
                rules.push_back(ReadRule());
        }
    }

private:
    // The message is the SyntaxError text followed by the whole line holding `position`, without
    // its line break or a trailing '\r'; no line number is given.
    [[noreturn]] void SyntaxError(std::size_t position) const
    {
        std::size_t start = text.rfind(u'\n', position == 0 ? 0 : position - 1);
        start = (start == std::u16string_view::npos || position == 0) ? 0 : start + 1;
        if (position < text.size() && text[position] == u'\n' && position > 0)
            start = text.rfind(u'\n', position - 1) == std::u16string_view::npos
                        ? 0
                        : text.rfind(u'\n', position - 1) + 1;
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        throw new Exception(std::u16string(StyleSheet::SyntaxError) + std::u16string(line));
    }

    void SkipSpaceAndComments()
    {
        while (at < text.size())
        {
            if (IsSpace(text[at]))
            {
                ++at;
            }
            else if (text.substr(at, 2) == u"/*")
            {
                std::size_t end = text.find(u"*/", at + 2);
                if (end == std::u16string_view::npos)
                    throw new Exception(std::u16string(StyleSheet::MalformedFile));
                at = end + 2;
            }
            else
            {
                return;
            }
        }
    }

    // The prefix is matched exactly, with its one space; more spaces or tabs may follow, then a
    // double-quoted folder with no escapes. Example: @Content-Path: "ui/images"; gives ui/images.
    std::u16string ReadContentPath()
    {
        std::size_t lineStart = at;
        constexpr std::u16string_view prefix = u"@Content-Path: ";
        if (text.substr(at, prefix.size()) != prefix)
            SyntaxError(lineStart);
        at += prefix.size();
        while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
            ++at;
        if (at >= text.size() || text[at] != u'"')
            SyntaxError(lineStart);
        std::size_t close = text.find(u'"', at + 1);
        // The closing quote must come before the line ends, so a folder cannot span lines.
        std::size_t lineEnd = text.find(u'\n', at);
        if (close == std::u16string_view::npos ||
            (lineEnd != std::u16string_view::npos && close > lineEnd))
            SyntaxError(lineStart);
        std::u16string folder(text.substr(at + 1, close - at - 1));
        at = close + 1;
        // Nothing but spaces may follow on the line (a ";" is tolerated).
        while (at < text.size() && text[at] != u'\n')
        {
            // IsSpace also passes the '\r' of a CRLF line end.
            if (!IsSpace(text[at]) && text[at] != u';')
                SyntaxError(lineStart);
            ++at;
        }
        return folder;
    }

    // The selector list runs to the first '{'; a '}' or ';' before it is a syntax error reported
    // on that character's line, and no '{' at all is a malformed file.
    Rule ReadRule()
    {
        std::size_t start = at;
        std::size_t open = start;
        while (open < text.size() && text[open] != u'{')
        {
            if (text[open] == u'}' || text[open] == u';')
                SyntaxError(open);
            ++open;
        }
        if (open >= text.size())
            throw new Exception(std::u16string(StyleSheet::MalformedFile));
        Rule rule;
        // Each comma-separated part is trimmed and parsed; an empty part, as in "A,,B" or after a
        // trailing comma, fails in ParseSelector. The position only picks the line shown in an
        // error.
        std::u16string_view list = text.substr(start, open - start);
        std::size_t partStart = 0;
        while (true)
        {
            std::size_t comma = list.find(u',', partStart);
            std::u16string_view part = list.substr(partStart, comma == std::u16string_view::npos
                                                                  ? std::u16string_view::npos
                                                                  : comma - partStart);
            rule.selectors.push_back(ParseSelector(Trimmed(part), start + partStart));
            if (comma == std::u16string_view::npos)
                break;
            partStart = comma + 1;
        }
        at = open + 1;
        // Declarations repeat until the closing '}'; a '{' here or the end of text is a malformed
        // file.
        while (true)
        {
            SkipSpaceAndComments();
            if (at >= text.size() || text[at] == u'{')
                throw new Exception(std::u16string(StyleSheet::MalformedFile));
            if (text[at] == u'}')
            {
                ++at;
                return rule;
            }
            rule.declarations.push_back(ReadDeclaration());
        }
    }

    // Builds compounds of types, #names, .classes and :adjectives. Space between tokens becomes a
    // pending Inside combinator and '>' a pending DirectlyInside one; begin closes the current
    // compound when the next token arrives with one pending. "&&" cancels the pending combinator,
    // so the next token joins the same compound. Example: "Window > Button.Wide" gives [Window]
    // DirectlyInside [Button, class Wide]; "Button && .Wide" gives one compound.
    Selector ParseSelector(std::u16string_view selectorText, std::size_t position)
    {
        if (selectorText.empty())
            SyntaxError(position);
        Selector selector;
        Compound current;
        bool hasToken = false;
        bool pendingAnd = false;
        enum class Pending
        {
            None,
            Inside,
            Direct
        } pending = Pending::None;
        auto begin = [&]()
        {
            if (hasToken && !pendingAnd && pending != Pending::None)
            {
                selector.compounds.push_back(std::move(current));
                selector.combinators.push_back(
                    pending == Pending::Direct ? Combinator::DirectlyInside : Combinator::Inside);
                current = Compound{};
                // Keeps a selector at MaxCompounds compounds or fewer, counting the last one
                // pushed after the loop.
                if (selector.compounds.size() >= MaxCompounds)
                    SyntaxError(position);
            }
            pending = Pending::None;
            pendingAnd = false;
            hasToken = true;
        };
        std::size_t index = 0;
        auto readName = [&]()
        {
            std::size_t first = index;
            while (index < selectorText.size() && IsNameCharacter(selectorText[index]))
                ++index;
            if (index == first)
                SyntaxError(position);
            return std::u16string(selectorText.substr(first, index - first));
        };
        while (index < selectorText.size())
        {
            char16_t character = selectorText[index];
            if (IsSpace(character))
            {
                if (hasToken && !pendingAnd && pending == Pending::None)
                    pending = Pending::Inside;
                ++index;
            }
            else if (character == u'>')
            {
                // '>' needs a token before it and may not follow "&&"; space after it leaves it
                // pending as DirectlyInside.
                if (!hasToken || pendingAnd)
                    SyntaxError(position);
                pending = Pending::Direct;
                ++index;
            }
            else if (character == u'&')
            {
                // A lone '&', a leading "&&", or "&&" after '>' or after another "&&" is an error.
                if (selectorText.substr(index, 2) != u"&&" || !hasToken ||
                    pending == Pending::Direct || pendingAnd)
                    SyntaxError(position);
                pending = Pending::None;
                pendingAnd = true;
                index += 2;
            }
            else if (character == u'!')
            {
                // '!' is consumed and leaves the selector unchanged.
                ++index;
            }
            else if (character == u'*')
            {
                begin();
                ++index;
            }
            else if (character == u'#' || character == u'.' || character == u':')
            {
                begin();
                ++index;
                std::u16string word = readName();
                (character == u'#'   ? current.names
                 : character == u'.' ? current.classes
                                     : current.adjectives)
                    .push_back(std::move(word));
            }
            else if (IsNameCharacter(character))
            {
                begin();
                current.types.push_back(readName());
            }
            else
            {
                SyntaxError(position);
            }
        }
        // A selector may not end in "&&" or '>', nor hold no token at all.
        if (!hasToken || pendingAnd || pending == Pending::Direct)
            SyntaxError(position);
        selector.compounds.push_back(std::move(current));
        return selector;
    }

    // The name is a word of name characters and dots followed at once by ':'; a space before the
    // colon is a syntax error.
    Declaration ReadDeclaration()
    {
        std::size_t start = at;
        // A brace before the declaration ends is a rule inside a rule.
        std::size_t end = text.find_first_of(u";{}", at);
        if (end != std::u16string_view::npos && text[end] == u'{')
            throw new Exception(std::u16string(StyleSheet::MalformedFile));
        Declaration declaration;
        auto readWord = [&]()
        {
            std::size_t first = at;
            while (at < text.size() && (IsNameCharacter(text[at]) || text[at] == u'.'))
                ++at;
            return std::u16string(text.substr(first, at - first));
        };
        declaration.name = readWord();
        if (declaration.name.empty() || at >= text.size() || text[at] != u':')
            SyntaxError(start);
        // "background-images:left-top: x" names a slot: a second word right after the
        // colon that is followed by another colon belongs to the name.
        std::size_t afterColon = at + 1;
        at = afterColon;
        std::u16string slot = readWord();
        std::size_t probe = at;
        while (probe < text.size() && (text[probe] == u' ' || text[probe] == u'\t'))
            ++probe;
        // For "border-colour:red;" the word red is followed by ';', so the cursor returns to just
        // after the first colon and red becomes the value; a slot word must follow the colon
        // directly, with no space.
        if (!slot.empty() && probe < text.size() && text[probe] == u':')
        {
            declaration.name += u':' + slot;
            at = probe + 1;
        }
        else
        {
            at = afterColon;
        }
        // The value, up to ";" or the rule's "}", with quotes and escapes resolved.
        std::u16string value;
        while (true)
        {
            if (at >= text.size())
                throw new Exception(std::u16string(StyleSheet::MalformedFile));
            char16_t character = text[at];
            // ';' ends the value and is consumed; '}' ends it but is left for ReadRule, so a
            // rule's last declaration may omit the ';'.
            if (character == u';')
            {
                ++at;
                break;
            }
            if (character == u'}')
                break;
            if (character == u'{')
                throw new Exception(std::u16string(StyleSheet::MalformedFile));
            // Outside quotes a backslash keeps the next character literally, even ';' or '}'.
            if (character == u'\\')
            {
                if (at + 1 >= text.size())
                    throw new Exception(std::u16string(StyleSheet::MalformedFile));
                value += text[at + 1];
                at += 2;
                continue;
            }
            // Quote marks are dropped and their contents kept, ';' and '}' included; an unclosed
            // quote is a malformed file.
            if (character == u'"' || character == u'\'')
            {
                ++at;
                while (true)
                {
                    if (at >= text.size())
                        throw new Exception(std::u16string(StyleSheet::MalformedFile));
                    if (text[at] == character)
                        break;
                    if (text[at] == u'\\' && at + 1 < text.size())
                        ++at;
                    value += text[at++];
                }
                ++at;
                continue;
            }
            value += character;
            ++at;
        }
        std::u16string_view rest = Trimmed(value);
        // Leading bracket settings: "[fade: 0.5]".
        while (!rest.empty() && rest.front() == u'[')
        {
            // A missing ']' or a setting without ':' is a syntax error; settings other than fade
            // are skipped, and a later fade replaces an earlier one.
            std::size_t close = rest.find(u']');
            if (close == std::u16string_view::npos)
                SyntaxError(start);
            std::u16string_view setting = rest.substr(1, close - 1);
            std::size_t colon = setting.find(u':');
            if (colon == std::u16string_view::npos)
                SyntaxError(start);
            if (Trimmed(setting.substr(0, colon)) == u"fade")
            {
                float seconds = Korvane::Strings::ParseFloat(Trimmed(setting.substr(colon + 1)));
                // Seconds become milliseconds: 0.5 gives 500. A non-finite number gives 0, and the
                // result is clamped to 0 through 3600000 before truncating to an integer.
                double milliseconds = std::isfinite(seconds) ? double(seconds) * 1000.0 : 0.0;
                declaration.fade = std::int32_t(std::fmax(0.0, std::fmin(milliseconds, 3600000.0)));
            }
            rest = Trimmed(rest.substr(close + 1));
        }
        declaration.value = std::u16string(rest);
        return declaration;
    }

    std::u16string_view text;
    std::size_t at = 0;
};

} // namespace

// Needs a byte order mark: FF FE reads little-endian pairs, FE FF big-endian; anything else, fewer
// than two bytes included, is not Unicode, and an odd byte count is malformed. The mark is
// skipped, so FF FE 41 00 decodes to "A".
std::u16string StyleSheet::Decode(const std::uint8_t* bytes, std::size_t size)
{
    bool little = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    bool big = size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (!little && !big)
        throw new Exception(std::u16string(NotUnicode));
    if (size % 2 != 0)
        throw new Exception(std::u16string(MalformedFile));
    std::u16string text;
    text.reserve(size / 2);
    for (std::size_t at = 2; at + 1 < size; at += 2)
        text.push_back(little ? char16_t(bytes[at] | bytes[at + 1] << 8)
                              : char16_t(bytes[at] << 8 | bytes[at + 1]));
    return text;
}

// Only open and read failures are wrapped as CannotCreate with the cause attached; decoding and
// parse errors pass through as thrown.
void StyleSheet::LoadFile(Korvane::Core::VirtualFileMan& files, std::u16string_view path)
{
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t size = 0;
    try
    {
        std::unique_ptr<Korvane::IO::IFile> file = files.Open(path, Korvane::IO::OpenFlags::Read);
        size = file->ReadAll(bytes);
    }
    catch (Exception* cause)
    {
        throw new Exception(std::u16string(CannotCreate), cause);
    }
    LoadText(Decode(bytes.get(), size));
}

void StyleSheet::LoadText(std::u16string_view text)
{
    std::vector<Rule> newRules;
    std::vector<std::u16string> newPaths;
    // Parsed into locals first: a parse error throws before anything is appended, so a failed load
    // leaves the sheet as it was.
    Parser(text).Run(newRules, newPaths);
    auto remember = [](std::vector<std::u16string>& list, const std::u16string& word)
    {
        if (std::find(list.begin(), list.end(), word) == list.end())
            list.push_back(word);
    };
    // Classes and adjectives in every compound but a selector's last must be carried by an
    // ancestor; each word is kept once, and AdjectiveReachesDescendants answers from the adjective
    // list.
    for (const Rule& rule : newRules)
        for (const Selector& selector : rule.selectors)
            for (std::size_t index = 0; index + 1 < selector.compounds.size(); ++index)
            {
                for (const std::u16string& adjective : selector.compounds[index].adjectives)
                    remember(ancestorAdjectives, adjective);
                for (const std::u16string& word : selector.compounds[index].classes)
                    remember(ancestorClasses, word);
            }
    // Appended after earlier loads, so in Collect a later sheet's declaration replaces an earlier
    // one of the same name.
    for (Rule& rule : newRules)
        rules.push_back(std::move(rule));
    for (std::u16string& path : newPaths)
        contentPaths.push_back(std::move(path));
}

bool StyleSheet::AdjectiveReachesDescendants(std::u16string_view adjective) const
{
    return std::find(ancestorAdjectives.begin(), ancestorAdjectives.end(), adjective) !=
           ancestorAdjectives.end();
}

// Every listed part must hold; a compound with none, as from "*", matches any surface, and two
// types in one compound both have to equal the surface's type.
bool StyleSheet::Matches(const Compound& compound, const Surfaces::Surface& surface)
{
    for (const std::u16string& type : compound.types)
        if (surface.TypeName() != type)
            return false;
    for (const std::u16string& name : compound.names)
        if (surface.GetName() != name)
            return false;
    for (const std::u16string& word : compound.classes)
        if (!surface.HasClassWord(word))
            return false;
    for (const std::u16string& adjective : compound.adjectives)
        if (!surface.HasAdjective(adjective))
            return false;
    return true;
}

// The last compound must match the surface itself; further compounds must match its ancestors in
// order, joined by their combinators.
bool StyleSheet::Matches(const Selector& selector, const Surfaces::Surface& surface)
{
    const std::size_t count = selector.compounds.size();
    if (count == 0 || !Matches(selector.compounds.back(), surface))
        return false;
    if (count == 1)
        return true;
    // The chain from the root down to the surface; possible[p]: the compounds so far can
    // end at chain position p. One pass per compound, so no selector backtracks.
    std::vector<const Surfaces::Surface*> chain;
    for (const Surfaces::Surface* at = &surface; at; at = at->GetParent())
        chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    const std::size_t depth = chain.size();
    std::vector<char> possible(depth), next(depth);
    // Example: "Window > Box Button" on the chain Root, Window, Box, Button: after Window possible
    // is [0,1,0,0]; DirectlyInside allows only the position right after a true one, giving
    // [0,0,1,0] for Box; Inside allows any later one, giving [0,0,0,1] for Button, a match. The
    // work is compounds times depth compound tests.
    for (std::size_t position = 0; position < depth; ++position)
        possible[position] = Matches(selector.compounds[0], *chain[position]);
    for (std::size_t index = 1; index < count; ++index)
    {
        bool direct = selector.combinators[index - 1] == Combinator::DirectlyInside;
        bool anyEarlier = false;
        for (std::size_t position = 0; position < depth; ++position)
        {
            bool reachable = direct ? (position > 0 && possible[position - 1]) : anyEarlier;
            next[position] = reachable && Matches(selector.compounds[index], *chain[position]);
            // anyEarlier is raised after the test, so Inside needs a strictly earlier position and
            // a surface is never its own ancestor.
            if (possible[position])
                anyEarlier = true;
        }
        possible.swap(next);
    }
    return possible[depth - 1];
}

// Rules are visited in load order. A rule applies directly when any selector matches the surface;
// otherwise it is inherited when one matches an ancestor reached by climbing while each ancestor
// passes rules on, stopping at the first that does not. A direct match wins over an inherited one.
std::vector<StyleSheet::Collected> StyleSheet::Collect(const Surfaces::Surface& surface) const
{
    std::vector<Collected> collected;
    // One entry per declaration name: a later declaration replaces the entry and its inherited
    // flag in place, keeping the order of first appearance. Entries point into rules, so they must
    // be used before the sheet changes.
    auto record = [&](const Declaration& declaration, bool inherited)
    {
        for (Collected& entry : collected)
            if (entry.declaration->name == declaration.name)
            {
                entry = {&declaration, inherited};
                return;
            }
        collected.push_back({&declaration, inherited});
    };
    auto anyMatches = [](const Rule& rule, const Surfaces::Surface& candidate)
    {
        for (const Selector& selector : rule.selectors)
            if (Matches(selector, candidate))
                return true;
        return false;
    };
    for (const Rule& rule : rules)
    {
        bool direct = anyMatches(rule, surface);
        bool inherited = false;
        if (!direct)
            for (const Surfaces::Surface* above = surface.GetParent();
                 above && above->PassesRulesOn(); above = above->GetParent())
                if (anyMatches(rule, *above))
                {
                    inherited = true;
                    break;
                }
        if (direct || inherited)
            for (const Declaration& declaration : rule.declarations)
                record(declaration, !direct);
    }
    return collected;
}

void StyleSheet::Apply(Surfaces::Surface& surface) const
{
    std::vector<Collected> collected = Collect(surface);
    if (collected.empty())
        return;
    // A fresh Transition with "Fade" in milliseconds is built for each call and freed after it; a
    // negative fade passes no transition.
    auto transitionOf =
        [](const Declaration& declaration) -> std::unique_ptr<Korvane::Collections::KeyValues>
    {
        if (declaration.fade < 0)
            return nullptr;
        auto transition = std::make_unique<Korvane::Collections::KeyValues>("Transition");
        transition->SetInt("Fade", declaration.fade);
        return transition;
    };
    // Every entry reaches the surface first, so a "background" or "border" declaration makes its
    // method before the second pass hands that method its own property names.
    for (const Collected& entry : collected)
    {
        auto transition = transitionOf(*entry.declaration);
        if (entry.inherited)
            surface.SetInheritedProperty(entry.declaration->name, entry.declaration->value,
                                         transition.get());
        else
            surface.SetProperty(entry.declaration->name, entry.declaration->value,
                                transition.get());
    }
    // Only direct declarations reach the methods; inherited ones stop at the surface.
    for (const Collected& entry : collected)
        if (!entry.inherited)
        {
            auto transition = transitionOf(*entry.declaration);
            surface.SetMethodProperty(entry.declaration->name, entry.declaration->value,
                                      transition.get());
        }
}

} // namespace Skein::Styles
