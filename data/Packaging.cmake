# The Debian packages (`./dev package`, or cpack -G DEB in a build folder), one per install
# component: tovrel-cli ("cli": the command-line tool, the thumbnailer, their manual pages and
# completions, the MIME type the thumbnailer is called for; no Qt) and tovrel ("window": the
# window, its desktop entry, icons, metadata and file-manager actions). Everything under the
# configured prefix (the packages are made with /usr); the libraries each needs are computed
# from its programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(TARGET tovrel)
  set(CPACK_COMPONENTS_ALL cli window)
else()
  set(CPACK_COMPONENTS_ALL cli)
endif()
set(CPACK_PACKAGE_NAME tovrel)
set(CPACK_PACKAGE_VENDOR "Tarnwell Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarnwell Software <tovrel@tarnwell.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tarnwell.example/tovrel")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Folders rwxr-xr-x whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME tovrel-cli)
# The first line is the summary, the rest the long description (lines under 80 characters).
set(CPACK_DEBIAN_CLI_DESCRIPTION "read, check, extract and build PAK game archives
tovrel-cli lists, validates, extracts, searches and compares PAK game
archives in scripts and terminals, builds new ones from a folder, and
serves an archive read-only as a folder through FUSE.
.
tovrel-thumbnailer shows the pictures inside an archive, and DDS
textures, as thumbnails in file managers.")
# fusermount3 ends a mount.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "fuse3")
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS "bash-completion")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME tovrel)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "viewer and extractor for PAK game archives
Tovrel opens PAK game archives, shows their folders as a tree and their
files as a list or as a gallery of thumbnails, and extracts, saves and
validates them. Its file-manager actions extract or validate an archive
from the file manager's menu.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "tovrel-cli (= ${PROJECT_VERSION})")
# Qt's own texts (standard buttons and dialogs) in the languages the window is translated
# into, and the window on Wayland without XWayland.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS "libnotify-bin")

# The paths written into the file-manager actions are those of the configured prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
include(CPack)
