// The texture and folder boxes of the Win32 dialog: what their dialogs are asked, what their
// answers do, and the keys that open them.
#include "Win32DialogTestSupport.h"
#include "ui/win32/FileNameBox.h"
#include "ui/win32/FolderBox.h"

#include <commdlg.h>
#include <filesystem>

namespace lumadeck {
namespace {

using namespace test;
using enum TOptionsControl;

// The open-file dialog reads its filter as pairs of null-ended strings, description then patterns,
// with one more null closing the list. So "A|*.a|B|*.b" has to become four strings and a closing
// null.
TEST(FileNameBoxFilter, BecomesTheOpenFileDialogsPairsOfTexts) {
    using namespace std::string_literals;
    // The s suffix keeps the nulls inside each expected text; a std::wstring made from a plain
    // literal would stop at the first one, and "Bilder" would lose all three of its trailing
    // nulls.
    const std::pair<const char*, std::wstring> cases[] = {
        {"Bilder|*.jpg;*.bmp", L"Bilder\0*.jpg;*.bmp\0\0"s},
        {"A|*.a|B|*.b", L"A\0*.a\0B\0*.b\0\0"s},
        {"Bilder", L"Bilder\0\0\0"s}, // a description without patterns gets an empty list
        {"", L"\0\0"s},
        {"Übersicht|*.jpg", L"\u00DCbersicht\0*.jpg\0\0"s},
    };
    // Comparing the strings with == covers their whole length, so a missing or surplus null at the
    // end fails too.
    for (const auto& [filter, expected] : cases)
        EXPECT_TRUE(TFileNameBox::DialogFilter(filter) == expected) << filter;
}

class BrowseBox : public ShownOptionsDialogTest {
protected:
    // The cast result is dereferenced without a check, so the control must really hold this type
    // of box, and Dialog must be alive while the reference is used.
    TFileNameBox& TextureBox() const { return *dynamic_cast<TFileNameBox*>(Dialog->Box(Texture)); }
    TFolderBox& FolderBox() const { return *dynamic_cast<TFolderBox*>(Dialog->Box(Folder)); }
};

TEST_F(BrowseBox, TheTextureDialogHasTheGermanTitleTheFilterAndATickedReadOnlyBox) {
    TFileNameBox& box = TextureBox();
    int asked = 0;
    // RunDialog takes the place of the system dialog, so nothing waits for a user. Its return
    // value is the answer: true accepts the file name in the structure, false is a cancel.
    box.RunDialog = [&](OPENFILENAMEW& dialog) {
        ++asked;
        EXPECT_STREQ(dialog.lpstrTitle, L"Bild suchen");
        // The explicit length of 20 reads past the inner nulls: 6 characters for "Bilder", 1 null,
        // 11 for the patterns and the 2 closing nulls.
        EXPECT_TRUE(std::wstring(dialog.lpstrFilter, 20) ==
                    std::wstring(L"Bilder\0*.jpg;*.bmp\0\0", 20));
        EXPECT_TRUE(dialog.Flags & OFN_READONLY);
        EXPECT_FALSE(dialog.Flags & OFN_HIDEREADONLY);
        EXPECT_TRUE(dialog.Flags & OFN_FILEMUSTEXIST);
        EXPECT_EQ(dialog.hwndOwner, Dialog->Handle());
        // The choice is written into the caller's buffer, which is also how the real dialog hands
        // back its result.
        wcscpy(dialog.lpstrFile, L"C:\\Texturen\\Stein.bmp");
        return true;
    };
    SendMessageW(box.Button(), BM_CLICK, 0, 0);
    PumpMessages(Dialog.get());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(box.Text(), "C:\\Texturen\\Stein.bmp");

    box.RunDialog = [&](OPENFILENAMEW&) { return false; };
    box.ButtonClick();
    EXPECT_EQ(box.Text(), "C:\\Texturen\\Stein.bmp"); // cancelled: kept
}

// The start folder and the preselected name both come from the box's text, and they depend on the
// folder being there.
TEST_F(BrowseBox, TheTextureDialogStartsInTheFolderOfTheBoxsFile) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "lumadeck-texture-test";
    std::filesystem::create_directories(folder);
    TFileNameBox& box = TextureBox();
    // The folder is created but Holz.jpg is not, so the first case also shows that the name is
    // preselected without the file existing.
    const std::string existing = folder.string() + "\\Holz.jpg";
    const std::pair<std::string, std::wstring> cases[] = {
        {existing, L"Holz.jpg"},
        {"C:\\gibt\\es\\nicht\\Holz.jpg", L""}, // a missing folder preselects nothing
        {"", L""},
    };
    for (const auto& [text, file] : cases) {
        box.SetText(text);
        box.RunDialog = [&](OPENFILENAMEW& dialog) {
            EXPECT_TRUE(std::wstring(dialog.lpstrFile) == file) << text;
            // The initial folder has to be set exactly when a name is preselected; in the other
            // two cases the pointer stays null.
            EXPECT_EQ(dialog.lpstrInitialDir != nullptr, !file.empty()) << text;
            return false;
        };
        box.ButtonClick();
    }
    // The checks in the loop don't end the test when they fail, so the temporary folder is removed
    // in that case as well.
    std::filesystem::remove_all(folder);
}

TEST_F(BrowseBox, F4AndAltDownInABoxOpenItsDialog) {
    TFileNameBox& box = TextureBox();
    // The texture box starts disabled because the dialog opens with a plain colour selected, and a
    // disabled window cannot take the focus the keys need.
    Dialog->SetEnabled(Texture, true, true);
    int asked = 0;
    box.RunDialog = [&](OPENFILENAMEW&) {
        ++asked;
        return false;
    };
    SetFocus(box.Edit());
    PressKey(*Dialog, box.Edit(), VK_F4);
    EXPECT_EQ(asked, 1);
    // Alt+Down arrives as a system key message. In 0x20000001, bit 29 says that Alt is held and
    // the low word is a repeat count of 1.
    PostMessageW(box.Edit(), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
    PumpMessages(Dialog.get());
    EXPECT_EQ(asked, 2);
    // A disabled box does not open it.
    Dialog->SetEnabled(Texture, false, true);
    // Sent straight to the edit, since a disabled window gets no keyboard input of its own. The
    // box itself has to refuse the key, and the count stays at 2.
    SendMessageW(box.Edit(), WM_KEYDOWN, VK_F4, 1);
    EXPECT_EQ(asked, 2);
}

TEST_F(BrowseBox, TheFolderDialogStartsAtTheBoxsFolderWhenItExists) {
    TFolderBox& box = FolderBox();
    // The current directory serves as a folder that exists wherever the tests run.
    const std::string here = std::filesystem::current_path().string();
    std::vector<TFolderDialogRequest> asked;
    box.RunDialog = [&](HWND owner, TFolderDialogRequest& request) {
        EXPECT_EQ(owner, Dialog->Handle());
        // The request is copied, so it can still be examined after the dialog call has returned.
        asked.push_back(request);
        return false;
    };
    // Each case ends in a cancel, so the folder shown in the first case must not be remembered as
    // the start for the empty box in the third.
    const std::pair<std::string, std::string> cases[] = {
        {here, here},
        {"C:\\gibt\\es\\nicht", ""}, // no longer there: nothing selected
        {"", ""},                    // empty, and no folder chosen yet
    };
    for (const auto& [text, selected] : cases) {
        box.SetText(text);
        box.ButtonClick();
        // Calling back() on an empty vector is undefined, so the test stops here if no dialog was
        // asked for.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().Selection, selected) << text;
        EXPECT_EQ(asked.back().Caption, "Ordner suchen");
        EXPECT_EQ(asked.back().Title, "Wählen Sie eine Ordner mit Bildern aus");
        EXPECT_EQ(box.Text(), text); // cancelled: kept
    }
}

TEST_F(BrowseBox, AChosenFolderBecomesTheTextAndTheStartOfAnEmptyBox) {
    TFolderBox& box = FolderBox();
    const std::string chosen = std::filesystem::temp_directory_path().string();
    // Selection carries data both ways: the start folder on entry and the chosen one on return.
    box.RunDialog = [&](HWND, TFolderDialogRequest& request) {
        request.Selection = chosen;
        return true;
    };
    SendMessageW(box.Button(), BM_CLICK, 0, 0);
    PumpMessages(Dialog.get());
    EXPECT_EQ(box.Text(), chosen);
    EXPECT_EQ(box.InitialDir(), chosen);
    EXPECT_EQ(GetFocus(), box.Edit());
    // The choice must also reach the values the dialog's rules read from the controls, not just
    // the text on the screen.
    EXPECT_EQ(Dialog->Rules().ControlValues().Folder, chosen);

    // With the text gone, the start folder can come only from the choice remembered above.
    box.SetText("");
    std::string started;
    box.RunDialog = [&](HWND, TFolderDialogRequest& request) {
        started = request.Selection;
        return false;
    };
    box.ButtonClick();
    EXPECT_EQ(started, chosen);
}

TEST_F(BrowseBox, TheFolderCanBeTyped) {
    TFolderBox& box = FolderBox();
    SetWindowTextW(box.Edit(), L"");
    SetFocus(box.Edit());
    // The characters wait in the queue and one pump delivers them in order, so the path goes
    // through the edit's own typing code rather than being set as a whole.
    for (wchar_t c : std::wstring(L"D:\\Fotos"))
        PostMessageW(box.Edit(), WM_CHAR, c, 1);
    PumpMessages(Dialog.get());
    EXPECT_EQ(Dialog->ControlText(Folder), "D:\\Fotos");
}

} // namespace
} // namespace lumadeck
