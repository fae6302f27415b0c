/*
 * Builds, on top of the graphics fixture, a resource manager whose files live in a fresh temporary
 * folder that becomes the working folder. The relative paths that tests write with WriteFile,
 * WriteXml and WritePng are therefore the same paths the manager is asked to load. SetUp creates
 * the folder, then the virtual file manager, then the manager over it, and pumps frames until the
 * default resources have loaded. Tests then request resources and drive loading themselves through
 * Frame, Frames or LoadedOrFailed. TearDown runs in reverse: it waits for every resource to be
 * released, deinitialises and destroys the manager before the file manager, restores the old
 * working folder and deletes the scratch folder.
 */
#pragma once
// A resource manager over a scratch folder of the host, with a real window and device:
// files written by a test are what the resources load. Update and the task manager are
// pumped by the test itself, one frame at a time.

#include "io/VirtualFileMan.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "toolbox/entities/base/resources/IResource.h"
#include "toolbox/entities/base/resources/ResourceMan.h"

#include <FreeImage.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace Korvane::Tests
{

class ResourceManTest : public Graphical::Testing::GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        previous = std::filesystem::current_path();
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder; it returns null on
        // failure, which ends SetUp before the working folder is changed.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvelle-res-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        std::filesystem::current_path(scratch);
        files = std::make_unique<Core::VirtualFileMan>();
        // CreateManager is virtual so a derived fixture can supply another manager; it runs after
        // files exists because the default manager is built over *files.
        resources = CreateManager();
        resources->Initialise();
        ASSERT_TRUE(Frames([&] { return resources->AreDefaultsLoaded(); }));
    }

    void TearDown() override
    {
        if (resources)
        {
            // Guarded because a failed SetUp can leave no manager; pumping frames gives released
            // resources the chance to leave before emptiness is judged.
            EXPECT_TRUE(Frames([&] { return resources->IsEmpty(); })) << "a test kept a resource";
            resources->Deinitialise();
            resources.reset();
        }
        Settle();
        // The file manager goes only after the manager that was built over it.
        files.reset();
        // The old folder is restored before remove_all, and the error_code overload keeps a failed
        // delete from throwing out of TearDown.
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        GraphicsFixture::TearDown();
    }

    virtual std::unique_ptr<Toolbox::Entities::Base::ResourceMan> CreateManager()
    {
        return std::make_unique<Toolbox::Entities::Base::ResourceMan>(*files);
    }

    // One frame: the manager's Update, then every queued step to its end.
    void Frame()
    {
        resources->Update();
        Settle();
    }

    // Frames until `condition` holds (at most 50).
    bool Frames(const std::function<bool()>& condition)
    {
        // The condition is checked before each frame, so one that already holds costs no frame;
        // after 50 frames it is checked a 51st time.
        for (int frame = 0; frame < 50; ++frame)
        {
            if (condition())
                return true;
            Frame();
        }
        return condition();
    }

    bool LoadedOrFailed(Toolbox::Entities::Base::IResource* resource)
    {
        // True once the resource settles either way; callers then check IsLoaded or HasFailed
        // themselves.
        return Frames([&] { return resource->IsLoaded() || resource->HasFailed(); });
    }

    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::path target(path);
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path());
        // trunc replaces a file rewritten within one test, and binary keeps the bytes unchanged.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    static void WriteXml(const std::string& path, const std::string& text)
    {
        WriteFile(path, "<?xml version=\"1.0\"?>\n" + text);
    }

    // A PNG of width × height; texel (x, y) = `colour(x, y)` as 0xAARRGGBB (32 bits), or
    // its low byte as grey (8 bits).
    static void WritePng(const std::string& path, unsigned width, unsigned height, unsigned bits,
                         const std::function<std::uint32_t(unsigned, unsigned)>& colour)
    {
        std::filesystem::path target(path);
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path());
        FIBITMAP* image = FreeImage_Allocate(int(width), int(height), int(bits));
        if (bits == 8)
        {
            // An 8-bit bitmap is palettised; a grey ramp makes index i read back as grey i.
            RGBQUAD* palette = FreeImage_GetPalette(image);
            for (int index = 0; index < 256; ++index)
                palette[index].rgbRed = palette[index].rgbGreen = palette[index].rgbBlue = BYTE(index);
        }
        for (unsigned y = 0; y < height; ++y)
        {
            // FreeImage stores scanlines bottom-up, so the test's top row y = 0 is scanline height
            // - 1; with height 2, y = 0 goes to scanline 1.
            BYTE* row = FreeImage_GetScanLine(image, int(height - 1 - y));
            for (unsigned x = 0; x < width; ++x)
            {
                std::uint32_t value = colour(x, y);
                if (bits == 8)
                {
                    row[x] = BYTE(value);
                    continue;
                }
                BYTE* texel = row + x * 4;
                // Channel offsets come from FreeImage's FI_RGBA_ constants, which follow the
                // platform's byte order; 0xFF804020 gives red 0x80, green 0x40, blue 0x20 and
                // alpha 0xFF.
                texel[FI_RGBA_RED] = BYTE(value >> 16);
                texel[FI_RGBA_GREEN] = BYTE(value >> 8);
                texel[FI_RGBA_BLUE] = BYTE(value);
                texel[FI_RGBA_ALPHA] = BYTE(value >> 24);
            }
        }
        // A non-fatal check, so the bitmap is still unloaded when saving fails.
        EXPECT_TRUE(FreeImage_Save(FIF_PNG, image, path.c_str(), 0));
        FreeImage_Unload(image);
    }

    static std::string Message(Debug::Exception* error)
    {
        return error ? Strings::ToUtf8(error->GetMessage()) : "(no error)";
    }

    std::filesystem::path previous;
    std::filesystem::path scratch;
    std::unique_ptr<Core::VirtualFileMan> files;
    std::unique_ptr<Toolbox::Entities::Base::ResourceMan> resources;
};

} // namespace Korvane::Tests
