#pragma once
// The options dialog as designed: every control with its kind, its panel, its position and size
// in pixels, its place in the tab order and its initial (English) caption. The toolkit's form
// builds itself from this table, so every platform's dialog has the same layout.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumadeck {

// Every control of the options panel, in the order of the layout table.
enum class TOptionsControl : std::uint8_t {
    Options, // the panel itself
    FolderText,
    FolderPanel,
    ModeText1,
    ModePanel,
    ButtonPanel,
    // FolderPanel
    FolderLabel,
    Folder,
    UseTexture,
    Texture,
    UseColor,
    Color,
    UseFrame,
    WidthText,
    FrameWidth,
    PixelsText1,
    ColorText,
    FrameColor,
    UseShadow,
    SizeText,
    Shadow,
    PixelsText2,
    DisplayText,
    Seconds,
    SecondsText,
    RandomOrder,
    FadeIn,
    FadeOut,
    // ModePanel
    ModeText2,
    Stack,
    UseSize,
    Size,
    PixelsText3,
    UseClear,
    Clear,
    PicturesText,
    GridText,
    Rows,
    RowsText,
    Columns,
    ColumnsText,
    Album,
    RandomPos,
    // ButtonPanel
    Info,
    Help,
    OK,
    Cancel,
};

enum class TControlKind : std::uint8_t {
    Panel,
    Label,
    CheckBox,
    RadioButton,
    SpinEdit,     // a box for whole numbers with up and down buttons
    FilenameEdit, // a text box with a button that opens the open-file dialog
    FolderEdit,   // a text box with a button that opens the browse-for-folder dialog
    ColorButton,  // a button showing its colour, dropping down the palette
    Button,
};

// Flags of a control in the layout table.
enum TControlFlag : unsigned {
    cfNone = 0,
    cfBold = 1,              // label in the bold face of the form's font
    cfWordWrap = 2,          // label text wraps at the label's width
    cfDefault = 4,           // the button Enter presses
    cfCancel = 8,            // the button Escape presses
    cfRunsCheckEnabled = 16, // a click (or a change by loading) runs CheckEnabled
};

struct TControlLayout {
    TOptionsControl Id;
    const char* Name; // the control's name, as the settings and caption tables use it
    TControlKind Kind;
    TOptionsControl Parent;       // the panel it sits in (Options for the top-level ones)
    int Left, Top, Width, Height; // pixels, relative to the parent panel
    int Tab;                      // place in the tab order within its panel; -1 for none
    const char* Caption;          // the initial English caption (UTF-8); nullptr for none
    unsigned Flags;               // TControlFlag
};

// The form and its panel: client area, and the panel's border around the stacked controls.
inline constexpr int OptionsFormWidth = 400;
inline constexpr int OptionsFormHeight = 460;
inline constexpr int OptionsBorderWidth = 10;
// The form's font: Tahoma with a character height of 11 pixels.
inline constexpr const char* OptionsFontFace = "Tahoma";
inline constexpr int OptionsFontPixels = 11;
// The form's initial caption; the German one replaces it when the form is shown.
inline constexpr const char* OptionsInitialCaption = "Lumadeck Options";
// The texture box's initial file filter ("description|pattern;pattern").
inline constexpr const char* TextureInitialFilter = "Images|*.jpg;*.bmp";
// The folder box's initial browse dialog caption and instruction text.
inline constexpr const char* FolderInitialCaption = "Browse for folder";
inline constexpr const char* FolderInitialTitle = "Select a folder with images";

inline constexpr std::size_t OptionsControlCount =
    static_cast<std::size_t>(TOptionsControl::Cancel) + 1;

// Every control, in TOptionsControl order.
extern const std::array<TControlLayout, OptionsControlCount> OptionsLayout;

const TControlLayout& LayoutOf(TOptionsControl control);
// The control of that name, or nothing.
std::optional<TOptionsControl> FindOptionsControl(std::string_view name);

// The controls the keyboard's Tab visits, in order: the folder panel, the mode panel and the
// buttons, each by its own tab positions.
std::vector<TOptionsControl> OptionsTabOrder();

// The two radio pairs: checking one button unchecks the other. Nothing for other controls.
std::optional<TOptionsControl> RadioPartner(TOptionsControl control);

} // namespace lumadeck
