// File > Recent: the archives opened last, newest first, kept in the options, and Clear List
// below them.
#pragma once

#include <QObject>
#include <string>
#include <vector>

class QAction;
class QMenu;

class TRecentArchivesMenu : public QObject {
    Q_OBJECT
  public:
    // menu: the submenu it fills (not owned).
    explicit TRecentArchivesMenu(QMenu* menu, QObject* parent = nullptr);

    // Reads the list from the options.
    void Load();
    // Puts path first (a path with a line break cannot be kept, one per line).
    void Add(const std::string& path);
    // Opens path when it still exists; otherwise removes it, with a log line.
    void Choose(const std::string& path);
    // Forgets every archive of the list, with a log line.
    void Clear();
    const std::vector<std::string>& Paths() const { return paths; }
    // The menu can be used while idle and when it lists something.
    void SetIdle(bool on);

  signals:
    void Chosen(const std::string& path);

  private:
    void Store();
    void Fill();

    QMenu* menu;
    QAction* clearList;  // the menu's last item
    std::vector<std::string> paths;
    bool idle = true;
};
