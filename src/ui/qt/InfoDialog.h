#pragma once
// TdlgInfo: the Info dialog. Product name, version, the author's name and logo, and two links:
// the author's web site and mail address, opened in the user's browser and mail program. The
// options dialog creates a new one for every showing.
#include <QDialog>

class QFrame;
class QLabel;

namespace lumadeck {

class TdlgInfo : public QDialog {
public:
    explicit TdlgInfo(QWidget* parent);

    // Runs once, from the constructor: puts the version behind "Version ".
    void FormCreate(QObject* Sender);
    // The web link and the logo: opens "http://" and the web label's text.
    void lblWebClick(QObject* Sender);
    // The mail link: opens "mailto:" and the mail label's text.
    void lblMailClick(QObject* Sender);

    QFrame* Panel2 = nullptr;
    QLabel* lbl6 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lbl4 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblWeb = nullptr;
    QLabel* lblMail = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace lumadeck
