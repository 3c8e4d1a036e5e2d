// Opening an archive off the GUI thread: a slow open shows a busy bar and keeps the window
// drawn, refuses a second open meanwhile, puts off a close until it is done, and ends with
// the same window as the archive read straight away.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include "archive/Folderindex.h"
#include "archive/Vx9pakfile.h"
#include "tests/ui/Commandtesthelpers.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Elidedlabel.h"
#include "ui/Filelistpanel.h"
#include "ui/Formmain.h"
#include "ui/Listview.h"

namespace {

// Counts the paint events of one widget.
class PaintCounter : public QObject {
  public:
    std::atomic<int> paints{0};

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class SlowOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        form = OpenWindow(services, "");
        // Each open waits on the opening thread until the test lets it go.
        form->SetOpenHook([this] {
            reading = true;
            gate.wait_for(std::chrono::seconds(60));
        });
    }
    // Opens path; `during` runs on the GUI thread once the busy bar shows (and the bar has
    // been drawn), then the open is let go. True when the window shows path afterwards.
    bool OpenHeldUp(const std::string& path, const std::function<void()>& during) {
        QProgressBar* bar = form->findChild<QProgressBar*>("Progress_Open");
        PaintCounter counter;
        bar->installEventFilter(&counter);
        QTimer probe;
        probe.setInterval(5);
        QElapsedTimer guard;
        guard.start();
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const bool ready = bar->isVisible() && counter.paints > 0;
            if (!ready && guard.elapsed() < 30000) return;
            probe.stop();
            barShown = ready;
            statusText = form->findChild<TElidedLabel*>("Status_Open")->text().toStdString();
            if (ready) during();
            release.set_value();
        });
        probe.start();
        const bool started = form->OpenArchive(path);
        FinishOpen(*form);
        bar->removeEventFilter(&counter);
        return started && form->Archive().IsOpen() && form->Archive().GetFilePath() == path;
    }

    Sandbox sandbox;
    FakeUiServices services;
    std::unique_ptr<TForm_Main> form;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> reading{false};
    bool barShown = false;
    std::string statusText;
};

std::string Sample(const Sandbox& sandbox, const std::string& name) {
    return WritePak(sandbox.Work(), name,
                    {{"readme.txt", Bytes("hello")},
                     {"maps/one.map", Bytes("1")},
                     {"maps/two.map", Bytes("22")},
                     {"maps/Deep/three.map", Bytes("333")},
                     {"MAPS/four.map", Bytes("4444")}});
}

}  // namespace

TEST_F(SlowOpen, ShowsABusyBarAndRefusesASecondOpenMeanwhile) {
    const std::string first = Sample(sandbox, "first.pak");
    const std::string second = Sample(sandbox, "second.pak");
    bool refused = false;
    bool commandsOff = false;
    bool stillOld = false;
    const bool opened = OpenHeldUp(first, [&] {
        commandsOff = !form->OpenPAK1->isEnabled() && !form->ReloadPAK1->isEnabled() &&
                      !form->ClosePAK1->isEnabled() && !form->ToolButton_OpenPAK->isEnabled();
        stillOld = !form->Archive().IsOpen() && form->Opening();
        refused = !form->OpenArchive(second);
    });
    ASSERT_TRUE(barShown) << "no busy bar drawn while the open was held up";
    EXPECT_TRUE(opened);
    EXPECT_TRUE(reading);
    EXPECT_EQ(statusText, "Opening first.pak...");
    EXPECT_TRUE(commandsOff);
    EXPECT_TRUE(stillOld);
    EXPECT_TRUE(refused);
    // The refusal is a log line, not a box; the first archive is the one open.
    EXPECT_TRUE(services.messages.empty());
    const auto lines = LogLines(form->RichEdit_Log);
    const auto refusal = std::find_if(lines.begin(), lines.end(), [](const LogLine& l) {
        return l.text.find("while") != std::string::npos;
    });
    ASSERT_NE(refusal, lines.end());
    EXPECT_TRUE(refusal->red);
    EXPECT_EQ(refusal->text, "Cannot open " + second + " while " + first + " is being opened");
    EXPECT_EQ(form->Archive().GetFilePath(), first);
    // Afterwards: no bar, the commands back, the archive's buttons on.
    EXPECT_FALSE(form->findChild<QProgressBar*>("Progress_Open")->isVisible());
    EXPECT_FALSE(form->Opening());
    EXPECT_TRUE(form->OpenPAK1->isEnabled());
    EXPECT_TRUE(form->ToolButton_ClosePAK->isEnabled());
    EXPECT_TRUE(form->ToolButton_ReloadPAK->isEnabled());
}

TEST_F(SlowOpen, ACloseMeanwhileClosesTheWindowOnceTheArchiveIsRead) {
    const std::string path = Sample(sandbox, "data.pak");
    bool stayed = false;
    const bool opened = OpenHeldUp(path, [&] {
        form->close();
        stayed = form->isVisible();
    });
    ASSERT_TRUE(barShown);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(opened);
    QElapsedTimer clock;
    clock.start();
    while (form->isVisible() && clock.elapsed() < 20000) QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

// The window after a held-up open is the window of the archive read straight away: the same
// tree, and in every folder the entries that the folder index built in place lists.
TEST_F(SlowOpen, EndsWithTheSameWindowAsTheArchiveReadInPlace) {
    const std::string path = Sample(sandbox, "data.pak");
    ASSERT_TRUE(OpenHeldUp(path, [] {}));
    twVX9::vxPakFile archive;
    ASSERT_TRUE(archive.Open(path));
    twVX9::FolderIndex index;
    index.Build(archive);
    const std::vector<twVX9::FolderNode> nodes = twVX9::BuildFolderTree(archive);
    ASSERT_EQ(form->NodeCount(), static_cast<int>(nodes.size()));
    EXPECT_EQ(form->Archive().GetEntryCount(), archive.GetEntryCount());
    for (int node = 0; node < form->NodeCount(); ++node) {
        const std::string& folder = nodes[static_cast<size_t>(node)].path;
        EXPECT_EQ(form->NodeData(node).path, folder);
        ASSERT_TRUE(SelectFolder(*form, folder));
        std::vector<int> shown;
        for (int row = 0; row < form->Files().List()->Count(); ++row) {
            shown.push_back(static_cast<int>(form->Files().List()->Data(row)));
        }
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, index.FilesOf(folder)) << folder;
    }
    const auto texts = LogTexts(form->RichEdit_Log);
    EXPECT_NE(std::find(texts.begin(), texts.end(), path + " contains 5 entries"), texts.end());
}
