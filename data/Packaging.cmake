# The Debian package (`./dev package`, or cpack -G DEB in a build folder): everything the
# install rules place, under the configured prefix (the package is made with /usr), its
# dependencies computed from the programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovrel)
set(CPACK_PACKAGE_VENDOR "Tarnwell Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarnwell Software <tovrel@tarnwell.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and extractor for PAK game archives")
# The summary is the control file's first description line, this text the rest.
set(CPACK_PACKAGE_DESCRIPTION
    "Tovrel opens PAK game archives, shows their folders as a tree and their files as a list or \
as a gallery of thumbnails, and extracts, saves and validates them. tovrel-cli does the same \
work in scripts, and tovrel-thumbnailer shows the pictures inside an archive in the file manager.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tarnwell.example/tovrel")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libnotify-bin, bash-completion")
# Qt's own texts (standard buttons and dialogs) in the languages the window is translated into.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The paths written into the file-manager actions are those of the configured prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
include(CPack)
