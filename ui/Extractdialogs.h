// The questions an extraction asks before it starts: where to (a folder that may not exist
// yet), with which of the archive's folders, into a new folder named after the archive; and,
// when files are already there, what to do with them, once for all or file by file.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

#include "jobs/Extractjob.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QWidget;

// What the extraction dialog asks and what the user chose.
struct TExtractChoice {
    std::string title;        // "Extract All To", ...
    std::string destination;  // in: where it starts (the last destination); out: the chosen one
    std::string archiveFolderName;  // the new folder named after the archive ("data")
    bool intoArchiveFolder = false;
    // The folder that paths may be made relative to, in the tree's form ("textures/ui/"); ""
    // when that is no choice (only Extract Folder To offers it).
    std::string relativeFolder;
    twJobs::FolderLayout layout = twJobs::FolderLayout::Whole;
};

// The new folder's name for an archive file name: the name without its ".pak" (any letter
// case), as DisplayText shows it; "" when that is no name a folder can take (".", "..", empty).
std::string ArchiveFolderName(const std::string& archiveFileName);

// The extraction dialog: the destination as a line to type or a folder to browse to (a folder
// that does not exist yet is taken, and made when the extraction starts), the folders the
// files keep, and the new folder. Extract is enabled while the destination is an absolute path.
class TExtractDialog : public QDialog {
    Q_OBJECT
  public:
    TExtractDialog(const TExtractChoice& choice, QWidget* parent);
    // The choice as the controls hold it.
    TExtractChoice Choice() const;

    QLineEdit* destination;
    QPushButton* browse;
    QComboBox* folders;
    QCheckBox* intoArchiveFolder;
    QDialogButtonBox* buttons;

  private:
    void Browse();
    void UpdateAccept();
    TExtractChoice asked;
};

// The answer for files already at the destination.
enum class TExistingAnswer { Cancel, Replace, Skip, KeepBoth };

struct TExistingQuestion {
    std::string path;    // the file already there, as shown (escaped)
    uint64_t count = 1;  // the files still to answer for, this one among them
};

// The question as a box with Replace, Skip, Keep Both and Cancel, and "Apply to all" when
// more than one file is to be answered for (ticked at first). Answer() after it was closed.
class TExistingBox {
    Q_DECLARE_TR_FUNCTIONS(TExistingBox)

  public:
    TExistingBox(const TExistingQuestion& question, QWidget* parent);
    ~TExistingBox();
    TExistingBox(const TExistingBox&) = delete;
    TExistingBox& operator=(const TExistingBox&) = delete;

    QMessageBox& Box() { return *box; }
    QPushButton* replace;
    QPushButton* skip;
    QPushButton* keepBoth;
    QCheckBox* applyToAll;  // null for one file
    TExistingAnswer Answer() const;
    // True when the answer is for every file asked about (one file, or the box ticked).
    bool AppliesToAll() const;

  private:
    QMessageBox* box;
};
