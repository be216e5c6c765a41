/*
 * Builds the options page from the OptionsLayout table and serves as the view for TOptionsDialog,
 * which holds the rules. User actions go from the widgets to FRules, and the rules read and change
 * the controls through the TOptionsView methods at the end, by control id instead of widget type.
 * FControls maps each id to its widget and must be filled before the named members, the tab order
 * and the rules are set up. The form is known once FormShow or ApplyGermanCaptions has been
 * called; until then Form() falls back to the enclosing window.
 */
#include "ui/qt/OptionsPanel.h"

#include "ui/OptionsLayout.h"
#include "ui/SpinRules.h"
#include "ui/StringsD.h"
#include "ui/qt/ColorButton.h"
#include "ui/qt/FilenameEdit.h"
#include "ui/qt/FolderEdit.h"
#include "ui/qt/SpinEdit.h"
#include "ui/qt/UiUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace lumadeck {

namespace {

// One control of the layout table as a Qt widget, at its place in its parent.
QWidget* MakeControl(const TControlLayout& row, QWidget* parent) {
    // A row without a caption gives a null string, which the widgets show as no text.
    const QString caption = row.Caption ? QString::fromUtf8(row.Caption) : QString();
    QWidget* widget = nullptr;
    switch (row.Kind) {
    case TControlKind::Panel:
        widget = new QWidget(parent);
        break;
    case TControlKind::Label: {
        // Labels keep their size and draw their text from the top left corner.
        auto* label = new QLabel(caption, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(row.Flags & cfWordWrap);
        if (row.Flags & cfBold) {
            // Bold is the one attribute set on this font, so family and size still come from the
            // parent.
            QFont font;
            font.setBold(true);
            label->setFont(font);
        }
        widget = label;
        break;
    }
    case TControlKind::CheckBox:
        widget = new QCheckBox(caption, parent);
        break;
    case TControlKind::RadioButton:
        widget = new QRadioButton(caption, parent);
        break;
    case TControlKind::SpinEdit: {
        auto* spin = new TSpinEdit(parent);
        // The limits come from SpinRangeOf, which SetControlText also uses, so typed and loaded
        // values follow the same range.
        const TSpinRange range = SpinRangeOf(row.Id);
        spin->SetRange(range.Min, range.Max);
        spin->SetIncrement(range.Increment);
        widget = spin;
        break;
    }
    case TControlKind::FilenameEdit: {
        auto* edit = new TFilenameEdit(parent);
        edit->SetFilter(QString::fromUtf8(TextureInitialFilter));
        widget = edit;
        break;
    }
    case TControlKind::FolderEdit: {
        auto* edit = new TFolderEdit(parent);
        edit->SetCaption(QString::fromUtf8(FolderInitialCaption));
        edit->SetTitle(QString::fromUtf8(FolderInitialTitle));
        // Typing a folder is allowed: a keyboard user can choose one without the browser.
        edit->SetDirectInput(true);
        widget = edit;
        break;
    }
    case TControlKind::ColorButton: {
        auto* button = new TColorButton(parent);
        button->SetCaption(caption);
        widget = button;
        break;
    }
    case TControlKind::Button: {
        auto* button = new QPushButton(caption, parent);
        // A focused button answers Enter itself; otherwise Enter goes to OK.
        button->setAutoDefault(true);
        button->setDefault(row.Flags & cfDefault);
        widget = button;
        break;
    }
    }
    // Every kind must have set widget by now; a new kind without a case would reach this line with
    // a null pointer.
    widget->setObjectName(QLatin1String(row.Name));
    widget->setGeometry(row.Left, row.Top, row.Width, row.Height);
    return widget;
}

} // namespace

TOptionsPanel::TOptionsPanel(QWidget* parent) : QWidget(parent) {
    const TControlLayout& self = LayoutOf(TOptionsControl::Options);
    setObjectName(QLatin1String(self.Name));
    setGeometry(self.Left, self.Top, self.Width, self.Height);
    setFixedSize(self.Width, self.Height);
    setFont(FormFont());
    // Panels and labels have the button-face colour; the form's black shows only around them.
    QPalette face = palette();
    // The colour comes from the application's palette, since the panel's own may already carry the
    // form's black.
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    // The panel enters itself first, because top-level rows look it up as their parent. For the
    // same reason a parent row has to stand before its children in the table: the lookup happens
    // while the table is still being walked.
    FControls[static_cast<std::size_t>(TOptionsControl::Options)] = this;
    for (const TControlLayout& row : OptionsLayout)
        if (row.Id != TOptionsControl::Options)
            FControls[static_cast<std::size_t>(row.Id)] = MakeControl(row, Control(row.Parent));

    // The cast is unchecked: the member's type must fit the widget MakeControl creates for that
    // row, or later calls through the member are undefined.
    const auto get = [this]<class W>(W*& member, TOptionsControl control) {
        member = static_cast<W*>(Control(control));
    };
    get(FolderText, TOptionsControl::FolderText);
    get(FolderPanel, TOptionsControl::FolderPanel);
    get(ModeText1, TOptionsControl::ModeText1);
    get(ModePanel, TOptionsControl::ModePanel);
    get(ButtonPanel, TOptionsControl::ButtonPanel);
    get(FolderLabel, TOptionsControl::FolderLabel);
    get(Folder, TOptionsControl::Folder);
    get(UseTexture, TOptionsControl::UseTexture);
    get(Texture, TOptionsControl::Texture);
    get(UseColor, TOptionsControl::UseColor);
    get(Color, TOptionsControl::Color);
    get(UseFrame, TOptionsControl::UseFrame);
    get(WidthText, TOptionsControl::WidthText);
    get(FrameWidth, TOptionsControl::FrameWidth);
    get(PixelsText1, TOptionsControl::PixelsText1);
    get(ColorText, TOptionsControl::ColorText);
    get(FrameColor, TOptionsControl::FrameColor);
    get(UseShadow, TOptionsControl::UseShadow);
    get(SizeText, TOptionsControl::SizeText);
    get(Shadow, TOptionsControl::Shadow);
    get(PixelsText2, TOptionsControl::PixelsText2);
    get(DisplayText, TOptionsControl::DisplayText);
    get(Seconds, TOptionsControl::Seconds);
    get(SecondsText, TOptionsControl::SecondsText);
    get(RandomOrder, TOptionsControl::RandomOrder);
    get(FadeIn, TOptionsControl::FadeIn);
    get(FadeOut, TOptionsControl::FadeOut);
    get(ModeText2, TOptionsControl::ModeText2);
    get(Stack, TOptionsControl::Stack);
    get(UseSize, TOptionsControl::UseSize);
    get(Size, TOptionsControl::Size);
    get(PixelsText3, TOptionsControl::PixelsText3);
    get(UseClear, TOptionsControl::UseClear);
    get(Clear, TOptionsControl::Clear);
    get(PicturesText, TOptionsControl::PicturesText);
    get(GridText, TOptionsControl::GridText);
    get(Rows, TOptionsControl::Rows);
    get(RowsText, TOptionsControl::RowsText);
    get(Columns, TOptionsControl::Columns);
    get(ColumnsText, TOptionsControl::ColumnsText);
    get(Album, TOptionsControl::Album);
    get(RandomPos, TOptionsControl::RandomPos);
    get(Info, TOptionsControl::Info);
    get(Help, TOptionsControl::Help);
    get(OK, TOptionsControl::OK);
    get(Cancel, TOptionsControl::Cancel);

    // Links neighbours in pairs, so A, B, C becomes A to B and B to C. Testing i + 1 rather than
    // size() - 1 keeps an empty list from wrapping around.
    const std::vector<TOptionsControl> order = OptionsTabOrder();
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(Control(order[i]), Control(order[i + 1]));

    connect(Info, &QPushButton::clicked, this, [this] { InfoClick(); });
    connect(Help, &QPushButton::clicked, this, [this] { HelpClick(); });
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });

    // An explicit hide() outlasts the showing of the panel, so these controls and everything
    // inside the hidden panels stay invisible until ShowControl is called for them.
    for (TOptionsControl hidden :
         {TOptionsControl::FolderText, TOptionsControl::FolderPanel, TOptionsControl::ModeText1,
          TOptionsControl::ModePanel, TOptionsControl::ButtonPanel})
        Control(hidden)->hide();

    // The rules get this object as their view, so all controls must exist by now. The toggled
    // connections come afterwards because CheckEnabled goes straight to FRules. Rows flagged
    // cfRunsCheckEnabled must be check boxes, radio buttons or other buttons, as the cast there is
    // unchecked.
    FRules = std::make_unique<TOptionsDialog>(static_cast<TOptionsView&>(*this));

    // A switch that changes, by a click or by loading, brings the enabled states up to date.
    for (const TControlLayout& row : OptionsLayout)
        if (row.Flags & cfRunsCheckEnabled)
            connect(static_cast<QAbstractButton*>(Control(row.Id)), &QAbstractButton::toggled, this,
                    [this] { CheckEnabled(); });
}

TOptionsPanel::~TOptionsPanel() = default;

QWidget* TOptionsPanel::Form() const {
    return FForm ? FForm : window();
}

void TOptionsPanel::FormShow(QWidget* form) {
    // Stored before the rules run, since they may ask for the form's caption, window or error box
    // on the way.
    FForm = form;
    FRules->FormShow();
}

void TOptionsPanel::ApplyGermanCaptions(QWidget* form) {
    FForm = form;
    lumadeck::ApplyGermanCaptions(static_cast<TOptionsView&>(*this));
}

void TOptionsPanel::CheckEnabled() {
    FRules->CheckEnabled();
}

// F1 is translated to the key code the rules expect and other keys are dropped. Modifiers are
// ignored, so Shift+F1 counts as F1.
void TOptionsPanel::FormKeyDown(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F1) FRules->FormKeyDown(VK_F1_KEY);
}

void TOptionsPanel::FormKeyDown(QKeyEvent* event) {
    if (event) FormKeyDown(event->key(), event->modifiers());
}

void TOptionsPanel::LoadSettings() {
    FRules->LoadSettings();
}

void TOptionsPanel::SaveSettings() {
    FRules->SaveSettings();
}

TSettingsValues TOptionsPanel::ControlValues() const {
    return FRules->ControlValues();
}

void TOptionsPanel::OKClick() {
    FRules->OKClick();
}

void TOptionsPanel::CancelClick() {
    FRules->CancelClick();
}

void TOptionsPanel::InfoClick() {
    FRules->InfoClick();
}

void TOptionsPanel::HelpClick() {
    FRules->HelpClick();
}

// Handles keys that the focused control has not used up. Going through click() instead of OKClick
// or CancelClick means that a disabled button does not react.
void TOptionsPanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OK->click();
        return;
    case Qt::Key_Escape:
        Cancel->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// TOptionsView: the controls as the rules see them.

std::string TOptionsPanel::ControlText(TOptionsControl control) const {
    QWidget* widget = Control(control);
    // TButtonEdit covers both the file and the folder box. Controls of other kinds answer with an
    // empty string.
    if (auto* edit = qobject_cast<TButtonEdit*>(widget)) return edit->Text().toStdString();
    if (auto* spin = qobject_cast<TSpinEdit*>(widget)) return spin->Text().toStdString();
    return {};
}

void TOptionsPanel::SetControlText(TOptionsControl control, const std::string& text) {
    QWidget* widget = Control(control);
    if (auto* edit = qobject_cast<TButtonEdit*>(widget))
        edit->SetText(QString::fromStdString(text));
    else if (auto* spin = qobject_cast<TSpinEdit*>(widget))
        spin->SetValue(SpinValue(text, SpinRangeOf(control)));
}

bool TOptionsPanel::Checked(TOptionsControl control) const {
    auto* button = qobject_cast<QAbstractButton*>(Control(control));
    // A control that is not a button counts as unchecked.
    return button && button->isChecked();
}

void TOptionsPanel::SetChecked(TOptionsControl control, bool on) {
    auto* button = qobject_cast<QAbstractButton*>(Control(control));
    // An unchanged state ends here, so toggled is not emitted and CheckEnabled does not run.
    if (!button || button->isChecked() == on) return;
    // Unchecking works for a radio button too, so a radio pair can be left with neither button
    // checked, as stored.
    if (!on && button->autoExclusive()) {
        // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted
        // for this one call and then restored. Checking a radio button needs no such step and
        // unchecks its siblings as usual.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    } else {
        button->setChecked(on);
    }
}

TColor TOptionsPanel::ControlColor(TOptionsControl control) const {
    auto* button = qobject_cast<TColorButton*>(Control(control));
    // Controls without a colour answer 0, which is black.
    return button ? button->Color() : TColor{};
}

void TOptionsPanel::SetControlColor(TOptionsControl control, TColor color) {
    if (auto* button = qobject_cast<TColorButton*>(Control(control))) button->SetColor(color);
}

void TOptionsPanel::SetEnabled(TOptionsControl control, bool enabled, bool editLook) {
    // The edit look goes through SetEditEnabled; other controls just have their enabled state
    // switched.
    if (editLook)
        SetEditEnabled(Control(control), enabled);
    else
        Control(control)->setEnabled(enabled);
}

// Applies one translated text to whichever widget has that property. A property the widget lacks
// is ignored, so a wrong pairing changes nothing and reports nothing.
void TOptionsPanel::SetCaption(TOptionsControl control, TCaptionProperty property,
                               const std::string& utf8) {
    QWidget* widget = Control(control);
    const QString text = QString::fromStdString(utf8);
    switch (property) {
    // The order of the tests matters: a colour button is also a QAbstractButton, and setText would
    // give it a text that its painting leaves out, while its tooltip and palette name stayed
    // unchanged.
    case TCaptionProperty::Caption:
        if (auto* colour = qobject_cast<TColorButton*>(widget))
            colour->SetCaption(text);
        else if (auto* folder = qobject_cast<TFolderEdit*>(widget))
            folder->SetCaption(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(text);
        break;
    case TCaptionProperty::Title:
        if (auto* folder = qobject_cast<TFolderEdit*>(widget)) folder->SetTitle(text);
        break;
    case TCaptionProperty::DialogTitle:
        if (auto* file = qobject_cast<TFilenameEdit*>(widget)) file->SetDialogTitle(text);
        break;
    case TCaptionProperty::Filter:
        if (auto* file = qobject_cast<TFilenameEdit*>(widget)) file->SetFilter(text);
        break;
    case TCaptionProperty::OtherBtnCaption:
        if (auto* colour = qobject_cast<TColorButton*>(widget)) colour->SetOtherBtnCaption(text);
        break;
    }
}

std::string TOptionsPanel::FormCaption() const {
    // Uses FForm and not Form(), so a panel without a known form reports an empty caption, in line
    // with SetFormCaption, which then sets none.
    return FForm ? FForm->windowTitle().toStdString() : std::string();
}

void TOptionsPanel::SetFormCaption(const std::string& text) {
    // Without a form (a panel shown on its own) there is no title to set.
    if (FForm) FForm->setWindowTitle(QString::fromStdString(text));
}

void TOptionsPanel::ShowControl(TOptionsControl control) {
    Control(control)->show();
}

void TOptionsPanel::ShowErrorBox(const std::string& title, const std::string& text) {
    // Parented to the form, so the box is modal over it; exec() returns after the user has closed
    // it.
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::Ok, Form());
    if (RunMessageBox)
        RunMessageBox(box);
    else
        box.exec();
}

WindowHandle TOptionsPanel::FormWindow() const {
    // Unlike winId(), internalWinId() does not create a native window, so the handle is 0 while
    // the form has none.
    return static_cast<WindowHandle>(Form()->internalWinId());
}

void TOptionsPanel::CloseMainForm() {
    // Closing is left to the CloseForm callback; when none is set, the request has no effect.
    if (CloseForm) CloseForm();
}

} // namespace lumadeck
