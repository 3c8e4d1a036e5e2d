/*
 * Finds icons in the desktop's icon theme and gives file names an index into one list of file-type
 * icons. SetUpIconTheme settles the search folders and theme names that the other lookups read, so
 * it belongs before them: TFileTypeIcons caches misses too and never looks again. A file name goes
 * from extension to MIME type to icon, with a cache at each step. Icons are only ever appended, so
 * an index once handed out stays valid.
 */
#include "ui/Filetypeicons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

#include "support/Namematch.h"

#include "ui/Palettecolours.h"

void SetUpIconTheme() {
    // Platforms without a desktop theme (offscreen) search no system folder at all.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts);
    // An unset variable, or one holding nothing but colons, gives an empty list and takes these
    // two defaults.
    if (dataDirs.isEmpty()) dataDirs = {"/usr/local/share", "/usr/share"};
    dataDirs.prepend(QDir::homePath() + "/.local/share");
    for (const QString& dataDir : dataDirs) {
        const QString icons = dataDir + "/icons";
        if (!paths.contains(icons) && QDir(icons).exists()) paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);

    const QString theme = QIcon::themeName();
    // "hicolor" is the base theme that others fall back to, so it counts here as no theme chosen.
    if (theme.isEmpty() || theme == "hicolor") {
        for (const QString& base : QIcon::themeSearchPaths()) {
            if (QDir(base + "/Adwaita").exists()) {
                QIcon::setThemeName("Adwaita");
                break;
            }
        }
    }
    // Set even when the desktop names a theme, so that single icons it lacks can still come from
    // Adwaita.
    QIcon::setFallbackThemeName("Adwaita");
}

namespace {

// A one-colour glyph of the icon theme, "NAME-symbolic": themes keep them as
// NAME-symbolic.symbolic.png files, which Qt's theme loader does not look for. Null when the
// theme has none.
QIcon SymbolicThemeIcon(const QString& name) {
    QIcon icon;
    const QString file = name + QStringLiteral(".symbolic.png");
    for (const QString& base : QIcon::themeSearchPaths()) {
        for (const QString& theme : {QIcon::themeName(), QIcon::fallbackThemeName()}) {
            const QDir folder(base + "/" + theme);
            // An empty theme name would make the search folder itself be scanned as if it were a
            // theme.
            if (theme.isEmpty() || !folder.exists()) continue;
            // SIZE/CONTEXT/file, as the theme lays its pictures out.
            for (const QString& size : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QDir sized(folder.filePath(size));
                for (const QString& context : sized.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    const QString path = sized.filePath(context + "/" + file);
                    if (QFileInfo::exists(path)) icon.addFile(path);
                }
            }
            // The sizes collected so far all come from one theme folder; returning here keeps
            // pictures of different themes out of one icon.
            if (!icon.isNull()) return icon;
        }
    }
    return icon;
}

}  // namespace

QIcon ThemeIcon(const char* name, int standardPixmap) {
    const QString wanted = QString::fromLatin1(name);
    // The suffix is nine characters long, hence chopped(9) below: "edit-find-symbolic" falls back
    // to "edit-find".
    if (wanted.endsWith(QStringLiteral("-symbolic"))) {
        const QIcon glyph = SymbolicThemeIcon(wanted);
        if (!glyph.isNull()) return PaletteIcon(glyph);
        // No glyph: the theme's coloured icon of that name.
        const QString plain = wanted.chopped(9);
        if (QIcon::hasThemeIcon(plain)) return PaletteIcon(QIcon::fromTheme(plain));
    } else if (QIcon::hasThemeIcon(wanted)) {
        return PaletteIcon(QIcon::fromTheme(wanted));
    }
    return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardPixmap));
}

int TFileTypeIcons::IndexOfMimeType(const QMimeType& type) {
    const auto known = indexByMimeName.find(type.name().toStdString());
    if (known != indexByMimeName.end()) return known->second;

    int index = -1;
    // The type's own icon name goes before the generic one of its family, and the first that the
    // theme has wins.
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        if (name.isEmpty() || !QIcon::hasThemeIcon(name)) continue;
        const std::string key = name.toStdString();
        const auto found = indexByIconName.find(key);
        // Types with the same icon name share one index, which keeps the list at one image per
        // name.
        if (found != indexByIconName.end()) {
            index = found->second;
        } else {
            index = static_cast<int>(icons.size());
            icons.push_back(QIcon::fromTheme(name));
            indexByIconName[key] = index;
        }
        break;
    }
    if (index < 0) {
        // A type without an icon of its own takes the one of the type it derives from.
        for (const QString& parent : type.parentMimeTypes()) {
            const QMimeType parentType = database.mimeTypeForName(parent);
            if (parentType.isValid() && parentType.name() != type.name()) {
                indexByMimeName[type.name().toStdString()] = -1;  // guards against cycles
                index = IndexOfMimeType(parentType);
                if (index >= 0) break;
            }
        }
    }
    // Replaces the guard value with the result. A -1 is stored as well, so a type without an icon
    // is resolved only once.
    indexByMimeName[type.name().toStdString()] = index;
    return index;
}

void TFileTypeIcons::Load() {
    if (loaded) return;
    loaded = true;
    // Resolved before the other types, while the list is still empty; stays -1 when the theme has
    // no icon for it.
    fallbackIndex = IndexOfMimeType(database.mimeTypeForName("application/octet-stream"));
    for (const QMimeType& type : database.allMimeTypes()) IndexOfMimeType(type);
}

int TFileTypeIcons::IconIndexOf(const std::string& fileName) {
    Load();
    const std::string suffix = LowerExtension(fileName);
    const auto cached = indexBySuffix.find(suffix);
    if (cached != indexBySuffix.end()) return cached->second;

    int index = fallbackIndex;
    if (!suffix.empty()) {
        // The lookup wants a file name, so "x" stands in for the base name. MatchExtension decides
        // by the name alone and reads no file content.
        const QMimeType type = database.mimeTypeForFile(QString::fromStdString("x" + suffix),
                                                        QMimeDatabase::MatchExtension);
        const int found = IndexOfMimeType(type);
        if (found >= 0) index = found;
    }
    indexBySuffix[suffix] = index;
    return index;
}
