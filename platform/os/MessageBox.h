#pragma once
// Message boxes: the fatal-error reports of the program. A box is shown with SDL's
// simple message box and waits for the user; its caption and text also go to standard
// error, so a report is never lost on a machine without a display (where no box can be
// shown) or in a log of an unattended run.
//
// While a MessageBoxRecorder exists, boxes are recorded by it instead of being shown or
// printed, so tests can assert the exact texts of the error paths.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::OS
{

class Window;

inline constexpr std::uint32_t MB_OK = 0x00000000;
inline constexpr std::uint32_t MB_ICONERROR = 0x00000010;
inline constexpr std::uint32_t MB_ICONWARNING = 0x00000030;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x00000040;
inline constexpr std::int32_t IDOK = 1;

// Shows the box (owned by `owner`, may be null) and returns the button pressed (IDOK).
std::int32_t ShowMessageBox(Window* owner, std::u16string_view text, std::u16string_view caption,
                            std::uint32_t flags = MB_OK);

class MessageBoxRecorder
{
public:
    struct Box
    {
        std::u16string caption;
        std::u16string text;
        std::uint32_t flags;
    };

    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<Box> Boxes() const;

private:
    friend std::int32_t ShowMessageBox(Window*, std::u16string_view, std::u16string_view, std::uint32_t);
    void Record(Box box);

    mutable std::mutex lock;
    std::vector<Box> boxes;
    MessageBoxRecorder* previous;
};

} // namespace Korvane::OS
