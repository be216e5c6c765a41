/*
 * Keeps one Control record per option control, which setters write and getters read back, so the
 * rules under test see their own changes. Beside this final state, lists keep the order and
 * repetition of enabling, captions, showing and error boxes, and counters record requests that
 * carry no data. Tests fill the records, run a rule and then inspect both.
 */
#pragma once
// The options dialog's controls as a plain record, for testing the dialog's rules without a
// toolkit: what the rules put in, what they enabled, which texts they set, and what they asked
// of the form (boxes, help, closing).
#include "ui/OptionsView.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumadeck::test {

class FakeOptionsView : public TOptionsView {
public:
    // The defaults describe a control no rule has touched. As Enabled starts out true, only
    // EnableCalls tells an untouched control from one that was enabled on purpose.
    struct Control {
        std::string Text;
        bool Checked = false;
        TColor Color = 0;
        bool Enabled = true;
        bool EditLook = false; // the last enable came with the edit box look
        bool Shown = false;
        std::map<TCaptionProperty, std::string> Captions;
    };

    // The enum value is the array index, so each control passed in must have a value below
    // OptionsControlCount.
    Control& operator[](TOptionsControl c) { return Controls[static_cast<std::size_t>(c)]; }
    const Control& operator[](TOptionsControl c) const {
        return Controls[static_cast<std::size_t>(c)];
    }

    std::string ControlText(TOptionsControl c) const override { return (*this)[c].Text; }
    void SetControlText(TOptionsControl c, const std::string& text) override {
        (*this)[c].Text = text;
    }
    bool Checked(TOptionsControl c) const override { return (*this)[c].Checked; }
    void SetChecked(TOptionsControl c, bool checked) override { (*this)[c].Checked = checked; }
    TColor ControlColor(TOptionsControl c) const override { return (*this)[c].Color; }
    void SetControlColor(TOptionsControl c, TColor color) override { (*this)[c].Color = color; }
    void SetEnabled(TOptionsControl c, bool enabled, bool editLook) override {
        (*this)[c].Enabled = enabled;
        (*this)[c].EditLook = editLook;
        // Logged even when the state stays the same, so repeated calls can be counted.
        EnableCalls.push_back(c);
    }
    void SetCaption(TOptionsControl c, TCaptionProperty property,
                    const std::string& text) override {
        (*this)[c].Captions[property] = text;
        // The log holds the control's layout name and the text but not the property; two
        // properties of one control give two entries under the same name, and Captions tells them
        // apart.
        CaptionCalls.emplace_back(LayoutOf(c).Name, text);
    }
    std::string FormCaption() const override { return Title; }
    void SetFormCaption(const std::string& text) override {
        Title = text;
        // The form has no Control record, so its title joins the same log under a fixed name, in
        // sequence with the controls' captions.
        CaptionCalls.emplace_back("MainForm", text);
    }
    void ShowControl(TOptionsControl c) override {
        (*this)[c].Shown = true;
        ShownOrder.push_back(c);
    }
    void ShowErrorBox(const std::string& title, const std::string& text) override {
        ErrorBoxes.emplace_back(title, text);
    }
    void ShowInfoDialog() override { ++InfoDialogs; }
    void SetHelpFile(const std::string& path) override { HelpFile = path; }
    bool ShowHelpContents() override {
        // Counted before the answer is asked for, so a request whose answer throws is counted too.
        ++HelpRequests;
        // With no function set the answer is false, as if the help could not be shown.
        return HelpContents ? HelpContents() : false;
    }
    WindowHandle FormWindow() const override { return 0; }
    void CloseMainForm() override { ++Closed; }

    std::array<Control, OptionsControlCount> Controls{};
    // Set directly and not through SetFormCaption, so CaptionCalls starts empty.
    std::string Title = "Lumadeck Options";
    std::vector<TOptionsControl> EnableCalls;
    std::vector<std::pair<std::string, std::string>> CaptionCalls;
    std::vector<TOptionsControl> ShownOrder;
    std::vector<std::pair<std::string, std::string>> ErrorBoxes;
    std::function<bool()> HelpContents; // the router's answer; may throw
    std::string HelpFile;
    int HelpRequests = 0;
    int InfoDialogs = 0;
    int Closed = 0;
};

} // namespace lumadeck::test
