/*
 * ChooseFolder builds Qt's non-native folder dialog and starts it at the given folder or at a
 * default one. When the user accepts, it returns the first selected path without its trailing '/'
 * and notes that path through NoteChosenPath. Ask turns the result into 0 or 1.
 */
#include "UL/Linux/DirectoryDialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "UL/Com/StringList.h"
#include "GT/Linux/FileSystem.h"
#include "UL/Linux/Application.h"
#include "UL/Linux/FilePanelDialog.h"

namespace UL {

std::int32_t CDirectoryDialog::Ask(std::string const& initialFolder, std::string const& prompt, std::string& path)
{
    // Success is 0 and failure 1, the reverse of ChooseFolder's true and false.
    return ChooseFolder(prompt, path, initialFolder) ? 0 : 1;
}

bool ChooseFolder(std::string const& prompt, std::string& path, std::string const& initialFolder)
{
    try {
        if (!HasWidgets())
            return false;
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setWindowTitle(QString::fromStdString(LimitText(prompt, 255)));
        FitFileDialogListing(&dialog);
        // An existing folder opens the dialog in its parent with the folder preselected;
        // "/home/a/docs" opens "/home/a" with "docs" selected.
        if (!initialFolder.empty() && QFileInfo(QString::fromStdString(initialFolder)).isDir()) {
            QFileInfo const folder(QString::fromStdString(initialFolder));
            dialog.setDirectory(folder.absolutePath());
            dialog.selectFile(folder.absoluteFilePath());
        } else {
            dialog.setDirectory(QString::fromStdString(DefaultDialogFolder()));
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        QStringList const chosen = dialog.selectedFiles();
        if (chosen.isEmpty() || chosen.front().isEmpty())
            return false;
        path = GT::UnterminateDirectoryName(chosen.front().toStdString(), '/');
        NoteChosenPath(path);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace UL
