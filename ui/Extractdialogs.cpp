/*
 * Asks where and how files are to be extracted, and what to do with a file already there, and
 * hands the answers back as plain values. The extraction dialog starts from a TExtractChoice and
 * keeps a copy of it; Choice() lays the state of the controls over that copy, so it can be read
 * after the dialog has closed. The box for existing files is built from a question and read
 * through Answer() and AppliesToAll() once a button was clicked. Neither class writes to the disk.
 */
#include "ui/Extractdialogs.h"

#include <cctype>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/Displaytext.h"
#include "ui/Texts.h"

// "Data.PAK" gives "Data", while a bare ".pak" is not longer than four characters and keeps its
// name. "..pak" is cut to "." and so gives "".
std::string ArchiveFolderName(const std::string& archiveFileName) {
    std::string name = archiveFileName;
    if (name.size() > 4) {
        std::string extension = name.substr(name.size() - 4);
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".pak") name.resize(name.size() - 4);
    }
    // The checks run on the displayed form, since that is the name returned. A separator or ":" in
    // it would make it a path and not one folder's name.
    name = DisplayText(name);
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\:") != std::string::npos) {
        return std::string();
    }
    return name;
}

TExtractDialog::TExtractDialog(const TExtractChoice& choice, QWidget* parent)
    : QDialog(parent), asked(choice) {
    setObjectName("ExtractDialog");
    setWindowTitle(Q(choice.title));
    destination = new QLineEdit(Q(choice.destination), this);
    destination->setObjectName("ExtractDestination");
    destination->setMinimumWidth(360);
    browse = new QPushButton(tr("&Browse..."), this);
    browse->setObjectName("ExtractBrowse");
    auto* where = new QHBoxLayout;
    where->addWidget(destination, 1);
    where->addWidget(browse);

    folders = new QComboBox(this);
    folders->setObjectName("ExtractFolders");
    folders->addItem(tr("With the archive's folders"),
                     static_cast<int>(twJobs::FolderLayout::Whole));
    if (!choice.relativeFolder.empty()) {
        folders->addItem(tr("Relative to %1").arg(Shown(choice.relativeFolder)),
                         static_cast<int>(twJobs::FolderLayout::Relative));
    }
    folders->addItem(tr("Without folders"), static_cast<int>(twJobs::FolderLayout::Flat));
    // findData gives -1 when the layout asked for was not added, as with Relative and no
    // relativeFolder; the first item, Whole, is taken then. The item data holds the enum value, so
    // Choice() does not depend on the order of the items.
    const int current = folders->findData(static_cast<int>(choice.layout));
    folders->setCurrentIndex(current < 0 ? 0 : current);

    intoArchiveFolder =
        new QCheckBox(tr("Into a new folder &named %1").arg(Q(choice.archiveFolderName)), this);
    intoArchiveFolder->setObjectName("ExtractIntoArchiveFolder");
    // With no usable folder name the box is both unticked and disabled, so Choice() cannot report
    // a new folder that has no name.
    intoArchiveFolder->setChecked(choice.intoArchiveFolder && !choice.archiveFolderName.empty());
    intoArchiveFolder->setEnabled(!choice.archiveFolderName.empty());

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Extract"));

    auto* form = new QFormLayout;
    // A label of its own: the row's field is a layout, which a label made by the form
    // cannot take as its buddy for the "&" key.
    auto* destinationLabel = new QLabel(tr("&Destination:"), this);
    destinationLabel->setBuddy(destination);
    form->addRow(destinationLabel, where);
    form->addRow(tr("&Folders:"), folders);
    form->addRow(QString(), intoArchiveFolder);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &TExtractDialog::Browse);
    connect(destination, &QLineEdit::textChanged, this, &TExtractDialog::UpdateAccept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The destination was filled in before textChanged was connected, so the first state of
    // Extract has to be set by hand.
    UpdateAccept();
}

void TExtractDialog::UpdateAccept() {
    // A relative path would land wherever the program happens to run: only a whole path.
    const QString text = destination->text().trimmed();
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(!text.isEmpty() && QDir::isAbsolutePath(QDir::fromNativeSeparators(text)));
}

void TExtractDialog::Browse() {
    // The browser starts at the nearest folder that exists on the way to what is typed.
    QString start = destination->text().trimmed();
    // With only /home/a existing, "/home/a/new/x" climbs to "/home/a/new" and then "/home/a". A
    // root is its own parent, and the break ends the loop there when even the root is no folder.
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        const QString parent = QFileInfo(start).path();
        if (parent == start) break;
        start = parent;
    }
    const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), start);
    if (!chosen.isEmpty()) destination->setText(QDir::toNativeSeparators(chosen));
}

TExtractChoice TExtractDialog::Choice() const {
    // Starting from the copy carries the title, the archive folder name and the relative folder
    // through unchanged.
    TExtractChoice choice = asked;
    choice.destination = QDir::fromNativeSeparators(destination->text().trimmed()).toStdString();
#ifdef _WIN32
    // Mixed separators come out alike: "C:/a\b" became "C:/a/b" above and is "C:\a\b" here.
    choice.destination = QDir::toNativeSeparators(Q(choice.destination)).toStdString();
#endif
    choice.layout = static_cast<twJobs::FolderLayout>(folders->currentData().toInt());
    choice.intoArchiveFolder = intoArchiveFolder->isChecked();
    return choice;
}

TExistingBox::TExistingBox(const TExistingQuestion& question, QWidget* parent)
    : applyToAll(nullptr), box(new QMessageBox(parent)) {
    box->setObjectName("ExistingFilesBox");
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(tr("Files Already There"));
    QString text = tr("%1 is already there.").arg(Q(question.path));
    box->setText(text);
    replace = box->addButton(tr("&Replace"), QMessageBox::AcceptRole);
    skip = box->addButton(tr("&Skip"), QMessageBox::RejectRole);
    keepBoth = box->addButton(tr("&Keep Both"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    // Enter picks Keep Both, not Replace.
    box->setDefaultButton(keepBoth);
    if (question.count > 1) {
        applyToAll = new QCheckBox(
            tr("&Apply to all %1 files").arg(static_cast<qulonglong>(question.count)), box);
        applyToAll->setChecked(true);
        box->setCheckBox(applyToAll);
    }
}

TExistingBox::~TExistingBox() {
    delete box;
}

// clickedButton() is null until a button was used, and null matches none of the three, so that
// case ends as Cancel too.
TExistingAnswer TExistingBox::Answer() const {
    const QAbstractButton* clicked = box->clickedButton();
    if (clicked == replace) return TExistingAnswer::Replace;
    if (clicked == skip) return TExistingAnswer::Skip;
    if (clicked == keepBoth) return TExistingAnswer::KeepBoth;
    return TExistingAnswer::Cancel;
}

// applyToAll stays null when count is 1, and a single answer then covers the whole question.
bool TExistingBox::AppliesToAll() const {
    return !applyToAll || applyToAll->isChecked();
}
