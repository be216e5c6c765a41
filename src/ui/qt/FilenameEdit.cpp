/*
 * Opens a read-only file dialog set up from the box's filter, title and current text, and writes
 * the accepted file back as an absolute path. Cancelling leaves the text as it was.
 */
#include "ui/qt/FilenameEdit.h"

#include <QFileDialog>
#include <QFileInfo>

namespace lumadeck {

TFilenameEdit::TFilenameEdit(QWidget* parent) : TButtonEdit(parent) {}

// Takes the parts in pairs: "Images|*.bmp; *.jpg|All|*.*" gives "Images (*.bmp *.jpg)" and "All
// (*.*)". A last description without patterns is dropped, and an empty filter gives an empty list.
QStringList TFilenameEdit::NameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        result << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(),
                                                patterns.join(QLatin1Char(' ')));
    }
    return result;
}

void TFilenameEdit::ButtonClick() {
    QFileDialog dialog(window(), FDialogTitle);
    // Qt's own dialog on every desktop, so the read-only mode below always holds: the texture
    // is only ever read, and the dialog offers no renaming, deleting or new folders.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = NameFilters(FFilter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    const QString current = Text().trimmed();
    // A folder in the box is opened itself. For anything else the dialog opens in the containing
    // folder, and the file is preselected if it exists.
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        if (info.isDir())
            dialog.setDirectory(info.absoluteFilePath());
        else {
            dialog.setDirectory(info.absolutePath());
            if (info.exists()) dialog.selectFile(info.absoluteFilePath());
        }
    }
    const int result = RunDialog ? RunDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty()) SetText(QFileInfo(chosen.first()).absoluteFilePath());
}

} // namespace lumadeck
