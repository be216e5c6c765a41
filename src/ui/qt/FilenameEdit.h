#pragma once
// The file-name box: a text box (typing allowed) with a browse button that opens the open-file
// dialog with the box's filter and title; the chosen file's full path goes into the box.
#include "ui/qt/ButtonEdit.h"

#include <QStringList>
#include <functional>

class QFileDialog;

namespace lumadeck {

class TFilenameEdit : public TButtonEdit {
    Q_OBJECT
public:
    explicit TFilenameEdit(QWidget* parent = nullptr);

    // "Description|*.a;*.b|Description|*.c" as the component library writes filters.
    QString Filter() const { return FFilter; }
    void SetFilter(const QString& filter) { FFilter = filter; }
    // Empty: the dialog's standard title.
    QString DialogTitle() const { return FDialogTitle; }
    void SetDialogTitle(const QString& title) { FDialogTitle = title; }

    // The filter in the form Qt's file dialog lists it: "Description (*.a *.b)" per entry.
    static QStringList NameFilters(const QString& filter);

    void ButtonClick() override;

    // Runs the prepared dialog; the default calls exec(). Tests replace it.
    std::function<int(QFileDialog&)> RunDialog;

private:
    QString FFilter;
    QString FDialogTitle;
};

} // namespace lumadeck
