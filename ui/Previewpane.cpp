#include "ui/Previewpane.h"
#include "ui/Coretexts.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "archive/Pakpaths.h"
#include "images/Bitmaphelpers.h"
#include "jobs/Previewjob.h"
#include "support/Filesystem.h"
#include "support/Logger.h"
#include "support/Namematch.h"
#include "support/Tempfile.h"
#include "ui/Coretexts.h"
#include "ui/Hexview.h"
#include "ui/Pictureview.h"
#include "ui/Texts.h"
#include "ui/Textview.h"
#include "ui/Uiservices.h"

namespace {

// How the pane names image i of a texture: a cube map's faces by axis, array slices by number.
QString ImageName(bool cubeMap, int i) {
    const char* const faces[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    return cubeMap && i >= 0 && i < 6 ? QString(faces[i]) : QString::number(i);
}

// The name's extension as Qt names an image format ("png"), empty without one.
std::string FormatOfName(const std::string& name) {
    const std::string extension = LowerExtension(name);
    return extension.empty() ? extension : extension.substr(1);
}

// The bitmap as an image without copying its pixels: blue, green, red, alpha in memory is
// ARGB32 on a little-endian machine. The image owns the bitmap.
QImage ImageOf(std::unique_ptr<Bitmap> bitmap) {
    Bitmap* owned = bitmap.release();
    return QImage(
        owned->Bits(), owned->Width(), owned->Height(), owned->Stride(), QImage::Format_ARGB32,
        [](void* info) { delete static_cast<Bitmap*>(info); }, owned);
}

QString ZoomText(double zoom) {
    return QString("%1%").arg(qRound(zoom * 1000) / 10.0);
}

// The sizes Save as PNG and Copy Image name in the log.
QString SizeText(const QImage& image) {
    return QString("%1 x %2").arg(image.width()).arg(image.height());
}

}  // namespace

// One thread that runs the latest task it was given; a task given while another runs asks that
// one to stop (through the flag the readers watch) and replaces any task still waiting.
struct TPreviewPane::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> pending;  // under mutex
    bool stop = false;              // under mutex
    std::atomic<bool> cancel{false};
    std::thread thread;

    Worker() : thread([this] { Run(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            cancel = true;
        }
        wake.notify_all();
        thread.join();
    }
    void Give(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = std::move(task);
            cancel = true;
        }
        wake.notify_all();
    }
    void Run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stop || pending; });
                if (stop) return;
                task = std::move(pending);
                pending = nullptr;
                cancel = false;
            }
            task();
        }
    }
};

// What a read brings back to the GUI thread.
struct TPreviewPane::Result {
    uint64_t generation = 0;
    bool hex = false;
    // Picture.
    bool picture = false;
    QImage image;
    std::string info;
    int mipCount = 1, imageCount = 1, sliceCount = 1;
    bool cubeMap = false;
    // Text.
    bool text = false;
    twJobs::PreviewText head;
    std::shared_ptr<const TextRows> rows;  // the text cut into rows, off the GUI thread
    // Bytes.
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
    // A smaller level of the texture shown until the level asked for comes.
    bool draft = false;
    QSize fullSize;
    // The suggested page, for the first read of an entry.
    bool suggest = false;
    twJobs::PreviewKind kind = twJobs::PreviewKind::Bytes;
    QString reason;  // on failure, escaped
};

TPreviewPane::TPreviewPane(UiServices& uiServices, QWidget* parent)
    : QWidget(parent), services(uiServices) {
    setObjectName("Panel_Preview");
    setAccessibleName(tr("Preview"));
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        qtFormats.insert(format.toLower().toStdString());
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    tabs = new QTabBar(this);
    tabs->setObjectName("TabBar_Preview");
    tabs->setAccessibleName(tr("Preview kind"));
    tabs->addTab(tr("Picture"));
    tabs->addTab(tr("Text"));
    tabs->addTab(tr("Bytes"));
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    layout->addWidget(tabs);

    auto* infoRow = new QHBoxLayout;
    infoLabel = new QLabel(this);
    infoLabel->setObjectName("Label_PreviewInfo");
    infoLabel->setTextFormat(Qt::PlainText);
    infoLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    infoLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLabel->setAccessibleName(tr("Preview information"));
    zoomLabel = new QLabel(this);
    zoomLabel->setObjectName("Label_PreviewZoom");
    infoRow->addWidget(infoLabel, 1);
    infoRow->addWidget(zoomLabel);
    layout->addLayout(infoRow);

    const auto toolButton = [this](const QString& text, const char* name) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setObjectName(name);
        button->setAccessibleName(text);
        button->setAutoRaise(true);
        return button;
    };
    pictureTools = new QWidget(this);
    auto* pictureRow = new QHBoxLayout(pictureTools);
    pictureRow->setContentsMargins(0, 0, 0, 0);
    fitButton = toolButton(tr("Fit"), "Button_PreviewFit");
    fitButton->setToolTip(tr("Fit the picture to the pane"));
    actualButton = toolButton(tr("1:1"), "Button_PreviewActualSize");
    actualButton->setToolTip(tr("Show the picture at its own size"));
    backgroundBox = new QComboBox(pictureTools);
    backgroundBox->setObjectName("ComboBox_PreviewBackground");
    backgroundBox->setAccessibleName(tr("Background"));
    backgroundBox->setToolTip(tr("Background"));
    backgroundBox->addItems({tr("Checkerboard"), tr("Black"), tr("White")});
    alphaBox = new QCheckBox(tr("Alpha"), pictureTools);
    alphaBox->setObjectName("CheckBox_PreviewAlpha");
    alphaBox->setChecked(true);
    alphaBox->setAccessibleName(tr("Alpha"));
    alphaBox->setToolTip(tr("Show the picture's transparency"));
    channelBox = new QComboBox(pictureTools);
    channelBox->setObjectName("ComboBox_PreviewChannel");
    channelBox->setAccessibleName(tr("Channels"));
    channelBox->setToolTip(tr("Channels"));
    channelBox->addItems({tr("RGBA"), tr("Red"), tr("Green"), tr("Blue"), tr("Alpha")});
    saveButton = toolButton(QString(), "Button_PreviewSave");
    copyButton = toolButton(QString(), "Button_PreviewCopy");
    pictureRow->addWidget(fitButton);
    pictureRow->addWidget(actualButton);
    pictureRow->addWidget(backgroundBox);
    pictureRow->addWidget(alphaBox);
    pictureRow->addWidget(channelBox);
    pictureRow->addStretch(1);
    pictureRow->addWidget(saveButton);
    pictureRow->addWidget(copyButton);
    layout->addWidget(pictureTools);

    planeTools = new QWidget(this);
    auto* planeRow = new QHBoxLayout(planeTools);
    planeRow->setContentsMargins(0, 0, 0, 0);
    mipLabel = new QLabel(tr("Mip"), planeTools);
    mipBox = new QSpinBox(planeTools);
    mipBox->setObjectName("SpinBox_PreviewMip");
    mipBox->setAccessibleName(tr("Mip level"));
    mipLabel->setBuddy(mipBox);
    imageLabel = new QLabel(tr("Face"), planeTools);
    imageBox = new QComboBox(planeTools);
    imageBox->setObjectName("ComboBox_PreviewImage");
    imageBox->setAccessibleName(tr("Cube face or array slice"));
    imageLabel->setBuddy(imageBox);
    sliceLabel = new QLabel(tr("Slice"), planeTools);
    sliceBox = new QSpinBox(planeTools);
    sliceBox->setObjectName("SpinBox_PreviewSlice");
    sliceBox->setAccessibleName(tr("Volume slice"));
    sliceLabel->setBuddy(sliceBox);
    for (QWidget* w : std::initializer_list<QWidget*>{mipLabel, mipBox, imageLabel, imageBox,
                                                      sliceLabel, sliceBox}) {
        planeRow->addWidget(w);
    }
    planeRow->addStretch(1);
    // The spin boxes' own fields carry their names too.
    for (QSpinBox* box : {mipBox, sliceBox}) {
        if (auto* field = box->findChild<QLineEdit*>())
            field->setAccessibleName(box->accessibleName());
    }
    layout->addWidget(planeTools);

    bytesTools = new QWidget(this);
    auto* bytesRow = new QHBoxLayout(bytesTools);
    bytesRow->setContentsMargins(0, 0, 0, 0);
    goToButton = toolButton(QString(), "Button_PreviewGoTo");
    bytesRow->addWidget(goToButton);
    bytesRow->addStretch(1);
    layout->addWidget(bytesTools);

    noteLabel = new QLabel(this);
    noteLabel->setObjectName("Label_PreviewNote");
    noteLabel->setTextFormat(Qt::PlainText);
    noteLabel->setWordWrap(true);
    noteLabel->hide();
    layout->addWidget(noteLabel);

    // The rows of tools come and go with the page; they never set the pane's width, so that
    // the list beside it does not move under the pointer when another kind of file is chosen.
    for (QWidget* row : {pictureTools, planeTools, bytesTools}) {
        row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->setMinimumWidth(1);
    }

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

    mainWorker = std::make_unique<Worker>();
    hexWorker = std::make_unique<Worker>();

    connect(tabs, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab >= 0 && tabs->isTabEnabled(tab)) ShowPage(static_cast<Page>(tab));
    });
    connect(fitButton, &QToolButton::clicked, pictureView, &TPictureView::Fit);
    connect(actualButton, &QToolButton::clicked, this, [this] { pictureView->SetZoom(1); });
    connect(pictureView, &TPictureView::ZoomChanged, this, [this](double zoom) {
        if (CurrentPage() == Page::Picture) zoomLabel->setText(ZoomText(zoom));
    });
    connect(backgroundBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { pictureView->SetBackground(static_cast<TPictureBackground>(i)); });
    connect(alphaBox, &QCheckBox::toggled, pictureView, &TPictureView::SetAlpha);
    connect(channelBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { pictureView->SetChannel(static_cast<TPictureChannel>(i)); });
    connect(mipBox, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int mip) { ShowPlane(mip, plane.image, plane.slice); });
    connect(imageBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int image) {
        if (image >= 0) ShowPlane(plane.mip, image, plane.slice);
    });
    connect(sliceBox, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int slice) { ShowPlane(plane.mip, plane.image, slice); });
    connect(hexView, &THexView::NeedBytes, this, [this](uint64_t offset, size_t size) {
        if (!hexReader) return;
        const uint64_t want = ++hexGeneration;
        auto read = hexReader;
        Post(*hexWorker, [this, read, want, offset, size] {
            auto result = std::make_shared<Result>();
            result->generation = want;
            result->hex = true;
            result->offset = offset;
            std::string reason;
            if (!read->ReadBytes(offset, size, &result->bytes, &reason)) {
                result->reason = CoreText(reason);
            }
            QMetaObject::invokeMethod(
                this, [this, result] { Deliver(result); }, Qt::QueuedConnection);
        });
    });
    Clear();
}

TPreviewPane::~TPreviewPane() {
    // The threads end before the views they report to.
    mainWorker.reset();
    hexWorker.reset();
}

void TPreviewPane::SetActions(QAction* savePng, QAction* copyImage, QAction* goToOffset) {
    saveAction = savePng;
    copyAction = copyImage;
    goToAction = goToOffset;
    saveButton->setDefaultAction(savePng);
    copyButton->setDefaultAction(copyImage);
    goToButton->setDefaultAction(goToOffset);
    for (QToolButton* button : {saveButton, copyButton, goToButton}) {
        button->setAccessibleName(button->defaultAction()->iconText());
    }
    UpdateCommands();
}

void TPreviewPane::Post(Worker& worker, std::function<void()> task) {
    worker.Give(std::move(task));
}

bool TPreviewPane::IsPictureName(const std::string& name) const {
    return twJobs::HasPreviewKind(name) || qtFormats.count(FormatOfName(name)) != 0;
}

void TPreviewPane::Clear() {
    ++generation;
    ++hexGeneration;
    reader.reset();
    hexReader.reset();
    archiveSerial = 0;
    entryIndex = -1;
    entryName.clear();
    entrySize = 0;
    waiting = false;
    isPicture = pictureLoaded = textLoaded = hexLoaded = false;
    info.clear();
    pictureView->Clear();
    textView->SetRows(nullptr);
    hexView->SetSize(0);
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabEnabled(i, false);
    infoLabel->clear();
    zoomLabel->clear();
    noteLabel->hide();
    pictureTools->hide();
    planeTools->hide();
    bytesTools->hide();
    ShowMessage(tr("Select a file to preview it."));
    UpdateCommands();
}

void TPreviewPane::ShowEntry(const twVX9::vxPakFile& archive, uint64_t serial, int index,
                             const uint8_t* key) {
    if (index < 0 || !archive.IsOpen()) {
        if (entryIndex >= 0) Clear();
        return;
    }
    if (serial == archiveSerial && index == entryIndex) return;
    Clear();
    archiveSerial = serial;
    entryIndex = index;
    const twVX9::vxPakEntry& entry = archive.GetEntry(index);
    entryName = entry.GetFileName();
    entrySize = entry.DeclaredBytes();
    isPicture = IsPictureName(entryName);
    plane = {};
    infoLabel->setText(tr("Reading %1...").arg(Shown(entryName)));

    auto opened = std::make_shared<twJobs::PreviewReader>();
    auto openedHex = std::make_shared<twJobs::PreviewReader>();
    std::string reason;
    if (!opened->Open(archive, index, key, &reason) ||
        !openedHex->Open(archive, index, key, &reason)) {
        infoLabel->clear();
        ShowMessage(CoreText(reason));
        emit Updated();
        return;
    }
    opened->SetCancel(&mainWorker->cancel);
    openedHex->SetCancel(&hexWorker->cancel);
    reader = opened;
    hexReader = openedHex;
    tabs->setTabEnabled(static_cast<int>(Page::Picture), isPicture);
    tabs->setTabEnabled(static_cast<int>(Page::Text), true);
    tabs->setTabEnabled(static_cast<int>(Page::Bytes), true);
    // The page it will most likely be; a text's head decides between text and bytes.
    tabs->setCurrentIndex(static_cast<int>(isPicture ? Page::Picture : Page::Text));
    if (isPicture) {
        ReadPicture();
        return;
    }
    // Text or bytes: the reader looks at the entry's head to choose.
    const uint64_t want = generation;
    waiting = true;
    Post(*mainWorker, [this, opened, want] {
        auto result = std::make_shared<Result>();
        result->generation = want;
        result->suggest = true;
        result->kind = opened->Suggest();
        if (result->kind == twJobs::PreviewKind::Text) {
            result->text = true;
            result->head = opened->ReadText();
            if (!result->head.ok) result->reason = CoreText(result->head.reason);
            // Made here, off the GUI thread, as the view takes it.
            result->rows = std::make_shared<const TextRows>(std::move(result->head.text));
        }
        QMetaObject::invokeMethod(
            this, [this, result] { Deliver(result); }, Qt::QueuedConnection);
    });
}

void TPreviewPane::ReadPicture() {
    const uint64_t want = ++generation;
    waiting = true;
    auto read = reader;
    const twJobs::PicturePlane asked = plane;
    const bool core = twJobs::HasPreviewKind(entryName);
    const std::string name = entryName;
    // The first look at a large texture starts with a smaller level of its own, about the size
    // of the pane, while level 0 is decoded.
    const int draftSide =
        pictureLoaded || asked.mip != 0 || asked.image != 0 || asked.slice != 0
            ? 0
            : static_cast<int>(std::max(pictureView->width(), pictureView->height()) *
                               devicePixelRatioF());
    Post(*mainWorker, [this, read, want, asked, core, name, draftSide] {
        auto result = std::make_shared<Result>();
        result->generation = want;
        result->picture = true;
        const int draftLevel =
            core && draftSide > 0 ? read->DraftLevel(std::max(draftSide, 256)) : 0;
        if (draftLevel > 0) {
            twJobs::PreviewPicture d = read->ReadPicture({draftLevel, 0, 0});
            if (d.bitmap) {
                auto draft = std::make_shared<Result>();
                draft->generation = want;
                draft->picture = true;
                draft->draft = true;
                draft->info = d.info;
                draft->fullSize = QSize(d.fullWidth, d.fullHeight);
                draft->image = ImageOf(std::move(d.bitmap));
                QMetaObject::invokeMethod(
                    this, [this, draft] { Deliver(draft); }, Qt::QueuedConnection);
            }
        }
        if (core) {
            twJobs::PreviewPicture p = read->ReadPicture(asked);
            if (!p.bitmap) {
                result->reason = CoreText(p.reason);
            } else {
                result->image = ImageOf(std::move(p.bitmap));
                result->info = p.info;
                result->mipCount = p.mipCount;
                result->imageCount = p.imageCount;
                result->sliceCount = p.sliceCount;
                result->cubeMap = p.cubeMap;
            }
        } else {
            // A format of Qt's image readers.
            twMemory::LargeBuffer bytes;
            std::string reason;
            if (!read->ReadAll(twJobs::kMaxPreviewEntryBytes, &bytes, &reason)) {
                result->reason = CoreText(reason);
            } else {
                QByteArray encoded =
                    QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
                QBuffer buffer(&encoded);
                buffer.open(QIODevice::ReadOnly);
                QImageReader imageReader(&buffer, QByteArray::fromStdString(FormatOfName(name)));
                imageReader.setDecideFormatFromContent(true);
                QImage image = imageReader.read();
                if (image.isNull()) {
                    result->reason =
                        tr("Unable to decode %1 image for entry %2 (%3)")
                            .arg(QString::fromStdString(FormatOfName(name)).toUpper(),
                                 Shown(read->Entry().GetPath()), imageReader.errorString());
                } else {
                    const QByteArray format = imageReader.format().toUpper();
                    result->image = image.convertToFormat(QImage::Format_ARGB32);
                    result->info = std::to_string(image.width()) + " x " +
                                   std::to_string(image.height()) + ", " + format.toStdString();
                }
            }
        }
        QMetaObject::invokeMethod(
            this, [this, result] { Deliver(result); }, Qt::QueuedConnection);
    });
}

void TPreviewPane::ReadText() {
    const uint64_t want = ++generation;
    waiting = true;
    auto read = reader;
    Post(*mainWorker, [this, read, want] {
        auto result = std::make_shared<Result>();
        result->generation = want;
        result->text = true;
        result->head = read->ReadText();
        if (!result->head.ok) result->reason = CoreText(result->head.reason);
        // Made here, off the GUI thread, as the view takes it.
        result->rows = std::make_shared<const TextRows>(std::move(result->head.text));
        QMetaObject::invokeMethod(
            this, [this, result] { Deliver(result); }, Qt::QueuedConnection);
    });
}

void TPreviewPane::Deliver(const std::shared_ptr<Result>& result) {
    if (result->hex) {
        if (result->generation != hexGeneration) return;
        if (!result->reason.isEmpty()) {
            hexView->SetFailure(result->reason);
        } else {
            hexView->SetBytes(result->offset, std::move(result->bytes));
        }
        emit Updated();
        return;
    }
    if (result->generation != generation) return;
    if (result->draft) {
        if (!pictureLoaded) {
            // Laid out at level 0's size.
            pictureView->SetDraft(result->image, result->fullSize);
            stack->setCurrentWidget(pictureView);
            infoLabel->setText(CorePictureInfo(result->info));
        }
        return;
    }
    waiting = false;
    if (result->suggest && result->kind != twJobs::PreviewKind::Text) {
        ShowPage(Page::Bytes);
        emit Updated();
        return;
    }
    if (result->picture) {
        if (!result->reason.isEmpty()) {
            info.clear();
            ShowMessage(result->reason);
        } else {
            pictureLoaded = true;
            info = result->info;
            mipCount = result->mipCount;
            imageCount = result->imageCount;
            sliceCount = result->sliceCount;
            cubeMap = result->cubeMap;
            const bool keepView =
                pictureView->Picture().size() == result->image.size() && !pictureView->Fitted();
            const double zoom = pictureView->Zoom();
            const QPointF origin = pictureView->Origin();
            pictureView->SetPicture(result->image);
            // Another plane of the same size keeps the zoom and place.
            if (keepView) pictureView->SetView(zoom, origin);
            stack->setCurrentWidget(pictureView);
            tabs->setCurrentIndex(static_cast<int>(Page::Picture));
            pictureTools->show();
            bytesTools->hide();
            noteLabel->hide();
            UpdatePlaneControls();
        }
    } else if (result->text) {
        if (!result->reason.isEmpty()) {
            ShowMessage(result->reason);
        } else {
            textLoaded = true;
            textView->SetRows(std::move(result->rows));
            QStringList notes;
            if (result->head.cut) {
                notes << tr("Showing the first %1 of %2 bytes.")
                             .arg(QLocale().toString(static_cast<qulonglong>(
                                      std::min<uint64_t>(entrySize, twJobs::kPreviewTextBytes))),
                                  QLocale().toString(static_cast<qulonglong>(entrySize)));
            }
            if (result->head.latin1) notes << tr("Not valid UTF-8: shown as Latin-1.");
            noteLabel->setText(notes.join(' '));
            noteLabel->setVisible(!notes.isEmpty());
            stack->setCurrentWidget(textView);
            tabs->setCurrentIndex(static_cast<int>(Page::Text));
            pictureTools->hide();
            planeTools->hide();
            bytesTools->hide();
        }
    }
    UpdateInfo();
    UpdateCommands();
    emit Updated();
}

void TPreviewPane::ShowMessage(const QString& text) {
    messageLabel->setText(text);
    stack->setCurrentWidget(messageLabel);
    pictureTools->hide();
    planeTools->hide();
    bytesTools->hide();
    noteLabel->hide();
    zoomLabel->clear();
    UpdateCommands();
}

void TPreviewPane::ShowPage(Page page) {
    if (!reader || page == Page::Message) return;
    tabs->setCurrentIndex(static_cast<int>(page));
    switch (page) {
        case Page::Picture:
            if (!isPicture) return;
            if (!pictureLoaded) {
                ReadPicture();
                return;
            }
            stack->setCurrentWidget(pictureView);
            pictureTools->show();
            UpdatePlaneControls();
            bytesTools->hide();
            noteLabel->hide();
            break;
        case Page::Text:
            if (!textLoaded) {
                ReadText();
                return;
            }
            stack->setCurrentWidget(textView);
            pictureTools->hide();
            planeTools->hide();
            bytesTools->hide();
            noteLabel->setVisible(!noteLabel->text().isEmpty());
            break;
        case Page::Bytes:
            if (!hexLoaded) {
                hexLoaded = true;
                hexView->SetSize(entrySize);
            }
            stack->setCurrentWidget(hexView);
            pictureTools->hide();
            planeTools->hide();
            bytesTools->show();
            noteLabel->hide();
            break;
        case Page::Message:
            break;
    }
    UpdateInfo();
    UpdateCommands();
}

void TPreviewPane::ShowPlane(int mip, int image, int slice) {
    if (!reader || !pictureLoaded) return;
    const twJobs::PicturePlane next{std::clamp(mip, 0, mipCount - 1),
                                    std::clamp(image, 0, imageCount - 1), std::max(0, slice)};
    if (next.mip == plane.mip && next.image == plane.image && next.slice == plane.slice) return;
    plane = next;
    ReadPicture();
}

void TPreviewPane::UpdatePlaneControls() {
    const QSignalBlocker a(mipBox), b(imageBox), c(sliceBox);
    // Levels past 32 are all 1 x 1.
    mipBox->setRange(0, std::min(mipCount, 32) - 1);
    mipBox->setValue(plane.mip);
    if (imageBox->count() != imageCount) {
        imageBox->clear();
        for (int i = 0; i < imageCount; ++i) imageBox->addItem(ImageName(cubeMap, i));
    }
    imageBox->setCurrentIndex(plane.image);
    imageLabel->setText(cubeMap ? tr("Face") : tr("Slice"));
    sliceBox->setRange(0, sliceCount - 1);
    sliceBox->setValue(std::min(plane.slice, sliceCount - 1));
    mipLabel->setVisible(mipCount > 1);
    mipBox->setVisible(mipCount > 1);
    imageLabel->setVisible(imageCount > 1);
    imageBox->setVisible(imageCount > 1);
    sliceLabel->setVisible(sliceCount > 1);
    sliceBox->setVisible(sliceCount > 1);
    planeTools->setVisible(mipCount > 1 || imageCount > 1 || sliceCount > 1);
}

void TPreviewPane::UpdateInfo() {
    if (entryIndex < 0) return;
    const Page page = CurrentPage();
    QString text;
    if (page == Page::Picture) {
        text = CorePictureInfo(info);
        const QImage& shown = pictureView->Picture();
        // Which plane is shown, once there is more than one: "mip 2, face -Z: 16 x 16".
        QStringList where;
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
    infoLabel->setText(text);
    infoLabel->setToolTip(text);
    zoomLabel->setText(page == Page::Picture ? ZoomText(pictureView->Zoom()) : QString());
}

void TPreviewPane::UpdateCommands() {
    const bool picture = CurrentPage() == Page::Picture && !pictureView->Picture().isNull();
    if (saveAction) saveAction->setEnabled(picture);
    if (copyAction) copyAction->setEnabled(picture);
    if (goToAction) goToAction->setEnabled(reader != nullptr);
}

bool TPreviewPane::Busy() const {
    return waiting;
}

TPreviewPane::Page TPreviewPane::CurrentPage() const {
    QWidget* current = stack->currentWidget();
    if (current == pictureView) return Page::Picture;
    if (current == textView) return Page::Text;
    if (current == hexView) return Page::Bytes;
    return Page::Message;
}

int TPreviewPane::RoomForTools() const {
    const QMargins margins = layout()->contentsMargins();
    return pictureTools->sizeHint().width() + margins.left() + margins.right();
}

QString TPreviewPane::InfoText() const {
    return infoLabel->text();
}

QString TPreviewPane::NoteText() const {
    return noteLabel->isHidden() ? QString() : noteLabel->text();
}

QString TPreviewPane::MessageText() const {
    return CurrentPage() == Page::Message ? messageLabel->text() : QString();
}

void TPreviewPane::SavePicture(QWidget* owner) {
    const QImage image = pictureView->Shown();
    if (CurrentPage() != Page::Picture || image.isNull()) return;
    TFileDialogRequest request;
    request.title = tr("Save as PNG").toStdString();
    request.filter = tr("PNG pictures|*.png|All files|*.*").toStdString();
    request.initialDir = lastSaveFolder;
    std::string base = entryName;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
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
    if (path.empty()) return;
    lastSaveFolder = ExtractPathFolder(path, false);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    std::string error;
    if (!writer.write(image)) {
        error = tr("Unable to write %1 (%2)").arg(Q(path), writer.errorString()).toStdString();
    } else {
        twPlatform::TempFile file;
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
    const QImage image = pictureView->Shown();
    if (CurrentPage() != Page::Picture || image.isNull()) return;
    services.SetClipboardImage(image);
    LogMessage(tr("Copied the preview of %1 (%2) to the clipboard")
                   .arg(Shown(entryName), SizeText(image))
                   .toStdString(),
               false);
}

void TPreviewPane::GoToOffset(QWidget* owner) {
    if (!reader) return;
    ShowPage(Page::Bytes);
    const int64_t marked = hexView->Marked();
    std::string text =
        "0x" + (marked >= 0 ? QString::number(marked, 16).toUpper().toStdString() : "0");
    if (!services.AskText(
            owner, tr("Go To Offset").toStdString(),
            tr("Offset in the entry (decimal, or hexadecimal as 0x1F00):").toStdString(), &text)) {
        return;
    }
    uint64_t offset = 0;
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
