/*
 * Checks the log pane from the logging calls to the text on show: messages go through the global
 * log functions to a sink that writes into a QTextEdit, and the tests read the lines and their
 * formats back from its document. The fixture installs the sink and a fixed clock before each test
 * and takes both away afterwards. Translations are not part of that, so the test that switches to
 * German removes them itself.
 */
#include "ui/Richedithelpers.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextBlock>
#include <QTextEdit>
#include <cerrno>

#include <gtest/gtest.h>

#include "support/Logger.h"
#include "tests/ui/Uitesthelpers.h"
#include "ui/Translations.h"

namespace {

class LogPaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLogSink(&sink);
        // Months count from 0 and years from 1900, so 1 and 125 mean February 2025, and the stamp
        // reads 03/02/2025 09:05:07, day first.
        SetLogClock([] {
            std::tm t{};
            t.tm_mday = 3;
            t.tm_mon = 1;
            t.tm_year = 125;
            t.tm_hour = 9;
            t.tm_min = 5;
            t.tm_sec = 7;
            return t;
        });
    }
    void TearDown() override {
        // The sink is a member of the fixture, so the global pointer to it must be gone before the
        // fixture is destroyed.
        SetLogSink(nullptr);
        SetLogClock({});
    }
    // Looks at the first fragment only, so the line must hold some text; the timestamp sees to
    // that even for an empty message.
    QTextCharFormat LineFormat(int line) const {
        return edit.document()->findBlockByNumber(line).begin().fragment().charFormat();
    }
    QTextEdit edit;
    RichEditLogSink sink{&edit};
};

TEST_F(LogPaneTest, LinesCarryTheTimestampAndTheirOwnColourAndWeight) {
    LogMessage("headline", true);
    LogError("failure");
    LogMessage("detail", false);
    LogMessage("", false);
    ASSERT_EQ(edit.document()->blockCount(), 4);
    EXPECT_EQ(edit.document()->firstBlock().text(), "03/02/2025 09:05:07: headline");
    EXPECT_EQ(edit.document()->lastBlock().text(), "03/02/2025 09:05:07: ");

    struct Expected {
        QColor colour;
        int weight;
    };
    // An error is red and bold without asking for it, and the plain line after it must not inherit
    // either.
    const Expected expected[] = {{Qt::black, QFont::Bold},
                                 {QColor(255, 0, 0), QFont::Bold},
                                 {Qt::black, QFont::Normal},
                                 {Qt::black, QFont::Normal}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LineFormat(i).foreground().color(), expected[i].colour);
        EXPECT_EQ(LineFormat(i).fontWeight(), expected[i].weight);
    }
    // The caret ends at the end, so the newest line is in view.
    EXPECT_EQ(edit.textCursor().position(), edit.document()->characterCount() - 1);
}

TEST_F(LogPaneTest, KeepsTheNewest64Lines) {
    for (int i = 1; i <= 65; ++i) {
        if (i % 2) {
            LogError("line " + std::to_string(i));
        } else {
            LogMessage("line " + std::to_string(i), false);
        }
    }
    const std::vector<std::string> lines = LogTexts(&edit);
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines.front(), "line 2");
    EXPECT_EQ(lines.back(), "line 65");
    // Each surviving line keeps its own formatting.
    EXPECT_EQ(LineFormat(0).foreground().color(), QColor(Qt::black));
    EXPECT_EQ(LineFormat(0).fontWeight(), QFont::Normal);
    EXPECT_EQ(LineFormat(63).foreground().color(), QColor(255, 0, 0));
}

// A cleared QTextDocument still has one empty block. The next message must fill it, or an empty
// line would stand above "three".
TEST_F(LogPaneTest, AfterClearLogTheNextMessageIsTheOnlyLine) {
    LogMessage("one", false);
    LogMessage("two", false);
    ClearLog();
    EXPECT_EQ(sink.LineCount(), 0);
    LogMessage("three", false);
    EXPECT_EQ(LogTexts(&edit), std::vector<std::string>{"three"});
}

// The core logs a failure as a value: the pane words it in the window's language, the cause
// inside the line and the path escaped.
TEST_F(LogPaneTest, FailuresAreWordedInTheWindowsLanguage) {
    using twFailures::Failure;
    using twFailures::OpenCode;
    const auto settings = [](Failure problem) {
        return Failure(OpenCode::SettingsDefaults, "/h/a b\x1b.json").Because(std::move(problem));
    };
    // Logged before the translation is installed, so this line is English and stays so when the
    // language changes.
    LogFailure(settings(Failure(OpenCode::NotRegular)));
    ASSERT_EQ(InstallTranslations(*QCoreApplication::instance(), QLocale("de_DE")), "de");
    LogFailure(settings(Failure(OpenCode::NotRegular)));
    LogFailure(settings(Failure(OpenCode::TooLarge).Sizes(1048576)));
    // The system error adds its own reason as a further part, between the cause and the closing
    // words.
    LogFailure(settings(Failure(OpenCode::Unreadable).System(EACCES)));
    RemoveTranslations(*QCoreApplication::instance());
    EXPECT_EQ(LogTexts(&edit),
              (std::vector<std::string>{
                  "Settings file /h/a b\\x1B.json is not a regular file: defaults used",
                  "Einstellungsdatei /h/a b\\x1B.json ist keine reguläre Datei: Standardwerte "
                  "verwendet",
                  "Einstellungsdatei /h/a b\\x1B.json ist größer als 1048576 Bytes: "
                  "Standardwerte verwendet",
                  "Einstellungsdatei /h/a b\\x1B.json kann nicht gelesen werden: Keine "
                  "Berechtigung: Standardwerte verwendet"}));
}

}  // namespace
