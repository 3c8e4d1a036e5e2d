/*
 * Shows one archive entry as a picture, as text or as bytes, and saves, copies or searches what is
 * shown. ShowEntry resets everything, opens the entry in the feed and asks for a picture or a
 * suggestion; the answers arrive later in Deliver, which fills the right view and switches to it.
 * The stack's current widget is the record of which page is shown, and tools, info line and
 * commands are all derived from it, so the stack is switched before they are updated. The loaded
 * flags tell which views already hold the entry, so going back to one reads nothing again.
 */
#include "ui/Previewpane.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "archive/Pakpaths.h"
#include "jobs/Previewjob.h"
#include "support/Filesystem.h"
#include "support/Logger.h"
#include "support/Namematch.h"
#include "support/Tempfile.h"
#include "support/Textrows.h"
#include "ui/Elidedlabel.h"
#include "ui/Failuretexts.h"
#include "ui/Hexview.h"
#include "ui/Palettecolours.h"
#include "ui/Pictureview.h"
#include "ui/Previewfeed.h"
#include "ui/Previewtools.h"
#include "ui/Texts.h"
#include "ui/Textview.h"
#include "ui/Uiservices.h"

namespace {

// How the pane names image i of a texture: a cube map's faces by axis, array slices by number.
QString ImageName(bool cubeMap, int i) {
    const char* const faces[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    // Image 5 of a cube map is "-Z". An index beyond the six faces falls back to its number.
    return cubeMap && i >= 0 && i < 6 ? QString(faces[i]) : QString::number(i);
}

QString ZoomText(double zoom) {
    // Rounds to a tenth of a percent: a zoom of 0.12345 becomes 123, then "12.3%", and 1 becomes
    // "100%".
    return QString("%1%").arg(qRound(zoom * 1000) / 10.0);
}

// The sizes Save as PNG and Copy Image name in the log.
QString SizeText(const QImage& image) {
    return QString("%1 x %2").arg(image.width()).arg(image.height());
}

// The name's extension as Qt names an image format ("png"), empty without one.
std::string FormatOfName(const std::string& name) {
    const std::string extension = LowerExtension(name);
    // The first character, the dot, is cut off. An empty extension is returned as it is because
    // substr(1) would throw on it.
    return extension.empty() ? extension : extension.substr(1);
}

}  // namespace

// Builds the views and connects them to the tools and the feed. Clear comes last because it
// touches nearly all of these widgets, and it puts the pane in the state of no entry.
TPreviewPane::TPreviewPane(UiServices& uiServices, QWidget* parent)
    : QWidget(parent), services(uiServices), feed(new TPreviewFeed(this)) {
    setObjectName("Panel_Preview");
    setAccessibleName(tr("Preview"));
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        // Kept in lower case, as IsPictureName looks names up by their lower-case extension.
        qtFormats.insert(format.toLower().toStdString());
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    tools = std::make_unique<TPreviewTools>(this, layout);

    stack = new QStackedWidget(this);
    pictureView = new TPictureView(stack);
    pictureView->setAccessibleName(tr("Picture"));
    textView = new TTextView(stack);
    textView->setAccessibleName(tr("Text"));
    hexView = new THexView(stack);
    hexView->setAccessibleName(tr("Bytes"));
    messageLabel = new QLabel(stack);
    messageLabel->setObjectName("Label_PreviewMessage");
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLabel->setMargin(8);
    messageLabel->setAccessibleName(tr("Preview message"));
    stack->addWidget(pictureView);
    stack->addWidget(textView);
    stack->addWidget(hexView);
    stack->addWidget(messageLabel);
    layout->addWidget(stack, 1);

    const TPreviewTools& t = *tools;
    connect(feed, &TPreviewFeed::Delivered, this, &TPreviewPane::Deliver);
    // Uses the click, not the change of the current tab, because the code moves the tab itself
    // while results come in and must not start a page switch by that. A click on the tab that is
    // already current also gets through, which lets a failed read be tried again. A click beside
    // the tabs reports -1.
    connect(t.tabs, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab >= 0 && tools->tabs->isTabEnabled(tab)) ShowPage(static_cast<Page>(tab));
    });
    connect(t.fit, &QToolButton::clicked, pictureView, &TPictureView::Fit);
    connect(t.actual, &QToolButton::clicked, this, [this] { pictureView->SetZoom(1); });
    // A resize can change the zoom of a fitted picture while text or bytes are shown; the zoom
    // label stays empty then.
    connect(pictureView, &TPictureView::ZoomChanged, this, [this](double zoom) {
        if (CurrentPage() == Page::Picture) tools->zoom->setText(ZoomText(zoom));
    });
    // The position in the box is cast straight to the enum, so its items have to stand in the
    // order of TPictureBackground. The channel box below depends on TPictureChannel in the same
    // way.
    connect(t.background, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { pictureView->SetBackground(static_cast<TPictureBackground>(i)); });
    connect(t.alpha, &QCheckBox::toggled, pictureView, &TPictureView::SetAlpha);
    connect(t.channel, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { pictureView->SetChannel(static_cast<TPictureChannel>(i)); });
    connect(t.mip, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int mip) { ShowPlane(mip, plane.image, plane.slice); });
    // The box reports -1 when it has no current item, which is no image to ask for.
    connect(t.image, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int image) {
        if (image >= 0) ShowPlane(plane.mip, image, plane.slice);
    });
    connect(t.slice, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int slice) { ShowPlane(plane.mip, plane.image, slice); });
    connect(hexView, &THexView::NeedBytes, feed, &TPreviewFeed::ReadBytes);
    connect(t.findNext, &QToolButton::clicked, this, [this] { Find(true); });
    connect(t.findPrevious, &QToolButton::clicked, this, [this] { Find(false); });
    connect(t.findClose, &QToolButton::clicked, this, &TPreviewPane::CloseFind);
    // The status describes the last search, so it goes as soon as the user edits the pattern.
    connect(t.findField, &QLineEdit::textEdited, this, [this] { SetFindStatus(QString()); });
    // The pane sees the keys of these three before they do, which is how eventFilter gets Ctrl+F,
    // Enter and Escape.
    for (QObject* watched : {static_cast<QObject*>(textView), static_cast<QObject*>(hexView),
                             static_cast<QObject*>(t.findField)}) {
        watched->installEventFilter(this);
    }
    t.findTools->hide();
    FollowPalette(t.findField);
    Clear();
}

void TPreviewPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) FollowPalette(tools->findField);
}

// Defined here because the unique_ptr to the tools needs the complete TPreviewTools to delete it.
TPreviewPane::~TPreviewPane() = default;

// The buttons take text, icon and enabled state from the actions, so UpdateCommands only has to
// set the actions. Before this call the action pointers are checked for null there.
void TPreviewPane::SetActions(QAction* savePng, QAction* copyImage, QAction* goToOffset) {
    saveAction = savePng;
    copyAction = copyImage;
    goToAction = goToOffset;
    tools->save->setDefaultAction(savePng);
    tools->copy->setDefaultAction(copyImage);
    tools->goTo->setDefaultAction(goToOffset);
    for (QToolButton* button : {tools->save, tools->copy, tools->goTo}) {
        button->setAccessibleName(button->defaultAction()->iconText());
    }
    UpdateCommands();
    // The buttons' new contents may need another width, and minimumSizeHint depends on the tools'
    // width, so the layout has to ask again.
    updateGeometry();
}

bool TPreviewPane::IsPictureName(const std::string& name) const {
    // Goes by the name alone: either the core decodes the format or one of Qt's readers does. Data
    // that doesn't match its name shows up later as a failed read.
    return twJobs::HasPreviewKind(name) || qtFormats.count(FormatOfName(name)) != 0;
}

void TPreviewPane::Clear() {
    // The feed is closed first, so no result still under way can fill the views that are emptied
    // below.
    feed->Close();
    archiveSerial = 0;
    entryIndex = -1;
    entryName.clear();
    entrySize = 0;
    isPicture = pictureLoaded = textLoaded = hexLoaded = false;
    info = {};
    pictureView->Clear();
    textView->SetRows(nullptr);
    hexView->SetSize(0);
    for (int i = 0; i < tools->tabs->count(); ++i) tools->tabs->setTabEnabled(i, false);
    tools->info->setText(QString());
    SetFindStatus(QString());
    ShowMessage(tr("Select a file to preview it."));
}

void TPreviewPane::ShowEntry(const twVX9::vxPakFile& archive, uint64_t serial, int index,
                             const uint8_t* key) {
    // Nothing to show. Clear runs only if an entry was set, so repeated calls without a selection
    // change nothing.
    if (index < 0 || !archive.IsOpen()) {
        if (entryIndex >= 0) Clear();
        return;
    }
    // The same entry again keeps its page, zoom and position. The serial is compared too, since
    // the same index in another archive is another entry.
    if (serial == archiveSerial && index == entryIndex) return;
    // Has to come before the new values are stored, because it resets the serial, index, name and
    // size.
    Clear();
    archiveSerial = serial;
    entryIndex = index;
    const twVX9::vxPakEntry& entry = archive.GetEntry(index);
    entryName = entry.GetFileName();
    entrySize = entry.DeclaredBytes();
    isPicture = IsPictureName(entryName);
    plane = {};
    tools->info->setText(tr("Reading %1...").arg(Shown(entryName)));

    QString reason;
    // On failure the serial and index stay set, so asking for the same entry again returns early
    // above instead of repeating the failure.
    if (!feed->Open(archive, index, key, &reason)) {
        tools->info->setText(QString());
        ShowMessage(reason);
        emit Updated();
        return;
    }
    QTabBar* tabs = tools->tabs;
    // Text and bytes are offered for every entry that opens, a picture only when the name is that
    // of a picture.
    tabs->setTabEnabled(static_cast<int>(Page::Picture), isPicture);
    tabs->setTabEnabled(static_cast<int>(Page::Text), true);
    tabs->setTabEnabled(static_cast<int>(Page::Bytes), true);
    // The page it will most likely be; a text's head decides between text and bytes.
    tabs->setCurrentIndex(static_cast<int>(isPicture ? Page::Picture : Page::Text));
    if (isPicture) {
        ReadPicture();
    } else {
        // The answer is a Suggestion: text brings its contents along, and anything else opens the
        // bytes page.
        feed->Suggest();
    }
}

void TPreviewPane::ReadPicture() {
    // The first look at a large texture starts with a smaller level of its own, about the size
    // of the pane, while level 0 is decoded.
    const bool first = !pictureLoaded && plane.mip == 0 && plane.image == 0 && plane.slice == 0;
    // Measured in device pixels: a view of 300 x 500 at a ratio of 2 asks for a draft of about
    // 1000 a side. Later planes pass 0 and get no draft, since the previous picture stays in view
    // until they arrive.
    const int draftSide =
        first ? static_cast<int>(std::max(pictureView->width(), pictureView->height()) *
                                 devicePixelRatioF())
              : 0;
    feed->ReadPicture(plane, draftSide);
}

// Runs on the GUI thread for each result the feed lets through; outdated ones were already dropped
// there. The result is shared but not const, so bytes and text rows can be moved out of it instead
// of copied.
void TPreviewPane::Deliver(const std::shared_ptr<TPreviewResult>& result) {
    using Kind = TPreviewResult::Kind;
    switch (result->kind) {
        case Kind::Bytes:
            if (!result->reason.isEmpty()) {
                hexView->SetFailure(result->reason);
            } else {
                hexView->SetBytes(result->offset, std::move(result->bytes));
            }
            break;
        case Kind::Found:
            ShowFound(*result);
            break;
        case Kind::Draft:
            // A draft fills only the view and the info line. Tools and commands wait for the
            // picture itself.
            if (!pictureLoaded) {
                // Laid out at level 0's size.
                pictureView->SetDraft(result->image, result->fullSize);
                stack->setCurrentWidget(pictureView);
                tools->info->setText(TranslatedPictureInfo(result->info));
            }
            // Returns without Updated, because the request isn't finished: its final result, good
            // or bad, emits the signal.
            return;
        case Kind::Suggestion:
            if (result->suggested != twJobs::PreviewKind::Text) {
                ShowPage(Page::Bytes);
                break;
            }
            ShowText(*result);
            break;
        case Kind::Picture:
            ShowPicture(*result);
            break;
        case Kind::Text:
            ShowText(*result);
            break;
    }
    emit Updated();
}

void TPreviewPane::ShowPicture(const TPreviewResult& result) {
    // The message page is set before the info line is updated, so the line gives the entry's size
    // instead of picture details.
    if (!result.reason.isEmpty()) {
        info = {};
        ShowMessage(result.reason);
        UpdateInfo();
        return;
    }
    // Set only on success, so until a first picture has arrived a click on the Picture tab reads
    // it again.
    pictureLoaded = true;
    info = result.info;
    // These counts have to be in place before ShowTools, which sets up the plane controls from
    // them.
    mipCount = result.mipCount;
    imageCount = result.imageCount;
    sliceCount = result.sliceCount;
    cubeMap = result.cubeMap;
    // Taken before SetPicture, which fits the new picture and so loses the old zoom and origin. A
    // cube map's next face, again 256 x 256, stays where the user zoomed to; its mip 1 at 128 x
    // 128 is fitted afresh.
    const bool keepView =
        pictureView->Picture().size() == result.image.size() && !pictureView->Fitted();
    const double zoom = pictureView->Zoom();
    const QPointF origin = pictureView->Origin();
    pictureView->SetPicture(result.image);
    // Another plane of the same size keeps the zoom and place.
    if (keepView) pictureView->SetView(zoom, origin);
    stack->setCurrentWidget(pictureView);
    tools->tabs->setCurrentIndex(static_cast<int>(Page::Picture));
    ShowTools(Page::Picture);
    UpdateInfo();
    UpdateCommands();
}

void TPreviewPane::ShowText(TPreviewResult& result) {
    if (!result.reason.isEmpty()) {
        ShowMessage(result.reason);
        UpdateInfo();
        return;
    }
    textLoaded = true;
    // Moves the rows into the view, which is why this method takes the result as non-const.
    textView->SetRows(std::move(result.rows));
    QStringList notes;
    // The limit is capped at the entry's size, so the note never claims to show more bytes than
    // the entry has.
    if (result.head.cut) {
        notes << tr("Showing the first %1 of %2 bytes.")
                     .arg(QLocale().toString(static_cast<qulonglong>(
                              std::min<uint64_t>(entrySize, twJobs::kPreviewTextBytes))),
                          QLocale().toString(static_cast<qulonglong>(entrySize)));
    }
    if (result.head.latin1) notes << tr("Not valid UTF-8: shown as Latin-1.");
    // Set before ShowTools, which shows the note only when it has text. With no notes an older one
    // is overwritten by an empty string.
    tools->note->setText(notes.join(' '));
    stack->setCurrentWidget(textView);
    tools->tabs->setCurrentIndex(static_cast<int>(Page::Text));
    ShowTools(Page::Text);
    UpdateInfo();
    UpdateCommands();
}

void TPreviewPane::ShowMessage(const QString& text) {
    messageLabel->setText(text);
    // The stack switches first because UpdateCommands asks CurrentPage, which turns off saving and
    // copying on this page.
    stack->setCurrentWidget(messageLabel);
    ShowTools(Page::Message);
    tools->zoom->clear();
    UpdateCommands();
}

void TPreviewPane::ShowTools(Page page) {
    TPreviewTools& t = *tools;
    t.pictureTools->setVisible(page == Page::Picture);
    if (page == Page::Picture) {
        // Whether the plane controls show depends on the picture's counts, so UpdatePlaneControls
        // decides it; the other pages just hide them.
        UpdatePlaneControls();
    } else {
        t.planeTools->hide();
    }
    t.bytesTools->setVisible(page == Page::Bytes);
    t.note->setVisible(page == Page::Text && !t.note->text().isEmpty());
    // The find bar stays over a text or bytes, and goes with them.
    if (page != Page::Text && page != Page::Bytes) CloseFind();
}

// Switches to a page, at once if its view already holds the entry. Otherwise it only moves the tab
// and posts the read: the old view stays until Deliver brings the result and completes the switch,
// so the tab can be ahead of the page shown.
void TPreviewPane::ShowPage(Page page) {
    if (!feed->IsOpen() || page == Page::Message) return;
    tools->tabs->setCurrentIndex(static_cast<int>(page));
    switch (page) {
        case Page::Picture:
            if (!isPicture) return;
            if (!pictureLoaded) {
                ReadPicture();
                return;
            }
            stack->setCurrentWidget(pictureView);
            break;
        case Page::Text:
            if (!textLoaded) {
                feed->ReadText();
                return;
            }
            stack->setCurrentWidget(textView);
            break;
        case Page::Bytes:
            // The hex view learns the size once per entry and from then on asks for the bytes it
            // needs through NeedBytes. Clear resets the flag.
            if (!hexLoaded) {
                hexLoaded = true;
                hexView->SetSize(entrySize);
            }
            stack->setCurrentWidget(hexView);
            break;
        case Page::Message:
            break;
    }
    ShowTools(page);
    // A search status belongs to the page it was made on.
    SetFindStatus(QString());
    UpdateInfo();
    UpdateCommands();
}

void TPreviewPane::ShowPlane(int mip, int image, int slice) {
    // Before the first picture the counts of this entry aren't known, so there is nothing to clamp
    // against.
    if (!feed->IsOpen() || !pictureLoaded) return;
    // With 5 levels, a request for mip 9 becomes mip 4. The slice is only kept from going below 0.
    const twJobs::PicturePlane next{std::clamp(mip, 0, mipCount - 1),
                                    std::clamp(image, 0, imageCount - 1), std::max(0, slice)};
    // Asking for the plane already chosen would only decode it again and cancel a read under way
    // for it.
    if (next.mip == plane.mip && next.image == plane.image && next.slice == plane.slice) return;
    plane = next;
    ReadPicture();
}

void TPreviewPane::UpdatePlaneControls() {
    TPreviewTools& t = *tools;
    // Setting values below would otherwise fire the connected signals, and these call ShowPlane
    // and start another read.
    const QSignalBlocker a(t.mip), b(t.image), c(t.slice);
    // Levels past 32 are all 1 x 1.
    t.mip->setRange(0, std::min(mipCount, 32) - 1);
    t.mip->setValue(plane.mip);
    // The items are refilled only when their number differs, so moving between planes of one
    // texture leaves the box alone.
    if (t.image->count() != imageCount) {
        t.image->clear();
        for (int i = 0; i < imageCount; ++i) t.image->addItem(ImageName(cubeMap, i));
    }
    t.image->setCurrentIndex(plane.image);
    t.imageLabel->setText(cubeMap ? tr("Face") : tr("Slice"));
    t.slice->setRange(0, sliceCount - 1);
    t.slice->setValue(std::min(plane.slice, sliceCount - 1));
    // A control with a single choice is hidden, and the whole row goes when no choice is left.
    t.mipLabel->setVisible(mipCount > 1);
    t.mip->setVisible(mipCount > 1);
    t.imageLabel->setVisible(imageCount > 1);
    t.image->setVisible(imageCount > 1);
    t.sliceLabel->setVisible(sliceCount > 1);
    t.slice->setVisible(sliceCount > 1);
    t.planeTools->setVisible(mipCount > 1 || imageCount > 1 || sliceCount > 1);
}

void TPreviewPane::UpdateInfo() {
    if (entryIndex < 0) return;
    const Page page = CurrentPage();
    QString text;
    if (page == Page::Picture) {
        text = TranslatedPictureInfo(info);
        const QImage& shown = pictureView->Picture();
        // Which plane is shown, once there is more than one: "mip 2, face -Z: 16 x 16".
        QStringList where;
        // The mip is named when it isn't 0 or when another index is named beside it. A plain
        // texture at level 0 gets no such suffix, but at level 2 it reads "mip 2" with that
        // level's size.
        if (mipCount > 1 && (plane.mip != 0 || imageCount > 1 || sliceCount > 1))
            where << tr("mip %1").arg(plane.mip);
        if (imageCount > 1) {
            where << (cubeMap ? tr("face %1") : tr("array slice %1"))
                         .arg(ImageName(cubeMap, plane.image));
        }
        if (sliceCount > 1) where << tr("slice %1").arg(plane.slice);
        if (!where.isEmpty()) text += " - " + tr("%1: %2").arg(where.join(", "), SizeText(shown));
    } else {
        text = tr("%1 bytes").arg(QLocale().toString(static_cast<qulonglong>(entrySize)));
    }
    tools->info->setText(text);
    tools->zoom->setText(page == Page::Picture ? ZoomText(pictureView->Zoom()) : QString());
}

void TPreviewPane::UpdateCommands() {
    // Saving and copying need both the picture page and a picture in it. Going to an offset needs
    // only an open entry, since that command switches to the bytes page itself.
    const bool picture = CurrentPage() == Page::Picture && !pictureView->Picture().isNull();
    if (saveAction) saveAction->setEnabled(picture);
    if (copyAction) copyAction->setEnabled(picture);
    if (goToAction) goToAction->setEnabled(feed->IsOpen());
}

bool TPreviewPane::Busy() const {
    // Reads for the hex view are left out, so scrolling through the bytes doesn't make the pane
    // busy.
    return feed->Busy() || feed->Finding();
}

TPreviewPane::Page TPreviewPane::CurrentPage() const {
    // Asks the stack and not the tab bar, because the tab may already point at a page whose
    // contents are still being read.
    QWidget* current = stack->currentWidget();
    if (current == pictureView) return Page::Picture;
    if (current == textView) return Page::Text;
    if (current == hexView) return Page::Bytes;
    return Page::Message;
}

int TPreviewPane::RoomForTools() const {
    const QMargins margins = layout()->contentsMargins();
    return tools->MinimumWidth() + margins.left() + margins.right();
}

QSize TPreviewPane::minimumSizeHint() const {
    // The width comes from the tools, so the pane can't be made narrower than they need; the
    // height is left to the layout.
    return QSize(RoomForTools(), QWidget::minimumSizeHint().height());
}

QString TPreviewPane::InfoText() const {
    return tools->info->text();
}

QString TPreviewPane::NoteText() const {
    // isHidden tells whether the note itself was hidden, so the text is also found while the
    // window around it isn't shown.
    return tools->note->isHidden() ? QString() : tools->note->text();
}

QString TPreviewPane::MessageText() const {
    return CurrentPage() == Page::Message ? messageLabel->text() : QString();
}

// ---- Find in the text and the bytes --------------------------------------------------------

void TPreviewPane::OpenFind() {
    const Page page = CurrentPage();
    if (page != Page::Text && page != Page::Bytes) return;
    // Shown before it gets the focus. Selecting the old pattern lets the user type a new one over
    // it.
    tools->findTools->show();
    tools->findField->setFocus(Qt::ShortcutFocusReason);
    tools->findField->selectAll();
}

void TPreviewPane::CloseFind() {
    // ShowTools calls this on every change to a picture or message, so a bar that is already
    // closed must cost nothing and leave the focus alone.
    if (tools->findTools->isHidden()) return;
    // Asked before the bar is hidden, since hiding moves the focus away. The focus goes back to
    // the view only if it was in the bar.
    const bool hadFocus = tools->findTools->isAncestorOf(QApplication::focusWidget());
    tools->findTools->hide();
    SetFindStatus(QString());
    if (hadFocus && stack->currentWidget()->isVisible()) stack->currentWidget()->setFocus();
}

QString TPreviewPane::FindStatus() const {
    return tools->findStatus->text();
}

void TPreviewPane::SetFindStatus(const QString& text) {
    tools->findStatus->setText(text);
    tools->findStatus->setVisible(!text.isEmpty());
}

// Searches the text right here, as it is in memory, but sends a search of the bytes to the feed,
// whose answer arrives in ShowFound. Both go on once from the other end when nothing is found.
void TPreviewPane::Find(bool forward) {
    const QString typed = tools->findField->text();
    SetFindStatus(QString());
    if (typed.isEmpty()) return;
    if (CurrentPage() == Page::Text) {
        const TextRows* rows = textView->Rows();
        if (!rows) return;
        const std::string pattern = typed.toStdString();
        const std::string& text = rows->Text();
        const auto* bytesOfText = reinterpret_cast<const uint8_t*>(text.data());
        // From just after the selection's start, so that the next match is another one.
        const size_t selected = textView->SelectionStart();
        // With bytes 10 to 13 selected, a forward search starts at 11 and so passes the current
        // match. A backward one starts at 10 and takes the last match that begins before it. With
        // nothing selected, the search includes the position itself.
        const size_t from =
            forward && textView->SelectionEnd() > selected ? selected + 1 : selected;
        int64_t at = twJobs::FindPattern(bytesOfText, text.size(), pattern, from, forward, true);
        bool wrapped = false;
        if (at < 0) {
            // The second search covers the text from the other end and can come back to the same
            // match: a single one at 10, searched from 11, is found again from 0 and reported as
            // wrapped.
            at = twJobs::FindPattern(bytesOfText, text.size(), pattern, forward ? 0 : text.size(),
                                     forward, true);
            wrapped = at >= 0;
        }
        if (at < 0) {
            SetFindStatus(tr("Not found"));
            return;
        }
        // Positions are bytes of UTF-8, not characters, so the pattern's size in bytes gives the
        // end of the match.
        textView->Reveal(static_cast<size_t>(at), static_cast<size_t>(at) + pattern.size());
        if (wrapped)
            SetFindStatus(forward ? tr("Went on from the start") : tr("Went on from the end"));
        return;
    }
    if (CurrentPage() != Page::Bytes) return;
    // Hexadecimal bytes ("4D 5A 90") are those bytes; anything else is its UTF-8 text, with
    // the letter case of ASCII ignored.
    std::string bytes;
    const bool hex = ParseHexBytes(typed.toStdString(), &bytes);
    // Remembered because the answer comes later: ShowFound may have to repeat the search from the
    // other end, and by then the field can hold something else. The last value says that it hasn't
    // wrapped yet.
    byteSearch = {hex ? bytes : typed.toStdString(), forward, !hex, false};
    const int64_t marked = hexView->Marked();
    // With no byte marked the search begins at the first one shown. With 0x40 marked it goes
    // forward from 0x41, or backward to matches that start before 0x40.
    const uint64_t from =
        marked < 0 ? hexView->FirstShown() : static_cast<uint64_t>(marked) + (forward ? 1 : 0);
    feed->Find(byteSearch.pattern, from, forward, byteSearch.ignoreCase);
}

void TPreviewPane::ShowFound(const TPreviewResult& result) {
    if (!result.reason.isEmpty()) {
        SetFindStatus(result.reason);
        return;
    }
    if (result.found < 0) {
        // wrapped limits a search to two requests: a miss in the second one ends it instead of
        // starting over.
        if (byteSearch.wrapped) {
            SetFindStatus(tr("Not found"));
            return;
        }
        // Once more from the other end.
        byteSearch.wrapped = true;
        // Forward goes on from offset 0, backward from the entry's size, so that every start lies
        // before it.
        feed->Find(byteSearch.pattern, byteSearch.forward ? 0 : entrySize, byteSearch.forward,
                   byteSearch.ignoreCase);
        return;
    }
    hexView->GoTo(static_cast<uint64_t>(result.found), result.foundSize);
    // Said only once a match was found after wrapping, so the user knows why the view jumped.
    if (byteSearch.wrapped) {
        SetFindStatus(byteSearch.forward ? tr("Went on from the start")
                                         : tr("Went on from the end"));
    }
}

bool TPreviewPane::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const bool inField = watched == tools->findField;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Ctrl+F over the text or the bytes is theirs, not the window's filter's; in the field
    // Enter, Shift+Enter and Escape are the bar's.
    const bool ours =
        key->matches(QKeySequence::Find) || (inField && (enter || key->key() == Qt::Key_Escape));
    if (!ours) return QWidget::eventFilter(watched, event);
    // Qt sends this before it looks for a shortcut. Accepting it keeps the window's shortcut from
    // firing, and the key then arrives here as a normal key press, which does the work below.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (key->matches(QKeySequence::Find)) {
        OpenFind();
    } else if (enter) {
        // Enter searches forward, Shift+Enter backward.
        Find(!(key->modifiers() & Qt::ShiftModifier));
    } else {
        // Of the keys let through above, only Escape in the field is left here.
        CloseFind();
    }
    return true;
}

// ---- Commands ------------------------------------------------------------------------------

void TPreviewPane::SavePicture(QWidget* owner) {
    // A copy of its own, sharing the pixels, so what is written stays the picture seen at the time
    // of the command whatever the view shows while the dialog is open.
    const QImage image = pictureView->Shown();
    if (CurrentPage() != Page::Picture || image.isNull()) return;
    TFileDialogRequest request;
    request.title = tr("Save as PNG").toStdString();
    request.filter = tr("PNG pictures|*.png|All files|*.*").toStdString();
    request.initialDir = lastSaveFolder;
    std::string base = entryName;
    const size_t dot = base.rfind('.');
    // Cuts the extension, "wall.dds" to "wall", but leaves a name such as ".dds", whose only dot
    // comes first, since nothing would remain.
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    // Names the plane so that several saved from one texture don't suggest the same file: face 4
    // of mip 1 of "sky.dds" becomes "sky_mip1_4.png". A texture with a single plane is just
    // "wall.png".
    if (mipCount > 1 || imageCount > 1 || sliceCount > 1) {
        base += "_mip" + std::to_string(plane.mip);
        if (imageCount > 1) base += "_" + std::to_string(plane.image);
        if (sliceCount > 1) base += "_slice" + std::to_string(plane.slice);
    }
    // The name as a file name may hold it: an archive name is not trusted with separators.
    for (char& c : base) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    request.fileName = base + ".png";
    const std::string path = services.ChooseSaveFile(owner, request);
    // An empty path means no file was chosen; the remembered folder stays as it was.
    if (path.empty()) return;
    lastSaveFolder = ExtractPathFolder(path, false);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory first, so a failure to encode is reported before any file is
    // created.
    QImageWriter writer(&buffer, "png");
    std::string error;
    if (!writer.write(image)) {
        error = tr("Unable to write %1 (%2)").arg(Q(path), writer.errorString()).toStdString();
    } else {
        twPlatform::TempFile file;
        // The steps stop at the first that fails, so Commit runs only after everything was
        // written. The text below fills in when a step failed without giving a reason.
        if (!file.Create(path, &error) ||
            !file.Write(png.constData(), static_cast<size_t>(png.size()), &error) ||
            !file.Commit(&error)) {
            if (error.empty()) error = tr("Unable to write %1").arg(Q(path)).toStdString();
        }
    }
    if (!error.empty()) {
        const std::string shown = DisplayText(error);
        services.ShowMessage(owner, shown, tr("Save as PNG Failed").toStdString(),
                             TMessageIcon::Error);
        LogError(shown);
        return;
    }
    LogMessage(tr("Saved the preview of %1 (%2) as %3")
                   .arg(Shown(entryName), SizeText(image), Shown(path))
                   .toStdString(),
               false);
}

void TPreviewPane::CopyPicture() {
    // Takes the picture as it is displayed, with the channel and alpha settings applied, not the
    // decoded source.
    const QImage image = pictureView->Shown();
    if (CurrentPage() != Page::Picture || image.isNull()) return;
    services.SetClipboardImage(image);
    LogMessage(tr("Copied the preview of %1 (%2) to the clipboard")
                   .arg(Shown(entryName), SizeText(image))
                   .toStdString(),
               false);
}

void TPreviewPane::GoToOffset(QWidget* owner) {
    if (!feed->IsOpen()) return;
    // Switches before asking, so that the hex view has the entry's size by the time its mark is
    // read and GoTo is called.
    ShowPage(Page::Bytes);
    const int64_t marked = hexView->Marked();
    // Offers the marked byte as a start: 255 gives "0xFF", and no mark gives "0x0". Only the
    // digits are put in upper case, as the prefix is added after.
    std::string text =
        "0x" + (marked >= 0 ? QString::number(marked, 16).toUpper().toStdString() : "0");
    if (!services.AskText(
            owner, tr("Go To Offset").toStdString(),
            tr("Offset in the entry (decimal, or hexadecimal as 0x1F00):").toStdString(), &text)) {
        return;
    }
    uint64_t offset = 0;
    // Text that can't be read as a number and a number past the end get separate messages; neither
    // moves the view.
    if (!ParseOffset(text, &offset)) {
        services.ShowMessage(owner, tr("%1 is not an offset").arg(Shown(text)).toStdString(),
                             tr("Go To Offset").toStdString(), TMessageIcon::Warning);
        return;
    }
    if (!hexView->GoTo(offset)) {
        services.ShowMessage(owner,
                             tr("Offset %1 is past the end of the entry (%2 bytes)")
                                 .arg(QLocale().toString(static_cast<qulonglong>(offset)),
                                      QLocale().toString(static_cast<qulonglong>(entrySize)))
                                 .toStdString(),
                             tr("Go To Offset").toStdString(), TMessageIcon::Warning);
    }
}
