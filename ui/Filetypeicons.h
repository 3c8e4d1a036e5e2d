// The desktop's file-type icons as one indexed list, in the role of the system image list:
// one image per distinct icon of the MIME database's types, and for a file name alone (the
// file need not exist) the index of its icon. There are no overlays here: the overlay is 0.
#pragma once

#include <QIcon>
#include <QMimeDatabase>
#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

class TFileTypeIcons {
  public:
    // Collects the icons (once); later calls do nothing.
    void Load();
    int Count() const { return static_cast<int>(icons.size()); }
    const QIcon& Icon(int index) const { return icons[static_cast<size_t>(index)]; }
    // Index of the icon for the file name, or -1 when the desktop has none for it.
    int IconIndexOf(const std::string& fileName);

  private:
    int IndexOfMimeType(const QMimeType& type);

    bool loaded = false;
    QMimeDatabase database;
    std::vector<QIcon> icons;
    std::unordered_map<std::string, int> indexByIconName;
    std::unordered_map<std::string, int> indexByMimeName;
    std::unordered_map<std::string, int> indexBySuffix;  // lower-case extension, cached
    int fallbackIndex = -1;
};

// Uses the Adwaita icon theme where the desktop names none (offscreen, a bare X server).
void SetUpIconTheme();
// A themed icon, or the style's standard one when the theme has none.
QIcon ThemeIcon(const char* name, int standardPixmap);
