#include "ui/Recentarchives.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <sstream>

#include "support/Logger.h"
#include "support/Options.h"
#include "support/Platform.h"
#include "ui/Texts.h"

namespace {

constexpr size_t kRecentCount = 10;

}  // namespace

TRecentArchivesMenu::TRecentArchivesMenu(QMenu* target, QObject* parent)
    : QObject(parent), menu(target), clearList(new QAction(tr("&Clear List"), this)) {
    clearList->setObjectName("ClearRecent1");
    connect(clearList, &QAction::triggered, this, &TRecentArchivesMenu::Clear);
}

void TRecentArchivesMenu::Load() {
    paths.clear();
    std::istringstream in(localOptions.recentArchives);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) paths.push_back(line);
    }
    if (paths.size() > kRecentCount) paths.resize(kRecentCount);
    Fill();
}

void TRecentArchivesMenu::Add(const std::string& path) {
    if (path.find('\n') != std::string::npos) return;
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    paths.insert(paths.begin(), path);
    if (paths.size() > kRecentCount) paths.resize(kRecentCount);
    Store();
}

void TRecentArchivesMenu::Choose(const std::string& path) {
    if (twPlatform::PathExists(path)) {
        emit Chosen(path);
        return;
    }
    LogError(
        tr("%1 no longer exists; removed from the recent archives").arg(Shown(path)).toStdString());
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    Store();
}

void TRecentArchivesMenu::Clear() {
    if (paths.empty()) return;
    paths.clear();
    Store();
    LogMessage(tr("Cleared the list of recent archives").toStdString(), false);
}

void TRecentArchivesMenu::SetIdle(bool on) {
    idle = on;
    menu->setEnabled(idle && !paths.empty());
}

void TRecentArchivesMenu::Store() {
    std::string text;
    for (const std::string& path : paths) text += path + "\n";
    localOptions.recentArchives = text;
    Fill();
}

void TRecentArchivesMenu::Fill() {
    menu->clear();
    int number = 1;
    for (const std::string& path : paths) {
        QString text = Shown(path);
        text.replace("&", "&&");
        if (number < 10) text = QString("&%1 ").arg(number) + text;
        ++number;
        QAction* item = menu->addAction(text);
        connect(item, &QAction::triggered, this, [this, path] { Choose(path); });
    }
    menu->addSeparator();
    menu->addAction(clearList);
    menu->setEnabled(idle && !paths.empty());
}
