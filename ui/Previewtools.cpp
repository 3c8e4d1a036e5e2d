#include "ui/Previewtools.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/Elidedlabel.h"

namespace {

QToolButton* ToolButton(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    return button;
}

// A row of controls that keeps each of them whole: the pane is never narrower than the row's
// own size hint (MinimumWidth), so the row is never squeezed below it either.
QHBoxLayout* Row(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return layout;
}

}  // namespace

TPreviewTools::TPreviewTools(QWidget* pane, QVBoxLayout* layout) {
    tabs = new QTabBar(pane);
    tabs->setObjectName("TabBar_Preview");
    tabs->setAccessibleName(tr("Preview kind"));
    tabs->addTab(tr("Picture"));
    tabs->addTab(tr("Text"));
    tabs->addTab(tr("Bytes"));
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    layout->addWidget(tabs);

    // The line about the entry has a row of its own and gives way with "…" (the whole line in
    // its tooltip), so it never runs into another control.
    info = new TElidedLabel(8, pane);
    info->setObjectName("Label_PreviewInfo");
    info->setAccessibleName(tr("Preview information"));
    info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(info);

    pictureTools = new QWidget(pane);
    auto* pictureRows = new QVBoxLayout(pictureTools);
    pictureRows->setContentsMargins(0, 0, 0, 0);
    pictureRows->setSpacing(2);
    pictureTools->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* zoomRow = new QHBoxLayout;
    fit = ToolButton(pictureTools, tr("Fit"), "Button_PreviewFit");
    fit->setToolTip(tr("Fit the picture to the pane"));
    actual = ToolButton(pictureTools, tr("1:1"), "Button_PreviewActualSize");
    actual->setToolTip(tr("Show the picture at its own size"));
    zoom = new QLabel(pictureTools);
    zoom->setObjectName("Label_PreviewZoom");
    // As wide as the widest figure, so that the row does not move as the zoom changes.
    zoom->setMinimumWidth(zoom->fontMetrics().horizontalAdvance(QStringLiteral("9999.9%")));
    save = ToolButton(pictureTools, QString(), "Button_PreviewSave");
    copy = ToolButton(pictureTools, QString(), "Button_PreviewCopy");
    zoomRow->addWidget(fit);
    zoomRow->addWidget(actual);
    zoomRow->addWidget(zoom);
    zoomRow->addStretch(1);
    zoomRow->addWidget(save);
    zoomRow->addWidget(copy);
    pictureRows->addLayout(zoomRow);
    auto* lookRow = new QHBoxLayout;
    background = new QComboBox(pictureTools);
    background->setObjectName("ComboBox_PreviewBackground");
    background->setAccessibleName(tr("Background"));
    background->setToolTip(tr("Background"));
    background->addItems({tr("Checkerboard"), tr("Black"), tr("White")});
    alpha = new QCheckBox(tr("Alpha"), pictureTools);
    alpha->setObjectName("CheckBox_PreviewAlpha");
    alpha->setChecked(true);
    alpha->setAccessibleName(tr("Alpha"));
    alpha->setToolTip(tr("Show the picture's transparency"));
    channel = new QComboBox(pictureTools);
    channel->setObjectName("ComboBox_PreviewChannel");
    channel->setAccessibleName(tr("Channels"));
    channel->setToolTip(tr("Channels"));
    channel->addItems({tr("RGBA"), tr("Red"), tr("Green"), tr("Blue"), tr("Alpha")});
    lookRow->addWidget(background);
    lookRow->addWidget(alpha);
    lookRow->addWidget(channel);
    lookRow->addStretch(1);
    pictureRows->addLayout(lookRow);
    layout->addWidget(pictureTools);

    planeTools = new QWidget(pane);
    auto* planeRow = Row(planeTools);
    mipLabel = new QLabel(tr("Mip"), planeTools);
    mip = new QSpinBox(planeTools);
    mip->setObjectName("SpinBox_PreviewMip");
    mip->setAccessibleName(tr("Mip level"));
    mipLabel->setBuddy(mip);
    imageLabel = new QLabel(tr("Face"), planeTools);
    image = new QComboBox(planeTools);
    image->setObjectName("ComboBox_PreviewImage");
    image->setAccessibleName(tr("Cube face or array slice"));
    // Room for "+X" and for array slices up to 9999, whatever it holds now.
    image->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    image->setMinimumContentsLength(4);
    imageLabel->setBuddy(image);
    sliceLabel = new QLabel(tr("Slice"), planeTools);
    slice = new QSpinBox(planeTools);
    slice->setObjectName("SpinBox_PreviewSlice");
    slice->setAccessibleName(tr("Volume slice"));
    sliceLabel->setBuddy(slice);
    for (QWidget* w :
         std::initializer_list<QWidget*>{mipLabel, mip, imageLabel, image, sliceLabel, slice}) {
        planeRow->addWidget(w);
    }
    planeRow->addStretch(1);
    // The combo boxes' lists and the spin boxes' own fields carry their names too.
    for (QComboBox* box : {background, channel, image}) {
        box->view()->setAccessibleName(box->accessibleName());
    }
    for (QSpinBox* box : {mip, slice}) {
        box->setRange(0, 99);  // the hint's width holds two digits
        if (auto* field = box->findChild<QLineEdit*>())
            field->setAccessibleName(box->accessibleName());
    }
    layout->addWidget(planeTools);

    bytesTools = new QWidget(pane);
    auto* bytesRow = Row(bytesTools);
    goTo = ToolButton(bytesTools, QString(), "Button_PreviewGoTo");
    bytesRow->addWidget(goTo);
    bytesRow->addStretch(1);
    layout->addWidget(bytesTools);

    findTools = new QWidget(pane);
    findTools->setObjectName("Panel_PreviewFind");
    auto* findRow = Row(findTools);
    findField = new QLineEdit(findTools);
    findField->setObjectName("Edit_PreviewFind");
    findField->setAccessibleName(tr("Find in the preview"));
    findField->setPlaceholderText(tr("Find"));
    findField->setToolTip(
        tr("Text to find; in the bytes also hexadecimal bytes as 4D 5A 90. "
           "Enter finds the next, Shift+Enter the previous."));
    findField->setMaxLength(256);
    findField->setClearButtonEnabled(true);
    findPrevious = ToolButton(findTools, tr("Previous"), "Button_PreviewFindPrevious");
    findPrevious->setArrowType(Qt::UpArrow);
    findPrevious->setToolTip(tr("Find the previous match (Shift+Enter)"));
    findNext = ToolButton(findTools, tr("Next"), "Button_PreviewFindNext");
    findNext->setArrowType(Qt::DownArrow);
    findNext->setToolTip(tr("Find the next match (Enter)"));
    findClose = ToolButton(findTools, tr("Close"), "Button_PreviewFindClose");
    findClose->setToolTip(tr("Close the find bar (Escape)"));
    // What the last search found, below the row ("Not found").
    findStatus = new QLabel(pane);
    findStatus->setObjectName("Label_PreviewFindStatus");
    findStatus->setTextFormat(Qt::PlainText);
    findStatus->hide();
    findRow->addWidget(findField, 1);
    findRow->addWidget(findPrevious);
    findRow->addWidget(findNext);
    findRow->addWidget(findClose);
    layout->addWidget(findTools);
    layout->addWidget(findStatus);

    note = new QLabel(pane);
    note->setObjectName("Label_PreviewNote");
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->hide();
    layout->addWidget(note);
}

int TPreviewTools::MinimumWidth() const {
    // Controls not shown yet take the style's sizes once polished.
    for (const QWidget* row : {pictureTools, planeTools, bytesTools, findTools}) {
        row->ensurePolished();
    }
    const auto hint = [](const QWidget* w) { return w->sizeHint().width(); };
    const auto spacing = [](const QWidget* row) {
        const QLayout* rows = row->layout();
        return rows->spacing() > 0 ? rows->spacing() : 6;
    };
    // The picture's rows are always whole.
    const int picture = pictureTools->layout()->sizeHint().width();
    // A texture has a mip level with at most one of image (cube face or array element) and
    // volume slice beside it.
    const int plane = hint(mipLabel) + hint(mip) +
                      std::max(hint(imageLabel) + hint(image), hint(sliceLabel) + hint(slice)) +
                      3 * spacing(planeTools);
    const int bytes = hint(goTo);
    // The find field stretches: its least is enough.
    const int find = findField->minimumSizeHint().width() + hint(findPrevious) + hint(findNext) +
                     hint(findClose) + 3 * spacing(findTools);
    return std::max({picture, plane, bytes, find});
}
