/*
 * Keeps the design of the dialog in one constant table and answers questions about it by
 * enumerator, by name, by tab position and by radio pair. LayoutOf indexes the table, so a row has
 * to stand at the position of its enumerator, while the name search and the tab order scan the
 * rows and hand back each row's Id. A new enumerator therefore needs its row at the same place,
 * with a name, because the search reads the Name of the rows it passes. Positions count from the
 * parent panel's corner and tab numbers start again at 0 in each panel, so neither means anything
 * without Parent.
 */
#include "ui/OptionsLayout.h"

#include <algorithm>

namespace lumadeck {

using enum TOptionsControl;
using K = TControlKind;

// clang-format off
const std::array<TControlLayout, OptionsControlCount> OptionsLayout{{
    // Id            Name            Kind              Parent       Left Top  W    H    Tab Caption  Flags
    {Options,      "Options",      K::Panel,         Options,     0,   0,   400, 460, -1, nullptr, cfNone},
    {FolderText,   "FolderText",   K::Label,         Options,     10,  10,  380, 35,  -1,
     "Select a folder with images, e.g. your CD drive. Lumadeck will display all jpeg images, "
     "bitmaps and metafiles from this folder and any subfolders.", cfWordWrap},
    {FolderPanel,  "FolderPanel",  K::Panel,         Options,     10,  45,  380, 212, 0,  nullptr, cfNone},
    {ModeText1,    "ModeText1",    K::Label,         Options,     10,  257, 380, 35,  -1,
     "Select how the pictures should be displayed. The stack mode places the pictures randomly "
     "on the screen, while the album mode makes a nice table.", cfWordWrap},
    {ModePanel,    "ModePanel",    K::Panel,         Options,     10,  292, 380, 130, 1,  nullptr, cfNone},
    {ButtonPanel,  "ButtonPanel",  K::Panel,         Options,     10,  422, 380, 28,  2,  nullptr, cfNone},

    {FolderLabel,  "FolderLabel",  K::Label,         FolderPanel, 0,   4,   100, 13,  -1, "Folder", cfBold},
    {Folder,       "Folder",       K::FolderEdit,    FolderPanel, 100, 0,   280, 21,  0,  nullptr, cfNone},
    {UseTexture,   "UseTexture",   K::RadioButton,   FolderPanel, 0,   32,  100, 17,  4,  "Texture", cfRunsCheckEnabled},
    {Texture,      "Texture",      K::FilenameEdit,  FolderPanel, 100, 30,  280, 21,  3,  nullptr, cfNone},
    {UseColor,     "UseColor",     K::RadioButton,   FolderPanel, 0,   63,  100, 17,  5,  "Color", cfRunsCheckEnabled},
    {Color,        "Color",        K::ColorButton,   FolderPanel, 100, 60,  50,  22,  6,  "Background color", cfNone},
    {UseFrame,     "UseFrame",     K::CheckBox,      FolderPanel, 0,   92,  100, 17,  7,  "Frame", cfRunsCheckEnabled},
    {WidthText,    "WidthText",    K::Label,         FolderPanel, 100, 94,  40,  13,  -1, "Width", cfNone},
    {FrameWidth,   "FrameWidth",   K::SpinEdit,      FolderPanel, 150, 90,  50,  21,  8,  nullptr, cfNone},
    {PixelsText1,  "PixelsText1",  K::Label,         FolderPanel, 210, 94,  50,  13,  -1, "pixels", cfNone},
    {ColorText,    "ColorText",    K::Label,         FolderPanel, 270, 94,  50,  13,  -1, "Color", cfNone},
    {FrameColor,   "FrameColor",   K::ColorButton,   FolderPanel, 330, 89,  50,  22,  9,  "Frame Color", cfNone},
    {UseShadow,    "UseShadow",    K::CheckBox,      FolderPanel, 0,   122, 100, 17,  10, "Shadow", cfRunsCheckEnabled},
    {SizeText,     "SizeText",     K::Label,         FolderPanel, 100, 124, 40,  13,  -1, "Size", cfNone},
    {Shadow,       "Shadow",       K::SpinEdit,      FolderPanel, 150, 120, 50,  21,  11, nullptr, cfNone},
    {PixelsText2,  "PixelsText2",  K::Label,         FolderPanel, 210, 124, 50,  13,  -1, "pixels", cfNone},
    {DisplayText,  "DisplayText",  K::Label,         FolderPanel, 0,   154, 150, 13,  -1, "Display next pictures after", cfNone},
    {Seconds,      "Seconds",      K::SpinEdit,      FolderPanel, 150, 150, 50,  21,  2,  nullptr, cfNone},
    {SecondsText,  "SecondsText",  K::Label,         FolderPanel, 210, 154, 135, 13,  -1, "seconds", cfNone},
    {RandomOrder,  "RandomOrder",  K::CheckBox,      FolderPanel, 0,   184, 150, 13,  1,  "Display in random order", cfNone},
    {FadeIn,       "FadeIn",       K::CheckBox,      FolderPanel, 150, 184, 100, 13,  12, "Fade in", cfNone},
    {FadeOut,      "FadeOut",      K::CheckBox,      FolderPanel, 270, 184, 100, 13,  13, "Fade out", cfNone},

    {ModeText2,    "ModeText2",    K::Label,         ModePanel,   0,   6,   50,  13,  -1, "Mode", cfBold},
    {Stack,        "Stack",        K::RadioButton,   ModePanel,   30,  24,  50,  17,  0,  "Stack", cfRunsCheckEnabled},
    {UseSize,      "UseSize",      K::CheckBox,      ModePanel,   100, 9,   150, 13,  2,  "Scale all pictures to", cfRunsCheckEnabled},
    {Size,         "Size",         K::SpinEdit,      ModePanel,   270, 5,   50,  21,  5,  nullptr, cfNone},
    {PixelsText3,  "PixelsText3",  K::Label,         ModePanel,   330, 9,   50,  13,  -1, "pixels", cfNone},
    {UseClear,     "UseClear",     K::CheckBox,      ModePanel,   100, 39,  150, 13,  3,  "Clear screen after", cfRunsCheckEnabled},
    {Clear,        "Clear",        K::SpinEdit,      ModePanel,   270, 35,  50,  21,  4,  nullptr, cfNone},
    {PicturesText, "PicturesText", K::Label,         ModePanel,   330, 39,  50,  13,  -1, "pictures", cfNone},
    {GridText,     "GridText",     K::Label,         ModePanel,   100, 74,  50,  13,  -1, "With", cfNone},
    {Rows,         "Rows",         K::SpinEdit,      ModePanel,   150, 70,  50,  21,  6,  nullptr, cfNone},
    {RowsText,     "RowsText",     K::Label,         ModePanel,   210, 74,  50,  13,  -1, "rows", cfNone},
    {Columns,      "Columns",      K::SpinEdit,      ModePanel,   270, 70,  50,  21,  7,  nullptr, cfNone},
    {ColumnsText,  "ColumnsText",  K::Label,         ModePanel,   330, 74,  50,  13,  -1, "columns", cfNone},
    {Album,        "Album",        K::RadioButton,   ModePanel,   30,  89,  100, 17,  1,  "Album", cfRunsCheckEnabled},
    {RandomPos,    "RandomPos",    K::CheckBox,      ModePanel,   100, 104, 334, 13,  8,  "Choose next position randomly", cfNone},

    {Info,         "Info",         K::Button,        ButtonPanel, 0,   3,   75,  25,  0,  "&Info", cfNone},
    {Help,         "Help",         K::Button,        ButtonPanel, 80,  3,   75,  25,  1,  "&Help", cfNone},
    {OK,           "OK",           K::Button,        ButtonPanel, 225, 3,   75,  25,  2,  "OK", cfDefault},
    {Cancel,       "Cancel",       K::Button,        ButtonPanel, 305, 3,   75,  25,  3,  "Abbrechen", cfCancel},
}};
// clang-format on

// The table is indexed by the enumeration (a test holds the rows in that order).
const TControlLayout& LayoutOf(TOptionsControl control) {
    // The enumerator's number is the row index: Folder is the eighth enumerator, so it reads row
    // 7. The array's operator[] does not check the index, so a number cast to TOptionsControl must
    // be below OptionsControlCount.
    return OptionsLayout[static_cast<std::size_t>(control)];
}

// Compares whole names with upper and lower case distinct, so "Folder" finds the edit box and not
// FolderLabel, while "folder" finds nothing. The first match ends the scan, which is why names
// must be unique in the table.
std::optional<TOptionsControl> FindOptionsControl(std::string_view name) {
    for (const TControlLayout& row : OptionsLayout)
        if (name == row.Name) return row.Id;
    return std::nullopt;
}

// Works in two levels because a tab number counts only within its panel: Folder, Stack and Info
// all have 0, so one sort over the whole table would mix the three panels. The panels themselves
// do not appear in the result.
std::vector<TOptionsControl> OptionsTabOrder() {
    static_assert(OptionsLayout.size() == OptionsControlCount);
    std::vector<TOptionsControl> order;
    // Panels of the form by their own tab position, then each panel's controls by theirs.
    std::vector<const TControlLayout*> panels;
    // Three conditions are needed here. The labels at the top level share the parent but are not
    // panels, and the Options row is a panel that names itself as its parent; its tab position of
    // -1 keeps it out. FolderPanel (0), ModePanel (1) and ButtonPanel (2) remain.
    for (const TControlLayout& row : OptionsLayout)
        if (row.Parent == Options && row.Kind == K::Panel && row.Tab >= 0) panels.push_back(&row);
    // The projection sorts the pointers by the Tab of the row they point to. Rows with equal tab
    // numbers would keep their table order, so the result is the same on every run.
    std::ranges::stable_sort(panels, {}, &TControlLayout::Tab);
    for (const TControlLayout* panel : panels) {
        std::vector<const TControlLayout*> children;
        // Labels drop out by their tab position of -1. The pointers lead into the constant table,
        // so they stay valid while the local vectors grow and are sorted.
        for (const TControlLayout& row : OptionsLayout)
            if (row.Parent == panel->Id && row.Id != Options && row.Tab >= 0)
                children.push_back(&row);
        // The table lists controls by their place on the form, not by tab position. In the folder
        // panel the rows come as Folder 0, UseTexture 4, Texture 3 and later Seconds 2,
        // RandomOrder 1; sorted they begin Folder, RandomOrder, Seconds, Texture, UseTexture.
        std::ranges::stable_sort(children, {}, &TControlLayout::Tab);
        for (const TControlLayout* child : children)
            order.push_back(child->Id);
    }
    return order;
}

// The pairs are written in both directions, so asking for the partner of a partner gives the first
// button back. Code that sets one button alone through a TOptionsView needs this to find the other
// one to uncheck. A further radio pair needs two more cases here, as its Kind in the table is not
// looked at.
std::optional<TOptionsControl> RadioPartner(TOptionsControl control) {
    switch (control) {
    case UseTexture:
        return UseColor;
    case UseColor:
        return UseTexture;
    case Stack:
        return Album;
    case Album:
        return Stack;
    default:
        // Check boxes end here as well, UseFrame for example: they switch on their own and have no
        // partner to uncheck.
        return std::nullopt;
    }
}

} // namespace lumadeck
