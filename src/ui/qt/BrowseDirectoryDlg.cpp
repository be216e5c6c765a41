/*
 * Lets the user pick a folder from a tree backed by a file system model. Execute calls Prepare,
 * which carries the stored caption, title, root and selection over to the widgets, and then runs
 * the dialog modally; accept writes the chosen folder back to FSelection. Because the model loads
 * folders in the background, FReveal records whether the selection should still be scrolled into
 * view as rows arrive.
 */
#include "ui/qt/BrowseDirectoryDlg.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumadeck {

TBrowseDirectoryDlg::TBrowseDirectoryDlg(QWidget* parent) : QDialog(parent) {
    FTitleLabel = new QLabel(this);
    FTitleLabel->setWordWrap(true);
    FModel = new QFileSystemModel(this);
    FModel->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    FModel->setReadOnly(true);
    FTree = new QTreeView(this);
    // Must come before the connection to selectionModel below, as setModel gives the view a new
    // selection model.
    FTree->setModel(FModel);
    FTree->setHeaderHidden(true);
    // Column 0 holds the folder name; the model's other details are hidden.
    for (int column = 1; column < FModel->columnCount(); ++column)
        FTree->hideColumn(column);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(FButtons, &QDialogButtonBox::accepted, this, &TBrowseDirectoryDlg::accept);
    connect(FButtons, &QDialogButtonBox::rejected, this, &TBrowseDirectoryDlg::reject);
    // The system's dialog texts are German, as the program's message boxes are.
    FButtons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        FReveal = false;
        UpdateButtons();
    });
    // Folders are read and sorted in the background; until the user moves in the tree, bring the
    // selected folder back into view whenever that moves rows.
    connect(FModel, &QFileSystemModel::directoryLoaded, this, [this] { RevealCurrent(); });
    connect(FModel, &QFileSystemModel::layoutChanged, this, [this] { RevealCurrent(); });
    connect(FTree, &QTreeView::pressed, this, [this] { FReveal = false; });
    // actionTriggered reports slider actions but not setValue, so scrolling done by the code does
    // not end the reveal.
    connect(FTree->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { FReveal = false; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTitleLabel);
    layout->addWidget(FTree, 1);
    layout->addWidget(FButtons);
    resize(320, 360);
}

void TBrowseDirectoryDlg::Prepare() {
    setWindowTitle(FCaption);
    FTitleLabel->setText(FTitle);
    FTitleLabel->setVisible(!FTitle.isEmpty());
    FModel->setRootPath(FRoot);
    // The tree's top node is the root folder itself, as the drives are in a drive list.
    FTree->setRootIndex(FModel->index(FRoot).parent());
    FTree->expand(FModel->index(FRoot));
    FTree->setCurrentIndex(QModelIndex());
    FTree->clearSelection();
    // A folder that no longer exists is not selected, which leaves OK disabled until the user
    // picks one.
    if (!FSelection.isEmpty() && QFileInfo(FSelection).isDir()) {
        const QModelIndex index = FModel->index(QFileInfo(FSelection).absoluteFilePath());
        if (index.isValid()) FTree->setCurrentIndex(index);
    }
    UpdateButtons();
    // Set only now, because setCurrentIndex above fires currentChanged, whose handler clears the
    // flag.
    FReveal = true;
    RevealCurrent();
}

void TBrowseDirectoryDlg::RevealCurrent() {
    const QModelIndex current = FTree->currentIndex();
    if (!FReveal || !current.isValid()) return;
    // A row inside a collapsed parent cannot be scrolled to, so each ancestor is opened first.
    for (QModelIndex up = current.parent(); up.isValid(); up = up.parent())
        FTree->expand(up);
    FTree->scrollTo(current);
}

QString TBrowseDirectoryDlg::CurrentFolder() const {
    const QModelIndex index = FTree->currentIndex();
    return index.isValid() ? FModel->filePath(index) : QString();
}

void TBrowseDirectoryDlg::UpdateButtons() {
    FButtons->button(QDialogButtonBox::Ok)->setEnabled(!CurrentFolder().isEmpty());
}

void TBrowseDirectoryDlg::accept() {
    // Guards calls that do not come through the OK button, which is disabled in this state.
    if (CurrentFolder().isEmpty()) return;
    // Stored before the base call so that receivers of the accepted signal already see the new
    // folder. Cancelling leaves the old selection in place.
    FSelection = CurrentFolder();
    QDialog::accept();
}

bool TBrowseDirectoryDlg::Execute() {
    Prepare();
    return exec() == QDialog::Accepted;
}

void TBrowseDirectoryDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!FCenter) return;
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // For a 320 x 360 dialog on an available area of 1920 x 1040 at the origin, the centres are
    // (959, 519) and (159, 179), so it moves to (800, 340).
    if (screen) move(screen->availableGeometry().center() - rect().center());
}

} // namespace lumadeck
