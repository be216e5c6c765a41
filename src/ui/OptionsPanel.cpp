/*
 * Builds the options form out of Qt widgets and carries the settings between those widgets and the
 * store. The object name given to each widget is the link: VisitSettings goes through the setting
 * rows, Control finds the widget by the row's control name, and the type of the value decides
 * which widget class is read or written. The constructor creates and connects everything and
 * leaves the panels hidden with the defaults in them; FormShow then sets the captions, loads the
 * stored values and shows the panels. A changed switch leads to CheckEnabled, and OK stores the
 * values before it calls CloseForm, while Cancel only calls CloseForm.
 */
#include "ui/OptionsPanel.h"

#include "settings/Registry.h"
#include "ui/ColorButton.h"
#include "ui/FilenameEdit.h"
#include "ui/FolderEdit.h"
#include "ui/SpinEdit.h"
#include "ui/StringsD.h"
#include "ui/UiUtils.h"
#include "util/Random.h"
#include "util/StrUtilsEx.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <type_traits>

namespace lumadeck {

namespace {

// The form is 400 pixels wide, so a border of 10 on both sides leaves 380 for the panels and the
// long labels.
constexpr int BorderWidth = 10;
constexpr int InnerWidth = 380;

// Loading and saving find a widget by the object name set here, so for a control with a setting it
// must equal the control name in the settings table. The widget comes back with its own type, so
// creating and placing fit in one expression.
template <class W> W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Labels keep their size and draw their text from the top left corner.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top, int width,
                  int height, bool bold = false, bool wrap = false) {
    auto* label =
        Place(new QLabel(QString::fromUtf8(text), parent), name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(wrap);
    if (bold) {
        // Only the weight is set on this font, so Qt takes family and size from the parent, and
        // the bold label follows the font set on the whole panel.
        QFont font;
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* text, int left, int top,
                        int width, int height) {
    return Place(new QCheckBox(QString::fromUtf8(text), parent), name, left, top, width, height);
}

// Qt makes radio buttons with the same parent exclude each other. The parent passed here therefore
// forms the pairs: UseTexture with UseColor in FolderPanel, Stack with Album in ModePanel. Moving
// one button to another panel would break its pair.
QRadioButton* MakeRadio(QWidget* parent, const char* name, const char* text, int left, int top,
                        int width, int height) {
    return Place(new QRadioButton(QString::fromUtf8(text), parent), name, left, top, width, height);
}

TSpinEdit* MakeSpin(QWidget* parent, const char* name, int left, int top, int width, int height) {
    // The range comes from the settings table, so the box and the stored value agree.
    auto* spin = Place(new TSpinEdit(parent), name, left, top, width, height);
    // The name serves as the key of the settings table too. Without a row of that name, or with a
    // row that has no range, the box keeps the range it was constructed with.
    if (const TSettingRow* row = FindSetting(name); row && row->HasRange)
        spin->SetRange(row->Min, row->Max);
    return spin;
}

TColorButton* MakeColorButton(QWidget* parent, const char* name, const char* caption, int left,
                              int top, int width, int height) {
    auto* button = Place(new TColorButton(parent), name, left, top, width, height);
    button->SetCaption(QString::fromUtf8(caption));
    return button;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int left, int top,
                        int width, int height) {
    auto* button =
        Place(new QPushButton(QString::fromUtf8(text), parent), name, left, top, width, height);
    // A focused button answers Enter itself; otherwise Enter goes to OK.
    button->setAutoDefault(true);
    return button;
}

// Left edge and width are the same for the three panels, so callers give only the vertical place.
QWidget* MakePanel(QWidget* parent, const char* name, int top, int height) {
    return Place(new QWidget(parent), name, BorderWidth, top, InnerWidth, height);
}

// Checks or unchecks a switch. Unchecking works for a radio button too, so a radio pair can be
// left with neither button checked, as stored.
void SetSwitch(QAbstractButton* button, bool on) {
    // A button already in the wanted state is left alone, so no toggled signal goes out for it.
    if (button->isChecked() == on) return;
    // Qt refuses to uncheck the checked button of an exclusive group. Lifting the exclusivity for
    // this one call gets round that, and it must come back afterwards or later clicks could leave
    // both buttons checked. Check boxes are not exclusive by default and take the other branch.
    if (!on && button->autoExclusive()) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    } else {
        // When a radio button is checked here, Qt unchecks its partner by itself, and both buttons
        // emit toggled.
        button->setChecked(on);
    }
}

} // namespace

// The order matters: widgets first, then tab order and signals, then the defaults, because
// CheckEnabled uses the widget pointers without testing them and a default put into a switch can
// already call it.
TOptionsPanel::TOptionsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Options"));
    setGeometry(0, 0, 400, 460);
    setFixedSize(400, 460);
    setFont(FormFont());
    // Panels and labels have the button-face colour; the form's black shows only around them.
    QPalette face = palette();
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(face);
    // A child widget does not paint its own background unless told to, so without this the palette
    // colour set above would not cover the form behind the panel.
    setAutoFillBackground(true);

    FolderText = MakeLabel(this, "FolderText",
                           "Select a folder with images, e.g. your CD drive. Lumadeck will display "
                           "all jpeg images, bitmaps and metafiles from this folder and any "
                           "subfolders.",
                           BorderWidth, 10, InnerWidth, 35, false, true);
    // The blocks stack without gaps: 45 + 212 = 257 is the top of ModeText1, 257 + 35 = 292 that
    // of ModePanel, 292 + 130 = 422 that of ButtonPanel, and 422 + 28 = 450 leaves the border of
    // 10 at the bottom. A change to one height moves everything below it.
    FolderPanel = MakePanel(this, "FolderPanel", 45, 212);
    ModeText1 =
        MakeLabel(this, "ModeText1",
                  "Select how the pictures should be displayed. The stack mode places the "
                  "pictures randomly on the screen, while the album mode makes a nice table.",
                  BorderWidth, 257, InnerWidth, 35, false, true);
    ModePanel = MakePanel(this, "ModePanel", 292, 130);
    ButtonPanel = MakePanel(this, "ButtonPanel", 422, 28);

    // Coordinates from here on count from the panel in p. Folder at 100, 0 in FolderPanel, which
    // sits at 10, 45, appears at 110, 45 of the whole form.
    QWidget* p = FolderPanel;
    FolderLabel = MakeLabel(p, "FolderLabel", "Folder", 0, 4, 100, 13, true);
    Folder = Place(new TFolderEdit(p), "Folder", 100, 0, 280, 21);
    Folder->SetCaption(QStringLiteral("Browse for folder"));
    Folder->SetTitle(QStringLiteral("Select a folder with images"));
    // Typing a folder is allowed: a keyboard user can choose one without the browser.
    Folder->SetDirectInput(true);
    UseTexture = MakeRadio(p, "UseTexture", "Texture", 0, 32, 100, 17);
    Texture = Place(new TFilenameEdit(p), "Texture", 100, 30, 280, 21);
    Texture->SetFilter(QStringLiteral("Images|*.jpg;*.bmp"));
    UseColor = MakeRadio(p, "UseColor", "Color", 0, 63, 100, 17);
    Color = MakeColorButton(p, "Color", "Background color", 100, 60, 50, 22);
    UseFrame = MakeCheckBox(p, "UseFrame", "Frame", 0, 92, 100, 17);
    WidthText = MakeLabel(p, "WidthText", "Width", 100, 94, 40, 13);
    FrameWidth = MakeSpin(p, "FrameWidth", 150, 90, 50, 21);
    PixelsText1 = MakeLabel(p, "PixelsText1", "pixels", 210, 94, 50, 13);
    ColorText = MakeLabel(p, "ColorText", "Color", 270, 94, 50, 13);
    FrameColor = MakeColorButton(p, "FrameColor", "Frame Color", 330, 89, 50, 22);
    UseShadow = MakeCheckBox(p, "UseShadow", "Shadow", 0, 122, 100, 17);
    SizeText = MakeLabel(p, "SizeText", "Size", 100, 124, 40, 13);
    Shadow = MakeSpin(p, "Shadow", 150, 120, 50, 21);
    PixelsText2 = MakeLabel(p, "PixelsText2", "pixels", 210, 124, 50, 13);
    DisplayText = MakeLabel(p, "DisplayText", "Display next pictures after", 0, 154, 150, 13);
    Seconds = MakeSpin(p, "Seconds", 150, 150, 50, 21);
    SecondsText = MakeLabel(p, "SecondsText", "seconds", 210, 154, 135, 13);
    RandomOrder = MakeCheckBox(p, "RandomOrder", "Display in random order", 0, 184, 150, 13);
    FadeIn = MakeCheckBox(p, "FadeIn", "Fade in", 150, 184, 100, 13);
    FadeOut = MakeCheckBox(p, "FadeOut", "Fade out", 270, 184, 100, 13);

    p = ModePanel;
    ModeText2 = MakeLabel(p, "ModeText2", "Mode", 0, 6, 50, 13, true);
    Stack = MakeRadio(p, "Stack", "Stack", 30, 24, 50, 17);
    UseSize = MakeCheckBox(p, "UseSize", "Scale all pictures to", 100, 9, 150, 13);
    Size = MakeSpin(p, "Size", 270, 5, 50, 21);
    Size->SetIncrement(10);
    PixelsText3 = MakeLabel(p, "PixelsText3", "pixels", 330, 9, 50, 13);
    UseClear = MakeCheckBox(p, "UseClear", "Clear screen after", 100, 39, 150, 13);
    Clear = MakeSpin(p, "Clear", 270, 35, 50, 21);
    PicturesText = MakeLabel(p, "PicturesText", "pictures", 330, 39, 50, 13);
    GridText = MakeLabel(p, "GridText", "With", 100, 74, 50, 13);
    Rows = MakeSpin(p, "Rows", 150, 70, 50, 21);
    RowsText = MakeLabel(p, "RowsText", "rows", 210, 74, 50, 13);
    Columns = MakeSpin(p, "Columns", 270, 70, 50, 21);
    ColumnsText = MakeLabel(p, "ColumnsText", "columns", 330, 74, 50, 13);
    Album = MakeRadio(p, "Album", "Album", 30, 89, 100, 17);
    RandomPos = MakeCheckBox(p, "RandomPos", "Choose next position randomly", 100, 104, 334, 13);

    p = ButtonPanel;
    Info = MakeButton(p, "Info", "&Info", 0, 3, 75, 25);
    Help = MakeButton(p, "Help", "&Help", 80, 3, 75, 25);
    OK = MakeButton(p, "OK", "OK", 225, 3, 75, 25);
    Cancel = MakeButton(p, "Cancel", "Abbrechen", 305, 3, 75, 25);
    OK->setDefault(true);

    // Tab order: the folder panel, the mode panel and the buttons, each by its own order.
    const QList<QWidget*> order{Folder, RandomOrder, Seconds,    Texture,    UseTexture, UseColor,
                                Color,  UseFrame,    FrameWidth, FrameColor, UseShadow,  Shadow,
                                FadeIn, FadeOut,     Stack,      Album,      UseSize,    UseClear,
                                Clear,  Size,        Rows,       Columns,    RandomPos,  Info,
                                Help,   OK,          Cancel};
    // Each call places the second widget directly after the first, so the chain has to be built
    // from front to back. The 27 widgets take 26 calls.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    // A switch that changes, by a click or by loading, brings the enabled states up to date.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             UseTexture, UseColor, UseFrame, UseShadow, Stack, Album, UseSize, UseClear})
        connect(button, &QAbstractButton::toggled, this, [this] { CheckEnabled(); });

    // A mouse click and the click() calls in keyPressEvent both arrive through these signals, so
    // each button has one path to its action. With this as context object, Qt drops the
    // connections when the panel is destroyed.
    connect(Info, &QPushButton::clicked, this, [this] { InfoClick(); });
    connect(Help, &QPushButton::clicked, this, [this] { HelpClick(); });
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });

    // An explicitly hidden child stays hidden when its parent is shown, so these five wait for
    // FormShow, which must list the same ones. The casts give the braced list one element type, as
    // labels and panels are mixed in it.
    for (QWidget* hidden : {static_cast<QWidget*>(FolderText), FolderPanel,
                            static_cast<QWidget*>(ModeText1), ModePanel, ButtonPanel})
        hidden->hide();

    // Until the first load the controls show the defaults.
    const TSettingsValues defaults;
    // The signals are connected by now, so a switch whose default is true already runs
    // CheckEnabled while later rows are still to come.
    VisitSettings(defaults, [this](const TSettingRow& row, const auto& value) {
        PutIntoControl(row.Control, value);
    });
    // Needed even after the loop: new buttons start unchecked, and a default of false changes
    // nothing and emits no signal.
    CheckEnabled();
}

// Nothing is freed by hand, since each widget has a parent, directly or through a panel, and Qt
// deletes children with their parent.
TOptionsPanel::~TOptionsPanel() = default;

// The search goes down through the panels and gives null for an unknown name. The callers'
// qobject_cast turns null into null, so such a row is skipped without an error.
QWidget* TOptionsPanel::Control(const char* name) const {
    return findChild<QWidget*>(QLatin1String(name));
}

// The type of the value picks the overload. A string literal would pick the bool one, because a
// pointer converts to bool more readily than to std::string, so text must arrive as std::string.
void TOptionsPanel::PutIntoControl(const char* name, const std::string& text) {
    if (auto* edit = qobject_cast<TButtonEdit*>(Control(name)))
        edit->SetText(QString::fromStdString(text));
}

// SetSwitch is used instead of setChecked so that a stored false can clear a radio button too.
void TOptionsPanel::PutIntoControl(const char* name, bool checked) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(name))) SetSwitch(button, checked);
}

void TOptionsPanel::PutIntoControl(const char* name, int32_t number) {
    if (auto* spin = qobject_cast<TSpinEdit*>(Control(name))) spin->SetValue(number);
}

void TOptionsPanel::PutIntoControl(const char* name, TColor color) {
    if (auto* button = qobject_cast<TColorButton*>(Control(name))) button->SetColor(color);
}

void TOptionsPanel::FormShow(QWidget* form) {
    // Kept for later as the parent of the dialogs; where it is null, the code that needs a parent
    // uses window() instead.
    FForm = form;
    ApplyGermanCaptions(form, *this);
    if (form) {
        // "Lumadeck Optionen" becomes "Lumadeck 2.1 Optionen"; the caption was just reset, so
        // the version goes in once however often the form is shown.
        const std::string title = form->windowTitle().toStdString();
        form->setWindowTitle(QString::fromStdString(StrReplace(" ", " 2.1 ", title, 0)));
    }
    Randomize();
    SetHelpFile();
    // Reading the store at each showing replaces whatever a cancelled session left in the
    // controls.
    LoadSettings();
    for (QWidget* shown : {static_cast<QWidget*>(FolderText), FolderPanel,
                           static_cast<QWidget*>(ModeText1), ModePanel, ButtonPanel})
        shown->show();
    CheckEnabled();
}

// Reads only checked states and changes only enabled states, so it emits no toggled signal and
// cannot call itself again. It may run at any time once the widgets exist. If neither Stack nor
// Album is checked, the options of both modes are disabled.
void TOptionsPanel::CheckEnabled() {
    SetEditEnabled(Texture, UseTexture->isChecked());
    Color->setEnabled(UseColor->isChecked());
    SetEditEnabled(FrameWidth, UseFrame->isChecked());
    FrameColor->setEnabled(UseFrame->isChecked());
    SetEditEnabled(Shadow, UseShadow->isChecked());
    UseSize->setEnabled(Stack->isChecked());
    // Both conditions are needed because a disabled check box keeps its check. With Album chosen
    // and UseSize still checked, Size is disabled; going back to Stack enables it again without
    // another click.
    SetEditEnabled(Size, Stack->isChecked() && UseSize->isChecked());
    UseClear->setEnabled(Stack->isChecked());
    SetEditEnabled(Clear, Stack->isChecked() && UseClear->isChecked());
    SetEditEnabled(Rows, Album->isChecked());
    SetEditEnabled(Columns, Album->isChecked());
    RandomPos->setEnabled(Album->isChecked());
}

// The modifiers are ignored, so Shift+F1 opens the help as well.
void TOptionsPanel::FormKeyDown(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F1) HelpClick();
}

void TOptionsPanel::FormKeyDown(QKeyEvent* event) {
    if (event) FormKeyDown(event->key(), event->modifiers());
}

void TOptionsPanel::LoadSettings() {
    // Row by row in table order, each value straight into its control: a radio button loaded
    // later unchecks its partner, so of two stored "true" the second wins. All rows come from
    // one reading of the store.
    const TRegReader store;
    TSettingsValues loaded;
    VisitSettings(loaded, [this, &store](const TSettingRow& row, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        // Only the branch for the row's type is compiled. Colours and whole numbers share the last
        // one: both are read as integers and cast to T. A bool default is held as a number too,
        // where anything but 0 means true.
        if constexpr (std::is_same_v<T, std::string>)
            value = store.ReadString(SettingsKey, row.Name, SettingDefaultText(row));
        else if constexpr (std::is_same_v<T, bool>)
            value = store.ReadBool(SettingsKey, row.Name, row.Default != 0);
        else
            value = static_cast<T>(store.ReadInteger(SettingsKey, row.Name, row.Default));
        // A pair ends up right in either row order. If UseColor is checked and the store says
        // UseTexture true and UseColor false, loading UseTexture first makes Qt uncheck UseColor,
        // and the false then finds nothing to do; the other way round SetSwitch clears UseColor
        // first.
        PutIntoControl(row.Control, value);
    });
}

void TOptionsPanel::SaveSettings() {
    // All 23 values, whatever the switches say; the first failing write stops with its error.
    const TSettingsValues values = ControlValues();
    // The values were collected before the first write. An exception leaves the loop at once, so
    // the remaining rows are not written, and it travels on to OKClick.
    VisitSettings(values, [](const TSettingRow& row, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>)
            RegWriteString(SettingsKey, row.Name, value);
        else if constexpr (std::is_same_v<T, bool>)
            RegWriteBool(SettingsKey, row.Name, value);
        else
            RegWriteInteger(SettingsKey, row.Name, static_cast<int32_t>(value));
    });
}

// Starts from the defaults, so a row whose control is missing or of another class keeps its
// default. Disabled controls are read like enabled ones.
TSettingsValues TOptionsPanel::ControlValues() const {
    TSettingsValues values;
    VisitSettings(values, [this](const TSettingRow& row, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        QWidget* control = Control(row.Control);
        if constexpr (std::is_same_v<T, std::string>) {
            if (auto* edit = qobject_cast<TButtonEdit*>(control))
                value = edit->Text().toStdString();
        } else if constexpr (std::is_same_v<T, bool>) {
            if (auto* button = qobject_cast<QAbstractButton*>(control)) value = button->isChecked();
        } else if constexpr (std::is_same_v<T, TColor>) {
            if (auto* button = qobject_cast<TColorButton*>(control)) value = button->Color();
        } else {
            if (auto* spin = qobject_cast<TSpinEdit*>(control)) value = spin->Value();
        }
    });
    return values;
}

void TOptionsPanel::OKClick() {
    try {
        SaveSettings();
    } catch (const std::exception& error) {
        // The program's error display; the dialog stays open with the user's entries.
        QString text = QString::fromUtf8(error.what());
        // "Write failed" becomes "Write failed.", while a message that already ends with a full
        // stop stays as it is.
        if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumadeck"), text, QMessageBox::Ok,
                        FForm ? FForm : window());
        // A RunMessageBox that is set takes the place of exec. The box is a local object, so that
        // function must not keep the reference after it returns.
        if (RunMessageBox)
            RunMessageBox(box);
        else
            box.exec();
        return;
    }
    // Reached only when all values were written. Without a CloseForm the values are stored and the
    // form stays as it is.
    if (CloseForm) CloseForm();
}

// The edited values stay in the controls and are not put back here.
void TOptionsPanel::CancelClick() {
    if (CloseForm) CloseForm();
}

// Receives the keys that the focused child did not take. Qt's own handling of the default button
// belongs to QDialog, so Enter and Escape are turned into clicks here.
void TOptionsPanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // click() does nothing on a disabled button, which a direct call of OKClick would not
        // respect.
        OK->click();
        return;
    case Qt::Key_Escape:
        Cancel->click();
        return;
    default:
        // The base class marks the key as ignored so that it goes on to the parent widget; without
        // this call other keys, F1 among them, would end here.
        QWidget::keyPressEvent(event);
    }
}

} // namespace lumadeck
