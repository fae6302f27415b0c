#pragma once
// Knows every font face the program may draw with, as described by the font
// description files of one folder, and hands faces out by family and style. Faces are
// opened with FreeType when first asked for.
//
// A description file is any ".xml" file of the folder whose root element is "Fonts":
//
//     <Fonts default="DejaVu Sans">
//         <Family name="DejaVu Sans">
//             <Face name="normal" file="DejaVuSans.ttf"/>
//             <Face name="bold" file="DejaVuSans-Bold.ttf" scale="1.0">
//                 <Face file="Fallback.ttf"/>   <!-- searched for missing characters -->
//             </Face>
//         </Family>
//     </Fonts>
//
// Folders are loaded at launch; faces may be asked for from any thread afterwards, and
// the manager's lock serialises the opening of faces on its one FreeType library.

#include "core/threading/CriticalSection.h"
#include "platform/text/SizedFont.h"

#include <memory>
#include <string_view>
#include <vector>

struct FT_LibraryRec_;

namespace Korvane::Collections
{
class KeyValues;
}

namespace Korvane::Core
{
class VirtualFileMan;
}

namespace Korvane::IO
{
class XmlNode;
}

namespace Korvane::Text
{

class FaceEntry;
class FontFace;

class FontManager
{
public:
    explicit FontManager(Core::VirtualFileMan& files);
    // Frees the entries (closing their faces) and closes the FreeType library.
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Starts FreeType and loads the folder named by "Default Folder", when there is one.
    void Initialise(Collections::KeyValues& settings);
    // Raises "Invalid path: \"folder\"" for a path that is no folder, and wraps any
    // failure of a file in "Errors loading Face data from path: «folder»".
    void LoadFolder(std::u16string_view folder);
    // Adds the faces of one description file (root element "Fonts") found in `folder`;
    // other roots are ignored.
    void ReadDescription(const IO::XmlNode& root, std::u16string_view folder);

    // The best face for the style words ("normal" or empty for none) in the family, or
    // the default face for an empty or unknown family; null when there is no default.
    // A face returned carries one reference for the caller, who releases it.
    FontFace* FindFace(std::u16string_view style, std::u16string_view family);
    std::unique_ptr<SizedFont> CreateSizedFont(FontSize size, const FontTransform& transform,
                                               FontFace& chain) const;

    const std::vector<std::unique_ptr<FaceEntry>>& GetEntries() const { return entries; }
    // Not counted: valid while the manager lives.
    FontFace* GetDefaultFace() const { return defaultFace; }

private:
    FaceEntry* FindEntry(std::u16string_view style, std::u16string_view family) const;
    void StartLibrary();

    Core::VirtualFileMan& files;
    FT_LibraryRec_* library = nullptr;
    std::vector<std::unique_ptr<FaceEntry>> entries;
    // Holds a reference of its own.
    FontFace* defaultFace = nullptr;
    Threads::CriticalSection lock;
};

} // namespace Korvane::Text
